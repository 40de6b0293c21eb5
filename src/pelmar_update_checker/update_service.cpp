#include "update_service.h"

#include "native_updater.h"
#include "update_error.h"

#include <QCoroNetworkReply>
#include <QDesktopServices>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

static UpdateService *s_instance = nullptr;

UpdateService::UpdateService(std::unique_ptr<UpdatePlatform> platform, PackageInfoSource packageInfo,
                             UpdateTimings timings, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_packageInfo(std::move(packageInfo))
    , m_timings(timings)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
}

UpdateService::~UpdateService()
{
    if (s_instance == this)
        s_instance = nullptr;
}

UpdateService *UpdateService::instance()
{
    if (!s_instance)
        s_instance = new UpdateService(systemUpdatePlatform());
    return s_instance;
}

void UpdateService::provideInstance(UpdateService *service)
{
    Q_ASSERT_X(!s_instance, "UpdateService", "the instance is already in use");
    s_instance = service;
}

UpdateService *UpdateService::create(QQmlEngine *, QJSEngine *)
{
    UpdateService *service = instance();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

QCoro::Task<> UpdateService::init(UpdateConfig config)
{
    if (m_config)
        co_return;
    m_config = config;
    const QPointer<UpdateService> self(this);
    co_await check();
    if (self)
        m_timer.start(m_timings.checkInterval);
}

QCoro::Task<> UpdateService::check()
{
    if (!m_config)
        co_return;
    const QPointer<UpdateService> self(this);
    try {
        const RemoteVersionInfo remote = co_await fetchRemote(m_config->versionJsonUrl());
        if (!self)
            co_return;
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
    const QPointer<QNetworkReply> reply = m_network.get(QNetworkRequest(QUrl(url)));
    const auto dispose = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    const bool finished = co_await qCoro(reply.get()).waitForFinished(m_timings.fetchLimit);
    if (!reply)
        throw UpdateError(u"the check was cancelled"_s);
    if (!finished) {
        reply->abort();
        throw UpdateError(u"version.json did not arrive in time"_s);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw UpdateError(reply->errorString());
    if (status.toInt() != 200)
        throw UpdateError(u"version.json returned "_s + QString::number(status.toInt()));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw UpdateError(u"version.json is not JSON: "_s + error.errorString());
    if (!document.isObject())
        throw UpdateError(u"version.json is not a JSON object"_s);
    co_return RemoteVersionInfo::fromJson(document.object());
}

std::pair<UpdateStatus::Value, bool> UpdateService::compare(const RemoteVersionInfo &remote)
{
    if (!m_platform->updatesThroughInstaller())
        return {UpdateStatus::UpToDate, false};
    const qint64 installed = installedBuild();
    const bool newer = installed < remote.windowsBuildNumber;
    if (!newer)
        return {UpdateStatus::UpToDate, false};
    return {UpdateStatus::WindowsUpdate, installed < remote.minWindowsBuild};
}

qint64 UpdateService::installedBuild()
{
    if (!m_installedBuild) {
        bool ok = false;
        const qint64 build = m_packageInfo().buildNumber.toLongLong(&ok);
        m_installedBuild = ok ? build : 0;
    }
    return *m_installedBuild;
}

QCoro::Task<> UpdateService::performUpdate()
{
    const UpdateStatus::Value status = m_status;
    const std::optional<UpdateConfig> config = m_config;
    const std::optional<RemoteVersionInfo> remote = m_remote;
    setErrorText(QString());

    if (status == UpdateStatus::WebRefresh)
        co_return;
    if (!config || !remote) {
        setErrorText(u"No release information is loaded yet — please try again in a moment."_s);
        co_return;
    }

    const QPointer<UpdateService> self(this);
    try {
        switch (status) {
        case UpdateStatus::WindowsUpdate:
            if (remote->windowsInstallerUrl.isEmpty()) {
                setErrorText(u"This release has no Windows installer URL set."_s);
                co_return;
            }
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
    } catch (const std::exception &error) {
        if (self)
            setErrorText(u"Update failed: "_s + QString::fromUtf8(error.what()));
    }
}

void UpdateService::startUpdate()
{
    performUpdate();
}

QCoro::Task<> UpdateService::download(QString url, QString fileName, bool exitAfterOpening)
{
    if (url.isEmpty())
        co_return;
    setProgress(0.0);
    const QPointer<UpdateService> self(this);
    const ProgressCallback onProgress = [self](qreal fraction) {
        if (self)
            self->setProgress(fraction);
    };
    NativeUpdater updater(m_network, *m_platform, m_config->publisherIdentity, m_timings.downloadStallLimit);
    try {
        if (exitAfterOpening) {
            co_await updater.nativeLaunchInstallerAndExit(url, fileName, onProgress);
            co_return; // the process is ending; the progress stays on screen until it has
        }
        co_await updater.nativeDownloadAndOpen(url, fileName, onProgress);
    } catch (...) {
        if (self)
            setProgress(std::nullopt);
        throw;
    }
    if (self)
        setProgress(std::nullopt);
}

void UpdateService::launch(const QString &address)
{
    const QUrl url(address);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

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
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void UpdateService::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}
