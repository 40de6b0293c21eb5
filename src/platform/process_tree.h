#pragma once

#include <QObject>
#include <QString>

class QProcess;

// Ties a child process, and every process it starts, to the app, by the platform's means. Made before
// the process starts, as the process's own child, so it lives exactly as long as the QProcess.
//
// Linux: the child leads a process group of its own, so a signal to the group reaches what it starts,
// and the kernel kills it when the app dies in any way (PR_SET_PDEATHSIG); a watchdog in the group then
// kills what it started, which the kernel would leave running.
// Windows: the child starts inside a job object that kills the whole tree when it closes, whether the
// app closes it or the system does when the app ends; the one-file yt-dlp.exe runs as two processes.
class ProcessTree : public QObject
{
    Q_OBJECT

public:
    explicit ProcessTree(QProcess &process);
    ~ProcessTree() override;

    // Whether a process started now is tied to the app; when not, failure() says what went wrong and the
    // process must not be started.
    bool isReady() const;
    QString failure() const;

    // Asks the whole tree to end (SIGTERM to the group); on Windows it ends at once.
    void terminate();
    // Ends the whole tree at once.
    void kill();

private:
    void signalTree(int signal);

    QProcess &m_process;
    QString m_failure;
#ifdef Q_OS_WIN
    struct Job;
    Job *m_job = nullptr;
#endif
};
