/*
 * Tests ChannelService from outside. Its two pure helpers, normaliseToStreamsUrl and
 * parseStreamsJsonLines, are checked against data tables. resolveChannel, resolveChannelFromVideo
 * and listStreams run against the program at fakePath, a missing or unstartable yt-dlp, or an
 * installed one. Each Harness pairs a YtDlpLocator that has no built-in copy with a custom-path
 * lambda, so every row picks the program the service starts. The fake appends each run's arguments
 * to runs.jsonl in the directory named by FAKE_YTDLP_STATE, and gated runs wait until releaseGate
 * writes a release file. init() deletes both files before each test, and DebugLogCapture counts
 * the service's own debug lines.
 */
#include "core/video_site.h"
#include "services/channel_service.h"
#include "services/ytdlp_locator.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Which yt-dlp the service finds.
enum class Exe { Fake, Missing, Unstartable, Real };

// The fake's behaviour is keyed on the handle, video id or channel id it is given, such as @gate,
// missing, crash or notutf8, and the rows below rely on each of those keys.
const QString fakePath = QStringLiteral(QUILLORY_FAKE_YTDLP);

// The service's user-facing answers, compared word for word, so a change of wording in the service
// must be repeated here.
const QString enterChannel = u"Enter a channel link or @handle."_s;
const QString ytDlpMissing = u"yt-dlp could not be found. Check Settings → Download engine."_s;
const QString notFound = u"That channel could not be found. Check the link or @handle."_s;
const QString unreadable = u"That channel could not be read. It may have no streams tab."_s;
const QString checkFailed = u"Could not check that channel. Please try again."_s;
const QString videoFailed = u"Could not read the channel for that video."_s;

// Flattens a resolution into one comparable string: a channel gives its three fields in brackets,
// such as "[NASA] [id] [url]", an error gives "error: " and the message, and anything else gives a
// marker that no row expects.
QString describe(const ChannelResolution &resolution)
{
    if (const auto channel = resolution.channel())
        return u"[%1] [%2] [%3]"_s.arg(channel->name(), channel->channelId(), channel->channelUrl());
    if (const auto error = resolution.error())
        return u"error: "_s + *error;
    return u"neither channel nor error"_s;
}

// Builds an expected value in exactly the format describe gives a resolved channel, so rows and
// results compare as plain strings.
QString channel(const QString &name, const QString &id, const QString &url)
{
    return u"[%1] [%2] [%3]"_s.arg(name, id, url);
}

QString error(const QString &message)
{
    return u"error: "_s + message;
}

// One line per stream, such as "l1 [L1] live": id, title in brackets, then " live" and " upcoming"
// when flagged. The list keeps the service's order, so rows check its sorting as well.
QStringList describe(const QList<ChannelStream> &streams)
{
    QStringList lines;
    for (const ChannelStream &stream : streams)
        lines.append(stream.id() + u" ["_s + stream.title() + u"]"_s + (stream.isLive() ? u" live"_s : QString())
                     + (stream.isUpcoming() ? u" upcoming"_s : QString()));
    return lines;
}

// A listing's outcome in one value, since QCoro::waitFor cannot carry an exception out.
struct Listing
{
    // Left empty whenever error holds a message; error is empty on success.
    QList<ChannelStream> streams;
    std::optional<QString> error;
};

// A ChannelListException becomes its message. Any other std::exception becomes an "unexpected
// exception" text that no row expects, so a wrong exception type fails the comparison.
QCoro::Task<Listing> listing(ChannelService &service, FavouriteChannel channel)
{
    try {
        // GCC 12 mishandles a co_await inside a braced initialiser: take the result first.
        QList<ChannelStream> streams = co_await service.listStreams(channel);
        co_return Listing{streams, std::nullopt};
    } catch (const ChannelListException &exception) {
        co_return Listing{{}, exception.message()};
    } catch (const std::exception &exception) {
        co_return Listing{{}, u"unexpected exception: "_s + QString::fromUtf8(exception.what())};
    }
}

// Collects the debug log that the service writes; other messages pass on to QTest.
class DebugLogCapture
{
public:
    // Keeps the earlier handler to chain to and to restore. Because the handler and the lines are
    // static, only one capture may live at a time.
    DebugLogCapture() { s_previous = qInstallMessageHandler(&DebugLogCapture::handle); }
    // Restores the earlier handler and clears the lines, so the next capture starts with none.
    ~DebugLogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    // The lines that the channel service wrote; the locator's own lines are its business.
    static QStringList channelServiceLines() { return s_lines.filter(QRegularExpression(u"^ChannelService"_s)); }

private:
    // Keeps only debug messages, then passes every message on, so QTest still sees warnings and
    // failures as before.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtDebugMsg)
            s_lines.append(message);
        s_previous(type, context, message);
    }
    // Static, because a message handler is a plain function pointer with no object to keep state
    // in.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

} // namespace

