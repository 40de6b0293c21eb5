/*
 * Converts the pick action to and from its stored preference text, and builds, copies and
 * serializes FavouriteChannel records. A record cannot be changed in place: withWatched returns an
 * altered copy. toJson gives a QJsonObject, toJsonText writes the stored text with its keys in a
 * fixed order, and fromJson reads an object back, filling missing or null keys with defaults and
 * turning any other mistyped key into no record at all.
 */
#include "favourite_channel.h"

#include "core/video_site.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace FavouritePickActionX {

FavouritePickAction::Value fromPrefs(const std::optional<QString> &stored)
{
    // A missing preference or any text other than exactly "fillUrlBox" reads as DownloadNow.
    return stored == QLatin1String("fillUrlBox") ? FavouritePickAction::FillUrlBox
                                                 : FavouritePickAction::DownloadNow;
}

QString toPrefs(FavouritePickAction::Value action)
{
    return action == FavouritePickAction::FillUrlBox ? QStringLiteral("fillUrlBox")
                                                     : QStringLiteral("downloadNow");
}

} // namespace FavouritePickActionX

FavouriteChannel::FavouriteChannel(const QString &channelId, const QString &name, const QString &channelUrl,
                                   bool watched)
    : m_channelId(channelId)
    , m_name(name)
    , m_channelUrl(channelUrl)
    , m_watched(watched)
{
}

FavouriteChannel FavouriteChannel::withWatched(bool watched) const
{
    // The copy keeps channelId, name and channelUrl as they are.
    FavouriteChannel channel = *this;
    channel.m_watched = watched;
    return channel;
}

QString FavouriteChannel::streamsUrl() const
{
    // Built from the channel id through VideoSite, not from m_channelUrl, so the two URLs can
    // point at different places.
    return VideoSite::channelUrl(m_channelId) + QStringLiteral("/streams");
}

QJsonObject FavouriteChannel::toJson() const
{
    return {{QStringLiteral("channelId"), m_channelId},
            {QStringLiteral("name"), m_name},
            {QStringLiteral("channelUrl"), m_channelUrl},
            {QStringLiteral("watched"), m_watched}};
}

QString FavouriteChannel::toJsonText() const
{
    // QJsonObject sorts its keys, so the object is written by hand around escaped strings.
    const auto quoted = [](const QString &text) {
        // A one-element array is written as ["..."] with JSON escaping, and mid() cuts off the
        // brackets; for example, a"b becomes ["a\"b"] and then "a\"b".
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    // The multi-argument arg() fills %1 to %4 in one pass, so a % sign inside a name is not read
    // as a placeholder.
    return QStringLiteral("{\"channelId\":%1,\"name\":%2,\"channelUrl\":%3,\"watched\":%4}")
        .arg(quoted(m_channelId), quoted(m_name), quoted(m_channelUrl),
             m_watched ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<FavouriteChannel> FavouriteChannel::fromJson(const QJsonObject &object)
{
    QString fields[3];
    const QLatin1String keys[3] = {QLatin1String("channelId"), QLatin1String("name"), QLatin1String("channelUrl")};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue value = object.value(keys[i]);
        // A string is taken as it is, and a missing or null key leaves "". Any other kind, such as
        // a number, rejects the whole record.
        if (value.isString())
            fields[i] = value.toString();
        else if (!value.isNull() && !value.isUndefined())
            return std::nullopt;
    }
    const QJsonValue watched = object.value(QLatin1String("watched"));
    if (!watched.isBool() && !watched.isNull() && !watched.isUndefined())
        return std::nullopt;
    // toBool(false) turns a missing or null watched into false.
    return FavouriteChannel(fields[0], fields[1], fields[2], watched.toBool(false));
}
