/*
 * Exercises the chat library end to end: chat files read by ChatFiles go into a SqliteChatStore
 * and are searched through LibraryQuery::parse, listed, replaced and removed. The same flows are
 * then driven through the command-line executable, and through ChatLibrary and LibrarySearch
 * working on the library's thread. initTestCase fills one shared store with two chats, which the
 * search, marks, listing and stop tests only read. Tests that change, damage or rebuild a library
 * make their own in a QTemporaryDir. Helpers turn hits into "video id@second" strings, run the
 * executable, and read single counts straight from the SQLite file while another process writes
 * it.
 */
#include "chat_samples.h"
#include "library/chat_files.h"
#include "library/chat_library.h"
#include "library/library_search.h"
#include "library/library_query.h"
#include "library/sqlite_chat_store.h"
#include "library_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace LibraryFixtures;

namespace {

// Names follow "title [video id].live_chat.json": chatsNewestFirst expects title and video id to
// come from the two parts of such a name, e.g. "Evening stream" and "fixture01".
const QString fixtureName = u"Evening stream [fixture01].live_chat.json"_s;
const QString eastAsianName = u"夜の配信 [cjk0001].live_chat.json"_s;

// Each hit as "video id@second", in the order the search gives them.
QStringList searchAll(ChatStore &store, const QString &typed)
{
    QStringList hits;
    store.search(LibraryQuery::parse(typed), [&hits](const LibraryChat &chat, const LibraryHit &hit) {
        // A hit without an offset prints as "@-1", so it cannot be taken for one at second 0.
        hits.append(chat.videoId + u'@' + QString::number(hit.offsetSeconds.value_or(-1)));
        // Returning true asks for the next hit; searchStops shows that returning false ends the
        // search.
        return true;
    });
    return hits;
}

// Output of one run of the library executable; the defaults, exit code -1 and no lines, are what a
// run that did not finish in time gives back.
struct CommandRun
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

CommandRun runCommand(const QStringList &arguments)
{
    QProcess process;
    // QUILLORY_LIBRARY_EXE is a path to the executable given at build time; the arguments go to it
    // as they are, with no shell in between.
    process.start(QStringLiteral(QUILLORY_LIBRARY_EXE), arguments);
    // A run still going after 60 seconds gives the default CommandRun, so any exit code or line
    // comparison on it fails.
    if (!process.waitForFinished(60000))
        return {};
    // A Windows console program ends its lines with CR LF.
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).replace(u"\r\n"_s, u"\n"_s);
    // SkipEmptyParts drops the empty piece after the final line break and any blank line, so lines
    // holds only printed text.
    return {process.exitCode(), out.split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
}

// One number from the library file, read beside whatever else uses it.
qint64 count(const QString &db, const char *sql)
{
    // Stays -1 when the file cannot be opened or the statement fails or yields no row, for example
    // before the adding process has created the file.
    sqlite3 *connection = nullptr;
    qint64 value = -1;
    // Opened read-only, so this reader never writes to the file while another process is adding
    // chats to it.
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A lock held by the writer makes SQLite wait up to five seconds instead of failing at
        // once with SQLITE_BUSY.
        sqlite3_busy_timeout(connection, 5000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        // Finalizing a null statement does nothing, so this runs whether or not prepare succeeded.
        sqlite3_finalize(statement);
    }
    // Closed even when opening failed, since sqlite3_open_v2 can hand back a connection on
    // failure; closing a null one does nothing.
    sqlite3_close(connection);
    return value;
}

// Gives ChatLibrary a function that opens the store at path only when called, passing movedAside
// on with the store so the library learns that an unreadable file was set aside.
ChatLibrary::OpenStore sqliteAt(const QString &path)
{
    return [path] {
        SqliteChatStore::Opened opened = SqliteChatStore::open(path);
        return ChatLibrary::Opened{std::move(opened.store), opened.movedAside};
    };
}

// Three chats in a folder of their own, as a download folder holds them.
QString chatFolder(const QTemporaryDir &dir)
{
    // The chats sit one level below the folder returned, so addFolder has to look into subfolders
    // to find them.
    const QString folder = dir.filePath(u"chats/2026"_s);
    QDir().mkpath(folder);
    // All three hold the same lines under the ids a1, a2 and a3, so a word from eastAsianChat
    // gives one hit in each chat.
    for (const QString &id : {u"a1"_s, u"a2"_s, u"a3"_s})
        writeChat(folder + u"/Stream "_s + id + u" ["_s + id + u"].live_chat.json"_s, eastAsianChat(), QDateTime::currentDateTime());
    return dir.filePath(u"chats"_s);
}

// Brackets each marked range of hit.text, as in "[left]", so marks can be compared as plain text.
QString markedText(const LibraryHit &hit)
{
    QString text = hit.text;
    // Marks are applied from last to first so that inserting brackets never shifts a mark still to
    // come; this relies on the marks being in ascending order.
    for (auto mark = hit.textMarks.crbegin(); mark != hit.textMarks.crend(); ++mark)
        text.insert(mark->second, u']').insert(mark->first, u'[');
    return text;
}

} // namespace