// m_dir lives for the whole run and holds the fake's state directory, the empty search-path
// directory and the unstartable file.
class TestChannelService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Where the fake writes runs.jsonl and looks for the release file.
    QString m_stateDir;
    QString m_unstartable;
    // An existing but empty directory put on PATH, so a search for yt-dlp finds nothing.
    QString m_emptyPathDir;

    // The arguments of every run of the fake since init(), in order.
    QList<QStringList> fakeRuns() const
    {
        // Each line of runs.jsonl is one JSON array of arguments. A missing file means no run yet
        // and gives an empty list. Blank lines, such as the one after the last newline, are
        // skipped.
        QFile file(m_stateDir + u"/runs.jsonl"_s);
        QList<QStringList> runs;
        if (!file.open(QIODevice::ReadOnly))
            return runs;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList arguments;
            for (const QJsonValue &argument : QJsonDocument::fromJson(line).array())
                arguments.append(argument.toString());
            runs.append(arguments);
        }
        return runs;
    }

    // Creating the file, even empty, lets the gated runs finish. init() removes it, so the next
    // test's gate starts closed.
    void releaseGate() const
    {
        QFile release(m_stateDir + u"/release"_s);
        QVERIFY(release.open(QIODevice::WriteOnly));
    }

    // A service around a real locator whose built-in copy is absent, so the custom path decides.
    struct Harness
    {
        // Declared before service because the service is built with this locator and members are
        // constructed in declaration order.
        YtDlpLocator locator;
        // Read through the lambda at each call, so a test may change it after construction;
        // readsTheCustomPathAtEveryCall depends on this.
        QString customPath;
        // Taken before the constructor body may replace PATH, so the destructor can put the
        // original back.
        QByteArray savedPath = qgetenv("PATH");
        // The lambda captures this, so a Harness must stay at one address, which is why harness()
        // hands it out in a unique_ptr.
        std::unique_ptr<ChannelService> service;

        Harness(const QString &missingAsset, const QString &path, const QString &emptyPathDir)
            : locator(missingAsset)
            , customPath(path)
            , service(std::make_unique<ChannelService>(locator, [this] { return customPath; }))
        {
            // With no custom path, nothing on the search path either: no yt-dlp at all.
            if (path.isEmpty())
                qputenv("PATH", emptyPathDir.toLocal8Bit());
        }
        ~Harness() { qputenv("PATH", savedPath); }
    };

    // Missing leaves the path empty, and the Harness then empties PATH too. Real searches PATH for
    // yt-dlp and returns nullptr when there is none, so the caller can skip the row.
    std::unique_ptr<Harness> harness(Exe exe)
    {
        QString path;
        switch (exe) {
        case Exe::Fake:
            path = fakePath;
            break;
        case Exe::Missing:
            break;
        case Exe::Unstartable:
            path = m_unstartable;
            break;
        case Exe::Real:
            path = QStandardPaths::findExecutable(u"yt-dlp"_s);
            if (path.isEmpty())
                return nullptr;
            break;
        }
        // The asset path inside m_dir is never created, so the locator always finds the built-in
        // copy absent.
        return std::make_unique<Harness>(m_dir.filePath(u"no-such-asset"_s), path, m_emptyPathDir);
    }

    // Runs one resolution of the current data row and checks its answer, the fake's runs and the log.
    template<typename Resolve>
    void checkResolution(Resolve resolve)
    {
        // The data row must supply exe, expected, logged and fakeRuns, plus whatever resolve
        // fetches itself; both resolve tables declare these columns.
        QFETCH(Exe, exe);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        QFETCH(int, fakeRuns);
        const auto h = harness(exe);
        if (!h)
            QSKIP("yt-dlp is not installed");
        // Built after the harness, so only this call's lines are captured. Its destructor restores
        // the handler even when a QCOMPARE returns early.
        DebugLogCapture log;

        // waitFor turns the event loop until the task finishes, which lets the started process's
        // output arrive.
        QCOMPARE(describe(QCoro::waitFor(resolve(*h->service))), expected);
        // Zero for rows answered before any program starts, and for Missing, Unstartable and Real,
        // which never run the fake.
        QCOMPARE(this->fakeRuns().size(), fakeRuns);
        const QStringList lines = DebugLogCapture::channelServiceLines();
        // A logged row needs exactly one ChannelService line that starts with the prefix and
        // carries some detail after it; other rows need none.
        QCOMPARE(lines.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(lines.first().startsWith(logged) && lines.first().size() > logged.size(), qPrintable(lines.first()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps QStandardPaths locations apart from the user's own during the run.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_stateDir = m_dir.filePath(u"fake-state"_s);
        m_emptyPathDir = m_dir.filePath(u"empty-path"_s);
        QVERIFY(QDir().mkpath(m_stateDir));
        QVERIFY(QDir().mkpath(m_emptyPathDir));
        // Exported through the environment so that each process the service starts inherits it and
        // writes to this directory.
        qputenv("FAKE_YTDLP_STATE", QFile::encodeName(m_stateDir));

        // A file that exists but is no program: the locator offers it, the system refuses to run it.
        // Windows starts only an .exe, so there the name must be one for the system to be asked at all.
#ifdef Q_OS_WIN
        m_unstartable = m_dir.filePath(u"not-a-program.exe"_s);
#else
        m_unstartable = m_dir.filePath(u"not-a-program"_s);
#endif
        QFile file(m_unstartable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just text\n");
        // Owner read and write only, with no execute bit, so the file exists but the system
        // refuses to run it.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Runs before each test and each data row, so run counts and the gate start fresh every time.
    void init()
    {
        QFile::remove(m_stateDir + u"/runs.jsonl"_s);
        QFile::remove(m_stateDir + u"/release"_s);
    }

    // Rows pin the rules. Input is trimmed; without a lower-case "http" prefix the whole text is
    // taken as a path under the site origin. Host, port, query, fragment and empty segments are
    // dropped; segments are percent-decoded; one last segment naming a tab, in any case, is
    // removed; then "/streams" is added. Example: "/channel/UC123/videos?view=0" becomes
    // siteOrigin + "/channel/UC123/streams".
    void normaliseToStreamsUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString site = VideoSite::siteOrigin;
        const QString nasa = site + u"/@NASA/streams"_s;

        QTest::newRow("bare name") << u"NASA"_s << nasa;
        QTest::newRow("handle") << u"@NASA"_s << nasa;
        QTest::newRow("blanks around") << u"  \t@NASA \n"_s << nasa;
        QTest::newRow("name with a space") << u"Lofi Girl"_s << site + u"/@Lofi Girl/streams"_s;
        QTest::newRow("bare channel id is a handle")
            << u"UCLA_DiR1FfKNvjuUpBHmylQ"_s << site + u"/@UCLA_DiR1FfKNvjuUpBHmylQ/streams"_s;
        QTest::newRow("handle with a dot") << u"@first.last"_s << site + u"/@first.last/streams"_s;
        QTest::newRow("domain and handle") << VideoSite::mainDomain + u"/@NASA"_s << nasa;
        QTest::newRow("live tab") << VideoSite::mainDomain + u"/@NASA/live"_s << nasa;
        QTest::newRow("channel id, videos tab, query")
            << VideoSite::mainDomain + u"/channel/UC123/videos?view=0"_s << site + u"/channel/UC123/streams"_s;
        QTest::newRow("custom name, Featured tab")
            << VideoSite::mainDomain + u"/c/Name/Featured"_s << site + u"/c/Name/streams"_s;
        QTest::newRow("shorts is no tab") << VideoSite::mainDomain + u"/@NASA/shorts"_s
                                          << site + u"/@NASA/shorts/streams"_s;
        QTest::newRow("about is no tab") << VideoSite::mainDomain + u"/@NASA/about"_s
                                         << site + u"/@NASA/about/streams"_s;
        // With an empty path the handle's place stays empty, so two slashes stand between the
        // origin and "streams".
        QTest::newRow("bare domain") << VideoSite::mainDomain << site + u"//streams"_s;

        // Tab names match without regard to case; shorts and about are not among them.
        for (const QString &tab : {u"Videos"_s, u"LIVE"_s, u"Streams"_s, u"fEaTuReD"_s, u"playlists"_s,
                                   u"COMMUNITY"_s})
            QTest::addRow("tab %s", qPrintable(tab)) << u"https://www.youtube.com/@NASA/"_s + tab << nasa;
        // Only one tab is removed: once live goes, videos stays as part of the path.
        QTest::newRow("one tab only") << VideoSite::mainDomain + u"/@NASA/videos/live"_s
                                      << site + u"/@NASA/videos/streams"_s;
        QTest::newRow("tab not last") << VideoSite::mainDomain + u"/@NASA/live/extra"_s
                                      << site + u"/@NASA/live/extra/streams"_s;
        QTest::newRow("trailing slash") << VideoSite::mainDomain + u"/@NASA/live/"_s << nasa;
        QTest::newRow("empty segments") << VideoSite::mainDomain + u"//@NASA///videos"_s << nasa;
        QTest::newRow("only a tab") << VideoSite::mainDomain + u"/live"_s << site + u"//streams"_s;

        QTest::newRow("other host") << u"https://example.org/@NASA/videos"_s << nasa;
        QTest::newRow("mobile host over http") << u"http://m.youtube.com/@NASA"_s << nasa;
        QTest::newRow("short-link host") << VideoSite::shortLinkDomain + u"/@NASA"_s << nasa;
        QTest::newRow("port") << u"https://www.youtube.com:8443/@NASA"_s << nasa;
        QTest::newRow("query and fragment") << VideoSite::mainDomain + u"/@NASA?si=abc#top"_s << nasa;
        QTest::newRow("slash in the query") << VideoSite::mainDomain + u"/@NASA?next=/live/x"_s << nasa;
        QTest::newRow("percent-encoded letters") << VideoSite::mainDomain + u"/@caf%C3%A9"_s
                                                 << site + u"/@café/streams"_s;
        // Decoding comes before the tab test: %4C becomes L, and the resulting "Live" is dropped
        // as a tab.
        QTest::newRow("percent-encoded tab") << VideoSite::mainDomain + u"/@NASA/%4Cive"_s << nasa;
        QTest::newRow("encoded slash stays in its segment")
            << VideoSite::mainDomain + u"/@NASA%2Flive"_s << site + u"/@NASA/live/streams"_s;

        // Only "http" in lower case counts as a scheme already there.
        QTest::newRow("word starting with http") << u"httpbin.org/@NASA"_s << site + u"/httpbin.org/@NASA/streams"_s;
        QTest::newRow("scheme in capitals") << u"HTTPS://youtube.com/@NASA"_s
                                            << site + u"/youtube.com/@NASA/streams"_s;
        // When the link cannot be parsed, the text gets "/streams" added as it stands, with its
        // tab kept.
        QTest::newRow("malformed port") << VideoSite::mainDomain + u":99999/@NASA/live"_s
                                        << u"https://youtube.com:99999/@NASA/live/streams"_s;
        QTest::newRow("malformed host") << u"http://[::1/@NASA"_s << u"http://[::1/@NASA/streams"_s;
    }
    void normaliseToStreamsUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(ChannelService::normaliseToStreamsUrl(typed), expected);
    }

    // Each non-blank line must be one JSON object with a non-empty string id. A string title is
    // trimmed and falls back to the id when blank; a title of another type drops the line. Only an
    // exact "is_live" means live, and only "is_upcoming" means upcoming. Live streams come first,
    // each group in input order: r1, l1, r2, l2 gives l1, l2, r1, r2.
    void parseStreamsJsonLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("live first, order kept in each group")
            << u"{\"id\":\"r1\",\"title\":\"R1\",\"live_status\":\"was_live\"}\n"
               "{\"id\":\"l1\",\"title\":\"L1\",\"live_status\":\"is_live\"}\n"
               "{\"id\":\"r2\",\"title\":\"R2\",\"live_status\":\"not_live\"}\n"
               "{\"id\":\"l2\",\"title\":\"L2\",\"live_status\":\"is_live\"}\n"_s
            << QStringList{u"l1 [L1] live"_s, u"l2 [L2] live"_s, u"r1 [R1]"_s, u"r2 [R2]"_s};
        // Upcoming only when announced so; it keeps its place among the streams that are not live.
        QTest::newRow("not live unless is_live")
            << u"{\"id\":\"a\",\"live_status\":\"is_upcoming\"}\n{\"id\":\"b\",\"live_status\":\"was_live\"}\n"
               "{\"id\":\"c\",\"live_status\":null}\n{\"id\":\"d\"}\n{\"id\":\"e\",\"live_status\":\"IS_LIVE\"}\n"
               "{\"id\":\"f\",\"live_status\":true}\n{\"id\":\"g\",\"live_status\":\"is_live \"}\n"
               "{\"id\":\"h\",\"live_status\":\"IS_UPCOMING\"}\n{\"id\":\"i\",\"live_status\":\"is_live\"}\n"_s
            << QStringList{u"i [i] live"_s, u"a [a] upcoming"_s, u"b [b]"_s, u"c [c]"_s, u"d [d]"_s, u"e [e]"_s,
                           u"f [f]"_s, u"g [g]"_s, u"h [h]"_s};
        QTest::newRow("titles: trimmed, or the id")
            << u"{\"id\":\"a\",\"title\":\"  Padded \\t\"}\n{\"id\":\"b\",\"title\":\"   \"}\n"
               "{\"id\":\"c\",\"title\":null}\n{\"id\":\"d\"}\n{\"id\":\"e\",\"title\":\"\"}\n"_s
            << QStringList{u"a [Padded]"_s, u"b [b]"_s, u"c [c]"_s, u"d [d]"_s, u"e [e]"_s};
        QTest::newRow("titles of another kind drop the line")
            << u"{\"id\":\"a\",\"title\":42}\n{\"id\":\"b\",\"title\":{\"x\":1}}\n{\"id\":\"c\",\"title\":false}\n"
               "{\"id\":\"d\",\"title\":[\"x\"]}\n{\"id\":\"kept\",\"title\":\"Kept\"}\n"_s
            << QStringList{u"kept [Kept]"_s};
        QTest::newRow("ids must be non-empty strings")
            << u"{\"title\":\"none\"}\n{\"id\":\"\",\"title\":\"empty\"}\n{\"id\":7}\n{\"id\":null}\n"
               "{\"id\":[\"x\"]}\n{\"id\":\" \",\"title\":\"Blank id\"}\n"_s
            << QStringList{u"  [Blank id]"_s};
        // Lines are trimmed before parsing, so the indented object is kept; trailing text or an
        // unclosed brace drops the line.
        QTest::newRow("lines that are no object")
            << u"not json\n[1, 2]\n\"text\"\n42\nnull\n{\"id\":\"a\"} trailing\n{\"id\":\"b\"\n"
               "  {\"id\":\"ok\"}  \n"_s
            << QStringList{u"ok [ok]"_s};
        // CR, LF and CRLF each end a line, whitespace-only lines are skipped, and the last line
        // needs no break.
        QTest::newRow("every kind of line break")
            << u"{\"id\":\"a\"}\r\n{\"id\":\"b\"}\r{\"id\":\"c\"}\n\n  \n\t\r\n{\"id\":\"d\"}"_s
            << QStringList{u"a [a]"_s, u"b [b]"_s, u"c [c]"_s, u"d [d]"_s};
        QTest::newRow("escaped characters")
            << u"{\"id\":\"a\",\"title\":\"Best of lofi \\ud83c\\udfb6 \\\"beats\\\"\"}"_s
            << QStringList{u"a [Best of lofi 🎶 \"beats\"]"_s};
        // Empty output gives an empty list, not an error.
        QTest::newRow("nothing") << QString() << QStringList();
    }
    void parseStreamsJsonLines()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        const QList<ChannelStream> streams = ChannelService::parseStreamsJsonLines(output);
        QCOMPARE(describe(streams), expected);
        // Each url is built from the site origin and the id, whatever else the JSON holds.
        for (const ChannelStream &stream : streams)
            QCOMPARE(stream.url(), VideoSite::siteOrigin + u"/watch?v="_s + stream.id());
    }

    // fakeRuns is 0 where the service answers before starting anything. From the fake's output,
    // the first line with a bar is split at bars; fewer than three pieces or an empty id is
    // unreadable. An empty name becomes "YouTube channel" and an empty url the /channel/ link of
    // the id. A non-zero exit or a crash means notFound, even after a good line.
    void resolveChannel_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Exe>("exe");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("fakeRuns");
        const QString site = VideoSite::siteOrigin;
        const QString nasa = channel(u"NASA"_s, u"UCLA_DiR1FfKNvjuUpBHmylQ"_s,
                                     site + u"/channel/UCLA_DiR1FfKNvjuUpBHmylQ"_s);
        // Only the non-UTF-8 output and start-failure rows expect this prefix in the log; every
        // other row must log nothing.
        const QString logged = u"ChannelService.resolveChannel failed: "_s;

        QTest::newRow("handle") << u"@NASA"_s << Exe::Fake << nasa << QString() << 1;
        QTest::newRow("bare name") << u"NASA"_s << Exe::Fake << nasa << QString() << 1;
        QTest::newRow("link with a tab") << u" youtube.com/@NASA/Live "_s << Exe::Fake << nasa << QString() << 1;
        // A video's link stands for the channel that published it; a playlist's is refused.
        QTest::newRow("video link") << u"https://www.youtube.com/watch?v=NASA&t=5s"_s << Exe::Fake << nasa
                                    << QString() << 1;
        QTest::newRow("short video link") << u" youtu.be/NASA?si=x "_s << Exe::Fake << nasa << QString() << 1;
        QTest::newRow("live video link") << u"youtube.com/live/NASA"_s << Exe::Fake << nasa << QString() << 1;
        // A list parameter beside a video id still resolves the video's channel rather than being
        // refused as a playlist.
        QTest::newRow("video link with a list")
            << u"https://www.youtube.com/watch?v=NASA&list=PLx"_s << Exe::Fake << nasa << QString() << 1;
        QTest::newRow("video whose channel cannot be read")
            << u"https://www.youtube.com/watch?v=missing"_s << Exe::Fake
            << error(u"Could not read the channel for that video."_s) << QString() << 1;
        // Refused from the link alone, so no process runs.
        QTest::newRow("playlist link") << u"https://www.youtube.com/playlist?list=PLx"_s << Exe::Fake
                                       << error(u"That is a playlist link. Paste the link or @handle of its channel "
                                                u"instead."_s)
                                       << QString() << 0;
        QTest::newRow("empty") << u""_s << Exe::Fake << error(enterChannel) << QString() << 0;
        QTest::newRow("blank") << u"  \t "_s << Exe::Fake << error(enterChannel) << QString() << 0;
        // Blank input is refused before the locator is asked, so even with no yt-dlp the answer is
        // enterChannel.
        QTest::newRow("blank and no yt-dlp") << u" "_s << Exe::Missing << error(enterChannel) << QString() << 0;
        QTest::newRow("no yt-dlp") << u"@NASA"_s << Exe::Missing << error(ytDlpMissing) << QString() << 0;
        QTest::newRow("exit code without output") << u"@missing"_s << Exe::Fake << error(notFound) << QString() << 1;
        QTest::newRow("exit code after a channel line")
            << u"@failwithline"_s << Exe::Fake << error(notFound) << QString() << 1;
        QTest::newRow("crash after a channel line") << u"@crash"_s << Exe::Fake << error(notFound) << QString() << 1;
        QTest::newRow("no output") << u"@nothing"_s << Exe::Fake << error(unreadable) << QString() << 1;
        QTest::newRow("no line with a bar") << u"@nopipe"_s << Exe::Fake << error(unreadable) << QString() << 1;
        QTest::newRow("two pieces") << u"@twopieces"_s << Exe::Fake << error(unreadable) << QString() << 1;
        QTest::newRow("empty id") << u"@noid"_s << Exe::Fake << error(unreadable) << QString() << 1;
        QTest::newRow("empty name") << u"@noname"_s << Exe::Fake
                                    << channel(u"YouTube channel"_s, u"UCnoname"_s, site + u"/@noname"_s)
                                    << QString() << 1;
        QTest::newRow("empty url") << u"@nourl"_s << Exe::Fake
                                   << channel(u"No Url"_s, u"UCnourl"_s, site + u"/channel/UCnourl"_s) << QString()
                                   << 1;
        // Only the first three pieces are used, so a bar in the name pushes the id into the name's
        // place and the url into the id's.
        QTest::newRow("bar inside the name shifts the pieces")
            << u"@pipename"_s << Exe::Fake << channel(u"Rock"_s, u"Roll"_s, u"UCpipe"_s) << QString() << 1;
        QTest::newRow("first line with a bar wins")
            << u"@preamble"_s << Exe::Fake << channel(u"First"_s, u"UCfirst"_s, site + u"/@first"_s) << QString()
            << 1;
        QTest::newRow("CRLF") << u"@crlf"_s << Exe::Fake
                              << channel(u"Windows Lines"_s, u"UCcrlf"_s, site + u"/@crlf"_s) << QString() << 1;
        // Pieces are used exactly as printed, spaces included.
        QTest::newRow("pieces are not trimmed")
            << u"@padded"_s << Exe::Fake << channel(u"Padded Name "_s, u" UCpad "_s, u" url"_s) << QString() << 1;
        QTest::newRow("non-ASCII name") << u"@accent"_s << Exe::Fake
                                        << channel(u"Café Ünïcode ✓"_s, u"UCaccent"_s, site + u"/@accent"_s)
                                        << QString() << 1;
        QTest::newRow("output that is not text") << u"@notutf8"_s << Exe::Fake << error(checkFailed) << logged << 1;
        QTest::newRow("cannot start") << u"@NASA"_s << Exe::Unstartable << error(checkFailed) << logged << 0;
        // Uses the installed yt-dlp, so the fake records no run; the row is skipped when none is
        // installed.
        QTest::newRow("real yt-dlp, unknown channel")
            << u"@quillory-no-such-channel-7q3x"_s << Exe::Real << error(notFound) << QString() << 0;
    }
    // Only input is fetched here; checkResolution fetches the shared columns.
    void resolveChannel()
    {
        QFETCH(QString, input);
        checkResolution([&input](ChannelService &service) { return service.resolveChannel(input); });
    }

    // Unlike resolveChannel, every failure here becomes videoFailed, and the link is passed on
    // untrimmed, as runsExactlyTheseCommandLines also shows.
    void resolveChannelFromVideo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Exe>("exe");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("fakeRuns");
        const QString site = VideoSite::siteOrigin;
        const QString watch = site + u"/watch?v="_s;
        const QString nasa = channel(u"NASA"_s, u"UCLA_DiR1FfKNvjuUpBHmylQ"_s,
                                     site + u"/channel/UCLA_DiR1FfKNvjuUpBHmylQ"_s);
        const QString logged = u"ChannelService.resolveChannelFromVideo failed: "_s;

        QTest::newRow("channel") << watch + u"NASA"_s << Exe::Fake << nasa << QString() << 1;
        // The fake still finds the id NASA despite the spaces and the extra t parameter.
        QTest::newRow("link is passed untrimmed") << u"  "_s + watch + u"NASA&t=5 "_s << Exe::Fake << nasa
                                                  << QString() << 1;
        QTest::newRow("no yt-dlp") << watch + u"NASA"_s << Exe::Missing << error(ytDlpMissing) << QString() << 0;
        QTest::newRow("exit code") << watch + u"missing"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("exit code after a channel line")
            << watch + u"failwithline"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("crash") << watch + u"crash"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("no output") << watch + u"nothing"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("no line with a bar") << watch + u"nopipe"_s << Exe::Fake << error(videoFailed) << QString()
                                            << 1;
        QTest::newRow("two pieces") << watch + u"twopieces"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("empty id") << watch + u"noid"_s << Exe::Fake << error(videoFailed) << QString() << 1;
        QTest::newRow("empty name and url filled in")
            << watch + u"noname"_s << Exe::Fake
            << channel(u"YouTube channel"_s, u"UCnoname"_s, site + u"/@noname"_s) << QString() << 1;
        QTest::newRow("empty url") << watch + u"nourl"_s << Exe::Fake
                                   << channel(u"No Url"_s, u"UCnourl"_s, site + u"/channel/UCnourl"_s) << QString()
                                   << 1;
        QTest::newRow("first line with a bar wins, CRLF")
            << watch + u"crlf"_s << Exe::Fake << channel(u"Windows Lines"_s, u"UCcrlf"_s, site + u"/@crlf"_s)
            << QString() << 1;
        QTest::newRow("output that is not text") << watch + u"notutf8"_s << Exe::Fake << error(videoFailed) << logged
                                                 << 1;
        QTest::newRow("cannot start") << watch + u"NASA"_s << Exe::Unstartable << error(videoFailed) << logged << 0;
        // yt-dlp would take these for options, "--exec" among them.
        QTest::newRow("link that reads as an option")
            << u"--exec=touch pwned --print x https://www.youtube.com/watch?v=NASA"_s << Exe::Fake
            << error(videoFailed) << QString() << 0;
        QTest::newRow("real yt-dlp, unknown video")
            << watch + u"quillory00"_s << Exe::Real << error(videoFailed) << QString() << 0;
    }
    void resolveChannelFromVideo()
    {
        QFETCH(QString, link);
        checkResolution([&link](ChannelService &service) { return service.resolveChannelFromVideo(link); });
    }

    // Error messages name the favourite's display name. "plain" marks failures reported by yt-dlp
    // itself; "again" adds a retry hint and, with it, a log line, for bad encoding or a failed
    // start.
    void listStreams_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<Exe>("exe");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<QString>("logged");
        const QString logged = u"ChannelService.listStreams failed: "_s;
        const QString plain = u"Could not load streams for The Channel."_s;
        const QString again = u"Could not load streams for The Channel. Please try again."_s;

        QTest::newRow("replay, live, replay, live")
            << u"mixed"_s << Exe::Fake
            << QStringList{u"live1 [First live] live"_s, u"live2 [Second live] live"_s, u"replay1 [First replay]"_s,
                           u"replay2 [Second replay]"_s}
            << QString() << QString();
        QTest::newRow("assorted lines")
            << u"assorted"_s << Exe::Fake
            << QStringList{u"blank [blank] live"_s,
                           u"absent [absent] live"_s,
                           u"lonecr [After a lone CR] live"_s,
                           u"upcoming [Starts soon] upcoming"_s,
                           u"spaced [Padded title]"_s,
                           u"notitle [notitle]"_s,
                           u"shouting [Capital status]"_s,
                           u"emoji [Best of lofi 2018 🎶 beats]"_s}
            << QString() << QString();
        // An empty listing is a success with no streams, not an error.
        QTest::newRow("empty listing") << u"empty"_s << Exe::Fake << QStringList() << QString() << QString();
        QTest::newRow("every line dropped") << u"junk"_s << Exe::Fake << QStringList() << QString() << QString();
        QTest::newRow("no yt-dlp") << u"mixed"_s << Exe::Missing << QStringList() << ytDlpMissing << QString();
        // Streams already printed are thrown away when an exit code or a crash reports failure.
        QTest::newRow("exit code after JSON lines") << u"broken"_s << Exe::Fake << QStringList() << plain << QString();
        QTest::newRow("crash after a JSON line") << u"crash"_s << Exe::Fake << QStringList() << plain << QString();
        QTest::newRow("output that is not text") << u"notutf8"_s << Exe::Fake << QStringList() << again << logged;
        QTest::newRow("cannot start") << u"mixed"_s << Exe::Unstartable << QStringList() << again << logged;
        QTest::newRow("real yt-dlp, unknown channel")
            << u"UCquilloryNoSuchChannel7q3x"_s << Exe::Real << QStringList() << plain << QString();
    }
    void listStreams()
    {
        QFETCH(QString, channelId);
        QFETCH(Exe, exe);
        QFETCH(QStringList, expected);
        QFETCH(QString, expectedError);
        QFETCH(QString, logged);
        const auto h = harness(exe);
        if (!h)
            QSKIP("yt-dlp is not installed");
        DebugLogCapture log;

        // The stored link plays no part: the listing always goes to the channel id's streams tab.
        const FavouriteChannel favourite(channelId, u"The Channel"_s, u"https://example.org/elsewhere"_s);
        const Listing result = QCoro::waitFor(listing(*h->service, favourite));
        // value_or turns success into an empty string, which is how the rows spell no error.
        QCOMPARE(result.error.value_or(QString()), expectedError);
        QCOMPARE(describe(result.streams), expected);
        const QStringList lines = DebugLogCapture::channelServiceLines();
        QCOMPARE(lines.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(lines.first().startsWith(logged) && lines.first().size() > logged.size(), qPrintable(lines.first()));
    }

    // Pins every argument of one run of each operation, in call order, since fakeRuns lists runs
    // as they happened.
    void runsExactlyTheseCommandLines()
    {
        const auto h = harness(Exe::Fake);
        // The Videos tab and the query are dropped, so the first run asks for siteOrigin +
        // "/@NASA/streams".
        const QString typed = VideoSite::mainDomain + u"/@NASA/Videos?view=0"_s;
        // The trailing space and the list parameter reach yt-dlp unchanged.
        const QString video = VideoSite::siteOrigin + u"/watch?v=NASA&list=PLqu1llory "_s;
        QCoro::waitFor(h->service->resolveChannel(typed));
        QCoro::waitFor(h->service->resolveChannelFromVideo(video));
        QCoro::waitFor(listing(*h->service, FavouriteChannel(u"mixed"_s, u"Mixed"_s, u"https://example.org"_s)));

        // Output that is read is asked for in UTF-8; the video's run ignores a playlist beside the video.
        const QList<QStringList> expected{
            {u"--flat-playlist"_s, u"--playlist-items"_s, u"0"_s, u"--no-warnings"_s, u"--encoding"_s, u"utf-8"_s,
             u"--print"_s, u"playlist:%(channel)s|%(channel_id)s|%(channel_url)s"_s,
             VideoSite::siteOrigin + u"/@NASA/streams"_s},
            {u"--skip-download"_s, u"--simulate"_s, u"--no-warnings"_s, u"--no-playlist"_s, u"--encoding"_s,
             u"utf-8"_s, u"--print"_s, u"%(channel)s|%(channel_id)s|%(channel_url)s"_s, video},
            {u"--flat-playlist"_s, u"--playlist-end"_s, u"20"_s, u"--no-warnings"_s, u"--encoding"_s, u"utf-8"_s,
             u"--dump-json"_s, VideoSite::siteOrigin + u"/channel/mixed/streams"_s},
        };
        // Exactly three runs: an extra run, such as a retry, fails the comparison.
        QCOMPARE(fakeRuns(), expected);
    }

    // One service and one lambda: the first call gets the unstartable file, the second the fake.
    // The second answer shows the path is read again rather than kept from the first call.
    void readsTheCustomPathAtEveryCall()
    {
        const auto h = harness(Exe::Unstartable);
        QCOMPARE(describe(QCoro::waitFor(h->service->resolveChannel(u"@NASA"_s))), error(checkFailed));
        h->customPath = fakePath;
        QCOMPARE(describe(QCoro::waitFor(h->service->resolveChannel(u"@noname"_s))),
                 channel(u"YouTube channel"_s, u"UCnoname"_s, VideoSite::siteOrigin + u"/@noname"_s));
    }

    void overlappingCallsKeepTheirOwnAnswers()
    {
        const auto h = harness(Exe::Fake);
        // QCoro tasks start at once, so this call runs until the fake blocks on the gate.
        QCoro::Task<ChannelResolution> gated = h->service->resolveChannel(u"@gate"_s);
        // Turns the event loop until the gated run is recorded, so the second call cannot start
        // first.
        QTRY_COMPARE(fakeRuns().size(), 1);

        // A second call runs its own process and answers while the first still waits.
        QCOMPARE(describe(QCoro::waitFor(h->service->resolveChannel(u"@noname"_s))),
                 channel(u"YouTube channel"_s, u"UCnoname"_s, VideoSite::siteOrigin + u"/@noname"_s));
        // Still pending, so the second answer was neither held behind the first nor crossed with
        // it.
        QVERIFY(!gated.isReady());

        releaseGate();
        QCOMPARE(describe(QCoro::waitFor(gated)),
                 channel(u"Gated"_s, u"UCgate"_s, VideoSite::siteOrigin + u"/@gate"_s));
    }

    void answersAfterTheServiceIsGone_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("resolveChannel") << 0;
        QTest::newRow("resolveChannelFromVideo") << 1;
        QTest::newRow("listStreams") << 2;
    }
    // Each operation is started, then the service is destroyed while its process waits on the
    // gate; the task must still finish with the normal answer once the gate opens.
    void answersAfterTheServiceIsGone()
    {
        QFETCH(int, operation);
        const auto h = harness(Exe::Fake);
        // The coroutine touches the service only before its co_await suspends, so destroying the
        // service later leaves no use of it here.
        QCoro::Task<QString> answer = [](ChannelService &service, int operation) -> QCoro::Task<QString> {
            if (operation == 0)
                co_return describe(co_await service.resolveChannel(u"@gate"_s));
            if (operation == 1)
                co_return describe(co_await service.resolveChannelFromVideo(VideoSite::watchUrl(u"gate"_s)));
            // The stored link is empty; the listing builds its URL from the id.
            const Listing result = co_await listing(service, FavouriteChannel(u"gate"_s, u"Gate"_s, QString()));
            co_return describe(result.streams).join(u", "_s);
        }(*h->service, operation);
        QTRY_COMPARE(fakeRuns().size(), 1);

        // Destroys only the ChannelService; the harness, and with it the locator, lives until the
        // end of the test.
        h->service.reset();
        releaseGate();
        const QString expected = operation == 2 ? u"gated [Gated stream] live"_s
                                                : channel(u"Gated"_s, u"UCgate"_s, VideoSite::siteOrigin + u"/@gate"_s);
        QCOMPARE(QCoro::waitFor(answer), expected);
    }
};

// Uses a plain core application; waitFor and the QTRY macros still turn its event loop, which
// delivers the process output.
QTEST_GUILESS_MAIN(TestChannelService)
#include "tst_channel_service.moc"
