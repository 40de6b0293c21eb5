#pragma once

#include "composition/app_release.h"
#include "library/sqlite_chat_store.h"
#include "platform/memory_release.h"
#include "platform/preference_store.h"
#include "services/ytdlp_locator.h"

#include <QString>
#include <memory>
#include <optional>

class AppScope;
class ChannelArchive;
class ChannelWatcher;
class LiveCapture;
class ChannelService;
class ChatLibrary;
class DownloadService;
class PelmarThemeService;
class RunRecord;
class SettingsService;
class YtDlpAutoUpdate;

// The composition root: builds every service of one run, once and in start-up's order, and hands
// them to the pages through AppScope. The app, the QML tests and the benchmarks all start here.
class AppServices
{
public:
    // preferencesFile is the store behind the theme and the settings; ytDlpAsset is where the
    // built-in yt-dlp lies; updates is where releases are published; libraryFile holds the library of
    // saved chats. Tests point the files elsewhere and leave the update service, a process-wide one, to
    // stand-ins of their own. keepYtDlpCurrent starts the built-in yt-dlp's own updates (benchmarks go without).
    explicit AppServices(const QString &preferencesFile = PreferenceStore::defaultFilePath(),
                         const QString &ytDlpAsset = YtDlpLocator::defaultAssetPath(),
                         std::optional<UpdateConfig> updates = AppRelease::updateConfig(),
                         const QString &libraryFile = SqliteChatStore::defaultFilePath(), bool keepYtDlpCurrent = true);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    PelmarThemeService &theme() const { return m_theme; }
    SettingsService &settings() const { return *m_settings; }
    YtDlpLocator &locator() const { return *m_locator; }
    DownloadService &downloads() const { return *m_downloads; }
    ChannelService &channels() const { return *m_channels; }
    ChatLibrary &library() const { return *m_library; }
    YtDlpAutoUpdate &ytDlpUpdates() const { return *m_ytDlpUpdates; }
    ChannelArchive &archive() const { return *m_archive; }
    // Its rounds start when the app says so: tests and benchmarks go without.
    ChannelWatcher &watcher() const { return *m_watcher; }
    LiveCapture &live() const { return *m_live; }

private:
    PreferenceStore m_preferences;
    PelmarThemeService &m_theme;
    // Outlives the locator, whose processes record into it and remove their working folder as it goes.
    std::unique_ptr<RunRecord> m_runRecord;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<YtDlpLocator> m_locator;
    std::unique_ptr<YtDlpAutoUpdate> m_ytDlpUpdates;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<ChannelService> m_channels;
    std::unique_ptr<ChatLibrary> m_library;
    std::unique_ptr<ChannelArchive> m_archive;
    std::unique_ptr<LiveCapture> m_live;
    std::unique_ptr<ChannelWatcher> m_watcher;
    std::unique_ptr<AppScope> m_scope;
    MemoryRelease m_memoryRelease;
};
