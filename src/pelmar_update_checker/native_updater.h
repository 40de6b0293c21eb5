#pragma once

#include "platform/installer.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class UpdatePlatform;
struct UpdateConfig;

// Receives the fraction of a download received so far, when its size is known.
using ProgressCallback = std::function<void(qreal)>;

// Downloads a release's installer into a new private folder, makes sure it is the maker's own, and
// starts it. Every failure throws UpdateError, a cancel UpdateCancelled.
class NativeUpdater
{
public:
    // Completes when the installer may start without losing the app's work; throws UpdateCancelled
    // when the attempt is called off meanwhile.
    using BeforeStart = std::function<QCoro::Task<>()>;

    // stallLimit: how long a download may go without receiving anything before it fails.
    NativeUpdater(QNetworkAccessManager &network, UpdatePlatform &platform, const UpdateConfig &config,
                  std::chrono::milliseconds stallLimit, BeforeStart beforeStart);

    // Only an https address on the release storage is fetched, also after a redirect. The file is held
    // from its signature check until it has started; a failed, refused or cancelled download leaves
    // nothing behind.
    QCoro::Task<> nativeDownloadAndOpen(QString url, QString fileName, ProgressCallback onProgress);
    // The same, then ends the process one second after the installer started, so that it can replace
    // the program.
    QCoro::Task<> nativeLaunchInstallerAndExit(QString url, QString fileName, ProgressCallback onProgress);
    // Stops the attempt at its next step; the download at once.
    void cancel();

    // Whether an installer may be fetched from this address: https, on one of the hosts.
    static bool fromReleaseStorage(const QUrl &url, const QStringList &hosts);
    // Why a file with this signature must not run, in a plain sentence, or nothing when it is the
    // publisher's and intact.
    static std::optional<QString> refusal(const CodeSignature &signature, const QString &subject,
                                          const QString &issuer);

private:
    QCoro::Task<> download(QUrl url, InstallerFile &file, ProgressCallback onProgress);
    QCoro::Task<> verify(const InstallerFile &file);
    void throwIfCancelled() const;

    QNetworkAccessManager &m_network;
    UpdatePlatform &m_platform;
    QStringList m_hosts;
    QString m_subject;
    QString m_issuer;
    std::chrono::milliseconds m_deadline;
    std::chrono::milliseconds m_stallLimit;
    BeforeStart m_beforeStart;
    QPointer<QNetworkReply> m_reply; // while downloading
    bool m_cancelled = false;
};
