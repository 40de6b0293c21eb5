#pragma once

#include <QString>
#include <memory>

class QDir;
class QQuickWindow;
class QTextStream;
class ReleaseServer;
class UpdateService;
class WindowsPlatformDouble;
class QTemporaryDir;

// Walks the update banner through what a user can see, with the update service fetching from a
// release server on 127.0.0.1 and installing on the tests' stand-in Windows: an offered update, its
// download, a failed attempt, the question while a chat download runs and the wait for it, and the
// forced-update dialog (also asking). The dialog cannot be closed, so it comes last and one theme is
// shown per run.
class UpdateStates
{
public:
    // Becomes UpdateService's instance: create it before the QML is loaded.
    UpdateStates();
    ~UpdateStates();

    // Writes updates-<mode>-<state>.png into out; false when a state did not show or a file could
    // not be written.
    bool shoot(QQuickWindow &window, const QDir &out, const QString &mode, QTextStream &console);

private:
    void publish(int latest, int minimum);

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<ReleaseServer> m_server;
    WindowsPlatformDouble *m_platform;
    std::unique_ptr<UpdateService> m_service;
};
