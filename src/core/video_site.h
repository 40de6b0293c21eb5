#pragma once

#include <QString>

// Addresses of the video site that yt-dlp is pointed at.
namespace VideoSite {
inline const QString mainDomain = QStringLiteral("youtube.com");
inline const QString shortLinkDomain = QStringLiteral("youtu.be");
inline const QString siteOrigin = QStringLiteral("https://www.youtube.com");

inline QString watchUrl(const QString &videoId)
{
    return siteOrigin + QStringLiteral("/watch?v=") + videoId;
}

inline QString channelUrl(const QString &channelId)
{
    return siteOrigin + QStringLiteral("/channel/") + channelId;
}
} // namespace VideoSite
