#pragma once

#include "models/favourite_channel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

class ChannelArchive;
class ChannelService;
class DownloadJob;
class DownloadService;
class LiveCapture;
class SettingsService;

// Keeps the watched favourites saved while the app runs: every round lists their streams one channel after
// the other, queues the finished streams whose chat the library lacks and captures the live ones. A chat that failed (its replay is
// still being prepared, say) is tried again at later rounds for a day; one the user cancelled is left alone.
class ChannelWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    // A round is going on.
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

public:
    // What the last round learnt of one channel.
    struct Report
    {
        QDateTime checked;
        QString found; // "" when the listing failed
        QString error; // why the listing failed; "" when it worked
    };
    static constexpr std::chrono::hours retryWindow{24};

    // interval gives the time between two rounds as it is at each round's end.
    ChannelWatcher(SettingsService &settings, ChannelService &channels, ChannelArchive &archive,
                   DownloadService &downloads, LiveCapture &live, std::function<std::chrono::milliseconds()> interval,
                   QObject *parent = nullptr);

    bool checking() const { return m_checking; }
    std::optional<Report> reportOf(const QString &channelId) const;

    // Rounds start: the first one soon, then one per interval.
    void start();
    // A round at once, unless one is going on.
    Q_INVOKABLE void checkNow();
    // One round over the watched channels; ends at once while another runs.
    QCoro::Task<> round();
    // How long a not-ready replay is tried again; tests shorten it.
    void setRetryWindow(std::chrono::milliseconds window) { m_retryWindow = window; }

Q_SIGNALS:
    void checkingChanged();
    // The channel's report changed.
    void reported(const QString &channelId);
    void roundFinished();

private:
    // What the watcher knows of a chat it queued.
    struct Tried
    {
        QDateTime first;            // when it was queued the first time
        QPointer<DownloadJob> job;  // its newest job
        bool givenUp = false;       // the user cancelled it
    };

    QCoro::Task<> check(FavouriteChannel channel);
    bool worthQueuing(const QString &videoId) const;
    void track(DownloadJob *job);
    void onJobEnded(DownloadJob *job);
    void schedule();
    void setChecking(bool checking);

    SettingsService &m_settings;
    ChannelService &m_channels;
    ChannelArchive &m_archive;
    DownloadService &m_downloads;
    LiveCapture &m_live;
    std::function<std::chrono::milliseconds()> m_interval;
    std::chrono::milliseconds m_retryWindow = retryWindow;
    QTimer m_timer;
    bool m_checking = false;
    QHash<QString, Report> m_reports; // by channel id
    QHash<QString, Tried> m_tried;    // by video id
};
