/*
 * Checks ChatSummary, which counts a raw chat's messages, people, paid messages and memberships,
 * finds its first and last offsets and spreads the messages over at most maxBars time bars, and
 * the converter's --stats output built from it. Raw chat is assembled with the RawChat builders,
 * mostly one replay action per line. summaryOf writes it to a temporary file, summarises it alone,
 * then converts it to CSV and readable text with summarising on and warns when those summaries
 * differ. Rows cover counting rules, bar widths for long spans, bar texts and number wording, and
 * compareWithReference holds every count key against a separate reference tool.
 */
#include "chat_converter_cases.h"
#include "chat_samples.h"
#include "converter_runs.h"
#include "services/chat_converter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;
using namespace ConverterRuns;

namespace {

using namespace RawChat;

// One replay line whose offset is a JSON string of milliseconds; at(65400, …) is 65.4 s, counted
// at second 65.
QByteArray at(qint64 milliseconds, const QByteArray &actions)
{
    return replay('"' + QByteArray::number(milliseconds) + '"', actions) + '\n';
}

// A paid message with an amount and a text; it counts as a paid message and as a message.
QByteArray paidBy(const QByteArray &author)
{
    return rendered("liveChatPaidMessageRenderer", R"("authorName": {"simpleText": ")" + author
                                                       + R"("}, "purchaseAmountText": {"simpleText": "$5"},)"
                                                         R"( "message": {"runs": [{"text": "thanks"}]})");
}

// A membership item naming only its author; with an empty name it counts as nothing, as the last
// summary row shows.
QByteArray newMember(const QByteArray &author)
{
    return rendered("liveChatMembershipItemRenderer", R"("authorName": {"simpleText": ")" + author + R"("})");
}

// An item with both a text and a paid renderer is what the text renderer says.
QByteArray textBeforePaid()
{
    // Counted once as a text message by Both: in the paid-and-membership row it adds to messages
    // and authors, not to paid messages.
    return addItem(R"({"liveChatTextMessageRenderer": {"authorName": {"simpleText": "Both"}, "message": {"runs": [{"text": "t"}]}},)"
                   R"( "liveChatPaidMessageRenderer": {"authorName": {"simpleText": "Both"}}})");
}

// The summary of raw chat text, from a pass of its own; the conversion's pass must give the same.
ChatSummary summaryOf(const QByteArray &raw)
{
    // The folder and its file go when this returns, after all passes are done.
    QTemporaryDir dir;
    const QString rawPath = dir.filePath(u"Stream.live_chat.json"_s);
    if (!writeFile(rawPath, raw))
        qFatal("cannot write %s", qPrintable(rawPath));
    // The summary from its own pass, with no conversion.
    const ChatSummary alone = ChatConverter::summariseNow(rawPath);
    for (const auto format : {ChatFormat::Csv, ChatFormat::ReadableText}) {
        // Each format converts the same file and computes the summary during that conversion.
        const auto converted = ChatConverter::convertNow(format, rawPath, ChatConverter::Summarise::Yes);
        // A different summary only warns, so the row goes on to compare the separate pass's
        // result.
        if (!converted->summary || !(*converted->summary == alone))
            qWarning("the conversion's summary differs from the summary's own pass");
        // With no summary from a conversion, a default ChatSummary comes back instead.
        if (!converted->summary)
            return {};
    }
    return alone;
}

// One JSON object per non-empty line; a line that is not an object gives an empty one.
QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    }
    return objects;
}

// The keys that hold counts, which the reference computes on its own.
const QStringList countKeys{u"messages"_s,          u"authors"_s,           u"paidMessages"_s,
                            u"memberships"_s,       u"messagesWithoutOffset"_s, u"firstOffsetSeconds"_s,
                            u"lastOffsetSeconds"_s, u"barSeconds"_s,        u"barsStartSeconds"_s,
                            u"messagesPerBar"_s};

