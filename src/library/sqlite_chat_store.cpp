#include "sqlite_chat_store.h"

#include "library/word_tokenizer.h"
#include "services/chat_message_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr char markStart = '\x01';
constexpr char markEnd = '\x02';
// Slots for chats saved within the same second; more spill into the next second's.
constexpr qint64 slotsPerSecond = 16;

const char *const schema = R"sql(
CREATE TABLE chats(
    id INTEGER PRIMARY KEY,
    chat_key TEXT NOT NULL UNIQUE,
    video_id TEXT NOT NULL,
    title TEXT NOT NULL,
    channel TEXT NOT NULL,
    saved_at INTEGER NOT NULL,
    duration INTEGER,
    messages INTEGER NOT NULL,
    authors INTEGER NOT NULL,
    paid INTEGER NOT NULL,
    memberships INTEGER NOT NULL,
    files TEXT NOT NULL
);
CREATE TABLE authors(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE messages(
    id INTEGER PRIMARY KEY,
    at_second INTEGER,
    kind INTEGER NOT NULL,
    author INTEGER NOT NULL,
    text TEXT NOT NULL
);
CREATE VIEW message_content(id, text, author) AS
    SELECT messages.id, messages.text, authors.name FROM messages JOIN authors ON authors.id = messages.author;
CREATE VIRTUAL TABLE message_index USING fts5(
    text, author, content='message_content', content_rowid='id', tokenize='quillory', columnsize=0
);
)sql";

// Not a library of ours: garbage, damage, another program's database or a newer schema.
struct UnreadableFile
{
    QString reason;
};

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool isUnreadable(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QString marked(const char *highlighted, QList<std::pair<int, int>> &marks)
{
    // The marks are found in UTF-16 positions of the text without them.
    const QString text = QString::fromUtf8(highlighted);
    QString plain;
    plain.reserve(text.size());
    int start = -1;
    for (const QChar c : text) {
        if (c == QChar(markStart)) {
            start = int(plain.size());
        } else if (c == QChar(markEnd)) {
            if (start >= 0 && start < plain.size())
                marks.append({start, int(plain.size())});
            start = -1;
        } else {
            plain.append(c);
        }
    }
    return plain;
}

} // namespace

class SqliteChatStore::Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
            throw LibraryError(u"Cannot prepare a library query: "_s + errorText(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }

    Statement &bind(int index, qint64 value)
    {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement &bind(int index, std::optional<qint64> value)
    {
        if (value)
            sqlite3_bind_int64(m_statement, index, *value);
        else
            sqlite3_bind_null(m_statement, index);
        return *this;
    }
    // The bytes must stay until the statement is reset.
    Statement &bind(int index, std::string_view text)
    {
        sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement &bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const QString message = errorText(m_db);
        reset();
        if (isUnreadable(rc))
            throw LibraryError(u"The chat library is damaged: "_s + message);
        throw LibraryError(message);
    }
    void run()
    {
        while (step()) {
        }
        reset();
    }
    // The bindings stay: every use binds all of them again.
    void reset() { sqlite3_reset(m_statement); }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::optional<qint64> optionalInteger(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<qint64>(integer(column));
    }
    const char *utf8(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? text : "";
    }
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

namespace {

sqlite3 *connect(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? errorText(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw LibraryError(u"Cannot open the chat library %1: %2"_s.arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    // The app and quillory-library may write at once; a chat's transaction is short.
    sqlite3_busy_timeout(db, 15000);
    return db;
}

void run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        return;
    const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(error);
    if (isUnreadable(rc))
        throw UnreadableFile{message};
    throw LibraryError(message);
}

qint64 single(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    qint64 value = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return value;
    if (isUnreadable(rc))
        throw UnreadableFile{errorText(db)};
    throw LibraryError(errorText(db));
}

// Makes a new file a library, or checks that an old one is one of this version.
void prepare(sqlite3 *db)
{
    run(db, "PRAGMA journal_mode=WAL");
    run(db, "PRAGMA synchronous=NORMAL");
    run(db, "PRAGMA cache_size=-32768");
    registerWordTokenizer(db);
    run(db, "BEGIN IMMEDIATE");
    auto rollback = qScopeGuard([db] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); });
    const qint64 version = single(db, "PRAGMA user_version");
    const qint64 tables = single(db, "SELECT count(*) FROM sqlite_schema");
    if (version == 0 && tables == 0) {
        run(db, schema);
        run(db, ("PRAGMA user_version=" + std::to_string(SqliteChatStore::schemaVersion)).c_str());
    } else if (version != SqliteChatStore::schemaVersion) {
        throw UnreadableFile{version == 0 ? u"it is not a chat library"_s
                                          : u"it is a chat library of version %1"_s.arg(version)};
    } else {
        // A cheap look at every table: a damaged or truncated file fails here rather than in a search.
        single(db, "SELECT count(*) FROM (SELECT 1 FROM chats LIMIT 1)");
        single(db, "SELECT count(*) FROM (SELECT 1 FROM messages LIMIT 1)");
        single(db, "SELECT rowid FROM message_index WHERE message_index MATCH 'quillory' LIMIT 1");
    }
    rollback.dismiss();
    run(db, "COMMIT");
}

QString moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = path + u".unreadable-"_s + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + u".unreadable-"_s + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, target))
        throw LibraryError(u"The chat library %1 cannot be read, and it cannot be moved aside to %2"_s.arg(path, target));
    // Its journal belongs to it, not to the new library.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    return target;
}

} // namespace

