#include "update_fixtures.h"

#include "composition/app_release.h"
#include "release_server_tls.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

// Must match both the bucket put into config() and the path matched in handleRequest.
const QString bucket = u"test-bucket"_s;
const QString installersPath = u"/installers/"_s;

using Transfer = ReleaseServer::Transfer;

// One piece of a body as it goes on the wire: as it is, or as one chunk of a chunked transfer.
QByteArray onWire(const QByteArray &bytes, Transfer transfer)
{
    // An empty piece is passed through unframed, because a zero-size chunk would end a chunked
    // body. For example, 10 bytes become "a\r\n", the bytes, then "\r\n".
    if (transfer != Transfer::Chunked || bytes.isEmpty())
        return bytes;
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

QByteArray ending(Transfer transfer)
{
    // The zero-size chunk that ends a chunked body. Every other transfer needs no terminator.
    return transfer == Transfer::Chunked ? QByteArray("0\r\n\r\n") : QByteArray();
}

// The process's clients trust the tests' authority beside the system's.
void trustTestAuthority()
{
    // The static flag adds the authority to the default configuration once per process, however
    // many servers are made.
    static bool trusted = false;
    if (trusted)
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(releaseCaCertificate));
    QSslConfiguration::setDefaultConfiguration(configuration);
    trusted = true;
}

} // namespace

ReleaseServer::ReleaseServer()
{
    trustTestAuthority();
    sslSetup(QSslCertificate(QByteArray(releaseServerCertificate)), QSslKey(QByteArray(releaseServerKey), QSsl::Rsa));
    // Port 0 lets the system pick a free port, and listen returns that port, or 0 on failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
    // Each tick sends one byte to every dripping installer and one chunk to every endless
    // manifest.
    m_feeder.setInterval(100);
    // The timer is the connection's context, so the lambda is dropped along with the timer.
    QObject::connect(&m_feeder, &QTimer::timeout, &m_feeder, [this] { feed(); });
}

QString ReleaseServer::origin() const
{
    return u"https://127.0.0.1:"_s + QString::number(m_port);
}

UpdateConfig ReleaseServer::config() const
{
    // Starts from the application's own configuration, so only the storage location and the
    // allowed installer host differ.
    UpdateConfig config = AppRelease::updateConfig();
    config.storageOrigin = origin();
    config.storageBucket = bucket;
    // Only this exact host and port is allowed, so otherHostUrl's "localhost" name reaches the
    // same server as a host that is not allowed.
    config.installerHosts = {u"127.0.0.1:"_s + QString::number(m_port)};
    return config;
}

QString ReleaseServer::installerUrl(const QString &name) const
{
    return origin() + installersPath + name;
}

QString ReleaseServer::otherHostUrl(const QString &name) const
{
    return u"https://localhost:"_s + QString::number(m_port) + installersPath + name;
}

void ReleaseServer::serveRelease(int latest, int minimum, const QString &installerName)
{
    serveManifest({{u"windowsBuildNumber"_s, latest},
                   {u"minWindowsBuild"_s, minimum},
                   {u"windowsInstallerUrl"_s, installerUrl(installerName)}});
}

