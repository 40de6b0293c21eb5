#include "download_service.h"

#include "core/output_lines.h"
#include "core/process_start.h"
#include "core/video_site.h"
#include "services/chat_converter.h"
#include "services/ytdlp_locator.h"
#include "services/ytdlp_output.h"

#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QProcess>
#include <QScopeGuard>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

const QString outputTemplateName = u"%(title)s [%(id)s].%(ext)s"_s;
const QString cancelledText = u"Cancelled"_s;

std::optional<QString> stepText(YtDlpOutput::Step step)
{
    switch (step) {
    case YtDlpOutput::Step::Unchanged:
        return std::nullopt;
    case YtDlpOutput::Step::FetchingInfo:
        return u"Fetching video info…"_s;
    case YtDlpOutput::Step::DownloadingChat:
        return u"Downloading live chat…"_s;
    case YtDlpOutput::Step::WritingMetadata:
        return u"Writing metadata…"_s;
    case YtDlpOutput::Step::ExtractingChat:
        return u"Extracting live chat…"_s;
    }
    return std::nullopt;
}

bool isBlank(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); });
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

// The reason why the folder could not be created, or nothing when it exists now.
std::optional<QString> createFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error)
        return QString::fromStdString(error.message());
    if (!QFileInfo(folder).isDir())
        return u"the path is not a folder"_s;
    return std::nullopt;
}

} // namespace

DownloadService::DownloadService(YtDlpLocator &locator, std::function<QString()> getOutputDir,
                                 std::function<QString()> getYtDlpPath, QObject *parent)
    : QObject(parent)
    , m_locator(locator)
    , m_getOutputDir(std::move(getOutputDir))
    , m_getYtDlpPath(std::move(getYtDlpPath))
    , m_jobs(new DownloadJobModel(this))
{
}

DownloadJob *DownloadService::enqueue(const QString &url, const ChatOptions &options)
{
    auto *job = new DownloadJob(u"job_"_s + QString::number(m_nextJobNumber++), url.trimmed(), options, this);
    adopt(job);
    m_jobs->prepend(job);
    pump();
    return job;
}

void DownloadService::cancel(DownloadJob *job)
{
    if (!job)
        return;
    if (job->status() == JobStatus::Queued) {
        job->setStatus(JobStatus::Cancelled, u"Cancelled before starting"_s);
        return;
    }
    // While yt-dlp is being located or the chat converted there is nothing to stop.
    const bool isRunningOne = m_runningJob && m_runningJob->id() == job->id();
    if (job->status() == JobStatus::Running && isRunningOne && m_process) {
        job->setStatus(JobStatus::Cancelled, cancelledText);
        m_process->kill();
    }
}

void DownloadService::remove(DownloadJob *job)
{
    if (!job || job->status() == JobStatus::Running)
        return;
    const QString id = job->id();
    removeJobs([&id](const DownloadJob *candidate) { return candidate->id() == id; });
}

void DownloadService::clearFinished()
{
    removeJobs(std::mem_fn(&DownloadJob::isFinished));
}

bool DownloadService::looksLikeYouTubeUrl(const QString &url)
{
    const QString lower = url.toLower();
    return lower.startsWith(u"http"_s)
        && (lower.contains(VideoSite::mainDomain + u'/') || lower.contains(VideoSite::shortLinkDomain + u'/'));
}

QStringList DownloadService::buildArgs(const ChatOptions &options, const QString &outputTemplate, const QString &url)
{
    QStringList args{u"--skip-download"_s, u"--no-warnings"_s, u"--newline"_s,
                     u"--write-subs"_s,    u"--sub-langs"_s,    u"live_chat"_s};
    if (options.writeInfoJson())
        args.append(u"--write-info-json"_s);
    args << u"--output"_s << outputTemplate << url;
    return args;
}

QCoro::Task<> DownloadService::pump()
{
    if (m_busy)
        co_return;
    const QList<DownloadJob *> jobs = m_jobs->jobs();
    const auto oldestQueued = std::find_if(jobs.crbegin(), jobs.crend(), [](const DownloadJob *job) {
        return job->status() == JobStatus::Queued;
    });
    if (oldestQueued == jobs.crend())
        co_return;
    const QPointer<DownloadService> self(this);
    co_await run(*oldestQueued);
    if (self)
        pump();
}

