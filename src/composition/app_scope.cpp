#include "app_scope.h"

#include "services/settings_service.h"

#include <QJSEngine>

static AppScope *s_instance = nullptr;

AppScope::AppScope(SettingsService *settings, DownloadService *downloads, ChannelService *channels,
                   YtDlpLocator *locator, ChatLibrary *library, ChannelArchive *archive, ChannelWatcher *watcher,
                   LiveCapture *live, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_downloads(downloads)
    , m_channels(channels)
    , m_locator(locator)
    , m_library(library)
    , m_archive(archive)
    , m_watcher(watcher)
    , m_live(live)
{
    Q_ASSERT(!s_instance);
    s_instance = this;
}

AppScope::~AppScope()
{
    s_instance = nullptr;
}

AppScope *AppScope::instance()
{
    return s_instance;
}

AppScope *AppScope::create(QQmlEngine *, QJSEngine *)
{
    // Every page lies below the scope: loading one without it is a programming error.
    Q_ASSERT_X(s_instance, "AppScope", "create the AppScope before loading QML");
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}
