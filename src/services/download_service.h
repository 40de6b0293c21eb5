#pragma once

#include "models/chat_options.h"
#include "models/download_job.h"
#include "models/download_job_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QProcess;
class YtDlpLocator;

// The download queue and its runner: shows jobs newest first, runs them oldest first and one at a
// time, drives yt-dlp for each, and hands the raw live-chat file to the chat converter.
class DownloadService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(DownloadJobModel *jobs READ jobs CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasFinished READ hasFinished NOTIFY hasFinishedChanged)

public:
    // The getters are called afresh for every job, when it starts.
    DownloadService(YtDlpLocator &locator, std::function<QString()> getOutputDir,
                    std::function<QString()> getYtDlpPath, QObject *parent = nullptr);

    DownloadJobModel *jobs() const { return m_jobs; }
    QList<DownloadJob *> jobList() const { return m_jobs->jobs(); }
    // From the moment a job starts running until it has ended.
    bool busy() const { return m_busy; }
    // Some job is done, failed or cancelled.
    bool hasFinished() const { return m_hasFinished; }

    // The new job is first in the list; when the queue was idle it has already started on return.
    Q_INVOKABLE DownloadJob *enqueue(const QString &url, const ChatOptions &options);
    // A queued job is cancelled at once; a running one only while its yt-dlp runs.
    Q_INVOKABLE void cancel(DownloadJob *job);
    // Does nothing to a running job.
    Q_INVOKABLE void remove(DownloadJob *job);
    Q_INVOKABLE void clearFinished();

    static bool looksLikeYouTubeUrl(const QString &url);
    static QStringList buildArgs(const ChatOptions &options, const QString &outputTemplate, const QString &url);

Q_SIGNALS:
    void busyChanged();
    void hasFinishedChanged();

private:
    QCoro::Task<> pump();
    QCoro::Task<> run(DownloadJob *job);
    // Handles the lines of one chunk of yt-dlp's output together.
    void onLines(DownloadJob *job, QStringList lines);
    std::optional<QString> friendlyError(const DownloadJob *job) const;
    QCoro::Task<> postProcess(DownloadJob *job);
    void fail(DownloadJob *job, const QString &reason);

    void adopt(DownloadJob *job);
    void removeJobs(const std::function<bool(const DownloadJob *)> &matches);
    void setBusy(bool busy);
    void updateHasFinished();

    YtDlpLocator &m_locator;
    const std::function<QString()> m_getOutputDir;
    const std::function<QString()> m_getYtDlpPath;
    DownloadJobModel *m_jobs;
    int m_nextJobNumber = 0;
    QPointer<DownloadJob> m_runningJob;
    QProcess *m_process = nullptr; // set only while the running job's yt-dlp runs
    bool m_busy = false;
    bool m_hasFinished = false;
};