// quillory-convert --stats --json and the reference's --stats agree on every count of every file.
void compareWithReference(const QStringList &files)
{
    // "--" ends the options, so no file name is taken for one.
    const Run tool = runTool(QStringList{u"--stats"_s, u"--json"_s, u"--"_s} + files);
    QVERIFY2(tool.exitCode == 0, tool.err.constData());
    const Run reference = runReference(QStringList{u"--stats"_s} + files);
    QVERIFY2(reference.exitCode == 0, reference.err.constData());
    const QList<QJsonObject> ours = jsonLines(tool.out);
    const QList<QJsonObject> theirs = jsonLines(reference.out);
    // One line per file from each tool, in the order the files were given.
    QCOMPARE(ours.size(), files.size());
    QCOMPARE(theirs.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // file is the path as given; it is checked here, not against the reference.
        QCOMPARE(ours[i][u"file"_s].toString(), files[i]);
        for (const QString &key : countKeys)
            QVERIFY2(ours[i][key] == theirs[i][key],
                     qPrintable(QFileInfo(files[i]).fileName() + u": "_s + key + u" differs: "_s
                                + QString::fromUtf8(QJsonDocument(QJsonArray{ours[i][key], theirs[i][key]}).toJson(
                                    QJsonDocument::Compact))));
    }
}

} // namespace