void ReleaseServer::serveManifest(const QJsonObject &manifest)
{
    // A JSON object is always served with status 200 as compact JSON.
    serveManifest(200, QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

void ReleaseServer::serveManifest(int status, const QByteArray &body)
{
    m_manifestStatus = status;
    m_manifestBody = body;
    // Returns to Normal, so a later serveManifest undoes hold, cut or endless modes.
    m_manifestMode = ManifestMode::Normal;
}

void ReleaseServer::holdManifest()
{
    // Requests are still counted, but nothing is written and the connection stays open until
    // stop().
    m_manifestMode = ManifestMode::Held;
}

void ReleaseServer::serveCutManifest(const QByteArray &body)
{
    // The status is left as it was, because Cut writes its own 200 header.
    m_manifestBody = body;
    m_manifestMode = ManifestMode::Cut;
}

void ReleaseServer::serveEndlessManifest()
{
    m_manifestMode = ManifestMode::Endless;
}

ReleaseServer::Installer ReleaseServer::installer(const QByteArray &bytes, Transfer transfer, bool held)
{
    // HTTP's "deflate" is a zlib stream: qCompress's without its leading length.
    const QByteArray body = transfer == Transfer::Compressed ? qCompress(bytes).sliced(4) : bytes;
    return {body, transfer, held};
}

void ReleaseServer::serveInstaller(const QString &name, const QByteArray &bytes, Transfer transfer)
{
    // Replaces any earlier installer of the same name, including a held one.
    m_installers.insert(name, installer(bytes, transfer, false));
}

void ReleaseServer::answerInstaller(const QString &name, int status)
{
    // A status takes precedence over a served installer, and a redirect over both, as
    // handleRequest checks them in that order.
    m_installerStatus.insert(name, status);
}

void ReleaseServer::redirectInstaller(const QString &name, const QString &address)
{
    m_redirects.insert(name, address);
}

void ReleaseServer::holdInstaller(const QString &name, const QByteArray &bytes, Transfer transfer)
{
    m_installers.insert(name, installer(bytes, transfer, true));
}

void ReleaseServer::finishHeld()
{
    // Sockets already gone are skipped. The rest get their second half and, for chunked transfers,
    // the terminating chunk. Clearing the list makes a second call do nothing.
    for (const HeldTransfer &transfer : std::as_const(m_held)) {
        if (transfer.socket)
            transfer.socket->write(onWire(transfer.rest, transfer.transfer) + ending(transfer.transfer));
    }
    m_held.clear();
}

void ReleaseServer::stop()
{
    // Closing the listeners stops new connections, and aborting every tracked socket cuts held,
    // dripping and endless transfers as well.
    for (QTcpServer *server : servers())
        server->close();
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_connections)) {
        if (socket)
            socket->abort();
    }
}

bool ReleaseServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Each socket is recorded once so stop() can abort it.
    if (!m_connections.contains(socket))
        m_connections.append(socket);
    // The object name must arrive with its slashes encoded, exactly as the storage endpoint wants it.
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (path == u"/v0/b/"_s + bucket + u"/o/releases%2Fquillory%2Fversion.json"_s
        && request.url().query() == u"alt=media"_s) {
        ++m_manifestRequests;
        switch (m_manifestMode) {
        case ManifestMode::Held:
            break;
        case ManifestMode::Normal:
            makeResponder(request, socket)
                .write(m_manifestBody, {{"Content-Type", "application/json"}},
                       QHttpServerResponder::StatusCode(m_manifestStatus));
            break;
        case ManifestMode::Cut:
            // States the full length but sends only half. For a 10-byte body the client gets 5
            // bytes before the disconnect.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(m_manifestBody.size()) + "\r\n\r\n"
                          + m_manifestBody.first(m_manifestBody.size() / 2));
            socket->disconnectFromHost();
            break;
        case ManifestMode::Endless:
            // No length is stated, so the body can only end by the connection closing. feed()
            // keeps appending chunks.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            m_endless.append(socket);
            m_feeder.start();
            break;
        }
        return true;
    }
    if (path.startsWith(installersPath)) {
        ++m_installerRequests;
        // The name is the rest of the path in its encoded form, and it is the key into the
        // redirect, status and installer tables.
        const QString name = path.sliced(installersPath.size());
        m_installerPaths.append(request.url().host() + path);
        if (const auto redirect = m_redirects.constFind(name); redirect != m_redirects.cend()) {
            // A hand-written redirect with an empty body.
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirect->toUtf8() + "\r\nContent-Length: 0\r\n\r\n");
            return true;
        }
        if (const auto status = m_installerStatus.constFind(name); status != m_installerStatus.cend()) {
            makeResponder(request, socket)
                .write("unavailable", "text/plain", QHttpServerResponder::StatusCode(*status));
            return true;
        }
        const auto installer = m_installers.constFind(name);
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
    // A chunked body states no length. Every other transfer states the size of the body as stored,
    // which for Compressed is the deflated size.
    if (installer.transfer == Transfer::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Garbled claims deflate over a body that was never compressed, so decoding it fails.
    if (installer.transfer == Transfer::Compressed || installer.transfer == Transfer::Garbled)
        head += "Content-Encoding: deflate\r\n";
    head += "\r\n";

    // Only the headers go out now, and the stated length is the whole body. feed() then sends the
    // body one byte per tick.
    if (installer.transfer == Transfer::Dripping) {
        socket->write(head);
        m_dripping.append({socket, body, installer.transfer});
        m_feeder.start();
        return;
    }
    // For a 1000-byte body, 500 bytes go out now. A held transfer keeps the other 500 for
    // finishHeld(), which for a chunked body sends them as a second chunk.
    const bool half = installer.held || installer.transfer == Transfer::Cut;
    const qsizetype now = half ? body.size() / 2 : body.size();
    socket->write(head + onWire(body.first(now), installer.transfer));
    // Cut is checked before held, so a held cut transfer is closed rather than held.
    if (installer.transfer == Transfer::Cut)
        socket->disconnectFromHost();
    else if (installer.held)
        m_held.append({socket, body.sliced(now), installer.transfer});
    else
        socket->write(ending(installer.transfer));
}

