// Builds a chat library from the real yt-dlp samples, repeated to millions of messages, and prints what
// it costs: the add rate of quillory-library beside the time quillory-convert --format csv takes on the
// same files in the same run, the first page's latency of searches, and the library's size beside the
// CSV files'. Never fails on a figure.
//
//   quillory-bench-library [--messages N] [--chat-messages N] [--realdata DIR] [--keep DIR]
//
// The samples are ../shared/realdata beside the repository, or --realdata; without them, the repository's
// own fixture.
// One chat file is made by repeating their lines with rising offsets, then linked under many video ids
// (the same bytes on disk, distinct chats in the library); one more chat holds a word found nowhere else.

#include "library/chat_files.h"
#include "library/sqlite_chat_store.h"
#include "services/chat_converter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

QStringList sampleFiles(const QString &realdata)
{
    QStringList files;
    for (const char *folder : {"ytdlp_live_chat_files", "derived_ytdlp_format"}) {
        const QDir dir(realdata + u'/' + QLatin1String(folder));
        for (const QString &name : dir.entryList({u"*.json"_s}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    if (files.isEmpty()) {
        out << "no real samples in " << realdata << ": the chats repeat the repository's fixture instead\n";
        files << QStringLiteral(QUILLORY_TESTS_DIR "/fixtures/chat/replay.live_chat.json");
    } else {
        out << "samples: " << files.size() << " real yt-dlp files from " << realdata << '\n';
    }
    return files;
}

// The sample lines, each split around its offset, and the span they cover.
struct Template
{
    struct Line
    {
        QByteArray head;
        qint64 offset = -1; // -1: the line has none
        QByteArray tail;
    };
    QList<Line> lines;
    qint64 span = 0;
    qint64 messagesPerRound = 0;
};

Template templateOf(const QStringList &files)
{
    Template t;
    static const QByteArray key = "\"videoOffsetTimeMsec\": \"";
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 highest = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const qsizetype at = line.indexOf(key);
            qsizetype end = at < 0 ? -1 : line.indexOf('"', at + key.size());
            if (at < 0 || end < 0) {
                t.lines.append({line + '\n', -1, {}});
                continue;
            }
            const qint64 offset = line.mid(at + key.size(), end - at - key.size()).toLongLong();
            highest = std::max(highest, offset);
            t.lines.append({line.left(at + key.size()), t.span + offset, line.mid(end) + '\n'});
        }
        t.span += highest + 1000;
        t.messagesPerRound += ChatConverter::summariseNow(path).messages();
    }
    return t;
}

// Repeats the template until the chat holds at least the given number of messages; gives the count.
qint64 writeChat(const QString &path, const Template &t, qint64 messages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const qint64 rounds = std::max<qint64>(1, (messages + t.messagesPerRound - 1) / std::max<qint64>(1, t.messagesPerRound));
    for (qint64 round = 0; round < rounds; ++round) {
        QByteArray block;
        for (const Template::Line &line : t.lines) {
            block += line.head;
            if (line.offset >= 0)
                block += QByteArray::number(line.offset + round * t.span) + line.tail;
        }
        file.write(block);
    }
    return rounds * t.messagesPerRound;
}

// Wall seconds of a command run to its end; stops the bench when it fails.
double timed(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return double(clock.nsecsElapsed()) / 1e9;
}

qint64 sizeOf(const QStringList &files)
{
    qint64 total = 0;
    for (const QString &file : files)
        total += QFileInfo(file).size();
    return total;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_s;
}

// The words of the samples' messages by how often they occur.
QList<std::pair<QString, int>> wordsByCount(const QStringList &files, QHash<QString, int> &authors)
{
    QHash<QString, int> counts;
    static const QRegularExpression word(u"^[a-z]{4,}$"_s);
    for (const QString &path : files) {
        for (const ChatMessage &message : ChatConverter::parseFileNow(path)) {
            ++authors[message.author];
            for (const QString &w : message.text.toLower().split(u' ', Qt::SkipEmptyParts)) {
                if (word.match(w).hasMatch())
                    ++counts[w];
            }
        }
    }
    QList<std::pair<QString, int>> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.append({it.key(), it.value()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return sorted;
}

struct Latency
{
    double median = 0;
    double worst = 0;
    qint64 hits = 0;
};

// The first page (100 hits) of the query, timed a few times; the store is warm after the first.
Latency firstPage(ChatStore &store, const QString &typed, int runs = 7)
{
    QList<double> times;
    qint64 hits = 0;
    for (int run = 0; run < runs; ++run) {
        hits = 0;
        QElapsedTimer clock;
        clock.start();
        store.search(LibraryQuery::parse(typed), [&hits](const LibraryChat &, const LibraryHit &) { return ++hits < 100; });
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.last(), hits};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption messagesOption(u"messages"_s, u"Messages in the library (5000000)."_s, u"N"_s, u"5000000"_s);
    const QCommandLineOption chatOption(u"chat-messages"_s, u"Messages per chat (50000)."_s, u"N"_s, u"50000"_s);
    const QCommandLineOption keepOption(u"keep"_s, u"Build in this folder and keep it."_s, u"DIR"_s);
    const QCommandLineOption realdataOption(u"realdata"_s, u"The real yt-dlp samples."_s, u"DIR"_s,
                                            QStringLiteral(QUILLORY_SHARED_DIR "/realdata"));
    parser.addOptions({messagesOption, chatOption, keepOption, realdataOption});
    parser.addHelpOption();
    parser.process(app);
    const qint64 wanted = parser.value(messagesOption).toLongLong();
    const qint64 perChat = parser.value(chatOption).toLongLong();

    QTemporaryDir scratch;
    const QString folder = parser.isSet(keepOption) ? parser.value(keepOption) : scratch.path();
    QDir().mkpath(folder);
    const QDir dir(folder);
    const QString convert = QStringLiteral(QUILLORY_CONVERT_EXE);
    const QString library = QStringLiteral(QUILLORY_LIBRARY_EXE);

    const QStringList samples = sampleFiles(parser.value(realdataOption));
    const Template t = templateOf(samples);
    if (t.messagesPerRound == 0)
        qFatal("the samples hold no messages");
    const QString original = dir.filePath(u"Template [bench000000].live_chat.json"_s);
    const qint64 chatMessages = writeChat(original, t, perChat);
    QStringList raws{original};
    for (int n = 1; qint64(raws.size()) * chatMessages < wanted; ++n) {
        const QString link = dir.filePath(u"Stream %1 [bench%2].live_chat.json"_s.arg(n).arg(n, 6, 10, QChar(u'0')));
        QFile::remove(link);
        if (!QFile::link(original, link) && !QFile::copy(original, link))
            qFatal("cannot link %s", qPrintable(link));
        raws.append(link);
    }
    // One chat of its own, with a word that no other has.
    const QString unique = dir.filePath(u"Unique [benchunique].live_chat.json"_s);
    QFile::remove(unique);
    QFile::copy(dir.filePath(u"Template [bench000000].live_chat.json"_s), unique);
    {
        QFile file(unique);
        file.open(QIODevice::Append);
        file.write(R"({"replayChatItemAction": {"actions": [{"addChatItemAction": {"item": {"liveChatTextMessageRenderer": {"message": {"runs": [{"text": "a wombat walked by"}]}, "authorName": {"simpleText": "Zed"}}}}}], "videoOffsetTimeMsec": "1000"}})"
                   "\n");
    }
    raws.append(unique);
    const qint64 total = qint64(raws.size()) * chatMessages + 1;
    out << "library: " << raws.size() << " chats of " << chatMessages << " messages, " << total << " messages, "
        << megabytes(QFileInfo(original).size()) << " of raw JSON a chat\n";
    out.flush();

    // Cold caches help neither: both read the same files, warmed by one pass first.
    timed(convert, QStringList{u"--stats"_s, original});
    const double convertSeconds = timed(convert, QStringList{u"--format"_s, u"csv"_s, u"--"_s} + raws);
    QStringList csvs;
    for (const QString &raw : raws)
        csvs.append(ChatConverter::outputPath(ChatFormat::Csv, raw));
    const qint64 csvBytes = sizeOf(csvs);

    const QString db = dir.filePath(u"library.db"_s);
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(db + suffix);
    const double addSeconds = timed(library, QStringList{u"--db"_s, db, u"add"_s, u"--"_s} + raws);
    const qint64 dbBytes = sizeOf({db, db + u"-wal"_s});

    out << "\nadding\n";
    out << "  quillory-convert --format csv  " << QString::number(convertSeconds, 'f', 2) << " s  ("
        << QString::number(double(total) / convertSeconds / 1e3, 'f', 0) << "k messages/s)\n";
    out << "  quillory-library add           " << QString::number(addSeconds, 'f', 2) << " s  ("
        << QString::number(double(total) / addSeconds / 1e3, 'f', 0) << "k messages/s), "
        << QString::number(addSeconds / convertSeconds, 'f', 2) << "x the conversion\n";
    out << "\nsize\n";
    out << "  CSV files     " << megabytes(csvBytes) << '\n';
    out << "  library       " << megabytes(dbBytes) << "  (" << QString::number(double(dbBytes) / double(csvBytes), 'f', 2)
        << "x the CSV)\n";
    out.flush();

    QHash<QString, int> authors;
    const QList<std::pair<QString, int>> words = wordsByCount(samples, authors);
    auto store = std::move(SqliteChatStore::open(db).store);
    out << "\nsearch, first page of 100 hits (median of 7 runs, worst in brackets)\n";
    QList<double> medians;
    // Twenty words spread over the samples' vocabulary, from the most common to those seen a few times.
    const int picks = std::min<int>(20, int(words.size()));
    for (int i = 0; i < picks; ++i) {
        const auto &[word, count] = words[qsizetype(i) * words.size() / picks / 4];
        const Latency latency = firstPage(*store, word);
        medians.append(latency.median);
        out << "  " << word.leftJustified(16) << QString::number(latency.median, 'f', 2).rightJustified(8) << " ms  ("
            << QString::number(latency.worst, 'f', 2) << ")  " << count << " a round of samples\n";
    }
    std::sort(medians.begin(), medians.end());
    if (!medians.isEmpty())
        out << "  one word, median over the words: " << QString::number(medians[medians.size() / 2], 'f', 2) << " ms\n";
    const auto rare = std::find_if(words.crbegin(), words.crend(), [](const auto &w) { return w.second == 1; });
    const auto report = [](ChatStore &s, const QString &label, const QString &query) {
        const Latency latency = firstPage(s, query);
        out << "  " << label.leftJustified(34) << QString::number(latency.median, 'f', 2).rightJustified(8) << " ms  ("
            << QString::number(latency.worst, 'f', 2) << ")  " << latency.hits << " hits shown  [" << query << "]\n";
    };
    if (rare != words.crend())
        report(*store, u"rare word (once a sample round)"_s, rare->first);
    report(*store, u"a word in one chat only"_s, u"wombat"_s);
    report(*store, u"no match"_s, u"xylophonic"_s);
    QString busiest;
    int most = 0;
    for (auto it = authors.cbegin(); it != authors.cend(); ++it) {
        if (it.value() > most && !it.key().contains(u'"')) {
            most = it.value();
            busiest = it.key();
        }
    }
    if (!busiest.isEmpty()) {
        report(*store, u"author: (the busiest author)"_s, u"author:\""_s + busiest + u'"');
        report(*store, u"author: and a word"_s, u"author:\""_s + busiest + u"\" "_s + words.first().first);
    }
    report(*store, u"a prefix"_s, words.first().first.left(3) + u'*');
    if (words.size() > 1)
        report(*store, u"a phrase of two common words"_s, u"\""_s + words[0].first + u' ' + words[1].first + u'"');
    report(*store, u"Japanese (two characters)"_s, u"日本"_s);
    return 0;
}
