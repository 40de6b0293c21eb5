#pragma once

#include "pelmar_update_checker/update_config.h"

#include <QString>

// Where Quillory's releases are published and who signs them: what the update checker is told.
namespace AppRelease {
inline const QString appSlug = QStringLiteral("quillory");
// Also the Debian package's identifier.
inline const QString applicationId = QStringLiteral("com.pelmar.Quillory");
inline const QString appStoreId = QString();
inline constexpr AndroidUpdateChannel androidChannel = AndroidUpdateChannel::Apk;
inline const QString storageOrigin = QStringLiteral("https://firebasestorage.googleapis.com");
inline const QString storageBucket = QStringLiteral("pelmar-apps.appspot.com");
inline const QString appStoreOrigin = QStringLiteral("https://apps.apple.com");
// The subject a downloaded Windows installer's Authenticode signer must carry.
inline const QString publisherIdentity = QStringLiteral("Pelmar App Development");
// yt-dlp's own releases: the folder that always holds the newest release's files, among them "yt-dlp",
// "yt-dlp.exe" and "SHA2-256SUMS". The app's own copy of yt-dlp is fetched from here, over HTTPS only.
inline const QString ytDlpReleaseAddress = QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/latest/download");

inline UpdateConfig updateConfig()
{
    UpdateConfig config;
    config.appSlug = appSlug;
    config.applicationId = applicationId;
    config.appStoreId = appStoreId;
    config.androidChannel = androidChannel;
    config.storageBucket = storageBucket;
    config.storageOrigin = storageOrigin;
    config.appStoreOrigin = appStoreOrigin;
    config.publisherIdentity = publisherIdentity;
    return config;
}
} // namespace AppRelease
