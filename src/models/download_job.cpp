#include "download_job.h"

DownloadJob::DownloadJob(const QString &id, const QString &url, const ChatOptions &options, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_url(url)
    , m_options(options)
{
    // A flood of yt-dlp lines must not re-render the job's card once per line.
    m_logNotifier.setSingleShot(true);
    m_logNotifier.setInterval(16);
    connect(&m_logNotifier, &QTimer::timeout, this, &DownloadJob::logChanged);
}

QString DownloadJob::displayName() const
{
    if (m_title && !m_title->trimmed().isEmpty())
        return *m_title;
    return m_url;
}

void DownloadJob::setStatus(JobStatus::Value status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void DownloadJob::setStatusText(const QString &text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    Q_EMIT statusTextChanged();
}

void DownloadJob::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void DownloadJob::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void DownloadJob::setOutputFiles(const QStringList &files)
{
    if (m_outputFiles == files)
        return;
    m_outputFiles = files;
    Q_EMIT outputFilesChanged();
}

void DownloadJob::appendOutputFile(const QString &path)
{
    m_outputFiles.append(path);
    Q_EMIT outputFilesChanged();
}

void DownloadJob::appendLog(const QString &line)
{
    m_log.append(line);
    if (m_log.size() > logLimit)
        m_log.remove(0, m_log.size() - logLimit);
    if (!m_logNotifier.isActive())
        m_logNotifier.start();
}
