/*
 * Tests how a product version string splits into a version and a build number, and how
 * PelmarInstalledVersion reads that stamp. It reads the stamp through a Reader callback, waits up
 * to a time limit and then signals finished. Slow and throwing readers are injected to check that
 * a late or failed answer leaves the version, the build and the line empty. They also check that
 * an answer for an object already destroyed reaches nothing. One test compares the running build's
 * stamp with the QUILLORY_EXPECTED_PRODUCT_VERSION macro.
 */
#include "pelmar_design/pelmar_installed_version.h"
#include "platform/package_info.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds a reader that sleeps for delay before parsing productVersion, so a test can make the
// answer arrive before or after the object's time limit; both values are captured by copy into the
// lambda.
PelmarInstalledVersion::Reader stamped(const QString &productVersion, std::chrono::milliseconds delay = 0ms)
{
    return [productVersion, delay] {
        QThread::msleep(std::chrono::milliseconds(delay).count());
        return PackageInfo::fromProductVersion(productVersion);
    };
}

} // namespace

// Registering Reader as a metatype lets it serve as a QTest data column in
// hidesWhatIsLateOrFails_data.
Q_DECLARE_METATYPE(PelmarInstalledVersion::Reader)

class TestPackageInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsTheProductVersion_data()
    {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildNumber");

        // Blanks around the string are trimmed and the split is at the first plus. A missing or
        // empty build part gives a null string.
        QTest::newRow("version and build") << u"1.4.0+23"_s << u"1.4.0"_s << u"23"_s;
        QTest::newRow("no build part") << u"1.4.0"_s << u"1.4.0"_s << QString();
        QTest::newRow("empty build part") << u"1.4.0+"_s << u"1.4.0"_s << QString();
        QTest::newRow("nothing") << QString() << QString() << QString();
        QTest::newRow("build only") << u"+23"_s << QString() << u"23"_s;
        QTest::newRow("blanks around") << u" 2.0.1+7 \n"_s << u"2.0.1"_s << u"7"_s;
        QTest::newRow("split at the first plus") << u"1.0+2+3"_s << u"1.0"_s << u"2+3"_s;
    }

    void splitsTheProductVersion()
    {
        QFETCH(QString, productVersion);
        const PackageInfo info = PackageInfo::fromProductVersion(productVersion);
        QTEST(info.version, "version");
        QTEST(info.buildNumber, "buildNumber");
    }

    void readsTheStampOfThisBuild()
    {
        QCOMPARE(Package::productVersion(), QStringLiteral(QUILLORY_EXPECTED_PRODUCT_VERSION));
        QVERIFY(!Package::info().version.isEmpty());
        QVERIFY(!Package::info().buildNumber.isEmpty());
    }

    // The about footer's version line, from what the package says.
    void showsTheVersionLine_data()
    {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("line");

        QTest::newRow("version and build") << u"1.4.0+23"_s << u"Version 1.4.0  •  Build 23"_s;
        QTest::newRow("no build part") << u"1.4.0"_s << u"Version 1.4.0"_s;
        QTest::newRow("empty build part") << u"1.4.0+"_s << u"Version 1.4.0"_s;
        QTest::newRow("no version, a build") << u"+23"_s << QString();
        QTest::newRow("nothing") << QString() << QString();
    }

    void showsTheVersionLine()
    {
        QFETCH(QString, productVersion);
        // The 3 s limit is far above the zero delay that stamped gets here, so these rows test
        // only the wording of the line.
        PelmarInstalledVersion installed(stamped(productVersion), 3s);
        QSignalSpy finished(&installed, &PelmarInstalledVersion::finished);
        installed.load();
        QVERIFY(finished.wait(5000));
        QTEST(installed.line(), "line");
    }

    void showsThisBuildsStamp()
    {
        PelmarInstalledVersion installed;
        QSignalSpy finished(&installed, &PelmarInstalledVersion::finished);
        installed.load();
        QVERIFY(finished.wait(5000));
        const PackageInfo expected = PackageInfo::fromProductVersion(QStringLiteral(QUILLORY_EXPECTED_PRODUCT_VERSION));
        QCOMPARE(installed.version(), expected.version);
        QCOMPARE(installed.buildNumber(), expected.buildNumber);
    }

    // An answer after the time limit, or a failure, hides the line; the late answer is dropped.
    void hidesWhatIsLateOrFails_data()
    {
        QTest::addColumn<PelmarInstalledVersion::Reader>("reader");

        QTest::newRow("late") << stamped(u"1.4.0+23"_s, 600ms);
        QTest::newRow("failing") << PelmarInstalledVersion::Reader([]() -> PackageInfo {
            throw std::runtime_error("no version resource");
        });
    }

    void hidesWhatIsLateOrFails()
    {
        QFETCH(PelmarInstalledVersion::Reader, reader);
        // With a 150 ms limit, the late row's 600 ms reader misses the deadline, while the failing
        // row throws at once.
        PelmarInstalledVersion installed(reader, 150ms);
        QSignalSpy finished(&installed, &PelmarInstalledVersion::finished);
        QSignalSpy changed(&installed, &PelmarInstalledVersion::changed);
        installed.load();
        QVERIFY(finished.wait(5000));
        QCOMPARE(installed.version(), QString());
        QCOMPARE(installed.buildNumber(), QString());
        QCOMPARE(installed.line(), QString());

        // Waiting 800 ms more lets the late reader's answer arrive. Because changed stays at one,
        // that answer was dropped rather than shown.
        QTest::qWait(800);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(installed.line(), QString());
    }

    // The footer may close before the package answers.
    void anAnswerForAFooterThatIsGoneLandsNowhere()
    {
        auto installed = std::make_unique<PelmarInstalledVersion>(stamped(u"1.4.0+23"_s, 200ms), 3s);
        installed->load();
        installed.reset();
        // The 500 ms wait outlasts the 200 ms reader, so its answer comes after the object is
        // destroyed; the test passes if that does not crash.
        QTest::qWait(500);
    }
};

QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_package_info.moc"
