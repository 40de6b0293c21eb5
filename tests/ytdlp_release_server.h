#pragma once

// yt-dlp's release for the tests: a server on 127.0.0.1 that serves a folder like yt-dlp's "latest download"
// one ("yt-dlp" and "SHA2-256SUMS"), and the fake yt-dlp packed as its one-file build.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <optional>

class YtDlpReleaseServer : public QAbstractHttpServer
{
public:
    // How the build travels: whole, not there (404), cut off halfway (the connection closes), halfway until
    // finishHeld(), sent on to the release's own files as GitHub does, or to a plain-HTTP address elsewhere.
    enum class Serving { Whole, Missing, CutOff, Held, Redirected, RedirectedElsewhere };

    YtDlpReleaseServer();

    // The release folder's address, for YtDlpRelease.
    QString address() const;
    // Publishes build; the sums list listedSum instead of its own SHA-256 when given.
    void publish(const QByteArray &build, Serving serving = Serving::Whole,
                 std::optional<QByteArray> listedSum = std::nullopt);
    void finishHeld();
    // Stops listening: from now on nobody answers.
    void stop();

    int buildRequests() const { return m_buildRequests; }
    int sumsRequests() const { return m_sumsRequests; }
    int heldTransfers() const { return int(m_held.size()); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QByteArray m_build;
    QByteArray m_sums;
    Serving m_serving = Serving::Missing;
    QList<QPointer<QTcpSocket>> m_held;
    int m_buildRequests = 0;
    int m_sumsRequests = 0;
};

namespace ReleaseBuilds {
// The fake yt-dlp packed as yt-dlp's release is (a Python zipapp, as the built-in copy is packed; on Windows
// the stand-in program with a trailer), answering --version with version. Empty when it could not be packed.
QByteArray packedFake(const QString &version);
// The lower-case hex SHA-256 of bytes, as SHA2-256SUMS lists it.
QByteArray sumOf(const QByteArray &bytes);
} // namespace ReleaseBuilds
