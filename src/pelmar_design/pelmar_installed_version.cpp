/*
 * Reads the package info on a QtConcurrent worker thread and awaits it from a coroutine with a
 * time limit. It then publishes the version and build, or clears both.
 */
#include "pelmar_installed_version.h"

#include "core/debug_log.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

using namespace Qt::StringLiterals;

PelmarInstalledVersion::PelmarInstalledVersion(QObject *parent)
    : PelmarInstalledVersion(&Package::info, defaultLimit, parent)
{
}

PelmarInstalledVersion::PelmarInstalledVersion(Reader reader, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_limit(limit)
{
}

QString PelmarInstalledVersion::versionLine(const QString &version, const QString &buildNumber)
{
    // An empty version gives an empty line even when a build number is known.
    if (version.isEmpty())
        return {};
    if (buildNumber.isEmpty())
        return u"Version "_s + version;
    return u"Version "_s + version + u"  •  Build "_s + buildNumber;
}

void PelmarInstalledVersion::load()
{
    // The returned task is discarded. The coroutine runs to its first co_await and resumes on the
    // watcher's finished signal or on the timeout.
    run();
}

QCoro::Task<> PelmarInstalledVersion::run()
{
    const QPointer<PelmarInstalledVersion> self(this);
    // The worker lambda captures a copy of the reader, not this, so it never touches the object.
    const Reader reader = m_reader;
    const auto read = [reader]() -> std::optional<PackageInfo> {
        try {
            return reader();
        } catch (const std::exception &error) {
            debugLog(u"PelmarAboutFooter.loadVersion failed: "_s + QString::fromUtf8(error.what()));
            return std::nullopt;
        }
    };
    QFutureWatcher<std::optional<PackageInfo>> watcher;
    watcher.setFuture(QtConcurrent::run(read));
    // arrived tests false when m_limit elapses before the watcher finishes.
    const auto arrived = co_await qCoro(&watcher, &QFutureWatcherBase::finished, m_limit);
    if (!self)
        co_return; // its footer is gone

    // A late answer is dropped with the watcher; the reading thread finishes on its own.
    std::optional<PackageInfo> info;
    if (arrived)
        info = watcher.result();
    // Both fields are cleared on a timeout or an exception, and changed is emitted whether or not
    // the values differ from before.
    m_version = info ? info->version : QString();
    m_buildNumber = info ? info->buildNumber : QString();
    Q_EMIT changed();
    Q_EMIT finished();
}
