#pragma once

#include <QString>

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
    QString storageOrigin;     // the cloud-storage download endpoint, scheme and host
    QString appStoreOrigin;    // the App Store's web origin
    QString publisherIdentity; // the subject a downloaded installer's signer must carry

    // The address of the release manifest, "version.json", in the bucket.
    QString versionJsonUrl() const;
};
