/*
 * Downloads an installer from an allowed release host into a temporary file, checks its code
 * signature against the configured publisher, runs the beforeStart hook, and then has the platform
 * open the file. nativeDownloadAndOpen drives these steps in order. download streams chunks into
 * the InstallerFile, reports progress, and checks each redirect, an overall deadline and a stall
 * timeout. verify reads the signature on a worker thread. cancel shares m_cancelled and m_reply
 * with a running download: it aborts the transfer, and the checks after each await turn the flag
 * into UpdateCancelled. Each failure is an UpdateError that holds a message for the user and a
 * technical detail.
 */
#include "native_updater.h"

#include "update_config.h"
#include "update_error.h"
#include "update_platform.h"

#include "core/debug_log.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The body's length, or -1. The network layer states none for a compressed transfer, whose length
// would count compressed bytes.
qint64 expectedSize(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QString openFailure(const QString &path)
{
    return u"Could not open the installer (error): there are some errors when open "_s
           + QDir::toNativeSeparators(path)
           + u". On Android, allow \"Install unknown apps\" for this app and retry."_s;
}

UpdateError saveFailure(const QString &path, const QString &reason)
{
    QString message = u"the installer could not be saved in the temporary folder"_s;
    // The reason is added only when it is not empty. For example, "disk full" gives "...temporary
    // folder (disk full)." The detail always ends in ": " and the reason.
    if (!reason.isEmpty())
        message += u" ("_s + reason + u')';
    return UpdateError(message + u'.', u"could not write "_s + QDir::toNativeSeparators(path) + u": "_s + reason);
}

// Why a transfer that ended with an error failed, in words for the user.
QString transferFailure(QNetworkReply::NetworkError error)
{
    // Connection and proxy errors share the "could not be reached" text, and a TLS handshake
    // failure has its own. Every other code falls through to "broke off", including the
    // ProtocolFailure that download passes for a missing status or a short body.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return u"the release storage could not be reached. Check the internet connection and try again."_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"the release storage's identity could not be confirmed, so nothing was downloaded."_s;
    default:
        break;
    }
    return u"the download broke off before the installer was complete. Please try again."_s;
}

QString addressOf(const QUrl &url)
{
    // User names and passwords are kept out of both messages and logs.
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

QString seconds(std::chrono::milliseconds duration)
{
    // For example, 1500 ms gives "1.5 s" and 30000 ms gives "30 s".
    return QString::number(double(duration.count()) / 1000.0) + u" s"_s;
}

} // namespace

// stallLimit is the time allowed without new data. m_deadline bounds the whole download, however
// fast the data comes.
NativeUpdater::NativeUpdater(QNetworkAccessManager &network, UpdatePlatform &platform, const UpdateConfig &config,
                             std::chrono::milliseconds stallLimit, BeforeStart beforeStart)
    : m_network(network)
    , m_platform(platform)
    , m_hosts(config.installerHosts)
    , m_subject(config.publisherSubject)
    , m_issuer(config.publisherIssuer)
    , m_deadline(config.installerDeadline)
    , m_stallLimit(stallLimit)
    , m_beforeStart(std::move(beforeStart))
{
}

QCoro::Task<> NativeUpdater::nativeDownloadAndOpen(QString url, QString fileName, ProgressCallback onProgress)
{
    const QUrl address(url);
    // The address is checked before any file is created, so a refused address leaves nothing in
    // the temporary folder.
    if (!fromReleaseStorage(address, m_hosts))
        throw UpdateError(u"the release names an installer that is not on the release storage, so it was not "
                          u"downloaded."_s,
                          u"refused the installer address "_s + addressOf(address));

    QString error;
    // A null result means creation failed, and error then holds the reason.
    const std::unique_ptr<InstallerFile> file = InstallerFile::create(m_platform.temporaryFolder(), fileName, &error);
    if (!file)
        throw saveFailure(QDir(m_platform.temporaryFolder()).filePath(fileName), error);

    co_await download(address, *file, onProgress);
    // A false result from hold is reported the same way as a failed write.
    if (!file->hold())
        throw saveFailure(file->path(), file->errorString());
    // The steps run in this order: download, hold, verify, beforeStart, open. The signature is
    // checked on the finished file. The checks that follow catch a cancel made during the
    // signature check or the hook, before anything is opened.
    co_await verify(*file);
    throwIfCancelled();
    co_await m_beforeStart();
    throwIfCancelled();

    if (!m_platform.openFile(*file))
        throw UpdateError(openFailure(file->path()));
}

