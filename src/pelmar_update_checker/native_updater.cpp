#include "native_updater.h"

#include "update_error.h"
#include "update_platform.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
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

QString writeFailure(const QString &path, const QString &reason)
{
    return u"could not write "_s + QDir::toNativeSeparators(path) + u": "_s + reason;
}

QString openFailure(const QString &path)
{
    return u"Could not open the installer (error): there are some errors when open "_s
           + QDir::toNativeSeparators(path)
           + u". On Android, allow \"Install unknown apps\" for this app and retry."_s;
}

} // namespace

NativeUpdater::NativeUpdater(QNetworkAccessManager &network, UpdatePlatform &platform,
                             const QString &publisherIdentity, std::chrono::milliseconds stallLimit)
    : m_network(network)
    , m_platform(platform)
    , m_publisherIdentity(publisherIdentity)
    , m_stallLimit(stallLimit)
{
}

QCoro::Task<> NativeUpdater::nativeDownloadAndOpen(QString url, QString fileName, ProgressCallback onProgress)
{
    const QString target = QDir(m_platform.temporaryFolder()).filePath(fileName);
    const QString partial = target + u".part"_s;
    auto discard = qScopeGuard([partial] { QFile::remove(partial); });

    co_await download(QUrl(url), partial, onProgress);
    co_await verify(partial);

    if (QFile::exists(target) && !QFile::remove(target))
        throw UpdateError(u"could not replace "_s + QDir::toNativeSeparators(target));
    if (!QFile::rename(partial, target))
        throw UpdateError(u"could not rename "_s + QDir::toNativeSeparators(partial));
    discard.dismiss();

    if (!m_platform.openFile(target))
        throw UpdateError(openFailure(target));
}

QCoro::Task<> NativeUpdater::nativeLaunchInstallerAndExit(QString url, QString fileName,
                                                          ProgressCallback onProgress)
{
    co_await nativeDownloadAndOpen(url, fileName, onProgress);
    QTimer pause;
    pause.setTimerType(Qt::PreciseTimer);
    pause.setSingleShot(true);
    pause.start(1s);
    co_await pause;
    m_platform.exitProcess(0);
}

std::optional<QString> NativeUpdater::refusal(const CodeSignature &signature, const QString &publisherIdentity)
{
    switch (signature.state) {
    case CodeSignature::State::Valid:
        if (signature.signer == publisherIdentity)
            return std::nullopt;
        return u"the installer is signed by \""_s + signature.signer + u"\", not by \""_s + publisherIdentity
               + u"\""_s;
    case CodeSignature::State::Unsigned:
        return u"the installer is not signed"_s;
    case CodeSignature::State::Invalid:
        return u"the installer's signature is not valid: "_s + signature.detail;
    case CodeSignature::State::Unavailable:
        break;
    }
    return u"the installer cannot be verified: "_s + signature.detail;
}

QCoro::Task<> NativeUpdater::download(QUrl url, QString path, ProgressCallback onProgress)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(writeFailure(path, file.errorString()));

    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_stallLimit.count()));
    const QPointer<QNetworkReply> reply = m_network.get(request);
    const auto dispose = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    qint64 received = 0;
    while (true) {
        // An aborted reply is closed and has nothing more to read.
        const QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!chunk.isEmpty()) {
            if (file.write(chunk) != chunk.size()) {
                reply->abort();
                throw UpdateError(writeFailure(path, file.errorString()));
            }
            received += chunk.size();
            if (const qint64 total = expectedSize(*reply); total > 0)
                onProgress(std::min(1.0, double(received) / double(total)));
        }
        if (reply->isFinished())
            break;
        co_await qCoro(reply.get()).waitForReadyRead(-1);
        if (!reply)
            throw UpdateError(u"the download was cancelled"_s);
    }

    // Only the transfer timeout cancels a download.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(u"the download stalled: nothing arrived for "_s
                          + QString::number(std::chrono::duration_cast<std::chrono::seconds>(m_stallLimit).count())
                          + u" seconds"_s);
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw UpdateError(u"the server answered HTTP "_s + QString::number(status));
    if (!file.flush())
        throw UpdateError(writeFailure(path, file.errorString()));
}

QCoro::Task<> NativeUpdater::verify(QString path)
{
    // Revocation lookups may take a while: keep the window responsive.
    UpdatePlatform *platform = &m_platform;
    const auto read = [platform, path] { return platform->readSignature(path); };
    const CodeSignature signature = co_await QtConcurrent::run(read);
    if (const std::optional<QString> why = refusal(signature, m_publisherIdentity))
        throw UpdateError(*why);
}