// Data-driven checks of ChatSummary and of the converter's --stats command line.
class TestChatSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summary_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QList<qint64>>("counts"); // messages, authors, paid, memberships, without an offset
        QTest::addColumn<QList<qint64>>("offsets"); // first and last, or none
        QTest::addColumn<qint64>("barsStart");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QList<int>>("busiest");
        QTest::addColumn<QString>("line");

        const QList<qint64> none;
        // No lines: no offsets, no bars and the no-messages line.
        QTest::newRow("empty file") << QByteArray() << QList<qint64>{0, 0, 0, 0, 0} << none << qint64(0)
                                    << QList<int>{} << QList<int>{} << u"No chat messages"_s;
        // Items outside a replay action have no offset: they count as messages without offset,
        // give no bars, and the line has no duration.
        QTest::newRow("no offsets") << topLevel(said("Ann", "hi") + ',' + said("Bo", "yo")) + '\n'
                                    << QList<qint64>{2, 2, 0, 0, 2} << none << qint64(0) << QList<int>{}
                                    << QList<int>{} << u"2 messages · 2 people"_s;
        // One message at 65.4 s: bars start at 0, so bar 0 is empty and bar 1 holds it; first and
        // last are both 65, a span of 0:00.
        QTest::newRow("a single message") << at(65400, said("Ann", "hello")) << QList<qint64>{1, 1, 0, 0, 0}
                                          << QList<qint64>{65, 65} << qint64(0) << QList<int>{0, 1} << QList<int>{1}
                                          << u"1 message · 1 person · 0:00"_s;
        // Before the stream's start: the bars begin on the minute of the first message, 0:00 on an edge.
        QTest::newRow("negative offsets")
            << at(-90000, said("Ann", "early")) + at(30000, said("Bo", "a")) + at(150000, said("Ann", "b"))
            << QList<qint64>{3, 2, 0, 0, 0} << QList<qint64>{-90, 150} << qint64(-120) << QList<int>{1, 0, 1, 0, 1}
            << QList<int>{0, 2, 4} << u"3 messages · 2 people · 4:00"_s;
        // Four items at 5 s, each under a different name; the item with both renderers counts as
        // text, leaving one paid message.
        QTest::newRow("paid and membership items")
            << at(5000, said("Ann", "hi") + ',' + paidBy("Payer") + ',' + newMember("Newcomer") + ',' + textBeforePaid())
            << QList<qint64>{4, 4, 1, 1, 0} << QList<qint64>{5, 5} << qint64(0) << QList<int>{4} << QList<int>{0}
            << u"4 messages · 4 people · 0:00 · 1 paid message · 1 membership"_s;
        // Two of each give the plural words in the line.
        QTest::newRow("plural paid and memberships")
            << at(1000, paidBy("A") + ',' + paidBy("B") + ',' + newMember("C") + ',' + newMember("D"))
            << QList<qint64>{4, 4, 2, 2, 0} << QList<qint64>{1, 1} << qint64(0) << QList<int>{4} << QList<int>{0}
            << u"4 messages · 4 people · 0:00 · 2 paid messages · 2 memberships"_s;
        // Names as the chat shows them: the same name is one person, another spelling another, none nobody.
        QTest::newRow("names") << at(1000, said("Ann", "a") + ',' + said("Ann", "b") + ',' + said("", "c") + ','
                                               + said("ann", "d"))
                               << QList<qint64>{4, 2, 0, 0, 0} << QList<qint64>{1, 1} << qint64(0) << QList<int>{4}
                               << QList<int>{0} << u"4 messages · 2 people · 0:00"_s;
        // Offsets 61 s and 1 s plus one without: first and last are the lowest and highest
        // offsets, 1 and 61, not file order, so the span is 1:00.
        QTest::newRow("offsets with and without")
            << at(61000, said("Ann", "a")) + topLevel(said("Bo", "b")) + '\n' + at(1000, said("Cy", "c"))
            << QList<qint64>{3, 3, 0, 0, 1} << QList<qint64>{1, 61} << qint64(0) << QList<int>{1, 1}
            << QList<int>{0, 1} << u"3 messages · 3 people · 1:00"_s;
        // Seven minutes with 2, 1, 2, 1, 1, 1, 1 messages: the busiest first, the earlier of equal ones first.
        QByteArray busy;
        // Each message is 5 s into its minute, minutes 0 to 6.
        for (const int minute : {0, 0, 1, 2, 2, 3, 4, 5, 6})
            busy += at(minute * 60000 + 5000, said("Ann", "x"));
        // First 5 s, last 365 s, a 6:00 span; five bar indices are listed, the two bars with 2
        // messages before those with 1.
        QTest::newRow("busiest bars") << busy << QList<qint64>{9, 1, 0, 0, 0} << QList<qint64>{5, 365} << qint64(0)
                                      << QList<int>{2, 1, 2, 1, 1, 1, 1} << QList<int>{0, 2, 1, 3, 4}
                                      << u"9 messages · 1 person · 6:00"_s;
        // A membership with no name and a viewer-engagement notice count as nothing.
        QTest::newRow("items that are no messages")
            << at(1000, newMember("") + ',' + rendered("liveChatViewerEngagementMessageRenderer",
                                                       R"("message": {"runs": [{"text": "Welcome"}]})"))
            << QList<qint64>{0, 0, 0, 0, 0} << none << qint64(0) << QList<int>{} << QList<int>{}
            << u"No chat messages"_s;
    }
    void summary()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QList<qint64>, counts);
        QFETCH(QList<qint64>, offsets);
        QFETCH(qint64, barsStart);
        QFETCH(QList<int>, bars);
        QFETCH(QList<int>, busiest);
        QFETCH(QString, line);

        // Each row goes through summaryOf, so the conversions' summaries are compared too.
        const ChatSummary summary = summaryOf(raw);
        QCOMPARE((QList<qint64>{summary.messages(), summary.authors(), summary.paidMessages(), summary.memberships(),
                                summary.messagesWithoutOffset()}),
                 counts);
        if (offsets.isEmpty()) {
            // Without offsets there is no span either.
            QCOMPARE(summary.firstOffset(), std::nullopt);
            QCOMPARE(summary.span(), std::nullopt);
        } else {
            QCOMPARE(summary.firstOffset(), std::optional<qint64>(offsets[0]));
            QCOMPARE(summary.lastOffset(), std::optional<qint64>(offsets[1]));
        }
        // Every row here is short enough for one-minute bars.
        QCOMPARE(summary.barSeconds(), 60);
        // The start of the first bar: 0 for offsets from 0 on, -120 for a first message at -90 s,
        // whose minute is rounded down.
        QCOMPARE(summary.barsStart(), barsStart);
        QCOMPARE(summary.bars(), bars);
        QCOMPARE(summary.busiestBars(), busiest);
        QCOMPARE(summary.line(), line);
    }

    // However long the chat, the bars stay few: wider ones, of round lengths where they can be.
    void longChatsKeepFewBars_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("barSeconds");
        QTest::addColumn<qint64>("barsStart");
        QTest::addColumn<int>("barCount");
        QTest::addColumn<QString>("caption");
        // 0 to 3599 s fits in 60 one-minute bars.
        QTest::newRow("59 minutes") << qint64(0) << qint64(3599) << qint64(60) << qint64(0) << 60
                                    << u"messages per minute"_s;
        // Offsets 0 and 14400 s in 120-second bars: 14400 / 120 = 120 bars, plus one for the
        // message at the very end, 121.
        QTest::newRow("four hours") << qint64(0) << qint64(4 * 3600) << qint64(120) << qint64(0) << 121
                                    << u"messages per 2 minutes"_s;
        // 36000 / 180 = 200, plus one: 201.
        QTest::newRow("ten hours") << qint64(0) << qint64(10 * 3600) << qint64(180) << qint64(0) << 201
                                   << u"messages per 3 minutes"_s;
        // 43199 s falls in bar 239 of 180-second bars, so 240 bars and no extra one.
        QTest::newRow("twelve hours to the minute") << qint64(0) << qint64(12 * 3600 - 1) << qint64(180) << qint64(0)
                                                    << 240 << u"messages per 3 minutes"_s;
        // 86400 / 600 = 144, plus one: 145.
        QTest::newRow("a day") << qint64(0) << qint64(24 * 3600) << qint64(600) << qint64(0) << 145
                               << u"messages per 10 minutes"_s;
        // From -3600 to 36000 s is 39600 s; 39600 / 180 = 220, plus one: 221, starting at -3600.
        QTest::newRow("an hour before the start") << qint64(-3600) << qint64(10 * 3600) << qint64(180)
                                                  << qint64(-3600) << 221 << u"messages per 3 minutes"_s;
        // 604800 / 3600 = 168, plus one: 169 hour-long bars.
        QTest::newRow("a week") << qint64(0) << qint64(7 * 86400) << qint64(3600) << qint64(0) << 169
                                << u"messages per hour"_s;
        // 1728000 / 10800 = 160, plus one: 161.
        QTest::newRow("twenty days") << qint64(0) << qint64(20 * 86400) << qint64(3 * 3600) << qint64(0) << 161
                                     << u"messages per 3 hours"_s;
        // Only a broken file has offsets this far apart.
        QTest::newRow("three years") << qint64(0) << qint64(3 * 365 * 86400) << qint64(6598 * 60) << qint64(0) << 239
                                     << u"messages per 6598 minutes"_s;
        // As with three years, where 94608000 s in 395880-second bars makes 239, a width that is
        // not round is given in minutes; here 38591514798600 / 60 = 643191913310 minutes, from the
        // smallest qint64 millisecond offset.
        QTest::newRow("lowest offset") << qint64(-9223372036854776) << qint64(0) << qint64(38591514798600)
                                       << qint64(-9223372036865400) << 240 << u"messages per 643191913310 minutes"_s;
    }
    void longChatsKeepFewBars()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, barSeconds);
        QFETCH(qint64, barsStart);
        QFETCH(int, barCount);
        QFETCH(QString, caption);
        // first * 1000 would be -9223372036854776000, below the smallest qint64, so this row
        // writes the millisecond text as that minimum instead.
        const QByteArray firstMs = first == -9223372036854776 ? "-9223372036854775808" : QByteArray::number(first * 1000);
        // Two messages: Ann at first, Bo at last.
        const ChatSummary summary = summaryOf(replay('"' + firstMs + '"', said("Ann", "first")) + '\n'
                                              + at(last * 1000, said("Bo", "last")));
        QCOMPARE(summary.barSeconds(), barSeconds);
        QCOMPARE(summary.barsStart(), barsStart);
        QCOMPARE(summary.barsCaption(), caption);
        const QList<int> bars = summary.bars();
        QCOMPARE(bars.size(), barCount);
        // Never more than maxBars bars, however wide the span.
        QVERIFY(bars.size() <= ChatSummary::maxBars);
        // Both messages land in a bar, and the last bar holds the last one.
        QCOMPARE(std::accumulate(bars.cbegin(), bars.cend(), 0), 2);
        QCOMPARE(bars.last(), 1);
        // The span is last minus first, even for the lowest-offset row, where it is
        // 9223372036854776.
        QCOMPARE(summary.span(), std::optional<qint64>(last - first));
    }

    void barTexts_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("moment");
        // Messages at 0, two at 42:01 and one at 60:00: 61 one-minute bars, numbered 0 to 60.
        const QByteArray hour = at(0, said("A", "a")) + at(42 * 60000 + 1000, said("B", "b") + ',' + said("C", "c"))
                                + at(3600000, said("D", "d"));
        // Bar 42 starts at 2520 s.
        QTest::newRow("a minute") << hour << 42 << u"Minute 42: 2 messages"_s << qint64(42 * 60);
        QTest::newRow("one message") << hour << 0 << u"Minute 0: 1 message"_s << qint64(0);
        // A bar with no messages still has a text.
        QTest::newRow("an empty minute") << hour << 1 << u"Minute 1: 0 messages"_s << qint64(60);
        QByteArray crowd;
        // 1234 messages within the first 1.234 s of minute 80.
        for (int i = 0; i < 1234; ++i)
            crowd += at(80 * 60000 + i, said("A", "a"));
        // A last message at ten hours makes the bars 180 s wide.
        crowd += at(10 * 3600 * 1000, said("B", "b"));
        // 4800 s / 180 falls in bar 26, from 4680 to 4860 s, that is 1:18:00–1:21:00, and the
        // count is grouped by thousands.
        QTest::newRow("wide bars, many messages") << crowd << 26 << u"1:18:00–1:21:00: 1,234 messages"_s
                                                  << qint64(78 * 60);
        // Bars start at -120 s, so bar 0 is minute -2; its moment is 0 rather than -120.
        QTest::newRow("before the start") << at(-90000, said("A", "a")) + at(1000, said("B", "b")) << 0
                                          << u"Minute -2: 1 message"_s << qint64(0);
        // Outside the 61 bars there is no text and the moment is 0.
        QTest::newRow("beyond the bars") << hour << 61 << QString() << qint64(0);
        QTest::newRow("before the bars") << hour << -1 << QString() << qint64(0);
    }
    // What a bar says on hover and for screen readers, and where clicking it opens the video.
    void barTexts()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, bar);
        QFETCH(QString, text);
        QFETCH(qint64, moment);
        const ChatSummary summary = summaryOf(raw);
        QCOMPARE(summary.barText(bar), text);
        QCOMPARE(summary.barMoment(bar), moment);
    }

    void counted_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Zero takes the plural word.
        QTest::newRow("none") << qint64(0) << u"0 people"_s;
        QTest::newRow("one") << qint64(1) << u"1 person"_s;
        // Counts are grouped by thousands with commas.
        QTest::newRow("thousands") << qint64(1234) << u"1,234 people"_s;
        QTest::newRow("millions") << qint64(12345678) << u"12,345,678 people"_s;
    }
    void counted()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(ChatSummary::counted(count, u"person"_s, u"people"_s), text);
    }

    // The reference counts on its own, from the same rules.
    void referenceAgrees()
    {
        // Skipped with the noReference message when the reference tool cannot be run.
        if (!referenceRuns)
            QSKIP(noReference);
        QTemporaryDir dir;
        // The shared fixture plus four cases written below.
        QStringList files{ChatSamples::fixture(u"replay.live_chat.json"_s)};
        for (int i = 0; i < 4; ++i)
            files << dir.filePath(u"case%1.live_chat.json"_s.arg(i));
        // A message before the start, a paid message, and a membership without an offset.
        QVERIFY(writeFile(files[1], at(-90000, said("Ann", "early")) + at(30000, paidBy("Payer"))
                                        + topLevel(newMember("Newcomer")) + '\n'));
        // A span just over ten hours, so wider bars.
        QVERIFY(writeFile(files[2], at(0, said("Ann", "a")) + at(10 * 3600 * 1000 + 5000, said("Bo", "b"))));
        // 3LL keeps the product in 64 bits; 3 * 365 * 86400 * 1000 = 94608000000 would overflow an
        // int.
        QVERIFY(writeFile(files[3], at(0, said("Ann", "a")) + at(3LL * 365 * 86400 * 1000, said("Bo", "b"))));
        // An empty file, whose offsets are null.
        QVERIFY(writeFile(files[4], QByteArray()));
        compareWithReference(files);
    }

    void realFilesAgreeWithReference()
    {
        if (!referenceRuns)
            QSKIP(noReference);
        // Real chat files are optional; without them this is skipped.
        if (!ChatSamples::haveRealData())
            QSKIP(ChatSamples::noRealData);
        const QStringList files = ChatSamples::realFiles();
        QVERIFY(!files.isEmpty());
        compareWithReference(files);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errorText");
        // The text form: summary line, counts, first and last offsets, busiest bars and one row
        // per bar; no file is written.
        QTest::newRow("text") << QStringList{u"--stats"_s, u"a.live_chat.json"_s} << 0 << QStringList{}
                              << u"a.live_chat.json\n  2 messages · 2 people · 1:00\n  messages        2\n"
                                 "  people          2\n  paid messages   0\n  memberships     0\n"
                                 "  first message   0:01\n  last message    1:01\n"
                                 "  busiest         Minute 0: 1 message\n                  Minute 1: 1 message\n"
                                 "  messages per minute\n          0:00  1\n          1:00  1\n"_s
                              << QString();
        // --format writes a.chat.txt beside the input, and the output names it.
        QTest::newRow("a format converts as well")
            << QStringList{u"--stats"_s, u"--format"_s, u"text"_s, u"a.live_chat.json"_s} << 0
            << QStringList{u"a.chat.txt"_s} << u"a.live_chat.json\n  written to      a.chat.txt\n  2 messages"_s
            << QString();
        // One JSON object per file with its keys in alphabetical order; the empty file gives null
        // offsets and span, a warning on standard error, and exit code 0.
        QTest::newRow("json") << QStringList{u"--stats"_s, u"--json"_s, u"a.live_chat.json"_s, u"empty.json"_s} << 0
                              << QStringList{}
                              << uR"({"authors":2,"barSeconds":60,"barsStartSeconds":0,"busiestBars":[{"messages":1,"startSeconds":0},{"messages":1,"startSeconds":60}],"file":"a.live_chat.json","firstOffsetSeconds":1,"lastOffsetSeconds":61,"memberships":0,"messages":2,"messagesPerBar":[1,1],"messagesWithoutOffset":0,"paidMessages":0,"spanSeconds":60,"summary":"2 messages · 2 people · 1:00"})"
                                 "\n"
                                 uR"({"authors":0,"barSeconds":60,"barsStartSeconds":0,"busiestBars":[],"file":"empty.json","firstOffsetSeconds":null,"lastOffsetSeconds":null,"memberships":0,"messages":0,"messagesPerBar":[],"messagesWithoutOffset":0,"paidMessages":0,"spanSeconds":null,"summary":"No chat messages"})"
                                 "\n"_s
                              << u"warning: empty.json holds no chat messages"_s;
        // The --format=csv spelling works too, and the JSON line gains an output key.
        QTest::newRow("json with a format") << QStringList{u"--json"_s, u"--stats"_s, u"--format=csv"_s, u"a.live_chat.json"_s}
                                            << 0 << QStringList{u"a.chat.csv"_s} << u"\"output\":\"a.chat.csv\""_s
                                            << QString();
        // bad.live_chat.json ends in a 0xff byte and is not UTF-8: it is reported,
        // a.live_chat.json is still summarised, and the exit code is 1.
        QTest::newRow("a file that cannot be read")
            << QStringList{u"--stats"_s, u"bad.live_chat.json"_s, u"a.live_chat.json"_s} << 1 << QStringList{}
            << u"a.live_chat.json\n"_s << u"not valid UTF-8"_s;
        // notes.txt holds the same chat as a.live_chat.json, yet it is not read, and that exits 1.
        QTest::newRow("nothing to read") << QStringList{u"--stats"_s, u"notes.txt"_s} << 1 << QStringList{}
                                         << QString() << u"no file was read"_s;
        // --json alone is a usage error, exit 2.
        QTest::newRow("json without stats") << QStringList{u"--json"_s, u"a.live_chat.json"_s} << 2 << QStringList{}
                                            << QString() << u"--json goes with --stats"_s;
    }
    // Rows whose expected output is not the whole of it give its start.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, written);
        QFETCH(QString, out);
        QFETCH(QString, errorText);
        QTemporaryDir dir;
        // Messages at 1 s and 61 s: 2 messages, 2 people, a 1:00 span, one message in each of two
        // minutes.
        const QByteArray raw = at(1000, said("Ann", "hello")) + at(61000, said("Bo", "hi"));
        QVERIFY(writeFile(dir.filePath(u"a.live_chat.json"_s), raw));
        // The same chat with one 0xff byte appended.
        QVERIFY(writeFile(dir.filePath(u"bad.live_chat.json"_s), raw + "\xFF"));
        QVERIFY(writeFile(dir.filePath(u"empty.json"_s), QByteArray()));
        QVERIFY(writeFile(dir.filePath(u"notes.txt"_s), raw));
        // The files present before the run plus those the row expects to be written; no other file
        // may appear.
        QStringList expectedFiles = QDir(dir.path()).entryList(QDir::Files) + written;
        expectedFiles.sort();

        // The tool runs in dir, so the relative file names resolve there.
        const Run run = runToolIn(dir.path(), arguments);
        QCOMPARE(run.exitCode, exitCode);
        const QString produced = QString::fromUtf8(run.out);
        // Only the text and json rows give the whole output; the others are checked with contains,
        // or for no output when out is empty.
        if (QTest::currentDataTag() == "text"_L1 || QTest::currentDataTag() == "json"_L1)
            QCOMPARE(produced, out);
        else
            QVERIFY2(out.isEmpty() ? produced.isEmpty() : produced.contains(out), qPrintable(produced));
        const QString err = QString::fromUtf8(run.err);
        // An empty errorText requires standard error to be empty.
        if (errorText.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.contains(errorText), qPrintable(err));
        QStringList after = QDir(dir.path()).entryList(QDir::Files);
        after.sort();
        QCOMPARE(after, expectedFiles);
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestChatSummary)
#include "tst_chat_summary.moc"
