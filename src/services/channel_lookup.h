#pragma once

#include "models/favourite_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ChannelResolution;
class ChannelService;

// A page's question to the channel service: which channel a typed text, or a video, belongs to.
// The item that declares it owns it, so an answer that arrives after the item is gone is dropped.
//
//     ChannelLookup { id: lookup; channels: AppScope.channels; onFinished: ... }
//     Button { enabled: !lookup.busy; onClicked: lookup.resolve(box.text) }
class ChannelLookup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelService *channels MEMBER m_channels NOTIFY channelsChanged REQUIRED)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The answer of the last lookup: a channel (found), or a message ready for display.
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(FavouriteChannel channel READ channel NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using QObject::QObject;

    bool busy() const { return m_busy; }
    bool found() const { return m_found; }
    FavouriteChannel channel() const { return m_channel; }
    QString error() const { return m_error; }

    // Each does nothing while a lookup runs. An answer that needs no yt-dlp (a blank text) is in
    // place, and finished emitted, before the call returns.
    Q_INVOKABLE void resolve(const QString &typed);
    Q_INVOKABLE void resolveFromVideo(const QString &videoUrl);

Q_SIGNALS:
    void channelsChanged();
    void changed();
    // The answer is in place; busy is false again.
    void finished();

private:
    bool start();
    QCoro::Task<> finish(QCoro::Task<ChannelResolution> answer, QString operation);

    ChannelService *m_channels = nullptr;
    bool m_busy = false;
    bool m_found = false;
    FavouriteChannel m_channel;
    QString m_error;
};
