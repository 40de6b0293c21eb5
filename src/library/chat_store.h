#pragma once

#include "library/library_query.h"
#include "library/library_records.h"

#include <atomic>
#include <functional>
#include <optional>

class ChatMessageBatch;

// A chat to add: what is known of it besides its messages.
struct NewChat
{
    QString key; // the video id, or the raw file's path when its name carries none
    QString videoId;
    QString title;
    QString channel;
    QDateTime savedAt;
    std::optional<qint64> durationSeconds;
    qint64 authors = 0;
    QStringList files;
};

// The chat library's store: every saved chat and its messages, searchable. Synchronous and unaware of
// threads; one object is used by one thread at a time. Failures throw LibraryError.
class ChatStore
{
public:
    // Called for each hit in order; false stops the search.
    using HitVisitor = std::function<bool(const LibraryChat &chat, const LibraryHit &hit)>;

    virtual ~ChatStore() = default;

    // Adds the chat whole or not at all; a chat of the same key is replaced. The counts of messages, paid
    // messages and memberships come from the messages.
    virtual void addChat(const NewChat &chat, const ChatMessageBatch &messages) = 0;
    virtual bool contains(const QString &key) = 0;
    // Newest first.
    virtual QList<LibraryChat> chats() = 0;
    // False when no chat has that key.
    virtual bool removeChat(const QString &key) = 0;
    // Hits grouped by chat, newest chat first, each chat's in time order. A set cancel flag stops the search
    // soon with a LibraryError.
    virtual void search(const LibraryQuery &query, const HitVisitor &visit,
                        const std::atomic<bool> *cancel = nullptr) = 0;
};
