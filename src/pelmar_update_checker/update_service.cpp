/*
 * Runs the update checker. init keeps the configuration and starts periodic checks; each check
 * fetches version.json within a size and time limit and compares its build numbers with the
 * installed one to set status and forced. An update attempt copies the state it needs and picks a
 * branch by status. For an installer it hands the work to a NativeUpdater that lives on download's
 * frame and is reachable through m_attempt for cancelUpdate. Before the installer starts,
 * untilAppIdle holds it until appBusy clears or the attempt is cancelled.
 */
#include "update_service.h"

#include "native_updater.h"
#include "update_error.h"

#include "core/debug_log.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

// instance() fills this lazily and provideInstance presets it; the destructor clears it only when
// it points at that object.
static UpdateService *s_instance = nullptr;

UpdateService::UpdateService(std::unique_ptr<UpdatePlatform> platform, PackageInfoSource packageInfo,
                             UpdateTimings timings, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_packageInfo(std::move(packageInfo))
    , m_timings(timings)
{
    // The timer is started by init only after the first check, so ticks follow that check by one
    // checkInterval.
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
}

UpdateService::~UpdateService()
{
    // Destroying a second service made by a test leaves the registered one in place.
    if (s_instance == this)
        s_instance = nullptr;
}

UpdateService *UpdateService::instance()
{
    // Made without a parent, so nothing here ever deletes it.
    if (!s_instance)
        s_instance = new UpdateService(systemUpdatePlatform());
    return s_instance;
}

void UpdateService::provideInstance(UpdateService *service)
{
    // With assertions compiled out, a late call simply replaces the pointer.
    Q_ASSERT_X(!s_instance, "UpdateService", "the instance is already in use");
    s_instance = service;
}

UpdateService *UpdateService::create(QQmlEngine *, QJSEngine *)
{
    UpdateService *service = instance();
    // Keeps QML's engine from deleting the object that instance() still hands to C++.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

QCoro::Task<> UpdateService::init(UpdateConfig config)
{
    // A second init returns at once, even with a different configuration.
    if (m_config)
        co_return;
    m_config = config;
    // A build that cannot install an update asks no server, now or later.
    if (!m_platform->updatesThroughInstaller())
        co_return;
    // The service may be destroyed while the first check is awaited; self is then null and the
    // timer is left alone.
    const QPointer<UpdateService> self(this);
    co_await check();
    if (self)
        m_timer.start(m_timings.checkInterval);
}

QCoro::Task<> UpdateService::check()
{
    // Before init, a timer tick or direct call does nothing.
    if (!m_config || !m_platform->updatesThroughInstaller())
        co_return;
    const QPointer<UpdateService> self(this);
    try {
        const RemoteVersionInfo remote = co_await fetchRemote(m_config->versionJsonUrl());
        // Nothing is touched after the await if the service is gone.
        if (!self)
            co_return;
        // Kept for attempt; a failed check leaves the previous manifest in place.
        m_remote = remote;
        const auto [status, forced] = compare(remote);
        setStatus(status);
        setForced(forced);
    } catch (const std::exception &) {
        // A background check fails silently; the next one may succeed.
    }
}

QCoro::Task<RemoteVersionInfo> UpdateService::fetchRemote(QString url)
{
    // Held by QPointer, and the guard deletes it on every exit, throws included.
    const QPointer<QNetworkReply> reply = m_network.get(QNetworkRequest(QUrl(url)));
    const auto dispose = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // Read as it arrives, so that neither an endless body nor a huge one is kept whole.
    reply->setReadBufferSize(64 * 1024);
    // One deadline covers the whole response: with a 10 s limit and bytes first arriving at 9 s,
    // the next wait gets only 1 s.
    const QDeadlineTimer deadline(m_timings.fetchLimit);
    QByteArray body;
    while (true) {
        if (reply->isOpen())
            body += reply->readAll();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The announced length is checked before the body arrives, so a header of 2,000,000 bytes
        // aborts at once. The body is counted too, for a missing or wrong header.
        if (body.size() > manifestLimit || (length.isValid() && length.toLongLong() > manifestLimit)) {
            reply->abort();
            throw UpdateError(u"version.json is larger than 1 MB"_s);
        }
        // Checked after reading, so the last chunk is already in body.
        if (reply->isFinished())
            break;
        if (deadline.hasExpired()) {
            reply->abort();
            throw UpdateError(u"version.json did not arrive in time"_s);
        }
        co_await qCoro(reply.get()).waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime()));
        // The reply was deleted during the wait.
        if (!reply)
            throw UpdateError(u"the check was cancelled"_s);
    }

    // No status means no HTTP response came back, so the network error text is reported.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw UpdateError(reply->errorString());
    if (status.toInt() != 200)
        throw UpdateError(u"version.json returned "_s + QString::number(status.toInt()));
    // A transfer cut short still carries the status it began with.
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(reply->errorString());
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, a header of 500 with 300 bytes read fails here.
    if (length.isValid() && length.toLongLong() != body.size())
        throw UpdateError(u"version.json arrived incomplete"_s);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateError(u"version.json is not JSON: "_s + error.errorString());
    if (!document.isObject())
        throw UpdateError(u"version.json is not a JSON object"_s);
    // fromJson may throw UpdateError on a wrong type; check swallows it.
    co_return RemoteVersionInfo::fromJson(document.object());
}