SqliteChatStore::Opened SqliteChatStore::open(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw LibraryError(u"Cannot create the folder of the chat library: "_s + folder);
    Opened opened;
    sqlite3 *db = connect(path);
    try {
        prepare(db);
    } catch (const UnreadableFile &) {
        sqlite3_close(db);
        opened.movedAside = moveAside(path);
        db = connect(path);
        try {
            prepare(db);
        } catch (const UnreadableFile &unreadable) {
            sqlite3_close(db);
            throw LibraryError(u"Cannot make a new chat library %1: %2"_s.arg(path, unreadable.reason));
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    opened.store.reset(new SqliteChatStore(db, path));
    return opened;
}

QString SqliteChatStore::defaultFilePath()
{
    // Named here rather than by the application's name, which differs between the app and its tools.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"Pelmar/Quillory/library.db"_s);
}

SqliteChatStore::SqliteChatStore(sqlite3 *db, const QString &path)
    : m_db(db)
    , m_path(path)
{
}

SqliteChatStore::~SqliteChatStore()
{
    m_statements.clear();
    sqlite3_close(m_db);
}

SqliteChatStore::Statement &SqliteChatStore::statement(const char *sql)
{
    // The texts are literals: their addresses name them.
    for (auto &[text, prepared] : m_statements) {
        if (text == sql)
            return *prepared;
    }
    m_statements.emplace_back(sql, std::make_unique<Statement>(m_db, sql));
    return *m_statements.back().second;
}

void SqliteChatStore::execute(const char *sql)
{
    try {
        run(m_db, sql);
    } catch (const UnreadableFile &unreadable) {
        throw LibraryError(u"The chat library is damaged: "_s + unreadable.reason);
    }
}

void SqliteChatStore::fail(const QString &doing)
{
    throw LibraryError(doing + u": "_s + errorText(m_db));
}

std::optional<qint64> SqliteChatStore::chatIdOf(const QString &key)
{
    Statement &find = statement("SELECT id FROM chats WHERE chat_key = ?1");
    find.bind(1, key);
    std::optional<qint64> id;
    if (find.step())
        id = find.integer(0);
    find.reset();
    return id;
}

qint64 SqliteChatStore::freeChatId(const QDateTime &savedAt)
{
    const qint64 latest = (qint64(1) << (63 - messageBits)) - 2;
    qint64 id = std::clamp<qint64>(savedAt.toSecsSinceEpoch(), 1, latest / slotsPerSecond) * slotsPerSecond;
    Statement &taken = statement("SELECT id FROM chats WHERE id >= ?1 ORDER BY id LIMIT 1000");
    taken.bind(1, id);
    while (taken.step() && taken.integer(0) == id)
        ++id;
    taken.reset();
    return std::min(id, latest);
}

void SqliteChatStore::removeChatWithId(qint64 id)
{
    const qint64 first = id << messageBits;
    const qint64 last = ((id + 1) << messageBits) - 1;
    statement("INSERT INTO message_index(message_index, rowid, text, author) "
              "SELECT 'delete', id, text, author FROM message_content WHERE id BETWEEN ?1 AND ?2")
        .bind(1, first)
        .bind(2, last)
        .run();
    statement("DELETE FROM messages WHERE id BETWEEN ?1 AND ?2").bind(1, first).bind(2, last).run();
    statement("DELETE FROM chats WHERE id = ?1").bind(1, id).run();
}

qint64 SqliteChatStore::authorId(std::string_view name)
{
    if (const auto known = m_authors.find(name); known != m_authors.end())
        return known->second;
    Statement &find = statement("SELECT id FROM authors WHERE name = ?1");
    find.bind(1, name);
    std::optional<qint64> id;
    if (find.step())
        id = find.integer(0);
    find.reset();
    if (!id) {
        statement("INSERT INTO authors(name) VALUES(?1)").bind(1, name).run();
        id = sqlite3_last_insert_rowid(m_db);
    }
    m_authors.emplace(std::string(name), *id);
    return *id;
}

void SqliteChatStore::addChat(const NewChat &chat, const ChatMessageBatch &messages)
{
    if (messages.size() >= (size_t(1) << messageBits))
        throw LibraryError(u"The chat %1 has more messages than the library holds for one chat"_s.arg(chat.key));
    execute("BEGIN IMMEDIATE");
    auto rollback = qScopeGuard([this] {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_authors.clear(); // the ids given out in this transaction are void
    });
    if (const auto old = chatIdOf(chat.key))
        removeChatWithId(*old);

    const qint64 id = freeChatId(chat.savedAt);
    Statement &insertMessage =
        statement("INSERT INTO messages(id, at_second, kind, author, text) VALUES(?1, ?2, ?3, ?4, ?5)");
    qint64 paid = 0;
    qint64 memberships = 0;
    qint64 rowid = id << messageBits;
    for (size_t i = 0; i < messages.size(); ++i, ++rowid) {
        const ChatMessageBatch::Message message = messages.at(i);
        paid += message.kind == ChatItemKind::Paid;
        memberships += message.kind == ChatItemKind::Membership;
        insertMessage.bind(1, rowid).bind(2, message.offsetSeconds).bind(3, qint64(message.kind));
        insertMessage.bind(4, authorId(message.author)).bind(5, message.text).run();
    }
    // One statement indexes the whole chat, with no round trip per message.
    statement("INSERT INTO message_index(rowid, text, author) SELECT id, text, author FROM message_content "
              "WHERE id BETWEEN ?1 AND ?2")
        .bind(1, id << messageBits)
        .bind(2, rowid - 1)
        .run();

    QJsonArray files;
    for (const QString &file : chat.files)
        files.append(file);
    statement("INSERT INTO chats(id, chat_key, video_id, title, channel, saved_at, duration, messages, authors, "
              "paid, memberships, files) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bind(1, id)
        .bind(2, chat.key)
        .bind(3, chat.videoId)
        .bind(4, chat.title)
        .bind(5, chat.channel)
        .bind(6, chat.savedAt.toMSecsSinceEpoch())
        .bind(7, chat.durationSeconds)
        .bind(8, qint64(messages.size()))
        .bind(9, chat.authors)
        .bind(10, paid)
        .bind(11, memberships)
        .bind(12, QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Compact)))
        .run();
    rollback.dismiss();
    execute("COMMIT");
}

bool SqliteChatStore::contains(const QString &key)
{
    return chatIdOf(key).has_value();
}

LibraryChat SqliteChatStore::chatAt(Statement &row)
{
    LibraryChat chat;
    chat.id = row.integer(0);
    chat.key = row.text(1);
    chat.videoId = row.text(2);
    chat.title = row.text(3);
    chat.channel = row.text(4);
    chat.savedAt = QDateTime::fromMSecsSinceEpoch(row.integer(5));
    chat.durationSeconds = row.optionalInteger(6);
    chat.messages = row.integer(7);
    chat.authors = row.integer(8);
    chat.paidMessages = row.integer(9);
    chat.memberships = row.integer(10);
    for (const QJsonValue file : QJsonDocument::fromJson(row.utf8(11)).array())
        chat.files.append(file.toString());
    return chat;
}

#define CHAT_COLUMNS "id, chat_key, video_id, title, channel, saved_at, duration, messages, authors, paid, memberships, files"

QList<LibraryChat> SqliteChatStore::chats()
{
    Statement &all = statement("SELECT " CHAT_COLUMNS " FROM chats ORDER BY id DESC");
    QList<LibraryChat> chats;
    while (all.step())
        chats.append(chatAt(all));
    all.reset();
    return chats;
}

bool SqliteChatStore::removeChat(const QString &key)
{
    execute("BEGIN IMMEDIATE");
    auto rollback = qScopeGuard([this] { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); });
    const auto id = chatIdOf(key);
    if (id)
        removeChatWithId(*id);
    rollback.dismiss();
    execute("COMMIT");
    return id.has_value();
}

