#pragma once

#include "services/channel_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One channel tile's listing of the channel's streams. It is the only cache of a listing and lives
// as long as the item that declares it; an answer that arrives after the item is gone is dropped.
//
//     StreamListing { id: listing; channels: AppScope.channels }
//     onClicked: listing.load(tile.channel)      // "Refresh", "Retry", or the first opening
class StreamListing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelService *channels MEMBER m_channels NOTIFY channelsChanged REQUIRED)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A message ready for display, "" when the last listing succeeded.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The last listing that succeeded, live streams first; kept while a new one runs or fails.
    Q_PROPERTY(QList<ChannelStream> streams READ streams NOTIFY changed)
    // Some listing has succeeded: an empty streams then means the channel has none.
    Q_PROPERTY(bool listed READ listed NOTIFY changed)
    // Some stream listed is over, neither live nor announced: its chat can be saved as a replay.
    Q_PROPERTY(bool hasReplays READ hasReplays NOTIFY changed)

public:
    using QObject::QObject;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QList<ChannelStream> streams() const { return m_streams; }
    bool listed() const { return m_listed; }
    bool hasReplays() const;

    // Does nothing while a listing runs.
    Q_INVOKABLE void load(const FavouriteChannel &channel);

Q_SIGNALS:
    void channelsChanged();
    void changed();
    // The answer is in place; loading is false again.
    void finished();

private:
    QCoro::Task<> finish(QCoro::Task<QList<ChannelStream>> listing);

    ChannelService *m_channels = nullptr;
    bool m_loading = false;
    QString m_error;
    QList<ChannelStream> m_streams;
    bool m_listed = false;
};
