#include "ytdlp_locator.h"

#include "core/debug_log.h"
#include "platform/executable_search.h"
#include "platform/known_folders.h"

#include <QCoroFuture>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

YtDlpResolution::YtDlpResolution(const QString &path, YtDlpSource::Value source, const QString &customPathNote)
    : m_path(path)
    , m_source(source)
    , m_customPathNote(customPathNote)
{
}

YtDlpResolution YtDlpResolution::notFound(const QString &customPathNote)
{
    YtDlpResolution resolution;
    resolution.m_customPathNote = customPathNote;
    return resolution;
}

YtDlpLocator::YtDlpLocator(const QString &assetPath, QObject *parent)
    : QObject(parent)
    , m_assetPath(assetPath)
{
}

QString YtDlpLocator::defaultAssetPath()
{
#ifdef Q_OS_WIN
    return u":/assets/bin/yt-dlp.exe"_s;
#else
    return u":/assets/bin/yt-dlp"_s;
#endif
}

QString YtDlpLocator::executableName()
{
#ifdef Q_OS_WIN
    return u"yt-dlp.exe"_s;
#else
    return u"yt-dlp"_s;
#endif
}

QCoro::Task<YtDlpResolution> YtDlpLocator::resolve(QString customPath)
{
    const QString custom = customPath.trimmed();
    QString note;
    if (!custom.isEmpty()) {
        // A path on a network drive that is gone may take long to answer: asked off the window's thread.
        auto check = QtConcurrent::run([custom] { return QFileInfo(custom).isFile(); });
        const bool isFile = co_await check;
        if (isFile) {
            const std::optional<QString> refusal = programRefusal(custom, m_rules);
            if (!refusal)
                co_return YtDlpResolution(custom, YtDlpSource::UserConfigured);
            note = *refusal;
        }
    }

    if (const auto bundled = co_await ensureBundledExtracted())
        co_return YtDlpResolution(*bundled, YtDlpSource::Bundled, note);

    if (const auto onPath = co_await findExecutableOnPath(u"yt-dlp"_s))
        co_return YtDlpResolution(*onPath, YtDlpSource::SystemPath, note);

    co_return YtDlpResolution::notFound(note);
}

namespace {

struct Extraction
{
    std::optional<QString> path;
    QString error;
};

Extraction failed(const QString &error)
{
    return {std::nullopt, error};
}

// Runs on a worker thread, so a large executable never stalls the window.
Extraction extractAsset(const QString &assetPath)
{
    QFile asset(assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        return failed(u"cannot read %1: %2"_s.arg(assetPath, asset.errorString()));
    const QByteArray bytes = asset.readAll();

    const auto support = KnownFolders::applicationSupport();
    if (!support)
        return failed(u"the application-support folder is unknown"_s);
    const QString folder = QDir(*support).filePath(u"bin"_s);
    if (!QDir().mkpath(folder))
        return failed(u"cannot create %1"_s.arg(folder));

    const QString target = QDir(folder).filePath(YtDlpLocator::executableName());
    const QFileInfo existing(target);
    if (!existing.isFile() || existing.size() != bytes.size()) {
        // Written beside the target and renamed into place, so no reader ever sees half a file.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return failed(u"cannot write %1: %2"_s.arg(target, file.errorString()));
    }
    // Also for a kept copy: one that lost its mode bits could never run again.
    constexpr auto executable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const auto permissions = QFile::permissions(target);
    if ((permissions & executable) != executable && !QFile::setPermissions(target, permissions | executable))
        return failed(u"cannot make %1 executable"_s.arg(target));
    return {target, {}};
}

} // namespace

QCoro::Task<std::optional<QString>> YtDlpLocator::ensureBundledExtracted()
{
    if (m_extractedPath && QFileInfo::exists(*m_extractedPath))
        co_return std::optional<QString>(m_extractedPath);

    // Overlapping lookups wait for the extraction under way and take its result.
    if (m_extracting) {
        co_await qCoro(this, &YtDlpLocator::extractionFinished);
        if (m_extractedPath && QFileInfo::exists(*m_extractedPath))
            co_return std::optional<QString>(m_extractedPath);
        co_return std::nullopt;
    }

    m_extracting = true;
    const Extraction extraction = co_await QtConcurrent::run(extractAsset, m_assetPath);
    if (extraction.path)
        m_extractedPath = extraction.path;
    else
        debugLog(u"YtDlpLocator: could not extract bundled binary: "_s + extraction.error);
    m_extracting = false;
    Q_EMIT extractionFinished();
    co_return extraction.path;
}

QCoro::Task<std::optional<QString>> YtDlpLocator::version(QString exePath)
{
    QProcess process;
    const QStringList arguments{u"--version"_s};
    const ProcessStart start = co_await m_processes.start(process, exePath, arguments);
    if (!start.started)
        co_return std::nullopt;
    co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}
