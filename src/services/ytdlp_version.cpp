#include "ytdlp_version.h"

#include <QList>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace YtDlpVersion {

namespace {

// Year, month, day and the optional fourth number (0 when absent); nothing when the text is no date.
std::optional<QList<qint64>> numbersOf(QStringView version)
{
    // Some packagers drop the leading zeros ("2023.3.4").
    static const QRegularExpression pattern(u"^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,9}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(version.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QList<qint64> numbers;
    for (int group = 1; group <= 4; ++group)
        numbers.append(match.capturedView(group).toLongLong());
    if (!QDate(int(numbers[0]), int(numbers[1]), int(numbers[2])).isValid())
        return std::nullopt;
    return numbers;
}

QString counted(qint64 count, const QString &unit)
{
    return QString::number(count) + u' ' + unit + (count == 1 ? QString() : u"s"_s) + u" old"_s;
}

} // namespace

std::optional<QDate> releaseDate(QStringView version)
{
    const auto numbers = numbersOf(version);
    if (!numbers)
        return std::nullopt;
    return QDate(int(numbers->at(0)), int(numbers->at(1)), int(numbers->at(2)));
}

std::optional<int> compare(QStringView a, QStringView b)
{
    const auto first = numbersOf(a);
    const auto second = numbersOf(b);
    if (!first || !second)
        return std::nullopt;
    if (*first == *second)
        return 0;
    return std::lexicographical_compare(first->cbegin(), first->cend(), second->cbegin(), second->cend()) ? -1 : 1;
}

std::optional<Age> ageOf(QStringView version, QDate today)
{
    const std::optional<QDate> released = releaseDate(version);
    if (!released || !today.isValid())
        return std::nullopt;
    const qint64 days = released->daysTo(today);
    if (days < -1)
        return std::nullopt;

    Age age{std::max<qint64>(days, 0), {}, days > oldAfterDays};
    // Whole calendar months, as a person counts them: 4 March to 3 April is not yet a month.
    const int months = (today.year() - released->year()) * 12 + today.month() - released->month()
        - (today.day() < released->day() ? 1 : 0);
    if (days <= 0)
        age.text = u"today"_s;
    else if (days < 60)
        age.text = counted(days, u"day"_s);
    else if (months < 12)
        age.text = counted(std::max(months, 2), u"month"_s);
    else
        age.text = counted(months / 12, u"year"_s);
    return age;
}

} // namespace YtDlpVersion
