#pragma once

#include "native_updater.h"
#include "platform/package_info.h"
#include "remote_version_info.h"
#include "update_config.h"
#include "update_platform.h"
#include "update_status.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QJSEngine;
class QQmlEngine;

// How long the update checker waits for things; tests shorten them.
struct UpdateTimings
{
    std::chrono::milliseconds fetchLimit = std::chrono::seconds(10); // for the whole manifest response
    std::chrono::milliseconds checkInterval = std::chrono::hours(4);
    std::chrono::milliseconds downloadStallLimit = std::chrono::seconds(60); // with nothing received
};

// Learns from the release manifest whether a newer build exists, and installs it on request. One
// object per process; the banner shows what it publishes.
class UpdateService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(UpdateStatus::Value status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool forced READ forced NOTIFY forcedChanged)
    // Whether an installer is being downloaded; progress is then the fraction received, else 0.
    Q_PROPERTY(bool downloading READ downloading NOTIFY progressChanged)
    Q_PROPERTY(qreal progress READ progressFraction NOTIFY progressChanged)
    // The message of the last failed update attempt; empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // Whether the app is doing work that ending it would lose (a download running or queued). The app
    // sets it; an installer never starts while it holds.
    Q_PROPERTY(bool appBusy READ appBusy WRITE setAppBusy NOTIFY appBusyChanged)
    // An update was asked for while the app was busy: whether to carry it out once the work is done.
    Q_PROPERTY(bool askingToWait READ askingToWait NOTIFY askingToWaitChanged)
    // The installer is ready and starts once the app's work is done.
    Q_PROPERTY(bool waitingForApp READ waitingForApp NOTIFY waitingForAppChanged)

public:
    // The largest manifest read; a larger one fails the check.
    static constexpr qint64 manifestLimit = 1024 * 1024;

    using PackageInfoSource = std::function<PackageInfo()>;

    // packageInfo tells the installed build; it is asked once. There is no default constructor, so
    // that QML takes the instance through create() instead of making its own.
    explicit UpdateService(std::unique_ptr<UpdatePlatform> platform, PackageInfoSource packageInfo = &Package::info,
                           UpdateTimings timings = {}, QObject *parent = nullptr);
    ~UpdateService() override;

    // The process's service, made for this system on first use.
    static UpdateService *instance();
    // Puts service in place as the instance before anything has used it: for tests and tools that
    // stand in for the system.
    static void provideInstance(UpdateService *service);
    static UpdateService *create(QQmlEngine *, QJSEngine *);

    // Only the first call does anything: it keeps the configuration, checks once and then again
    // every checkInterval for the rest of the process. Completes after the first check.
    QCoro::Task<> init(UpdateConfig config);
    // One check now. Never fails: a failed check leaves status and forced as they were.
    QCoro::Task<> check();
    // The status and whether the update is forced, for this manifest and the installed build.
    std::pair<UpdateStatus::Value, bool> compare(const RemoteVersionInfo &remote);
    // Downloads and starts the release's installer; a successful attempt ends the process. Failures
    // end up in errorText. While the app is busy it only asks (askingToWait) and downloads nothing.
    QCoro::Task<> performUpdate();
    // Downloads the installer now and starts it once the app's work is done.
    QCoro::Task<> performUpdateWhenIdle();
    // performUpdate, for the banner's buttons.
    Q_INVOKABLE void startUpdate();
    // The answer "yes" to askingToWait: performUpdateWhenIdle.
    Q_INVOKABLE void startUpdateWhenIdle();
    // Stops the running attempt, or the question, leaving no error; the update stays offered.
    Q_INVOKABLE void cancelUpdate();

    UpdateStatus::Value status() const { return m_status; }
    bool forced() const { return m_forced; }
    std::optional<qreal> progress() const { return m_progress; }
    bool downloading() const { return m_progress.has_value(); }
    qreal progressFraction() const { return m_progress.value_or(0.0); }
    QString errorText() const { return m_errorText; }
    bool appBusy() const { return m_appBusy; }
    void setAppBusy(bool busy);
    bool askingToWait() const { return m_askingToWait; }
    bool waitingForApp() const { return m_waitingForApp; }
    std::optional<UpdateConfig> config() const { return m_config; }
    std::optional<RemoteVersionInfo> remote() const { return m_remote; }

Q_SIGNALS:
    void statusChanged();
    void forcedChanged();
    void progressChanged();
    void errorTextChanged();
    void appBusyChanged();
    void askingToWaitChanged();
    void waitingForAppChanged();
    // Wakes an attempt waiting for the app: its work ended, or the attempt was cancelled.
    void waitMayEnd();

private:
    QCoro::Task<RemoteVersionInfo> fetchRemote(QString url);
    QCoro::Task<> attempt(bool whenIdle);
    QCoro::Task<> download(QString url, QString fileName, bool exitAfterOpening);
    QCoro::Task<> untilAppIdle();
    void launch(const QString &address);
    qint64 installedBuild();

    void setStatus(UpdateStatus::Value status);
    void setForced(bool forced);
    void setProgress(std::optional<qreal> progress);
    void setErrorText(const QString &text);
    void setAskingToWait(bool asking);
    void setWaitingForApp(bool waiting);

    std::unique_ptr<UpdatePlatform> m_platform;
    PackageInfoSource m_packageInfo;
    UpdateTimings m_timings;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    std::optional<qint64> m_installedBuild;

    UpdateStatus::Value m_status = UpdateStatus::UpToDate;
    bool m_forced = false;
    std::optional<qreal> m_progress;
    QString m_errorText;
    std::optional<UpdateConfig> m_config;
    std::optional<RemoteVersionInfo> m_remote;
    bool m_appBusy = false;
    bool m_askingToWait = false;
    bool m_waitingForApp = false;
    NativeUpdater *m_attempt = nullptr; // while an installer is downloaded, checked or held
    bool m_cancelRequested = false;     // for the running attempt
};
