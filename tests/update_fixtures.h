#pragma once

// Stand-ins for the update checker's outside world: a release host on 127.0.0.1, over TLS with a
// certificate authority of the tests' own, and a Windows system whose signature check, shell and
// process exit are scripted, so the Windows path runs anywhere.

#include "pelmar_update_checker/update_config.h"
#include "pelmar_update_checker/update_platform.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

// Serves "version.json" at the address the storage endpoint uses, and installers under /installers/,
// over https. The process that makes one trusts its certificate authority from then on.
class ReleaseServer : public QAbstractHttpServer
{
public:
    ReleaseServer();

    QString origin() const;
    // This application's configuration, pointed at this server as its release storage.
    UpdateConfig config() const;
    QString installerUrl(const QString &name) const;
    // The same installer through the other name of this machine, a host that is not the storage's.
    QString otherHostUrl(const QString &name) const;

    // A manifest naming the installer under this server's /installers/.
    void serveRelease(int latest, int minimum, const QString &installerName);
    void serveManifest(const QJsonObject &manifest);
    void serveManifest(int status, const QByteArray &body);
    // Takes manifest requests and never answers them.
    void holdManifest();
    // States the length of the whole body, sends its first half and closes the connection.
    void serveCutManifest(const QByteArray &body);
    // A body without a stated length that never ends.
    void serveEndlessManifest();

    // How an installer travels: with its length, chunked without one, deflated with the length of
    // the compressed body, said to be deflated but not, cut off halfway after stating the whole
    // length, or one byte every 100 ms.
    enum class Transfer { WithLength, Chunked, Compressed, Garbled, Cut, Dripping };
    void serveInstaller(const QString &name, const QByteArray &bytes, Transfer transfer = Transfer::WithLength);
    // Answers requests for the name with that status and no installer.
    void answerInstaller(const QString &name, int status);
    // Answers requests for the name with a redirect to the address.
    void redirectInstaller(const QString &name, const QString &address);
    // Sends the headers and the first half of the body, then waits for finishHeld().
    void holdInstaller(const QString &name, const QByteArray &bytes, Transfer transfer = Transfer::WithLength);
    void finishHeld();
    // Stops listening and drops every connection: from now on nobody answers.
    void stop();

    int heldTransfers() const { return int(m_held.size()); }
    int manifestRequests() const { return m_manifestRequests; }
    int installerRequests() const { return m_installerRequests; }
    // The installer paths asked for, in order.
    QStringList installerPaths() const { return m_installerPaths; }
    // The bytes sent of endless manifests so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Installer
    {
        QByteArray body; // as sent: deflated for a compressed transfer
        Transfer transfer = Transfer::WithLength;
        bool held = false;
    };
    struct HeldTransfer
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
        Transfer transfer;
    };

    static Installer installer(const QByteArray &bytes, Transfer transfer, bool held);

    void sendInstaller(QTcpSocket *socket, const Installer &installer);
    void feed(); // the dripping installers and the endless manifests

    quint16 m_port = 0;
    int m_manifestStatus = 200;
    QByteArray m_manifestBody = "{}";
    enum class ManifestMode { Normal, Held, Cut, Endless };
    ManifestMode m_manifestMode = ManifestMode::Normal;
    QHash<QString, Installer> m_installers;
    QHash<QString, QString> m_redirects;
    QHash<QString, int> m_installerStatus;
    QList<HeldTransfer> m_held;
    QList<HeldTransfer> m_dripping;
    QList<QPointer<QTcpSocket>> m_endless;
    QTimer m_feeder;
    QList<QPointer<QTcpSocket>> m_connections;
    int m_manifestRequests = 0;
    int m_installerRequests = 0;
    QStringList m_installerPaths;
    qint64 m_endlessBytes = 0;
};

// A Windows system: installers replace the program, and what the signature check finds, whether the
// shell opens the file and the process's exit are all the test's.
class WindowsPlatformDouble : public UpdatePlatform
{
public:
    explicit WindowsPlatformDouble(const QString &temporaryFolder);

    bool updatesThroughInstaller() const override { return true; }
    QString temporaryFolder() const override { return m_temporaryFolder; }
    CodeSignature readSignature(const InstallerFile &file) const override;
    bool openFile(InstallerFile &file) override;
    void exitProcess(int code) override;

    void setTemporaryFolder(const QString &folder) { m_temporaryFolder = folder; }
    void setSignature(const CodeSignature &signature);
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }

    // The bytes each checked file held when it was checked, and where it lay.
    QList<QByteArray> checkedFiles() const;
    QStringList checkedPaths() const;
    // The installers started; each stays in its folder, as a real one does.
    QStringList opened() const { return m_opened; }
    QByteArray openedBytes() const { return m_openedBytes; }
    QList<int> exitCodes() const { return m_exitCodes; }
    qint64 msFromOpenToExit() const { return m_msFromOpenToExit; }

private:
    QString m_temporaryFolder;
    mutable QMutex m_mutex; // the signature is read on a worker thread
    CodeSignature m_signature;
    mutable QList<QByteArray> m_checkedFiles;
    mutable QStringList m_checkedPaths;
    bool m_openSucceeds = true;
    QStringList m_opened;
    QByteArray m_openedBytes;
    QElapsedTimer m_sinceOpen;
    QList<int> m_exitCodes;
    qint64 m_msFromOpenToExit = -1;
};

// Bytes that stand for an installer.
QByteArray installerBytes(int size);
