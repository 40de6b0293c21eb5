#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

// How an Android build of an application would be updated.
enum class AndroidUpdateChannel { Apk };

// What an application tells the update checker about itself: where its releases are published, and
// whom a downloaded installer must be signed by. Fixed for the life of the process.
struct UpdateConfig
{
    QString appSlug;       // names the release folder and the downloaded installer
    QString applicationId; // reverse-domain identifier
    QString appStoreId;    // for the App Store branch only
    AndroidUpdateChannel androidChannel = AndroidUpdateChannel::Apk;
    QString storageBucket;
    QString storageOrigin;  // the cloud-storage download endpoint, scheme and host
    QString appStoreOrigin; // the App Store's web origin
    // The release storage's hosts, each as "host" or "host:port" (without a port: 443). An installer
    // is fetched only over https from one of them, redirects included.
    QStringList installerHosts;
    // Whom a downloaded installer's signing certificate names as its subject, and the authority that
    // issued it, each in full as the platform writes distinguished names ("CN=…, O=…, C=…").
    QString publisherSubject;
    QString publisherIssuer;
    // How long one installer download may take in all, however steadily it trickles in.
    std::chrono::milliseconds installerDeadline = std::chrono::minutes(15);

    // The address of the release manifest, "version.json", in the bucket.
    QString versionJsonUrl() const;
};
