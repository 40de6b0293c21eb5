#include "favourite_channel.h"

#include "core/video_site.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace FavouritePickActionX {

FavouritePickAction::Value fromPrefs(const std::optional<QString> &stored)
{
    return stored == QLatin1String("fillUrlBox") ? FavouritePickAction::FillUrlBox
                                                 : FavouritePickAction::DownloadNow;
}

QString toPrefs(FavouritePickAction::Value action)
{
    return action == FavouritePickAction::FillUrlBox ? QStringLiteral("fillUrlBox")
                                                     : QStringLiteral("downloadNow");
}

} // namespace FavouritePickActionX

FavouriteChannel::FavouriteChannel(const QString &channelId, const QString &name, const QString &channelUrl)
    : m_channelId(channelId)
    , m_name(name)
    , m_channelUrl(channelUrl)
{
}

QString FavouriteChannel::streamsUrl() const
{
    return VideoSite::channelUrl(m_channelId) + QStringLiteral("/streams");
}

QJsonObject FavouriteChannel::toJson() const
{
    return {{QStringLiteral("channelId"), m_channelId},
            {QStringLiteral("name"), m_name},
            {QStringLiteral("channelUrl"), m_channelUrl}};
}

QString FavouriteChannel::toJsonText() const
{
    // QJsonObject sorts its keys, so the object is written by hand around escaped strings.
    const auto quoted = [](const QString &text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    return QStringLiteral("{\"channelId\":%1,\"name\":%2,\"channelUrl\":%3}")
        .arg(quoted(m_channelId), quoted(m_name), quoted(m_channelUrl));
}

std::optional<FavouriteChannel> FavouriteChannel::fromJson(const QJsonObject &object)
{
    QString fields[3];
    const QLatin1String keys[3] = {QLatin1String("channelId"), QLatin1String("name"), QLatin1String("channelUrl")};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue value = object.value(keys[i]);
        if (value.isString())
            fields[i] = value.toString();
        else if (!value.isNull() && !value.isUndefined())
            return std::nullopt;
    }
    return FavouriteChannel(fields[0], fields[1], fields[2]);
}
