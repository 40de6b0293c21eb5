#include "platform/frame_pace.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestFramePace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recognisesSoftwareRenderers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << u"llvmpipe (LLVM 15.0.6, 256 bits)"_s << true;
        QTest::newRow("llvmpipe, upper case") << u"LLVMPIPE (LLVM 12.0.0, 128 bits)"_s << true;
        QTest::newRow("softpipe") << u"softpipe"_s << true;
        QTest::newRow("SwiftShader") << u"Google SwiftShader"_s << true;
        QTest::newRow("Windows OpenGL 1.1") << u"GDI Generic"_s << true;
        QTest::newRow("WARP") << u"Microsoft Basic Render Driver"_s << true;
        QTest::newRow("Intel") << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s << false;
        QTest::newRow("NVIDIA") << u"NVIDIA GeForce RTX 3060/PCIe/SSE2"_s << false;
        QTest::newRow("VirtualBox") << u"SVGA3D; build: RELEASE;  LLVM;"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void recognisesSoftwareRenderers()
    {
        QFETCH(QString, name);
        QFETCH(bool, software);
        QCOMPARE(FramePace::isSoftwareRenderer(name), software);
    }

    // The timer runs while anyone follows it, and stops once the last one leaves or is destroyed.
    void ticksWhileFollowed()
    {
        std::unique_ptr<FramePace> pace(FramePace::create(nullptr, nullptr));
        QSignalSpy ticks(pace.get(), &FramePace::indicatorTick);
        auto first = std::make_unique<QObject>();
        QObject second;

        pace->follow(first.get(), true);
        pace->follow(&second, true);
        pace->follow(&second, true);
        QVERIFY(ticks.wait(1000));

        pace->follow(&second, false);
        first.reset();
        ticks.clear();
        QTest::qWait(3 * FramePace::softwareIndicatorInterval);
        QCOMPARE(ticks.size(), 0);

        pace->follow(&second, true);
        QVERIFY(ticks.wait(1000));
        pace->follow(&second, false);
        ticks.clear();
        QTest::qWait(3 * FramePace::softwareIndicatorInterval);
        QCOMPARE(ticks.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFramePace)
#include "tst_frame_pace.moc"
