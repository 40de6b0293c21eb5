#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

// yt-dlp's version is its release date, "2023.03.04", with a fourth number for a second release of
// the day or a nightly build's time ("2026.10.26.1"). Pure functions of the version text and a date.
namespace YtDlpVersion {

// The release date, or nothing for a version that is not a date.
std::optional<QDate> releaseDate(QStringView version);

// Below, at or above 0 as a is older than, the same as or newer than b; nothing when either is not a date.
std::optional<int> compare(QStringView a, QStringView b);

// A copy older than this many days is called old.
inline constexpr qint64 oldAfterDays = 90;

// How old a copy is, as a person says it:
//   released today (or dated a day ahead, by another time zone)  "today"
//   1 day                                                          "1 day old"
//   2 to 59 days                                                   "N days old"
//   60 days to less than a year                                    "N months old" (whole months, at least 2)
//   a year or more                                                 "1 year old", "N years old" (whole years)
struct Age
{
    qint64 days = 0;
    QString text;
    bool isOld = false; // more than oldAfterDays
};

// Nothing for a version that is not a date, or one dated more than a day after today (a wrong clock).
std::optional<Age> ageOf(QStringView version, QDate today);

} // namespace YtDlpVersion
