#pragma once

#include "models/chat_options.h"
#include "models/download_job.h"
#include "models/download_job_model.h"
#include "services/chat_converter.h"
#include "services/ytdlp_auto_update.h"
#include "services/ytdlp_locator.h"
#include "services/ytdlp_output.h"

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
    // How far the queue has got, in one line ("Running 3 of 30 · 2 failed"); "" for fewer than two jobs.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // The job that runs, or none.
    Q_PROPERTY(DownloadJob *runningJob READ runningJob NOTIFY runningJobChanged)

public:
    // The getters are called afresh for every job, when it starts.
    DownloadService(YtDlpLocator &locator, std::function<QString()> getOutputDir,
                    std::function<QString()> getYtDlpPath, QObject *parent = nullptr);

    // What fetches yt-dlp's release for a job that finds no yt-dlp at all; none by default.
    void setAutoUpdate(YtDlpAutoUpdate *autoUpdate) { m_autoUpdate = autoUpdate; }

    DownloadJobModel *jobs() const { return m_jobs; }
    QList<DownloadJob *> jobList() const { return m_jobs->jobs(); }
    // From the moment a job starts running until it has ended.
    bool busy() const { return m_busy; }
    // Some job is done, failed or cancelled.
    bool hasFinished() const { return m_hasFinished; }
    QString summary() const { return m_summary; }
    DownloadJob *runningJob() const { return m_runningJob; }
    // The summary line of these jobs, newest first.
    static QString summaryOf(const QList<DownloadJob *> &jobs);

    // The new job is first in the list; when the queue was idle it has already started on return.
    // channel, when known, names the video's channel for the chat library.
    Q_INVOKABLE DownloadJob *enqueue(const QString &url, const ChatOptions &options, const QString &channel = {});
    // A queued or running job is cancelled at once. A running one stops what it does: yt-dlp and all it
    // started, or the conversion, which leaves no partial file. A chat that yt-dlp had finished is kept.
    Q_INVOKABLE void cancel(DownloadJob *job);
    // Does nothing to a running job. The job removed last can be brought back until the next removal.
    Q_INVOKABLE void remove(DownloadJob *job);
    // Puts the job removed last back where it was.
    Q_INVOKABLE void undoRemove();
    // Removes a finished job for good, leaving what Undo would bring back alone: for a card that a newer try
    // of the same chat replaces.
    void drop(DownloadJob *job);
    Q_INVOKABLE void clearFinished();

    static bool looksLikeYouTubeUrl(const QString &url);
    // Why the link is not downloaded (not a video's link), in words for the card; nothing when it is.
    static std::optional<QString> linkProblem(const QString &url);
    static QStringList buildArgs(const ChatOptions &options, const QString &outputTemplate, const QString &url);
    // How many bytes of the title a file name may hold in this folder, so that every file of the download fits:
    // 255 bytes a name, and on Windows 259 characters a whole path. The longest name yt-dlp writes is that of a
    // chat fragment, "… [<id>].live_chat.json.part-Frag<n>.part".
    static int titleBytes(const QString &folder, qsizetype videoIdLength, bool windowsPaths);
    // The folder joined with the template of the file names, "%" in the folder kept as it is.
    static QString outputTemplate(const QString &folder, qsizetype videoIdLength, bool windowsPaths);
    // yt-dlp's arguments for the link's chat, saved into the folder by this platform's rules for names.
    static QStringList argumentsFor(const ChatOptions &options, const QString &folder, const QString &url);
    // Why a chat cannot be fetched when no yt-dlp is found.
    static QString ytDlpMissingText();

Q_SIGNALS:
    void busyChanged();
    void hasFinishedChanged();
    void summaryChanged();
    void runningJobChanged();
    // A job is done and its chat was read whole, by the same pass that converted or summarised it. Sent
    // after the job shows "Saved"; the messages are gathered only while something listens. channel is the
    // job's, "" when unknown.
    void chatSaved(const QString &rawPath, const QStringList &files, const ChatSummary &summary,
                   std::shared_ptr<const ChatMessageBatch> messages, const QString &channel);

private:
    // How a yt-dlp run ended.
    struct YtDlpExit
    {
        std::optional<QString> error; // it could not run
        bool succeeded = false;       // it ended by itself with exit code 0
        int exitCode = 0;
    };

    QCoro::Task<> pump();
    QCoro::Task<> run(DownloadJob *job);
    // Which yt-dlp the job runs: it waits while the built-in copy is replaced, and fetches one when none is found.
    QCoro::Task<YtDlpResolution> locate(DownloadJob *job);
    QCoro::Task<YtDlpExit> runYtDlp(DownloadJob *job, QString executable, QStringList arguments);
    // Handles the lines of one chunk of yt-dlp's output together.
    void onLines(DownloadJob *job, QStringList lines);
    // The newest "ERROR:" line of the log that explains something.
    std::optional<YtDlpOutput::Failure> newestFailure(const DownloadJob *job) const;
    QCoro::Task<> postProcess(DownloadJob *job);
    // The files the running job has named, also those a cancel took off its list.
    QStringList runFiles(const DownloadJob *job) const;
    // A run that did not finish: its partial file and its metadata file go, and no file is reported.
    QCoro::Task<> discardPartial(DownloadJob *job);
    // Cancelled after yt-dlp had finished: the files on disk stay listed, and the status says so.
    QCoro::Task<> keepAfterCancel(DownloadJob *job);
    void fail(DownloadJob *job, const QString &reason, bool updateAdvised = false);
    // The app is quitting and every yt-dlp has ended.
    void onProcessesClosed();

    void adopt(DownloadJob *job);
    void removeJobs(const std::function<bool(const DownloadJob *)> &matches);
    void forgetRemoved();
    void setBusy(bool busy);
    void setRunningJob(DownloadJob *job);
    // Follows every change of a job's status and of the list.
    void updateHasFinished();

    YtDlpLocator &m_locator;
    QPointer<YtDlpAutoUpdate> m_autoUpdate;
    const std::function<QString()> m_getOutputDir;
    const std::function<QString()> m_getYtDlpPath;
    DownloadJobModel *m_jobs;
    int m_nextJobNumber = 0;
    QPointer<DownloadJob> m_runningJob;
    QProcess *m_process = nullptr;   // set only while the running job's yt-dlp runs
    ConversionStop m_conversionStop; // set only while the running job's chat is converted or summarised
    QStringList m_cancelledFiles;    // what the running job listed when it was cancelled
    // The job removed last and its row, kept for undoRemove.
    struct Removed
    {
        int row = 0;
        QPointer<DownloadJob> job;
    };
    Removed m_lastRemoved;
    bool m_busy = false;
    bool m_hasFinished = false;
    QString m_summary;
};