QCoro::Task<> DownloadService::run(DownloadJob *job)
{
    const QPointer<DownloadService> self(this);
    setBusy(true);
    m_runningJob = job;
    job->setStatus(JobStatus::Running, u"Locating yt-dlp…"_s);
    const auto finish = qScopeGuard([this, self, job] {
        if (!self)
            return;
        m_process = nullptr;
        m_runningJob = nullptr;
        // A job removed while its yt-dlp was still ending is freed only now.
        if (!m_jobs->jobs().contains(job))
            job->deleteLater();
        setBusy(false);
    });

    if (!looksLikeYouTubeUrl(job->url())) {
        fail(job, u"That does not look like a YouTube link. Paste a video URL such as "_s + VideoSite::siteOrigin
                      + u"/watch?v=…"_s);
        co_return;
    }

    const YtDlpResolution resolution = co_await m_locator.resolve(m_getYtDlpPath());
    if (!self)
        co_return;
    if (!resolution.path()) {
        fail(job, u"yt-dlp could not be found. Set its path in Settings, or reinstall the app so the bundled "
                  u"copy is present."_s);
        co_return;
    }
    const QString executable = *resolution.path();

    const QString folder = m_getOutputDir();
    if (folder.isEmpty()) {
        fail(job, u"No output folder is set. Choose one in Settings."_s);
        co_return;
    }
    if (const auto error = createFolder(folder)) {
        fail(job, u"Could not create the output folder:\n"_s + folder + u'\n' + *error);
        co_return;
    }

    // yt-dlp expands "%" anywhere in the template: a folder named "50%" or "%(id)s" must stay as named.
    const QString escapedFolder = QString(folder).replace(u'%', u"%%"_s);
    const QStringList arguments = buildArgs(job->options(), joinPath(escapedFolder, outputTemplateName), job->url());
    job->setStatusText(u"Fetching video info…"_s);
    job->appendLog(u"> "_s + executable + u' ' + arguments.join(u' '));

    try {
        QProcess process;
        process.setWorkingDirectory(folder);
        OutputLines standardOutput;
        OutputLines standardError;
        {
            // Lines are handled as they arrive; the connections end with this block.
            QObject lineReader;
            connect(&process, &QProcess::readyReadStandardOutput, &lineReader, [&] {
                if (self)
                    onLines(job, standardOutput.feed(process.readAllStandardOutput()));
            });
            connect(&process, &QProcess::readyReadStandardError, &lineReader, [&] {
                if (self)
                    onLines(job, standardError.feed(process.readAllStandardError()));
            });

            if (!co_await startProcess(process, executable, arguments)) {
                if (self)
                    fail(job, u"Could not run yt-dlp:\n"_s + process.errorString());
                co_return;
            }
            if (!self)
                co_return;
            m_process = &process;
            if (process.state() != QProcess::NotRunning)
                co_await qCoro(process).waitForFinished(-1);
            if (!self)
                co_return;
            m_process = nullptr;
        }
        // A last line without a line end is still a line.
        for (OutputLines *stream : {&standardOutput, &standardError})
            onLines(job, stream->finish());

        if (job->status() == JobStatus::Cancelled)
            co_return;
        const int exitCode = process.exitCode();
        if (process.exitStatus() != QProcess::NormalExit || exitCode != 0) {
            fail(job, friendlyError(job).value_or(u"yt-dlp exited with code "_s + QString::number(exitCode)
                                                   + u". See the log for details."_s));
            co_return;
        }
    } catch (const std::exception &error) {
        if (self)
            fail(job, u"Could not run yt-dlp:\n"_s + QString::fromUtf8(error.what()));
        co_return;
    }

    co_await postProcess(job);
    if (!self)
        co_return;
    const qsizetype fileCount = job->outputFiles().size();
    if (fileCount == 0) {
        fail(job, u"yt-dlp finished but produced no chat file. This video may have no live-chat replay available."_s);
        co_return;
    }
    job->setStatus(JobStatus::Done,
                   u"Saved "_s + QString::number(fileCount) + (fileCount == 1 ? u" file"_s : u" files"_s));
}

