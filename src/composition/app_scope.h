#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "archive/channel_archive.h"
#include "archive/channel_watcher.h"
#include "archive/live_capture.h"
#include "library/chat_library.h"
#include "services/channel_service.h"
#include "services/download_service.h"
#include "services/settings_service.h"
#include "services/ytdlp_locator.h"

class QJSEngine;
class QQmlEngine;

// Hands the services, created once by AppServices, to every page. The references never change.
class AppScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SettingsService *settings READ settings CONSTANT)
    Q_PROPERTY(DownloadService *downloads READ downloads CONSTANT)
    Q_PROPERTY(ChannelService *channels READ channels CONSTANT)
    Q_PROPERTY(YtDlpLocator *locator READ locator CONSTANT)
    Q_PROPERTY(ChatLibrary *library READ library CONSTANT)
    Q_PROPERTY(ChannelArchive *archive READ archive CONSTANT)
    Q_PROPERTY(ChannelWatcher *watcher READ watcher CONSTANT)
    Q_PROPERTY(LiveCapture *live READ live CONSTANT)

public:
    AppScope(SettingsService *settings, DownloadService *downloads, ChannelService *channels,
             YtDlpLocator *locator, ChatLibrary *library, ChannelArchive *archive, ChannelWatcher *watcher,
             LiveCapture *live, QObject *parent = nullptr);
    ~AppScope() override;

    // The scope that QML sees; AppServices creates it before any page is loaded.
    static AppScope *instance();
    static AppScope *create(QQmlEngine *, QJSEngine *);

    SettingsService *settings() const { return m_settings; }
    DownloadService *downloads() const { return m_downloads; }
    ChannelService *channels() const { return m_channels; }
    YtDlpLocator *locator() const { return m_locator; }
    ChatLibrary *library() const { return m_library; }
    ChannelArchive *archive() const { return m_archive; }
    ChannelWatcher *watcher() const { return m_watcher; }
    LiveCapture *live() const { return m_live; }

private:
    SettingsService *m_settings;
    DownloadService *m_downloads;
    ChannelService *m_channels;
    YtDlpLocator *m_locator;
    ChatLibrary *m_library;
    ChannelArchive *m_archive;
    ChannelWatcher *m_watcher;
    LiveCapture *m_live;
};
