#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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

// The same addresses for pages.
class VideoSiteInfo : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoSite)
    QML_SINGLETON
    Q_PROPERTY(QString mainDomain READ mainDomain CONSTANT)
    Q_PROPERTY(QString siteOrigin READ siteOrigin CONSTANT)

public:
    using QObject::QObject;

    QString mainDomain() const { return VideoSite::mainDomain; }
    QString siteOrigin() const { return VideoSite::siteOrigin; }
};