QCoro::Task<> NativeUpdater::nativeLaunchInstallerAndExit(QString url, QString fileName,
                                                          ProgressCallback onProgress)
{
    // A throw from the download or the open skips the exit. After a successful open, a precise
    // one-shot one-second timer runs before exitProcess(0).
    co_await nativeDownloadAndOpen(url, fileName, onProgress);
    QTimer pause;
    pause.setTimerType(Qt::PreciseTimer);
    pause.setSingleShot(true);
    pause.start(1s);
    co_await pause;
    m_platform.exitProcess(0);
}

void NativeUpdater::cancel()
{
    // The flag is set before the abort, so a download woken by the abort sees the cancel. m_reply
    // is null whenever no download is running.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

void NativeUpdater::throwIfCancelled() const
{
    if (m_cancelled)
        throw UpdateCancelled();
}

bool NativeUpdater::fromReleaseStorage(const QUrl &url, const QStringList &hosts)
{
    // Only https is allowed, with a host and no user info. For example, an http address or one
    // that carries user info is refused.
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    // The default port 443 compares by host alone. Any other port must be listed as "host:port",
    // for example "host:8443".
    const QString host = url.port(443) == 443 ? url.host() : url.host() + u':' + QString::number(url.port());
    // The match is exact apart from case, so a subdomain of a listed host does not match.
    return std::any_of(hosts.cbegin(), hosts.cend(),
                       [&host](const QString &allowed) { return allowed.compare(host, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> NativeUpdater::refusal(const CodeSignature &signature, const QString &subject,
                                              const QString &issuer)
{
    // Only Valid can pass, and only when the subject and the issuer both equal the configured ones
    // exactly. Unavailable and any unknown state fall through to the last message.
    switch (signature.state) {
    case CodeSignature::State::Valid:
        if (signature.subject == subject && signature.issuer == issuer)
            return std::nullopt;
        return u"the installer is signed by someone other than the publisher."_s;
    case CodeSignature::State::Unsigned:
        return u"the installer is not signed."_s;
    case CodeSignature::State::Invalid:
        return u"the installer's signature is not valid."_s;
    case CodeSignature::State::Unavailable:
        break;
    }
    return u"this system cannot check the installer's signature."_s;
}

QCoro::Task<> NativeUpdater::download(QUrl url, InstallerFile &file, ProgressCallback onProgress)
{
    QNetworkRequest request(url);
    // A transfer with no data for this many milliseconds is aborted by the network layer.
    request.setTransferTimeout(int(m_stallLimit.count()));
    // Each hop of a redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The QPointer turns null if the reply is deleted while the coroutine waits.
    const QPointer<QNetworkReply> reply = m_network.get(request);
    m_reply = reply;
    // A 1 MiB read buffer limits the memory used. The loop empties it on each pass.
    reply->setReadBufferSize(1 << 20);

    std::optional<QUrl> refusedRedirect;
    const QMetaObject::Connection redirects =
        QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [this, reply, &refusedRedirect](const QUrl &to) {
            if (fromReleaseStorage(to, m_hosts)) {
                Q_EMIT reply->redirectAllowed();
                return;
            }
            refusedRedirect = to;
            reply->abort();
        });
    bool pastDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // pastDeadline tells a deadline abort apart from a stall, since both end as a cancelled reply.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [reply, &pastDeadline] {
        pastDeadline = true;
        reply->abort();
    });
    deadline.start(m_deadline);
    // Runs on every exit, throws included. It clears m_reply so that cancel stops touching the
    // reply, then deletes the reply later.
    const auto dispose = qScopeGuard([this, reply, redirects] {
        QObject::disconnect(redirects);
        m_reply = nullptr;
        if (reply)
            reply->deleteLater();
    });

    qint64 received = 0;
    while (true) {
        // An aborted reply is closed and has nothing more to read.
        const QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!chunk.isEmpty()) {
            if (!file.write(chunk)) {
                reply->abort();
                throw saveFailure(file.path(), file.errorString());
            }
            received += chunk.size();
            // Progress is reported only when a positive length is known, and capped at 1.0. For
            // example, 512 KiB of 2 MiB gives 0.25.
            if (const qint64 total = expectedSize(*reply); total > 0)
                onProgress(std::min(1.0, double(received) / double(total)));
        }
        if (reply->isFinished())
            break;
        // -1 sets no limit on this wait. The stall timeout and the deadline are what bound it.
        co_await qCoro(reply.get()).waitForReadyRead(-1);
        if (!reply)
            throw UpdateCancelled();
    }
    // A user cancel is reported ahead of any other error.
    throwIfCancelled();

    // A refused redirect and the deadline are checked first. Both abort the reply and would
    // otherwise read as a stall.
    if (refusedRedirect)
        throw UpdateError(u"the release storage sent the download elsewhere, so the installer was not "
                          u"downloaded."_s,
                          u"refused the redirect from "_s + addressOf(url) + u" to "_s + addressOf(*refusedRedirect));
    if (pastDeadline)
        throw UpdateError(u"the download took too long and was stopped. Please try again later."_s,
                          u"the installer download from "_s + addressOf(url) + u" passed its limit of "_s
                              + seconds(m_deadline));
    // Otherwise only the transfer timeout cancels a download.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(u"the download stalled. Please try again later."_s,
                          u"nothing arrived for "_s + seconds(m_stallLimit) + u" from "_s + addressOf(reply->url()));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString where = addressOf(reply->url());
    // 404 and 410 mean the installer is not there. Any other status outside 200–299 gets a general
    // message. Network errors are checked only after the status.
    if (status.isValid() && (status.toInt() == 404 || status.toInt() == 410))
        throw UpdateError(u"the installer was not found on the release storage."_s,
                          u"HTTP "_s + status.toString() + u" from "_s + where);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw UpdateError(u"the release storage did not hand out the installer. Please try again later."_s,
                          u"HTTP "_s + status.toString() + u" from "_s + where);
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(transferFailure(reply->error()),
                          u"the transfer from "_s + where + u" failed: "_s + reply->errorString());
    if (!status.isValid())
        throw UpdateError(transferFailure(QNetworkReply::ProtocolFailure), u"no HTTP status from "_s + where);
    // A stated length of -1 skips this check. For example, receiving 1000 of 2000 stated bytes
    // fails, while 0 of 0 passes.
    if (const qint64 total = expectedSize(*reply); total >= 0 && total != received)
        throw UpdateError(transferFailure(QNetworkReply::ProtocolFailure),
                          u"received "_s + QString::number(received) + u" of "_s + QString::number(total)
                              + u" bytes from "_s + where);
}

QCoro::Task<> NativeUpdater::verify(const InstallerFile &file)
{
    // Revocation lookups may take a while: keep the window responsive.
    UpdatePlatform *platform = &m_platform;
    const InstallerFile *held = &file;
    // The lambda holds pointers and no copies. file stays alive across the await because the
    // caller owns it until the coroutine ends.
    const auto read = [platform, held] { return platform->readSignature(*held); };
    const CodeSignature signature = co_await QtConcurrent::run(read);
    if (const std::optional<QString> why = refusal(signature, m_subject, m_issuer)) {
        QString detail = u"refused "_s + QDir::toNativeSeparators(file.path());
        // A valid signature from the wrong signer names that signer. Other refusals add the
        // platform's detail when it has one.
        if (signature.state == CodeSignature::State::Valid)
            detail += u": signed by \""_s + signature.subject + u"\", issued by \""_s + signature.issuer + u'"';
        else if (!signature.detail.isEmpty())
            detail += u": "_s + signature.detail;
        throw UpdateError(*why, detail);
    }
    // A signature that passes can still carry a detail, which is only logged.
    if (!signature.detail.isEmpty())
        debugLog(u"NativeUpdater.verify (non-fatal): "_s + signature.detail);
}
