#pragma once

#include "library/chat_store.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

// The chat library in one SQLite file, in WAL mode so that the app and the command-line tool may use it at
// once: a chats table, a messages table and a full-text index over the messages' authors and texts.
//
// A chat's id says when it was saved, so that newest first is the order of the ids; its messages' row ids
// lie in a range of their own, [id << messageBits, (id + 1) << messageBits), in time order. A search then
// walks the index backwards from chat to chat and forwards inside each: it reads only what it shows.
class SqliteChatStore : public ChatStore
{
public:
    static constexpr int schemaVersion = 1;
    static constexpr int messageBits = 26;

    struct Opened
    {
        std::unique_ptr<SqliteChatStore> store;
        // Where a file that was not a library of this version was moved before a new one was made.
        std::optional<QString> movedAside;
    };

    // Opens or creates the library. A file that is not a database, is damaged or holds another schema is
    // never deleted: it is moved aside and a new, empty library takes its place. Throws LibraryError when
    // the file cannot be opened at all (no permission, a full disk).
    static Opened open(const QString &path);
    // The library that the app and quillory-library share, in the user's data folder.
    static QString defaultFilePath();

    ~SqliteChatStore() override;
    SqliteChatStore(const SqliteChatStore &) = delete;
    SqliteChatStore &operator=(const SqliteChatStore &) = delete;

    void addChat(const NewChat &chat, const ChatMessageBatch &messages) override;
    bool contains(const QString &key) override;
    QList<LibraryChat> chats() override;
    bool removeChat(const QString &key) override;
    void search(const LibraryQuery &query, const HitVisitor &visit, const std::atomic<bool> *cancel = nullptr) override;

    QString path() const { return m_path; }

private:
    SqliteChatStore(sqlite3 *db, const QString &path);

    class Statement;
    Statement &statement(const char *sql);
    void execute(const char *sql);
    [[noreturn]] void fail(const QString &doing);
    std::optional<qint64> chatIdOf(const QString &key);
    void removeChatWithId(qint64 id);
    qint64 freeChatId(const QDateTime &savedAt);
    LibraryChat chatAt(Statement &row);
    // Authors are kept once each; messages name them by id.
    qint64 authorId(std::string_view name);

    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    sqlite3 *m_db;
    QString m_path;
    std::vector<std::pair<const char *, std::unique_ptr<Statement>>> m_statements;
    std::unordered_map<std::string, qint64, NameHash, std::equal_to<>> m_authors;
};
