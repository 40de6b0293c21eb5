#pragma once

#include "platform/installer.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class UpdatePlatform;

// Receives the fraction of a download received so far, when its size is known.
using ProgressCallback = std::function<void(qreal)>;

// Downloads a release's installer into the temporary folder, makes sure it is the maker's own, and
// starts it. Every failure throws UpdateError.
class NativeUpdater
{
public:
    // stallLimit: how long a download may go without receiving anything before it fails.
    NativeUpdater(QNetworkAccessManager &network, UpdatePlatform &platform, const QString &publisherIdentity,
                  std::chrono::milliseconds stallLimit);

    // The file lands as "<fileName>.part" and takes its name only once complete and verified; a
    // failed or refused download is deleted.
    QCoro::Task<> nativeDownloadAndOpen(QString url, QString fileName, ProgressCallback onProgress);
    // The same, then ends the process one second after the installer started, so that it can replace
    // the program.
    QCoro::Task<> nativeLaunchInstallerAndExit(QString url, QString fileName, ProgressCallback onProgress);

    // Why a file with this signature must not run, or nothing when it is the publisher's and intact.
    static std::optional<QString> refusal(const CodeSignature &signature, const QString &publisherIdentity);

private:
    QCoro::Task<> download(QUrl url, QString path, ProgressCallback onProgress);
    QCoro::Task<> verify(QString path);

    QNetworkAccessManager &m_network;
    UpdatePlatform &m_platform;
    QString m_publisherIdentity;
    std::chrono::milliseconds m_stallLimit;
};
