#include "update_fixtures.h"

#include "composition/app_release.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

const QString bucket = u"test-bucket"_s;
const QString installersPath = u"/installers/"_s;

using Transfer = ReleaseServer::Transfer;

// One piece of a body as it goes on the wire: as it is, or as one chunk of a chunked transfer.
QByteArray onWire(const QByteArray &bytes, Transfer transfer)
{
    if (transfer != Transfer::Chunked || bytes.isEmpty())
        return bytes;
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

QByteArray ending(Transfer transfer)
{
    return transfer == Transfer::Chunked ? QByteArray("0\r\n\r\n") : QByteArray();
}

} // namespace

ReleaseServer::ReleaseServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

QString ReleaseServer::origin() const
{
    return u"http://127.0.0.1:"_s + QString::number(m_port);
}

UpdateConfig ReleaseServer::config() const
{
    UpdateConfig config = AppRelease::updateConfig();
    config.storageOrigin = origin();
    config.storageBucket = bucket;
    return config;
}

QString ReleaseServer::installerUrl(const QString &name) const
{
    return origin() + installersPath + name;
}

void ReleaseServer::serveRelease(int latest, int minimum, const QString &installerName)
{
    serveManifest({{u"windowsBuildNumber"_s, latest},
                   {u"minWindowsBuild"_s, minimum},
                   {u"windowsInstallerUrl"_s, installerUrl(installerName)}});
}

void ReleaseServer::serveManifest(const QJsonObject &manifest)
{
    serveManifest(200, QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

void ReleaseServer::serveManifest(int status, const QByteArray &body)
{
    m_manifestStatus = status;
    m_manifestBody = body;
    m_holdManifest = false;
}

void ReleaseServer::holdManifest()
{
    m_holdManifest = true;
}

ReleaseServer::Installer ReleaseServer::installer(const QByteArray &bytes, Transfer transfer, bool held)
{
    // HTTP's "deflate" is a zlib stream: qCompress's without its leading length.
    const QByteArray body = transfer == Transfer::Compressed ? qCompress(bytes).sliced(4) : bytes;
    return {body, transfer, held};
}

void ReleaseServer::serveInstaller(const QString &name, const QByteArray &bytes, Transfer transfer)
{
    m_installers.insert(name, installer(bytes, transfer, false));
}

void ReleaseServer::holdInstaller(const QString &name, const QByteArray &bytes, Transfer transfer)
{
    m_installers.insert(name, installer(bytes, transfer, true));
}

void ReleaseServer::finishHeld()
{
    for (const HeldTransfer &transfer : std::as_const(m_held)) {
        if (transfer.socket)
            transfer.socket->write(onWire(transfer.rest, transfer.transfer) + ending(transfer.transfer));
    }
    m_held.clear();
}

void ReleaseServer::stop()
{
    for (QTcpServer *server : servers())
        server->close();
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_connections)) {
        if (socket)
            socket->abort();
    }
}

bool ReleaseServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (!m_connections.contains(socket))
        m_connections.append(socket);
    // The object name must arrive with its slashes encoded, exactly as the storage endpoint wants it.
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (path == u"/v0/b/"_s + bucket + u"/o/releases%2Fquillory%2Fversion.json"_s
        && request.url().query() == u"alt=media"_s) {
        ++m_manifestRequests;
        if (m_holdManifest)
            return true;
        makeResponder(request, socket)
            .write(m_manifestBody, {{"Content-Type", "application/json"}},
                   QHttpServerResponder::StatusCode(m_manifestStatus));
        return true;
    }
    if (path.startsWith(installersPath)) {
        ++m_installerRequests;
        const auto installer = m_installers.constFind(path.sliced(installersPath.size()));
        if (installer == m_installers.cend())
            return false;
        sendInstaller(socket, *installer);
        return true;
    }
    return false;
}

void ReleaseServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write("Not Found", "text/plain", QHttpServerResponder::StatusCode::NotFound);
}

// Written by hand: the responder always states the length, and cannot stop halfway.
void ReleaseServer::sendInstaller(QTcpSocket *socket, const Installer &installer)
{
    const QByteArray &body = installer.body;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (installer.transfer == Transfer::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (installer.transfer == Transfer::Compressed)
        head += "Content-Encoding: deflate\r\n";
    head += "\r\n";

    const qsizetype now = installer.held ? body.size() / 2 : body.size();
    socket->write(head + onWire(body.first(now), installer.transfer));
    if (installer.held)
        m_held.append({socket, body.sliced(now), installer.transfer});
    else
        socket->write(ending(installer.transfer));
}

WindowsPlatformDouble::WindowsPlatformDouble(const QString &temporaryFolder)
    : m_temporaryFolder(temporaryFolder)
    , m_signature{CodeSignature::State::Valid, AppRelease::publisherIdentity, QString()}
{
}

CodeSignature WindowsPlatformDouble::readSignature(const QString &path) const
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QMutexLocker lock(&m_mutex);
    m_checkedFiles.append(bytes);
    return m_signature;
}

bool WindowsPlatformDouble::openFile(const QString &path)
{
    m_opened.append(path);
    QFile file(path);
    m_openedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_sinceOpen.start();
    return m_openSucceeds;
}

void WindowsPlatformDouble::exitProcess(int code)
{
    m_exitCodes.append(code);
    m_msFromOpenToExit = m_sinceOpen.isValid() ? m_sinceOpen.elapsed() : -1;
}

void WindowsPlatformDouble::setSignature(const CodeSignature &signature)
{
    QMutexLocker lock(&m_mutex);
    m_signature = signature;
}

QList<QByteArray> WindowsPlatformDouble::checkedFiles() const
{
    QMutexLocker lock(&m_mutex);
    return m_checkedFiles;
}

QByteArray installerBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7919 + i / 251) & 0xff));
    return bytes;
}