void DownloadService::onLines(DownloadJob *job, QStringList lines)
{
    // Checked without a trimmed copy: a flooding yt-dlp sends many thousands of lines a second.
    lines.removeIf(isBlank);
    job->appendLog(lines);
    // A cancelled run keeps its final text whatever yt-dlp prints while it ends.
    if (job->status() != JobStatus::Running)
        return;
    for (const QString &line : std::as_const(lines)) {
        const YtDlpOutput::DownloadLine meaning = YtDlpOutput::readDownloadLine(line);
        if (meaning.chatFile)
            job->appendOutputFile(*meaning.chatFile);
        if (const auto text = stepText(meaning.step))
            job->setStatusText(*text);
        if (meaning.title && !job->hasTitle())
            job->setTitle(*meaning.title);
    }
}

std::optional<QString> DownloadService::friendlyError(const DownloadJob *job) const
{
    const QStringList log = job->log();
    for (auto line = log.crbegin(); line != log.crend(); ++line) {
        const std::optional<YtDlpOutput::Failure> failure = YtDlpOutput::readDownloadLine(*line).failure;
        if (!failure)
            continue;
        // A bare "ERROR:" explains nothing; the exit code says more.
        if (failure->reason.isEmpty())
            return std::nullopt;
        return failure->reason;
    }
    return std::nullopt;
}

QCoro::Task<> DownloadService::postProcess(DownloadJob *job)
{
    const QPointer<DownloadJob> guard(job);
    const QStringList files = job->outputFiles();
    const auto raw = std::find_if(files.cbegin(), files.cend(), [](const QString &file) {
        return YtDlpOutput::isLiveChatFile(file);
    });
    if (raw == files.cend())
        co_return;
    const QString rawPath = *raw;
    const ChatFormat::Value format = job->options().format();
    if (format == ChatFormat::RawJson) {
        // The raw file is the result; the card still shows what the chat holds.
        const ConversionOutcome<ChatSummary> read = co_await ChatConverter::summarise(rawPath);
        if (guard && read.error)
            job->appendLog(u"Summary skipped: "_s + read.error->message());
        else if (guard)
            job->setSummary(read.value);
        co_return;
    }
    job->setStatusText(format == ChatFormat::Csv ? u"Writing spreadsheet…"_s : u"Writing transcript…"_s);

    const ConversionOutcome<std::optional<ConvertedChat>> converted = co_await ChatConverter::convert(format, rawPath);
    if (!guard)
        co_return;
    if (converted.error) {
        // The raw file stays and is the job's only result.
        job->appendLog(u"Post-processing failed: "_s + converted.error->message());
        co_return;
    }
    if (!converted.value)
        co_return;
    job->appendOutputFile(converted.value->path);
    job->setSummary(*converted.value->summary);

    if (!job->options().keepRawJson() && QFile::remove(rawPath)) {
        QStringList kept = job->outputFiles();
        kept.removeAll(rawPath);
        job->setOutputFiles(kept);
    }
}

void DownloadService::fail(DownloadJob *job, const QString &reason)
{
    job->setErrorText(reason);
    job->setStatus(JobStatus::Failed, u"Failed"_s);
}

void DownloadService::adopt(DownloadJob *job)
{
    // Pages get the job from enqueue() and from the model; it stays the service's to delete.
    QJSEngine::setObjectOwnership(job, QJSEngine::CppOwnership);
    connect(job, &DownloadJob::statusChanged, this, &DownloadService::updateHasFinished);
}

void DownloadService::removeJobs(const std::function<bool(const DownloadJob *)> &matches)
{
    const QList<DownloadJob *> removed = m_jobs->removeIf(matches);
    for (DownloadJob *job : removed) {
        // A cancelled job whose yt-dlp is still ending is freed by its run.
        if (job != m_runningJob)
            job->deleteLater();
    }
    updateHasFinished();
}

void DownloadService::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void DownloadService::updateHasFinished()
{
    const QList<DownloadJob *> jobs = m_jobs->jobs();
    const bool hasFinished = std::any_of(jobs.cbegin(), jobs.cend(), std::mem_fn(&DownloadJob::isFinished));
    if (m_hasFinished == hasFinished)
        return;
    m_hasFinished = hasFinished;
    Q_EMIT hasFinishedChanged();
}