void ReleaseServer::feed()
{
    // Finished drips stay in the list with nothing left, and gone sockets are skipped.
    for (HeldTransfer &drip : m_dripping) {
        if (drip.socket && !drip.rest.isEmpty()) {
            drip.socket->write(drip.rest.first(1));
            drip.rest.remove(0, 1);
        }
    }
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_endless)) {
        // A chunk is added only while less than 256 KiB waits unsent, so memory stays bounded when
        // the client stops reading. The counter counts payload bytes, not chunk framing.
        if (socket && socket->bytesToWrite() < 256 * 1024) {
            const QByteArray chunk(64 * 1024, ' ');
            socket->write(onWire(chunk, Transfer::Chunked));
            m_endlessBytes += chunk.size();
        }
    }
}

WindowsPlatformDouble::WindowsPlatformDouble(const QString &temporaryFolder)
    : m_temporaryFolder(temporaryFolder)
    , m_signature{CodeSignature::State::Valid, AppRelease::publisherSubject, AppRelease::publisherIssuer, QString()}
{
}

// As Authenticode does, it names the signer's subject and issuer; the update checker decides.
CodeSignature WindowsPlatformDouble::readSignature(const InstallerFile &installer) const
{
    // The file's contents are copied at check time, so later changes to the file do not alter the
    // record. An unreadable file records empty bytes.
    QFile file(installer.path());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The file is read before taking the lock, which guards only the recorded lists and the
    // signature.
    QMutexLocker lock(&m_mutex);
    m_checkedFiles.append(bytes);
    m_checkedPaths.append(installer.path());
    return m_signature;
}

bool WindowsPlatformDouble::openFile(InstallerFile &installer)
{
    m_opened.append(installer.path());
    QFile file(installer.path());
    // Only the most recently opened file's bytes are kept, and the timer restarts for
    // msFromOpenToExit.
    m_openedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_sinceOpen.start();
    // keep() is called only when opening is scripted to succeed.
    if (m_openSucceeds)
        installer.keep();
    return m_openSucceeds;
}

void WindowsPlatformDouble::exitProcess(int code)
{
    // The exit is only recorded. The process goes on running.
    m_exitCodes.append(code);
    // Measured from the latest open, and -1 when no file was opened before the exit.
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

QStringList WindowsPlatformDouble::checkedPaths() const
{
    QMutexLocker lock(&m_mutex);
    return m_checkedPaths;
}

QByteArray installerBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // Each byte depends only on its position, so the same size always yields the same bytes.
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7919 + i / 251) & 0xff));
    return bytes;
}
