#pragma once

#include "models/chat_options.h"
#include "models/favourite_channel.h"
#include "services/channel_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ChatLibrary;
class DownloadJob;
class DownloadService;

// Saves a channel's past streams: queues the chat of every finished stream that is neither in the library
// nor in the queue already, so that no video is saved twice. "Save all replays" and the watcher go through it.
class ChannelArchive : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    // What one call did with the finished streams it was given.
    struct Queued
    {
        QList<QPointer<DownloadJob>> jobs;
        int saved = 0;   // in the library, or saved by a job still in the queue
        int inQueue = 0; // waiting or running in the queue
    };

    // getOptions gives the save options as they are at each call.
    ChannelArchive(DownloadService &downloads, ChatLibrary &library, std::function<ChatOptions()> getOptions,
                   QObject *parent = nullptr);

    // Queues the finished streams that are missing, under the channel's name, and says so in a notice.
    Q_INVOKABLE void saveAll(const FavouriteChannel &channel, const QList<ChannelStream> &streams);
    // Queues the finished streams that are missing and that wanted (when given) accepts.
    QCoro::Task<Queued> queueMissing(FavouriteChannel channel, QList<ChannelStream> streams,
                                     std::function<bool(const ChannelStream &)> wanted = {});

    // "Queued 12 chats · 3 already saved", in words that fit every count.
    static QString queuedText(const Queued &queued);
    // Over, neither live nor announced: its chat can be saved as a replay.
    static bool isFinished(const ChannelStream &stream) { return !stream.isLive() && !stream.isUpcoming(); }

private:
    QCoro::Task<> runSaveAll(FavouriteChannel channel, QList<ChannelStream> streams);

    DownloadService &m_downloads;
    ChatLibrary &m_library;
    std::function<ChatOptions()> m_getOptions;
};
