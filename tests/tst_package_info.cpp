#include "platform/package_info.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPackageInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsTheProductVersion_data()
    {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildNumber");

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
};

QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_package_info.moc"