// QtTest runs initTestCase before the other slots, so m_store is filled before any data-driven row
// reads it.
class TestChatLibrary : public QObject
{
    Q_OBJECT

private:
    // Holds the two chat files and library.db that the shared tests read; the folder and its files
    // go when the test object is destroyed.
    QTemporaryDir m_dir;
    // The shared store over m_dir's library.db, filled once by initTestCase and afterwards only
    // read.
    std::unique_ptr<SqliteChatStore> m_store;

    // Reads a chat file with ChatFiles::read and hands its chat and messages to the store in a
    // single addChat call.
    void addFile(ChatStore &store, const QString &path)
    {
        ChatFiles::Read read = ChatFiles::read(path);
        store.addChat(read.chat, read.messages);
    }

private Q_SLOTS:
    // The fixture chat, saved a day before the East Asian one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Both chat files are stamped relative to this moment, the second one day later, which
        // sets the newest-first order chatsNewestFirst checks.
        const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        const QString fixture = m_dir.filePath(fixtureName);
        // The copy keeps the fixture's contents under a name carrying the title and video id.
        QVERIFY(QFile::copy(ChatSamples::fixture(u"replay.live_chat.json"_s), fixture));
        QFile copied(fixture);
        // setFileTime works on an open file, hence opening the copy with ReadWrite.
        QVERIFY(copied.open(QIODevice::ReadWrite));
        QVERIFY(copied.setFileTime(noon, QFileDevice::FileModificationTime));
        copied.close();
        QVERIFY(writeChat(m_dir.filePath(eastAsianName), eastAsianChat(), noon.addDays(1)));

        // m_dir is new, so nothing can be moved aside here and only the store is kept.
        m_store = std::move(SqliteChatStore::open(m_dir.filePath(u"library.db"_s)).store);
        addFile(*m_store, m_dir.filePath(fixtureName));
        addFile(*m_store, m_dir.filePath(eastAsianName));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("hits");
        // Only builds the expected list; each entry is "video id@second" as searchAll prints it.
        const auto both = [](std::initializer_list<QString> hits) { return QStringList(hits); };