void SqliteChatStore::search(const LibraryQuery &query, const HitVisitor &visit, const std::atomic<bool> *cancel)
{
    const QString expression = query.matchExpression();
    if (expression.isEmpty())
        return;
    if (cancel) {
        sqlite3_progress_handler(
            m_db, 1000, [](void *flag) { return int(static_cast<const std::atomic<bool> *>(flag)->load()); },
            const_cast<std::atomic<bool> *>(cancel));
    }
    const auto noHandler = qScopeGuard([this] { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); });
    // A read transaction, so that a chat added meanwhile by another process is seen whole or not at all.
    execute("BEGIN");
    const auto end = qScopeGuard([this] { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); });

    Statement &newest = statement("SELECT rowid FROM message_index WHERE message_index MATCH ?1 AND rowid < ?2 "
                                  "ORDER BY rowid DESC LIMIT 1");
    Statement &hits = statement(
        "SELECT m.at_second, m.kind, a.name, m.text, highlight(message_index, 1, char(1), char(2)), "
        "highlight(message_index, 0, char(1), char(2)) FROM message_index CROSS JOIN messages m "
        "ON m.id = message_index.rowid JOIN authors a ON a.id = m.author WHERE message_index MATCH ?1 "
        "AND message_index.rowid BETWEEN ?2 AND ?3 ORDER BY message_index.rowid");
    Statement &chatRow = statement("SELECT " CHAT_COLUMNS " FROM chats WHERE id = ?1");
    const QByteArray utf8 = expression.toUtf8();
    const std::string_view match(utf8.constData(), size_t(utf8.size()));
    qint64 below = std::numeric_limits<qint64>::max();
    const auto resetAll = qScopeGuard([&] {
        newest.reset();
        hits.reset();
        chatRow.reset();
    });
    for (;;) {
        newest.bind(1, match).bind(2, below);
        if (!newest.step())
            break;
        const qint64 chatId = newest.integer(0) >> messageBits;
        newest.reset();
        below = chatId << messageBits;

        chatRow.bind(1, chatId);
        if (!chatRow.step()) {
            chatRow.reset();
            continue; // a message without its chat: never written so, but nothing to show for it
        }
        const LibraryChat chat = chatAt(chatRow);
        chatRow.reset();

        hits.bind(1, match).bind(2, chatId << messageBits).bind(3, ((chatId + 1) << messageBits) - 1);
        while (hits.step()) {
            LibraryHit hit;
            hit.chatId = chatId;
            hit.offsetSeconds = hits.optionalInteger(0);
            hit.kind = ChatItemKind(std::clamp<qint64>(hits.integer(1), 0, 2));
            hit.author = hits.text(2);
            hit.text = hits.text(3);
            // A message that holds the marks' own characters keeps its text and goes unmarked.
            if (marked(hits.utf8(4), hit.authorMarks) != hit.author)
                hit.authorMarks.clear();
            if (marked(hits.utf8(5), hit.textMarks) != hit.text)
                hit.textMarks.clear();
            if (!visit(chat, hit))
                return;
        }
        hits.reset();
    }
}
