/*
 * Checks YtDlpVersion's parsing of yt-dlp's dated version strings through two data-driven Qt Test
 * pairs. age_data and age cover ageOf: for a version string and a fixed today, each row gives the
 * expected wording and whether the copy counts as old. compare_data and compare cover compare,
 * where only the sign of the result and whether there is one at all are checked.
 */
#include "services/ytdlp_version.h"

#include <QTest>

using namespace Qt::StringLiterals;

// yt-dlp's dated versions: how old a copy is, in words, and which of two is newer.
class TestYtDlpVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void age_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text"); // "" for no age
        QTest::addColumn<bool>("old");
        // A fixed date keeps every row independent of the machine's clock.
        const QDate today(2026, 12, 17);

        QTest::newRow("released today") << u"2026.12.17"_s << today << u"today"_s << false;
        // One day ahead still reads as today, while two days ahead (a later row) yields no age at
        // all.
        QTest::newRow("a day ahead, by another time zone") << u"2026.12.18"_s << today << u"today"_s << false;
        QTest::newRow("yesterday") << u"2026.12.16"_s << today << u"1 day old"_s << false;
        // A fourth dotted part, whether a small counter or a long build number, does not change
        // the age: only the date counts.
        QTest::newRow("a second release of the day") << u"2026.12.03.1"_s << today << u"14 days old"_s << false;
        QTest::newRow("a nightly build") << u"2026.11.18.232816"_s << today << u"29 days old"_s << false;
        QTest::newRow("59 days") << u"2026.10.19"_s << today << u"59 days old"_s << false;
        // This row brings its own today. It shows that 60 days already reads as months even though
        // the two dates are less than two calendar months apart.
        QTest::newRow("60 days, under two calendar months") << u"2026.07.31"_s << QDate(2026, 9, 29)
                                                            << u"2 months old"_s << false;
        QTest::newRow("89 days") << u"2026.09.19"_s << today << u"2 months old"_s << false;
        // With the check at the end of age(), this row and the next put the line between not old
        // and old at 90 and 91 days.
        QTest::newRow("90 days") << u"2026.09.18"_s << today << u"2 months old"_s << false;
        QTest::newRow("91 days") << u"2026.09.17"_s << today << u"3 months old"_s << true;
        QTest::newRow("a day short of a year") << u"2025.12.18"_s << today << u"11 months old"_s << true;
        QTest::newRow("a year") << u"2025.12.17"_s << today << u"1 year old"_s << true;
        QTest::newRow("Debian 12's copy") << u"2023.03.04"_s << today << u"3 years old"_s << true;
        // From 2024-02-29 to 2025-02-28 is 365 days, yet it reads as 11 months. A year counts only
        // once the calendar date comes round.
        QTest::newRow("leap day, a day short of a year") << u"2024.02.29"_s << QDate(2025, 2, 28)
                                                         << u"11 months old"_s << true;
        QTest::newRow("leading zeros dropped") << u"2026.9.1"_s << today << u"3 months old"_s << true;
        QTest::newRow("blanks around") << u" 2026.12.16\n"_s << today << u"1 day old"_s << false;

        QTest::newRow("two days ahead: a wrong clock") << u"2026.12.19"_s << today << QString() << false;
        QTest::newRow("not a date") << u"master-build"_s << today << QString() << false;
        QTest::newRow("a date that does not exist") << u"2023.02.30"_s << today << QString() << false;
        QTest::newRow("youtube-dl's style with a suffix") << u"2021.12.17-dev"_s << today << QString() << false;
        QTest::newRow("empty") << QString() << today << QString() << false;
    }
    void age()
    {
        QFETCH(QString, version);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(bool, old);
        const std::optional<YtDlpVersion::Age> age = YtDlpVersion::ageOf(version, today);
        // A missing age is compared as a null string, so rows that expect no age give QString().
        QCOMPARE(age ? age->text : QString(), text);
        // No age at all counts as not old.
        QCOMPARE(age && age->isOld, old);
        // Ties the flag to the day count and the threshold, so the wording and the flag cannot
        // drift apart.
        if (age)
            QCOMPARE(age->isOld, age->days > YtDlpVersion::oldAfterDays);
    }

    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // An empty optional means the pair cannot be ordered.
        QTest::addColumn<std::optional<int>>("order");
        QTest::newRow("older") << u"2023.03.04"_s << u"2026.10.26"_s << std::optional<int>(-1);
        QTest::newRow("newer") << u"2026.10.26"_s << u"2023.03.04"_s << std::optional<int>(1);
        QTest::newRow("same") << u"2023.03.04"_s << u"2023.03.04"_s << std::optional<int>(0);
        QTest::newRow("same, zeros dropped") << u"2023.3.4"_s << u"2023.03.04"_s << std::optional<int>(0);
        QTest::newRow("a second release of the day") << u"2026.10.26.1"_s << u"2026.10.26"_s << std::optional<int>(1);
        // As text, "9" would sort after "10". This row requires numeric comparison of each part.
        QTest::newRow("by number, not by text") << u"2026.10.26.10"_s << u"2026.10.26.9"_s << std::optional<int>(1);
        QTest::newRow("not a date") << u"unknown"_s << u"2023.03.04"_s << std::optional<int>();
        QTest::newRow("none") << QString() << u"2023.03.04"_s << std::optional<int>();
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(std::optional<int>, order);
        const std::optional<int> result = YtDlpVersion::compare(a, b);
        // One unparsable side is enough for no result.
        QCOMPARE(result.has_value(), order.has_value());
        if (order)
            QCOMPARE(*result < 0 ? -1 : *result > 0 ? 1 : 0, *order);
    }
};

QTEST_GUILESS_MAIN(TestYtDlpVersion)
#include "tst_ytdlp_version.moc"