        QTest::newRow("a word") << u"demo"_s << both({u"cjk0001@55"_s, u"fixture01@126"_s});
        QTest::newRow("a word in capitals") << u"OSAKA"_s << both({u"fixture01@65"_s});
        // Accents are folded: "gesla" finds "gęślą" in the fixture's message at second 3727.
        QTest::newRow("without its accents") << u"gesla"_s << both({u"fixture01@3727"_s});
        // Both words must be in the same message, in any order and not necessarily side by side.
        QTest::newRow("two words, anywhere") << u"left hello"_s << both({u"fixture01@3726"_s});
        QTest::newRow("a phrase") << u"\"said hello\""_s << both({u"fixture01@3726"_s});
        // A quoted phrase keeps its word order, so reversing it finds nothing.
        QTest::newRow("a phrase the wrong way round") << u"\"hello said\""_s << QStringList();
        QTest::newRow("author") << u"author:bruno_r"_s << both({u"fixture01@1831"_s});
        QTest::newRow("author in capitals") << u"AUTHOR:Quiet"_s << both({u"fixture01@3725"_s});
        // The quotes make the comma part of a single author name.
        QTest::newRow("author with a comma") << u"author:\"Smith, Jo\""_s << both({u"fixture01@3726"_s});
        QTest::newRow("author and a word") << u"author:hana demo"_s << both({u"cjk0001@55"_s});
        // Author names are reached only through author:, never as message words.
        QTest::newRow("an author's name is not a word of the message") << u"bruno_r"_s << QStringList();
        QTest::newRow("a prefix") << u"not*"_s << both({u"fixture01@1831"_s});
        QTest::newRow("a prefix of a phrase") << u"\"thanks for the no\"*"_s << both({u"fixture01@1831"_s});
        // Without the star "not" must be a whole word, and no message holds it alone.
        QTest::newRow("a whole word only without the star") << u"not"_s << QStringList();
        QTest::newRow("Japanese inside a message") << u"東京"_s << both({u"cjk0001@10"_s});
        QTest::newRow("one Chinese character") << u"雨"_s << both({u"cjk0001@10"_s});
        QTest::newRow("Chinese") << u"明天"_s << both({u"cjk0001@20"_s});
        QTest::newRow("Korean inside a word") << u"안녕"_s << both({u"cjk0001@30"_s});
        QTest::newRow("katakana") << u"ラーメン"_s << both({u"cjk0001@40"_s});
        QTest::newRow("kana in the fixture") << u"こんばんは"_s << both({u"fixture01@65"_s});
        // Characters match only as they stand next to each other in the text, so two that are
        // apart give no hit.
        QTest::newRow("characters not next to each other") << u"東雨"_s << QStringList();
        QTest::newRow("a Japanese prefix") << u"ラー*"_s << both({u"cjk0001@40"_s});
        QTest::newRow("no match") << u"nonexistentword"_s << QStringList();
        // Punctuation alone leaves no words, and a query with no words gives no hits.
        QTest::newRow("nothing but punctuation") << u"!!! :) *"_s << QStringList();
        // author: with nothing after it gives no hits either.
        QTest::newRow("an empty author") << u"author:"_s << QStringList();
        // Quotes, SQL keywords and signs are only words to look for; here they find one message,
        // in cjk0001 at second 50.
        QTest::newRow("SQL is searched as text") << u"SQL' OR 1=1"_s << both({u"cjk0001@50"_s});
        QTest::newRow("an injection attempt") << u"'); DROP TABLE chats; --"_s << QStringList();
        // NEAR, OR and a column prefix are not index syntax: every word, "NEAR" and "OR" included,
        // must appear, so there is no hit.
        QTest::newRow("index syntax is text") << u"NEAR(demo notes) OR demo"_s << QStringList();
        QTest::newRow("a column name is text") << u"text:demo"_s << QStringList();
        // An unclosed quote still makes the words after it a phrase, which matches "see you at the
        // demo".
        QTest::newRow("an unbalanced quote") << u"\"see you at"_s << both({u"cjk0001@55"_s});
        // A quote stuck to a word does not stop the word matching; both demo hits come back.
        QTest::newRow("a quote inside a word") << u"demo\""_s << both({u"cjk0001@55"_s, u"fixture01@126"_s});
        QTest::newRow("quotes around quotes") << u"\"\"quoted\"\""_s << both({u"cjk0001@50"_s});
        // Braces, carets, plus and minus are not operators; no message holds all the words, so
        // nothing matches.
        QTest::newRow("braces and carets") << u"{author}: ^demo + -demo"_s << QStringList();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, hits);
        QCOMPARE(searchAll(*m_store, query), hits);
        // Whatever was asked, the library is whole.
        QCOMPARE(m_store->chats().size(), 2);
    }

    void marks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("marked");
        // Only the matched word is bracketed, the rest of the text stays as it is.
        QTest::newRow("a word") << u"left"_s << u"She said \"hello\", then [left]"_s;
        // A phrase is marked as one span from its first word to its last, taking in the quote
        // between them.
        QTest::newRow("a phrase, as one") << u"\"said hello\""_s << u"She [said \"hello]\", then left"_s;
        // A prefix marks the whole word it begins, not just "zaż", and the line break in the text
        // is kept.
        QTest::newRow("a prefix") << u"zaż*"_s << u"Pierwsza linia\n[zażółć] gęślą jaźń 🎉"_s;
        QTest::newRow("Japanese") << u"東京"_s << u"今日は[東京]で雨が降っています"_s;
        // Marks follow text order, not the order the words were typed, and the text keeps its own
        // letter case.
        QTest::newRow("two words") << u"osaka from"_s << u"こんばんは :waving_hand: [from] [Osaka]"_s;
    }

    void marks()
    {
        QFETCH(QString, query);
        QFETCH(QString, marked);
        QStringList texts;
        // Every hit's text is collected, so each row also checks that exactly one message matches.
        m_store->search(LibraryQuery::parse(query), [&texts](const LibraryChat &, const LibraryHit &hit) {
            texts.append(markedText(hit));
            return true;
        });
        QCOMPARE(texts, QStringList{marked});
    }

    void chatsNewestFirst()
    {
        // Newest saved chat first; the counts of the first entry come from eastAsianChat's lines.
        const QList<LibraryChat> chats = m_store->chats();
        QCOMPARE(chats.size(), 2);
        QCOMPARE(chats[0].videoId, u"cjk0001"_s);
        QCOMPARE(chats[0].title, u"夜の配信"_s);
        QCOMPARE(chats[0].messages, 7);
        QCOMPARE(chats[0].authors, 5);
        QCOMPARE(chats[0].paidMessages, 1);
        QCOMPARE(chats[0].durationSeconds, 56);
        QCOMPARE(chats[0].files, QStringList{m_dir.filePath(eastAsianName)});
        QCOMPARE(chats[1].videoId, u"fixture01"_s);
        QCOMPARE(chats[1].title, u"Evening stream"_s);
        QCOMPARE(chats[1].messages, 8);
        QVERIFY(chats[0].savedAt > chats[1].savedAt);
    }

    // A visitor that says no more ends the search.
    void searchStops()
    {
        int seen = 0;
        // "demo" has two hits, yet the visitor returns false at the first, so it is called once.
        m_store->search(LibraryQuery::parse(u"demo"_s), [&seen](const LibraryChat &, const LibraryHit &) {
            ++seen;
            return false;
        });
        QCOMPARE(seen, 1);
    }

    void sameChatTwice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(eastAsianName);
        QVERIFY(writeChat(path, eastAsianChat(), QDateTime::currentDateTime()));
        // A library of its own, so adding and removing here leave m_store untouched.
        auto store = std::move(SqliteChatStore::open(dir.filePath(u"library.db"_s)).store);
        addFile(*store, path);
        // Adding the same file again replaces the chat instead of adding a second one.
        addFile(*store, path);
        QCOMPARE(store->chats().size(), 1);
        QCOMPARE(searchAll(*store, u"東京"_s), QStringList{u"cjk0001@10"_s});

        // The chat saved again with fewer messages: the old ones are gone from the index too.
        QVERIFY(writeChat(path, eastAsianChat().mid(1), QDateTime::currentDateTime()));
        // mid(1) dropped the first line, the 東京 message at second 10, leaving 6 of the 7 messages.
        addFile(*store, path);
        QCOMPARE(store->chats().size(), 1);
        QCOMPARE(store->chats().first().messages, 6);
        QCOMPARE(searchAll(*store, u"東京"_s), QStringList());
        QCOMPARE(searchAll(*store, u"明天"_s), QStringList{u"cjk0001@20"_s});

        // The first removal reports true; a second for the same id finds nothing and reports
        // false.
        QVERIFY(store->removeChat(u"cjk0001"_s));
        QVERIFY(!store->removeChat(u"cjk0001"_s));
        QCOMPARE(store->chats().size(), 0);
        // The removed chat's messages leave the index as well.
        QCOMPARE(searchAll(*store, u"明天"_s), QStringList());
    }

    // What the file is when the library opens it, and whether it is moved aside for a new library.
    void unreadableFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("movedAside");
        // 9200 bytes of text without any SQLite header.
        QTest::newRow("garbage") << QByteArray("this is not a database\n").repeated(400) << true;
        // A zero-length file is taken as an empty database and used in place, not moved aside.
        QTest::newRow("an empty file") << QByteArray() << false;
        QByteArray header("SQLite format 3");
        header.append('\0');
        // The 16-byte SQLite header string followed by 4080 bytes of 0xff, 4096 bytes in all.
        QTest::newRow("a damaged database") << header + QByteArray(4080, '\xff') << true;
    }

    void unreadableFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, movedAside);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.db"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SqliteChatStore::Opened opened = SqliteChatStore::open(path);
        // movedAside holds the path the old file now has, and is set only when the file was set
        // aside.
        QCOMPARE(opened.movedAside.has_value(), movedAside);
        if (movedAside) {
            QFile kept(*opened.movedAside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The set-aside file keeps the old bytes unchanged.
            QCOMPARE(kept.readAll(), content);
        }
        const QString chat = dir.filePath(eastAsianName);
        QVERIFY(writeChat(chat, eastAsianChat(), QDateTime::currentDateTime()));
        // In every case the opened store takes a chat and finds it again.
        addFile(*opened.store, chat);
        QCOMPARE(searchAll(*opened.store, u"東京"_s), QStringList{u"cjk0001@10"_s});
    }

    // Another program's database, or a library of a later version: kept as it is.
    void foreignDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"library.db"_s);
        {
            // The inner scope destroys the store, closing the file before its header is rewritten.
            auto store = std::move(SqliteChatStore::open(path).store);
        }
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadWrite));
        QVERIFY(raw.seek(60)); // the header's user_version, big-endian: 99
        raw.write(QByteArray("\0\0\0\x63", 4));
        raw.close();
        SqliteChatStore::Opened opened = SqliteChatStore::open(path);
        // A user_version the store does not know makes it set the file aside and start an empty
        // library, rather than use or rewrite that file.
        QVERIFY(opened.movedAside);
        QVERIFY(QFile::exists(*opened.movedAside));
        QCOMPARE(opened.store->chats().size(), 0);
    }

    void command()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"library.db"_s);
        const QString fixture = m_dir.filePath(fixtureName);
        const QString eastAsian = m_dir.filePath(eastAsianName);

        // A new library file, filled from m_dir's chat files.
        CommandRun added = runCommand({u"--db"_s, db, u"add"_s, fixture, eastAsian});
        QCOMPARE(added.exitCode, 0);
        // One line per added file, in argument order: title, video id in brackets and the message
        // count.
        QCOMPARE(added.lines, QStringList({u"Evening stream [fixture01]: 8 messages"_s, u"夜の配信 [cjk0001]: 7 messages"_s}));

        CommandRun found = runCommand({u"--db"_s, db, u"search"_s, u"demo"_s});
        QCOMPARE(found.exitCode, 0);
        // Tab-separated: chat title, offset as m:ss, author with @, message text.
        QCOMPARE(found.lines, QStringList({u"夜の配信\t0:55\t@hana\tsee you at the demo"_s,
                                           u"Evening stream\t2:06\t@wren.codes\tthat demo :_quillSpark:"_s}));
        // The words of the command line are one query; a line break in a message stays on its line.
        found = runCommand({u"--db"_s, db, u"search"_s, u"--"_s, u"author:zofia_k"_s, u"gesla"_s});
        // "--" ends the options, so author:zofia_k is query text; 1:02:07 is second 3727, the
        // gesla hit of the search rows.
        QCOMPARE(found.lines, QStringList{u"Evening stream\t1:02:07\t@zofia_k\tPierwsza linia zażółć gęślą jaźń 🎉"_s});

        // --limit 1 keeps only the first hit, and --json prints it as one JSON object on its line.
        found = runCommand({u"--db"_s, db, u"search"_s, u"--json"_s, u"--limit"_s, u"1"_s, u"demo"_s});
        QCOMPARE(found.lines.size(), 1);
        const QJsonObject hit = QJsonDocument::fromJson(found.lines.first().toUtf8()).object();
        QCOMPARE(hit.value(u"videoId"_s).toString(), u"cjk0001"_s);
        QCOMPARE(hit.value(u"seconds"_s).toInteger(), 55);
        QCOMPARE(hit.value(u"link"_s).toString(), u"https://www.youtube.com/watch?v=cjk0001&t=55"_s);
        QCOMPARE(hit.value(u"kind"_s).toString(), u"text"_s);

        CommandRun listed = runCommand({u"--db"_s, db, u"list"_s});
        QCOMPARE(listed.lines.size(), 2);
        // The first line is the newest chat, with tab-separated fields that include the video id
        // and message count.
        QVERIFY(listed.lines[0].contains(u"\tcjk0001\t7\t"_s));

        // Removing an id that is there exits 0; removing it again exits 1.
        QCOMPARE(runCommand({u"--db"_s, db, u"remove"_s, u"cjk0001"_s}).exitCode, 0);
        QCOMPARE(runCommand({u"--db"_s, db, u"remove"_s, u"cjk0001"_s}).exitCode, 1);
        // Only the fixture's demo hit is left.
        QCOMPARE(runCommand({u"--db"_s, db, u"search"_s, u"demo"_s}).lines.size(), 1);
        // Exit code 2 is a usage error: a query with no words, --json on list, an unknown command.
        QCOMPARE(runCommand({u"--db"_s, db, u"search"_s, u"!!!"_s}).exitCode, 2);
        QCOMPARE(runCommand({u"--db"_s, db, u"list"_s, u"--json"_s}).exitCode, 2);
        QCOMPARE(runCommand({u"--db"_s, db, u"find"_s, u"demo"_s}).exitCode, 2);
    }

    // A kill in the middle of adding many chats leaves whole chats only; the next add completes the rest.
    void killDuringAdd()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"library.db"_s);
        QStringList files;
        // 24 chats of 6000 messages each, enough that a kill can land between two chats.
        for (int n = 0; n < 24; ++n) {
            QList<Line> lines;
            for (int i = 0; i < 6000; ++i)
                lines.append({i * 1000, u"viewer%1"_s.arg(i % 97), u"message %1 of chat %2, nothing more"_s.arg(i).arg(n)});
            // Video id killN, so the last chat is kill23.
            files.append(dir.filePath(u"Chat %1 [kill%1].live_chat.json"_s.arg(n)));
            // Saved times one second apart.
            QVERIFY(writeChat(files.last(), lines, QDateTime::currentDateTime().addSecs(n)));
        }
        QStringList arguments{u"--db"_s, db, u"add"_s};
        arguments += files;

        bool stoppedMidway = false;
        // Up to three tries to kill the process while chats remain to add; a fast run can finish
        // first.
        for (int attempt = 0; attempt < 3 && !stoppedMidway; ++attempt) {
            QProcess adding;
            adding.start(QStringLiteral(QUILLORY_LIBRARY_EXE), arguments);
            QVERIFY(adding.waitForStarted());
            // count gives -1 while the file does not exist yet, so before is at least 0.
            const qint64 before = std::max<qint64>(0, count(db, "SELECT count(*) FROM chats"));
            // Waits until at least one more chat is committed, or the process has ended, before
            // killing it.
            QTRY_VERIFY_WITH_TIMEOUT(count(db, "SELECT count(*) FROM chats") > before
                                         || adding.state() == QProcess::NotRunning, 30000);
            adding.kill();
            adding.waitForFinished();
            // Fewer than 24 chats means the kill came before the end.
            stoppedMidway = count(db, "SELECT count(*) FROM chats") < files.size();
        }
        if (!stoppedMidway)
            QSKIP("every add ended before it could be stopped");

        // Every chat holds all of its messages, and the index no more and no less.
        QCOMPARE(count(db, "SELECT count(*) FROM chats WHERE messages != (SELECT count(*) FROM messages "
                           "WHERE id BETWEEN chats.id << 26 AND ((chats.id + 1) << 26) - 1)"), 0);
        // No message row outlives its chat, and none is missing.
        QCOMPARE(count(db, "SELECT count(*) FROM messages"), count(db, "SELECT sum(messages) FROM chats"));
        auto store = std::move(SqliteChatStore::open(db).store);
        // Every message holds "nothing more", so the search must find each indexed row once.
        QCOMPARE(searchAll(*store, u"nothing more"_s).size(), count(db, "SELECT count(*) FROM messages"));

        // The same add run again completes the library, keeping the chats already in.
        QCOMPARE(runCommand(arguments).exitCode, 0);
        QCOMPARE(store->chats().size(), files.size());
        // The last message of the last chat, at second 5999, shows the rest was added.
        QCOMPARE(searchAll(*store, u"\"message 5999 of chat 23\""_s), QStringList{u"kill23@5999"_s});
    }

    // The app's side: a folder added on the library's thread, searches that replace each other.
    void libraryThread()
    {
        QTemporaryDir dir;
        const QString folder = chatFolder(dir);
        // The download-folder function returns an empty string, so nothing is rebuilt from a
        // folder here.
        ChatLibrary library(sqliteAt(dir.filePath(u"library.db"_s)), [] { return QString(); });
        QSignalSpy progress(&library, &ChatLibrary::addProgressChanged);
        library.addFolder(folder);
        // adding() is already true once addFolder returns, before the work on the library's thread
        // ends.
        QVERIFY(library.adding());
        QTRY_VERIFY(!library.adding());
        // All three chats found below the folder were counted and done.
        QCOMPARE(library.addTotal(), 3);
        QCOMPARE(library.addDone(), 3);
        // At least four progress signals for three chats.
        QVERIFY(progress.count() >= 4);
        // chats() catches up after adding ends, so it is waited for too.
        QTRY_COMPARE(library.chats()->total(), 3);

        // Those already in are skipped.
        library.addFolder(folder);
        QTRY_VERIFY(!library.adding());
        // All three were in already, so the second run has nothing to add.
        QCOMPARE(library.addTotal(), 0);

        // A newer query's answer replaces an older one's, whichever comes first.
        LibrarySearch search;
        search.setLibrary(&library);
        search.setQuery(u"東京"_s);
        // Set before the first query is answered; only this query's answer may remain.
        search.setQuery(u"明天"_s);
        QTRY_VERIFY(search.answered() && !search.loading());
        // One 明天 hit in each of the three identical chats.
        QCOMPARE(search.hitCount(), 3);
        QCOMPARE(search.chatCount(), 3);
        QCOMPARE(search.statusText(), u"3 messages in 3 chats"_s);
        // Six rows for three hits in three chats.
        QCOMPARE(search.results()->rowCount(), 6);
        const QModelIndex hit = search.results()->index(1);
        // Row 1 is a hit at second 20, shown as 0:20.
        QCOMPARE(hit.data(LibraryResultModel::TimeRole).toString(), u"0:20"_s);
        // The marked text wraps the match in HTML bold and font tags.
        QVERIFY(hit.data(LibraryResultModel::MarkedTextRole).toString().contains(u"\">明天</font></b>"_s));

        // A removed chat leaves the results, which follow the library.
        library.remove(u"a2"_s);
        // The search runs again after the removal, dropping a2's hit.
        QTRY_COMPARE(search.hitCount(), 2);
        QTRY_COMPARE(library.chats()->total(), 2);
    }

    void cancelledFolder()
    {
        QTemporaryDir dir;
        ChatLibrary library(sqliteAt(dir.filePath(u"library.db"_s)), [] { return QString(); });
        // Cancelled right after starting, before any chat goes in.
        library.addFolder(chatFolder(dir));
        library.cancelAdd();
        QTRY_VERIFY(!library.adding());
        // The refresh and a 200 ms wait give a late chat time to show in chats().
        library.refresh();
        QTest::qWait(200);
        QCOMPARE(library.chats()->total(), 0);
    }

    // An unreadable library goes aside, and the new one fills again from the download folder.
    void rebuiltFromTheDownloadFolder()
    {
        QTemporaryDir dir;
        const QString folder = chatFolder(dir);
        const QString db = dir.filePath(u"library.db"_s);
        QFile garbage(db);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 7000 bytes of text that SQLite cannot open.
        garbage.write(QByteArray("not a library\n").repeated(500));
        garbage.close();

        // This time the function returns the chat folder, which the library reads again after
        // setting the unreadable file aside.
        ChatLibrary library(sqliteAt(db), [folder] { return folder; });
        QTRY_COMPARE(library.chats()->total(), 3);
        // A rebuild after setting the file aside is not reported as a problem.
        QVERIFY(library.problem().isEmpty());
        // The old file sits beside the new one as library.db.unreadable- followed by a suffix.
        const QStringList aside = QDir(dir.path()).entryList({u"library.db.unreadable-*"_s});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a library\n").repeated(500));
    }

    void query_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        // Each word becomes a quoted term in the text column, and all are joined with AND.
        QTest::newRow("words") << u"a b"_s << u"text : \"a\" AND text : \"b\""_s;
        // A quote inside a word is doubled within its quoted term, so it stays text.
        QTest::newRow("a quote is doubled") << u"a\"b"_s << u"text : \"a\"\"b\""_s;
        // The star goes after the closing quote, making the term a prefix; author: gives a term in
        // the author column.
        QTest::newRow("author and prefix") << u"author:\"Jo Smith\" ab*"_s
                                           << u"author : \"Jo Smith\" AND text : \"ab\" *"_s;
        // Whitespace alone gives an empty expression.
        QTest::newRow("empty") << u"  "_s << QString();
    }

    void query()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        QCOMPARE(LibraryQuery::parse(typed).matchExpression(), expression);
    }
};

// Runs with a QCoreApplication and no GUI; its event loop lets the QTRY_ macros wait for the
// library's thread and its signals.
QTEST_GUILESS_MAIN(TestChatLibrary)
#include "tst_chat_library.moc"