std::pair<UpdateStatus::Value, bool> UpdateService::compare(const RemoteVersionInfo &remote)
{
    if (!m_platform->updatesThroughInstaller())
        return {UpdateStatus::UpToDate, false};
    const qint64 installed = installedBuild();
    // Installed 120 against a manifest build of 125 is newer; with minWindowsBuild 122 the update
    // is also forced. A missing build number reads as 0 and is never newer than a non-negative
    // installed build.
    const bool newer = installed < remote.windowsBuildNumber;
    if (!newer)
        return {UpdateStatus::UpToDate, false};
    return {UpdateStatus::WindowsUpdate, installed < remote.minWindowsBuild};
}

qint64 UpdateService::installedBuild()
{
    // Asked once; a build number that does not parse as an integer counts as 0, so any positive
    // manifest build looks newer.
    if (!m_installedBuild) {
        bool ok = false;
        const qint64 build = m_packageInfo().buildNumber.toLongLong(&ok);
        m_installedBuild = ok ? build : 0;
    }
    return *m_installedBuild;
}

QCoro::Task<> UpdateService::performUpdate()
{
    co_await attempt(false);
}

QCoro::Task<> UpdateService::performUpdateWhenIdle()
{
    co_await attempt(true);
}

QCoro::Task<> UpdateService::attempt(bool whenIdle)
{
    // Copied before any await, so a check finishing meanwhile cannot change this attempt's data.
    const UpdateStatus::Value status = m_status;
    const std::optional<UpdateConfig> config = m_config;
    const std::optional<RemoteVersionInfo> remote = m_remote;
    // Each attempt starts by clearing the last error and question.
    setErrorText(QString());
    setAskingToWait(false);

    if (status == UpdateStatus::WebRefresh)
        co_return;
    if (!config || !remote) {
        setErrorText(u"No release information is loaded yet — please try again in a moment."_s);
        co_return;
    }
    // m_attempt is non-null only while download runs; the second call leaves no error text.
    if (m_attempt)
        co_return; // one attempt at a time: a second would download the same installer again

    const QPointer<UpdateService> self(this);
    try {
        switch (status) {
        case UpdateStatus::WindowsUpdate:
            if (remote->windowsInstallerUrl.isEmpty()) {
                setErrorText(u"This release has no Windows installer URL set."_s);
                co_return;
            }
            // The installer ends the app, and with it every download: ask first.
            if (m_appBusy && !whenIdle) {
                // The banner asks; a yes comes back through startUpdateWhenIdle with whenIdle
                // true.
                setAskingToWait(true);
                co_return;
            }
            // An appSlug of "app" gives "app-setup.exe"; the process ends after the installer
            // starts.
            co_await download(remote->windowsInstallerUrl, config->appSlug + u"-setup.exe"_s, true);
            break;
        case UpdateStatus::AndroidUpdate:
            if (remote->apkUrl.isEmpty()) {
                setErrorText(u"This release has no APK download URL set."_s);
                co_return;
            }
            co_await download(remote->apkUrl, config->appSlug + u".apk"_s, false);
            break;
        case UpdateStatus::IosUpdate:
            launch(config->appStoreOrigin + u"/app/id"_s + config->appStoreId);
            break;
        case UpdateStatus::UpToDate:
        case UpdateStatus::WebRefresh:
            break;
        }
    } catch (const UpdateCancelled &) {
        // The user stopped it: the update stays offered, with nothing to report.
    } catch (const UpdateError &error) {
        debugLog(u"UpdateService.performUpdate failed: "_s + error.detail());
        // The service may be gone by the time the error arrives.
        if (self)
            setErrorText(u"Update failed: "_s + QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        // The message of an unexpected exception goes only to the log; the user gets a general
        // sentence.
        debugLog(u"UpdateService.performUpdate failed: "_s + QString::fromUtf8(error.what()));
        if (self)
            setErrorText(u"Update failed: something went wrong on this computer. Please try again."_s);
    }
}

void UpdateService::startUpdate()
{
    // The task is not awaited; its outcome shows in errorText and the other properties.
    performUpdate();
}

void UpdateService::startUpdateWhenIdle()
{
    performUpdateWhenIdle();
}

void UpdateService::cancelUpdate()
{
    setAskingToWait(false);
    // Without a running download, clearing the question is all there is to do.
    if (!m_attempt)
        return;
    // Set before waking, so untilAppIdle sees it when waitMayEnd arrives.
    m_cancelRequested = true;
    m_attempt->cancel();
    Q_EMIT waitMayEnd();
}

void UpdateService::setAppBusy(bool busy)
{
    if (m_appBusy == busy)
        return;
    m_appBusy = busy;
    Q_EMIT appBusyChanged();
    // Only the change to idle wakes a waiting attempt.
    if (!busy)
        Q_EMIT waitMayEnd();
}

QCoro::Task<> UpdateService::download(QString url, QString fileName, bool exitAfterOpening)
{
    if (url.isEmpty())
        co_return;
    // 0 rather than nullopt makes downloading true before the first byte.
    setProgress(0.0);
    const QPointer<UpdateService> self(this);
    // Captures a QPointer, so progress reported after destruction is dropped.
    const ProgressCallback onProgress = [self](qreal fraction) {
        if (self)
            self->setProgress(fraction);
    };
    const auto beforeStart = [this] { return untilAppIdle(); };
    // The updater lives on this coroutine's frame; the guard below clears m_attempt on every exit
    // so it never dangles.
    NativeUpdater updater(m_network, *m_platform, *m_config, m_timings.downloadStallLimit, beforeStart);
    m_attempt = &updater;
    m_cancelRequested = false;
    const auto finished = qScopeGuard([this, self] {
        if (!self)
            return;
        m_attempt = nullptr;
        setWaitingForApp(false);
    });
    try {
        if (exitAfterOpening) {
            co_await updater.nativeLaunchInstallerAndExit(url, fileName, onProgress);
            // The progress is not cleared on this path.
            co_return; // the process is ending; the progress stays on screen until it has
        }
        co_await updater.nativeDownloadAndOpen(url, fileName, onProgress);
    } catch (...) {
        // Clears the bar, then lets attempt sort the exception into cancel or error.
        if (self)
            setProgress(std::nullopt);
        throw;
    }
    if (self)
        setProgress(std::nullopt);
}

QCoro::Task<> UpdateService::untilAppIdle()
{
    const QPointer<UpdateService> self(this);
    while (m_appBusy && !m_cancelRequested) {
        // The download is done; what remains is the wait.
        setProgress(std::nullopt);
        setWaitingForApp(true);
        // Woken by setAppBusy(false) or cancelUpdate.
        co_await qCoro(this, &UpdateService::waitMayEnd);
        if (!self)
            throw UpdateCancelled();
        // The queue is idle for a moment between two downloads: look again on the next turn.
        if (!m_appBusy) {
            // A zero-interval single-shot timer waits one event-loop turn, so a setAppBusy(true)
            // that follows the false in the next event is seen before the loop decides, and the
            // installer keeps waiting.
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            co_await turn;
            if (!self)
                throw UpdateCancelled();
        }
    }
    // Also catches a cancel that arrived after the download, while the app was already idle.
    if (m_cancelRequested)
        throw UpdateCancelled();
}

void UpdateService::launch(const QString &address)
{
    const QUrl url(address);
    // An address without a scheme, such as "/app/id…" from an empty appStoreOrigin, is not opened.
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

// Each setter emits only when the value actually changes.
void UpdateService::setStatus(UpdateStatus::Value status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void UpdateService::setForced(bool forced)
{
    if (m_forced == forced)
        return;
    m_forced = forced;
    Q_EMIT forcedChanged();
}

void UpdateService::setProgress(std::optional<qreal> progress)
{
    // nullopt and 0.0 compare unequal, so a download starting from nullopt still emits.
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void UpdateService::setAskingToWait(bool asking)
{
    if (m_askingToWait == asking)
        return;
    m_askingToWait = asking;
    Q_EMIT askingToWaitChanged();
}

void UpdateService::setWaitingForApp(bool waiting)
{
    if (m_waitingForApp == waiting)
        return;
    m_waitingForApp = waiting;
    Q_EMIT waitingForAppChanged();
}

void UpdateService::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}
