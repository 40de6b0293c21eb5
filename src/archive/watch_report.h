#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ChannelWatcher;

// What the watcher's last round learnt of one channel, for its tile:
//
//     WatchReport { id: report; watcher: AppScope.watcher; channelId: tile.channel.channelId }
class WatchReport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelWatcher *watcher READ watcher WRITE setWatcher NOTIFY watcherChanged)
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    // "Checked 14:05 · 1 new chat queued"; "" before the first round that listed the channel.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Why the last listing failed; "" when it worked.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using QObject::QObject;

    ChannelWatcher *watcher() const { return m_watcher; }
    void setWatcher(ChannelWatcher *watcher);
    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &channelId);
    QString text() const { return m_text; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void watcherChanged();
    void channelIdChanged();
    void changed();

private:
    void update();

    QPointer<ChannelWatcher> m_watcher;
    QString m_channelId;
    QString m_text;
    QString m_error;
};
