/*
 * Checks the parsing helpers that turn yt-dlp console text into structured results: download lines
 * (step, chat file, title, info file, failure), channel resolution output, flat-playlist listing
 * lines, network failures, update advice and the answers of a self-update run. Each data-driven
 * test pairs a raw input with an expected rendering, and a local describe overload flattens each
 * parsed result into one comparable string. One test runs an installed yt-dlp against a local TCP
 * server that imitates network failures, and another replays real console transcripts from a
 * shared folder. Either test skips when its input is absent.
 */
#include "core/video_site.h"
#include "services/ytdlp_output.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#ifdef Q_OS_WIN
#include <winsock2.h>
using NativeSocket = SOCKET;
#else
#include <sys/socket.h>
using NativeSocket = int;
#endif

using namespace Qt::StringLiterals;
using YtDlpOutput::Step;

namespace {

// These user-facing reasons must match, character for character, the text the parser puts into
// Failure::reason, since the rows compare against them by equality.
const QString privateReason = u"This video is private, so its chat cannot be downloaded."_s;
const QString unavailableReason = u"This video is unavailable."_s;
const QString networkReason = u"Could not reach YouTube. Check your internet connection."_s;

// Unchanged maps to an empty name, but describe never prints it because it leaves that step out
// before calling this.
QString stepName(Step step)
{
    switch (step) {
    case Step::Unchanged:
        return {};
    case Step::FetchingInfo:
        return u"fetching info"_s;
    case Step::DownloadingChat:
        return u"downloading chat"_s;
    case Step::WritingMetadata:
        return u"writing metadata"_s;
    case Step::ExtractingChat:
        return u"extracting"_s;
    }
    // Reached only for a value outside the listed enumerators, which no case above returns for.
    return u"?"_s;
}

// "step: …; file: …; title: …; error: detail → reason", leaving out what the line does not say.
QString describe(const YtDlpOutput::DownloadLine &meaning)
{
    // The parts are always added in this fixed order, so each expected string in the data tables
    // must list its fields in the same order. An empty result means the line carried no meaning at
    // all.
    QStringList parts;
    if (meaning.step != Step::Unchanged)
        parts << u"step: "_s + stepName(meaning.step);
    if (meaning.chatFile)
        parts << u"file: "_s + *meaning.chatFile;
    if (meaning.title)
        parts << u"title: "_s + *meaning.title;
    if (meaning.infoFile)
        parts << u"info: "_s + *meaning.infoFile;
    if (meaning.failure)
        parts << u"error: "_s + meaning.failure->detail + u" → "_s + meaning.failure->reason;
    return parts.join(u"; "_s);
}

// Joins name, id and link with " | ", so a missing optional becomes the single string "no channel"
// that the channel rows expect.
QString describe(const std::optional<FavouriteChannel> &channel)
{
    if (!channel)
        return u"no channel"_s;
    return channel->name() + u" | "_s + channel->channelId() + u" | "_s + channel->channelUrl();
}

// The " live" suffix is added only when isLive is set. A line that yields no stream becomes
// "skipped".
QString describe(const std::optional<YtDlpOutput::ListedStream> &stream)
{
    if (!stream)
        return u"skipped"_s;
    return stream->id + u" ["_s + stream->title + u"]"_s + (stream->isLive ? u" live"_s : QString());
}

// The lines of every fenced block of the console transcripts kept beside the repository.
QStringList realConsoleLines()
{
    QStringList lines;
    // QUILLORY_SHARED_DIR comes from the build, and string-literal concatenation fixes the folder
    // path at compile time.
    const QDir dir(QStringLiteral(QUILLORY_SHARED_DIR "/realdata/console"));
    for (const QString &name : dir.entryList({u"*.md"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is skipped silently. If no lines are gathered at all,
        // realConsoleOutput skips rather than fails.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inBlock = false;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            // Each fence line toggles the state, so only text between an opening and a closing
            // fence is kept. The fence lines themselves, and all prose outside the fences, are
            // dropped.
            if (line.startsWith(u"```"_s))
                inBlock = !inBlock;
            else if (inBlock)
                lines << line;
        }
    }
    return lines;
}

} // namespace

// Private slots become test functions, and each *_data slot feeds rows to the slot of the same
// name without the suffix.
class TestYtDlpOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The lines of a download run, shaped as yt-dlp prints them.
    void downloadLines_data()
    {
        // The meaning column holds describe's rendering of the parsed line. An empty string
        // asserts that the line is recognised as carrying nothing.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("meaning");
        const QString chat = u"/home/ann/Chats/Morning Talk [Qu1llory42].live_chat.json"_s;

        // Extraction of the link counts as its own step, while every "[youtube] id: Downloading …"
        // line maps to fetching info.
        QTest::newRow("extracting the link")
            << u"[youtube] Extracting URL: https://www.youtube.com/watch?v=Qu1llory42"_s << u"step: extracting"_s;
        QTest::newRow("webpage") << u"[youtube] Qu1llory42: Downloading webpage"_s << u"step: fetching info"_s;
        QTest::newRow("player API")
            << u"[youtube] Qu1llory42: Downloading android player API JSON"_s << u"step: fetching info"_s;
        // Announcing which subtitles will be fetched changes nothing. Only the "Writing video
        // subtitles to:" marker sets the chat file.
        QTest::newRow("subtitles to fetch") << u"[info] Qu1llory42: Downloading subtitles: live_chat"_s << QString();
        // The title is taken from the file name. For example, "Morning Talk
        // [Qu1llory42].live_chat.json" loses its suffix and its trailing " [id]" and yields
        // "Morning Talk".
        QTest::newRow("subtitles announced")
            << u"[info] Writing video subtitles to: "_s + chat
            << u"step: downloading chat; file: "_s + chat + u"; title: Morning Talk"_s;
        // Blanks around the path are trimmed before the path becomes the file, and a relative path
        // is kept as printed.
        QTest::newRow("relative path, spaces around it")
            << u"[info] Writing video subtitles to:   Morning Talk [Qu1llory42].live_chat.json  "_s
            << u"step: downloading chat; file: Morning Talk [Qu1llory42].live_chat.json; title: Morning Talk"_s;
        // Only the last bracketed group is removed as the id, so "🔴 Q&A [live] [Qu1llory42]" keeps
        // "[live]" in its title.
        QTest::newRow("brackets and emoji in the title")
            << u"[info] Writing video subtitles to: /c/🔴 Q&A [live] [Qu1llory42].live_chat.json"_s
            << u"step: downloading chat; file: /c/🔴 Q&A [live] [Qu1llory42].live_chat.json; title: 🔴 Q&A [live]"_s;
        // With no " [" group in the name, no title is derived, but the file is still reported.
        QTest::newRow("no id in the name")
            << u"[info] Writing video subtitles to: /c/chat.live_chat.json"_s
            << u"step: downloading chat; file: /c/chat.live_chat.json"_s;
#ifdef Q_OS_WIN
        // yt-dlp.exe names the files with Windows' separators; the app, with Qt's.
        const QString windowsChat = u"C:/Users/Ann/Chats/Morning Talk [Qu1llory42]"_s;
        // Backslashes in the printed path are expected back with forward slashes, for both the
        // chat file and the info file.
        QTest::newRow("Windows path")
            << u"[info] Writing video subtitles to: C:\\Users\\Ann\\Chats\\Morning Talk [Qu1llory42].live_chat.json"_s
            << u"step: downloading chat; file: "_s + windowsChat + u".live_chat.json; title: Morning Talk"_s;
        QTest::newRow("Windows path of the metadata")
            << u"[info] Writing video metadata as JSON to: C:\\Users\\Ann\\Chats\\Morning Talk [Qu1llory42].info.json"_s
            << u"step: writing metadata; info: "_s + windowsChat + u".info.json"_s;
#endif
        // A marker followed by blanks only still sets the step, but it yields neither a file nor a
        // title.
        QTest::newRow("no path") << u"[info] Writing video subtitles to:  "_s << u"step: downloading chat"_s;
        // When the tag is not "[info]", the expected meaning is a title alone, with no step and no
        // file.
        QTest::newRow("marker without [info]: a title, no file")
            << u"[download] Writing video subtitles to: /c/Other [Qu1llory42].live_chat.json"_s
            << u"title: Other"_s;
        QTest::newRow("metadata")
            << u"[info] Writing video metadata as JSON to: /home/ann/Chats/Morning Talk [Qu1llory42].info.json"_s
            << u"step: writing metadata; info: /home/ann/Chats/Morning Talk [Qu1llory42].info.json"_s;
        QTest::newRow("metadata already there") << u"[info] Video metadata is already present"_s << QString();
        QTest::newRow("chat downloader") << u"[youtube_live_chat_replay] Downloading live chat"_s << QString();
        QTest::newRow("fragments") << u"[youtube_live_chat_replay] Total fragments: unknown (live)"_s << QString();
        QTest::newRow("destination") << u"[download] Destination: "_s + chat << QString();
        QTest::newRow("progress") << u"[download]  42.17KiB at  1.02MiB/s (00:00)"_s << QString();
        QTest::newRow("warning") << u"WARNING: [youtube] Qu1llory42: nsig extraction failed"_s << QString();
        // An empty line must parse to nothing rather than fail.
        QTest::newRow("empty") << QString() << QString();

        // Error rows expect the detail to be the text after "ERROR:", trimmed, followed by the
        // mapped reason.
        QTest::newRow("private")
            << u"ERROR: [youtube] Qu1llory42: Video unavailable. This video is private"_s
            << u"error: [youtube] Qu1llory42: Video unavailable. This video is private → "_s + privateReason;
        // "Private video" in different capitals still maps to the private reason, so the match
        // ignores case.
        QTest::newRow("private, in capitals")
            << u"ERROR: [youtube] Qu1llory42: Private video. Sign in if you've been granted access"_s
            << u"error: [youtube] Qu1llory42: Private video. Sign in if you've been granted access → "_s
                   + privateReason;
        QTest::newRow("unavailable") << u"ERROR: [youtube] Qu1llory42: Video unavailable"_s
                                     << u"error: [youtube] Qu1llory42: Video unavailable → "_s + unavailableReason;
        // An error with no known cause uses its own detail as the reason, as this row shows by
        // repeating it after the arrow.
        QTest::newRow("other reason")
            << u"ERROR: [youtube] Qu1llory42: This live event will begin in 3 hours."_s
            << u"error: [youtube] Qu1llory42: This live event will begin in 3 hours. → [youtube] Qu1llory42: This "
               u"live event will begin in 3 hours."_s;
        // "ERROR:" followed by blanks trims to an empty detail and an empty reason, which describe
        // renders as "error:  → ".
        QTest::newRow("bare") << u"ERROR:   "_s << u"error:  → "_s;
        // The system's refusals, read before any word of the path that follows ("private" here).
        const QString tooLong = u"The file name is too long for the download folder. Choose a folder with a shorter "
                                u"path."_s;
        const QString refused = u"The download folder cannot be written to. Choose another folder, or check that you "
                                u"may save files there."_s;
        // The first two entries are name-length errors and the remaining three are access
        // refusals. The index test below depends on this order, and every path contains "Private"
        // to show that the operating system's error wins over the private check.
        const QStringList fileErrors{
            u"Unable to download video subtitles for 'live_chat': [Errno 36] File name too long: '/c/Private [x]'"_s,
            u"Unable to download video subtitles for 'live_chat': [WinError 206] The filename or extension is too "
            u"long: 'C:\\Private'"_s,
            u"Unable to download video subtitles for 'live_chat': [Errno 13] Permission denied: '/c/Private [x]'"_s,
            u"Unable to download video subtitles for 'live_chat': [WinError 5] Access is denied: 'C:\\Private'"_s,
            u"unable to open for writing: [Errno 30] Read-only file system: '/media/Private [x].part'"_s,
        };
        for (const QString &detail : fileErrors) {
            // The row name is a 24-character slice starting at character 53 of each detail, which
            // keeps names short.
            QTest::newRow(qPrintable(detail.mid(53, 24)))
                << u"ERROR: "_s + detail
                << u"error: "_s + detail + u" → "_s + (fileErrors.indexOf(detail) < 2 ? tooLong : refused);
        }
        // ERROR counts only at the very start of a line, so a leading blank makes the line
        // meaningless.
        QTest::newRow("not at the start") << u"  ERROR: [youtube] Qu1llory42: Private video"_s << QString();
    }
    void downloadLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, meaning);
        // Rendering the parsed result through describe lets one string comparison cover every
        // field at once.
        QCOMPARE(describe(YtDlpOutput::readDownloadLine(line)), meaning);
    }

    // The output of the two resolution runs ("--print" of name|id|url).
    void channelOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("channel");
        // Links missing from the output are built from this origin, so the expected strings reuse
        // it instead of repeating a literal.
        const QString site = VideoSite::siteOrigin;

        // Output is split on "|" into name, id and link, and the trailing newline is not part of
        // the link.
        QTest::newRow("whole line") << u"Morning Radio|UCq1u2i3l4l5|"_s + site + u"/@morningradio\n"_s
                                    << u"Morning Radio | UCq1u2i3l4l5 | "_s + site + u"/@morningradio"_s;
        // An empty name falls back to the fixed label "YouTube channel".
        QTest::newRow("no name") << u"|UCq1u2i3l4l5|"_s + site + u"/@x\n"_s
                                 << u"YouTube channel | UCq1u2i3l4l5 | "_s + site + u"/@x"_s;
        // An empty link is rebuilt as origin + "/channel/" + id, and the "\r\n" ending is removed,
        // so Windows line ends parse the same way.
        QTest::newRow("no link") << u"Radio|UCq1u2i3l4l5|\r\n"_s
                                 << u"Radio | UCq1u2i3l4l5 | "_s + site + u"/channel/UCq1u2i3l4l5"_s;
        // An empty id, or fewer than three pieces, yields no channel. The id is the one field that
        // has no fallback.
        QTest::newRow("no id") << u"Radio||"_s + site + u"/@x\n"_s << u"no channel"_s;
        QTest::newRow("two pieces") << u"Radio|UCq1u2i3l4l5\n"_s << u"no channel"_s;
        // Only the first three pieces count, so a bar inside the name shifts the fields: "Rock",
        // "Roll" and "UCq1" become name, id and link, and the origin piece is ignored.
        QTest::newRow("a bar in the name") << u"Rock|Roll|UCq1|"_s + site + u"\n"_s << u"Rock | Roll | UCq1"_s;
        // Lines without a bar are passed over, and the first line with a bar is used, so the later
        // "Other" line is ignored.
        QTest::newRow("after other lines")
            << u"[youtube:tab] Extracting URL: "_s + site + u"/@radio/streams\n[download] Downloading playlist: "
               u"Radio - Live\nRadio|UCq1|u1\nOther|UCq2|u2\n"_s
            << u"Radio | UCq1 | u1"_s;
        // The first line with a bar decides even when it is malformed. Here "a|b" has too few
        // pieces, so the valid line after it is never reached.
        QTest::newRow("the first line with a bar decides") << u"a|b\nRadio|UCq1|u1\n"_s << u"no channel"_s;
        // Empty output yields no channel.
        QTest::newRow("nothing") << QString() << u"no channel"_s;
    }
    void channelOutput()
    {
        QFETCH(QString, output);
        QFETCH(QString, channel);
        QCOMPARE(describe(YtDlpOutput::readChannel(output)), channel);
    }

    // Lines of a listing run ("--flat-playlist --dump-json"); the channel service's own tests cover the rest.
    void listingLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stream");

        // The %1 and %2 slots take raw JSON for the title and live_status, so each row can supply
        // a string, a number or null.
        const QString entry = uR"({"_type": "url", "ie_key": "Youtube", "id": "Qu1llory42", "url": "https://www.youtube.com/watch?v=Qu1llory42", "title": %1, "description": null, "duration": 6973.0, "channel_id": "UCq1u2i3l4l5", "channel": "Radio", "timestamp": null, "live_status": %2, "view_count": 120})"_s;
        // JSON escapes such as surrogate pairs are decoded into the title, and only the "is_live"
        // status sets the live flag.
        QTest::newRow("on air") << entry.arg(uR"("Morning Talk \ud83c\udfb6 live")"_s, uR"("is_live")"_s)
                                << u"Qu1llory42 [Morning Talk 🎶 live] live"_s;
        QTest::newRow("replay") << entry.arg(uR"("Morning Talk")"_s, uR"("was_live")"_s)
                                << u"Qu1llory42 [Morning Talk]"_s;
        // A null title falls back to the id, and an upcoming entry is listed without the live
        // flag.
        QTest::newRow("upcoming, no title") << entry.arg(u"null"_s, uR"("is_upcoming")"_s)
                                            << u"Qu1llory42 [Qu1llory42]"_s;
        // The title is trimmed, and a null live status simply means not live.
        QTest::newRow("no live status") << entry.arg(uR"("  Padded  ")"_s, u"null"_s) << u"Qu1llory42 [Padded]"_s;
        // A title that is not a string drops the whole entry rather than being converted.
        QTest::newRow("a number for a title") << entry.arg(u"42"_s, uR"("is_live")"_s) << u"skipped"_s;
        // Console text, and a line of blanks alone, are not JSON objects, so they yield nothing.
        QTest::newRow("console line") << u"[youtube:tab] Extracting URL: https://www.youtube.com/@x/streams"_s
                                      << u"skipped"_s;
        QTest::newRow("blank") << u"  "_s << u"skipped"_s;
    }
    void listingLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, stream);
        QCOMPARE(describe(YtDlpOutput::readListingLine(line)), stream);
    }

    // ERROR lines of yt-dlp (and of youtube-dl, whose wording it keeps) from Linux, macOS and Windows: the first
    // is what yt-dlp printed here, offline; the others are quoted from public issue threads.
    void networkFailures_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("network");

        // Rows marked true must map to the shared network reason, and rows marked false must map
        // to some other reason.
        QTest::newRow("name not known")
            << u"ERROR: [youtube] jNQXAC9IVRw: Unable to download API page: <urlopen error [Errno -2] Name or service "
               u"not known> (caused by URLError(gaierror(-2, 'Name or service not known')))"_s
            << true;
        QTest::newRow("Windows: getaddrinfo")
            << u"ERROR: Unable to download webpage: <urlopen error [Errno 11001] getaddrinfo failed> (caused by "
               u"URLError(gaierror(11001, 'getaddrinfo failed'),))"_s
            << true;
        QTest::newRow("Windows: failed to resolve")
            << u"ERROR: Unable to obtain version info (<urllib3.connection.HTTPSConnection object at "
               u"0x00000259B9E092B0>: Failed to resolve 'api.github.com' ([Errno 11001] getaddrinfo failed)); Please "
               u"try again later or visit  https://github.com/yt-dlp/yt-dlp/releases/latest"_s
            << true;
        QTest::newRow("reset")
            << u"ERROR: Unable to download webpage: <urlopen error [Errno 104] Connection reset by peer> (caused by "
               u"URLError(ConnectionResetError(104, 'Connection reset by peer')))"_s
            << true;
        QTest::newRow("macOS: reset")
            << u"ERROR: Unable to download webpage: <urlopen error [Errno 54] Connection reset by peer> (caused by "
               u"URLError(error(54, 'Connection reset by peer'),))"_s
            << true;
        QTest::newRow("Windows: reset")
            << u"ERROR: Unable to obtain version info (<urlopen error [WinError 10054] An existing connection was "
               u"forcibly closed by the remote host>); Please try again later or visit  "
               u"https://github.com/yt-dlp/yt-dlp/releases/latest"_s
            << true;
        // Windows words its errors in the user's language.
        QTest::newRow("Windows in Chinese: reset")
            << u"ERROR: Unable to download webpage: <urlopen error [WinError 10054] 远程主机强迫关闭了一个现有的连接。> "
               u"(caused by URLError(ConnectionResetError(10054, '远程主机强迫关闭了一个现有的连接。', None, 10054, None)))"_s
            << true;
        QTest::newRow("read timed out")
            << u"ERROR: Unable to download webpage: The read operation timed out (caused by timeout('The read "
               u"operation timed out'))"_s
            << true;
        QTest::newRow("certificate")
            << u"ERROR: Unable to download webpage: <urlopen error [SSL: CERTIFICATE_VERIFY_FAILED] certificate verify "
               u"failed: unable to get local issuer certificate (_ssl.c:1123)> (caused by "
               u"URLError(SSLCertVerificationError(1, '[SSL: CERTIFICATE_VERIFY_FAILED] certificate verify failed: "
               u"unable to get local issuer certificate (_ssl.c:1123)')))"_s
            << true;

        // Failures of the video itself or of the site's answer are not the network's.
        QTest::newRow("bot check")
            << u"ERROR: [youtube] qo6eAP-kiu4: Sign in to confirm you’re not a bot. Use --cookies-from-browser or "
               u"--cookies for the authentication."_s
            << false;
        QTest::newRow("members only")
            << u"ERROR: [youtube] G2Bqz7nun_U: Join this channel to get access to members-only content like this "
               u"video, and other exclusive perks."_s
            << false;
        QTest::newRow("upcoming") << u"ERROR: [youtube] WYrb5zvIwvE: This live event will begin in 9 hours."_s << false;
        // HTTP errors and answers that fail to parse come from a server that was reached, so they
        // do not count as network failures.
        QTest::newRow("not found")
            << u"ERROR: Unable to download video subtitles for 'live_chat': HTTP Error 404: Not Found"_s << false;
        QTest::newRow("answer not JSON")
            << u"ERROR: Unable to download video subtitles for 'live_chat': Expecting value: line 1 column 1 (char 0)"_s
            << false;
    }
    void networkFailures()
    {
        QFETCH(QString, line);
        QFETCH(bool, network);
        // Every row is an ERROR line, so a failure must always be present.
        const std::optional<YtDlpOutput::Failure> failure = YtDlpOutput::readDownloadLine(line).failure;
        QVERIFY(failure);
        // mid(6) drops the six characters of "ERROR:" and trimming removes the blank, which
        // reproduces how the parser builds the detail.
        QCOMPARE(failure->detail, line.mid(6).trimmed());
        QCOMPARE(failure->reason == networkReason, network);
        // isNetworkFailure is checked directly on the detail too, so the reason mapping and the
        // predicate must agree on every row.
        QCOMPARE(YtDlpOutput::isNetworkFailure(failure->detail), network);
    }

    // The real yt-dlp, run here against sockets on this computer that fail as the network does.
    void networkFailuresOfTheRealYtDlp_data()
    {
        QTest::addColumn<QString>("failure");
        // Each tag picks how the link or server below misbehaves: an unresolvable name, a closed
        // port, a reset, no answer, or plain text in reply to TLS.
        QTest::newRow("name not known") << u"name"_s;
        QTest::newRow("refused") << u"refused"_s;
        QTest::newRow("reset") << u"reset"_s;
        QTest::newRow("timed out") << u"silent"_s;
        QTest::newRow("secure connection") << u"plain"_s;
    }
    void networkFailuresOfTheRealYtDlp()
    {
        QFETCH(QString, failure);
        const QString ytDlp = QStandardPaths::findExecutable(u"yt-dlp"_s);
        // Without an installed yt-dlp on the PATH this test skips rather than fails.
        if (ytDlp.isEmpty())
            QSKIP("yt-dlp is not installed");

        QTcpServer server;
        // Listening on loopback with port 0 lets the system pick a free port, and serverPort
        // reports it for the link.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString origin = u"127.0.0.1:"_s + QString::number(server.serverPort());
        QString link = u"http://"_s + origin + u"/watch"_s;
        // The .invalid top-level domain is reserved and never resolves, so yt-dlp fails at name
        // lookup before any connection.
        if (failure == u"name")
            link = u"http://quillory.invalid/watch"_s; // a name that never resolves
        else if (failure == u"refused")
            server.close();
        else if (failure == u"plain")
            link = u"https://"_s + origin + u"/watch"_s;
        // The handlers react only once a request arrives. The lambda captures the tag by value and
        // the server by reference, which stays valid while the test runs its wait loop.
        connect(&server, &QTcpServer::newConnection, &server, [&server, failure] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, failure] {
                // On Windows, setsockopt needs a SOCKET handle and a const char pointer, and
                // NativeSocket with the cast satisfies both that and the POSIX signature.
                if (failure == u"reset") {
                    // Closing with a zero linger time resets the connection.
                    const linger now{1, 0};
                    ::setsockopt(NativeSocket(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                                 reinterpret_cast<const char *>(&now), sizeof now);
                    // abort closes without a graceful shutdown, and with linger set to zero the
                    // peer sees a reset instead of a normal end of stream.
                    socket->abort();
                } else if (failure == u"plain") {
                    // A bare HTTP response sent where a TLS handshake is expected makes yt-dlp
                    // report a secure-connection error.
                    socket->write("HTTP/1.0 200 OK\r\n\r\nnot a secure connection");
                    socket->disconnectFromHost();
                } // "silent" never answers
            });
        });

        QProcess ytDlpRun;
        // Merging channels makes the ERROR lines that yt-dlp writes to standard error readable
        // through readAll.
        ytDlpRun.setProcessChannelMode(QProcess::MergedChannels);
        // The one-second socket timeout lets the silent case fail fast, and the utf-8 encoding
        // keeps fromUtf8 below correct on every platform.
        ytDlpRun.start(ytDlp, {u"--no-warnings"_s, u"--encoding"_s, u"utf-8"_s, u"--socket-timeout"_s, u"1"_s, link});
        // qWaitFor runs the event loop, so the server's slots fire while yt-dlp runs. The wait
        // gives up after 60 seconds.
        QVERIFY(QTest::qWaitFor([&ytDlpRun] { return ytDlpRun.state() == QProcess::NotRunning; }, 60'000));
        const QStringList lines = QString::fromUtf8(ytDlpRun.readAll()).split(u'\n');
        // The search runs from the end, so the last ERROR line is tested. On failure, the whole
        // output becomes the message.
        const auto error = std::find_if(lines.crbegin(), lines.crend(),
                                        [](const QString &line) { return line.startsWith(u"ERROR:"_s); });
        QVERIFY2(error != lines.crend(), qPrintable(lines.join(u'\n')));
        const std::optional<YtDlpOutput::Failure> meaning = YtDlpOutput::readDownloadLine(*error).failure;
        QVERIFY(meaning);
        // Whatever the imitated failure, the reason must be the shared network reason.
        QVERIFY2(meaning->reason == networkReason, qPrintable(*error));
    }

    // yt-dlp adds its advice to check for a newer version to every failure it did not expect (as when YouTube's
    // pages have changed under it); YouTube asks an old copy to sign in more often. Both suggest an update.
    void updateAdvice_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("advised");
        // The advice text contains doubled blanks, as yt-dlp prints it. The row at 398 checks that
        // a single blank is matched as well.
        const QString advice = u"please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out "
                               u"the appropriate issue template. Confirm you are on the latest version using  yt-dlp -U"_s;

        QTest::newRow("advice after a failed extraction")
            << u"ERROR: [youtube] Qu1llory42: Unable to extract yt initial data; "_s + advice << true;
        QTest::newRow("advice after its cause")
            << u"ERROR: [youtube] Qu1llory42: Unable to extract nsig function code (caused by "
               u"RegexNotFoundError('Unable to extract Initial JS player n function name')); "_s + advice
            << true;
        QTest::newRow("advice as a sentence of its own, one blank")
            << u"ERROR: [youtube] Qu1llory42: Failed to extract any player response. Please report this issue on "
               u"https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you "
               u"are on the latest version using yt-dlp -U"_s
            << true;
        // The bot check is recognised with both the typographic and the plain apostrophe.
        QTest::newRow("bot check, typographic apostrophe")
            << u"ERROR: [youtube] Qu1llory42: Sign in to confirm you’re not a bot. Use --cookies-from-browser or "
               u"--cookies for the authentication."_s
            << true;
        QTest::newRow("bot check, plain apostrophe")
            << u"ERROR: [youtube] Qu1llory42: Sign in to confirm you're not a bot. This helps protect our community."_s
            << true;
        // A sign-in for age does not set updateAdvised, so only the bot wording triggers it, not
        // every sign-in request.
        QTest::newRow("age check: a sign-in that an update does not fix")
            << u"ERROR: [youtube] Qu1llory42: Sign in to confirm your age. This video may be inappropriate for some "
               u"users. Use --cookies-from-browser or --cookies for the authentication."_s
            << false;
        QTest::newRow("private") << u"ERROR: [youtube] Qu1llory42: Video unavailable. This video is private"_s << false;
        QTest::newRow("no chat") << u"ERROR: Unable to download video subtitles for 'live_chat': HTTP Error 404: Not "
                                    u"Found"_s
                                 << false;
        // The advice inside a WARNING line is ignored, because only ERROR lines yield a failure.
        QTest::newRow("advice in a warning") << u"WARNING: [youtube] Qu1llory42: nsig extraction failed: "_s + advice
                                             << false;
    }
    void updateAdvice()
    {
        QFETCH(QString, line);
        QFETCH(bool, advised);
        const std::optional<YtDlpOutput::Failure> failure = YtDlpOutput::readDownloadLine(line).failure;
        // A line with no failure counts as not advised, which lets warning rows be expected as
        // false.
        QCOMPARE(failure && failure->updateAdvised, advised);
        // yt-dlp's advice speaks of its command line: the reason says it in plain words.
        if (advised) {
            // Advised failures get one of two fixed reasons: the bot wording when the detail
            // mentions a bot, and otherwise the reason that the page could not be read.
            QCOMPARE(failure->reason, failure->detail.contains(u"not a bot"_s)
                                          ? u"YouTube asked yt-dlp to sign in to confirm that it is not a bot."_s
                                          : u"yt-dlp could not read this video's page. YouTube may have changed it "
                                            u"since this copy of yt-dlp was made."_s);
        }
    }

    // What "yt-dlp -U" prints, in the words of today's releases, of those before 2023.11 and of Debian's build.
    void updateAnswers_data()
    {
        QTest::addColumn<QStringList>("lines");
        // The outcome is stored as an int because the enum is not a registered test type. It is
        // converted back for the comparison.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("version");
        const QString site = u"https://github.com/yt-dlp/yt-dlp/releases/latest"_s;
        using Outcome = YtDlpOutput::UpdateOutcome;

        // The version is taken from the "Updated yt-dlp to" line, using the part after the channel
        // name and "@". The earlier lines do not set it.
        QTest::newRow("updated") << QStringList{u"Current version: stable@2023.03.04 from yt-dlp/yt-dlp"_s,
                                                u"Latest version: stable@2026.10.26 from yt-dlp/yt-dlp"_s,
                                                u"Current Build Hash: 0a1b2c"_s,
                                                u"Updating to stable@2026.10.26 from yt-dlp/yt-dlp ..."_s,
                                                u"Updated yt-dlp to stable@2026.10.26 from yt-dlp/yt-dlp"_s}
                                 << int(Outcome::Updated) << u"2026.10.26"_s;
        QTest::newRow("updated, nightly") << QStringList{u"Updated yt-dlp to nightly@2026.10.26.232816 from "
                                                         u"yt-dlp/yt-dlp-nightly-builds"_s}
                                          << int(Outcome::Updated) << u"2026.10.26.232816"_s;
        // When a build number follows the tag, the build number becomes the version.
        QTest::newRow("updated to a build of a tag")
            << QStringList{u"Updated yt-dlp to stable@2026.10.26 build 2026.10.26.1 from yt-dlp/yt-dlp"_s}
            << int(Outcome::Updated) << u"2026.10.26.1"_s;
        // The older wording "version X;" is also read, and it yields X without the trailing
        // semicolon.
        QTest::newRow("updated, before 2023.03")
            << QStringList{u"Updated yt-dlp to version 2021.12.27; Restart yt-dlp to use the new version"_s}
            << int(Outcome::Updated) << u"2021.12.27"_s;
        // An ERROR after a successful update does not change the Updated outcome, but it is still
        // reported in answer.error.
        QTest::newRow("updated, restart refused")
            << QStringList{u"Updated yt-dlp to stable@2026.10.26 from yt-dlp/yt-dlp"_s,
                           u"ERROR: Automatically restarting into unverified builds is disabled for security reasons. "
                           u"Restart yt-dlp to use the updated version"_s}
            << int(Outcome::Updated) << u"2026.10.26"_s;
        // Up-to-date answers carry no version, so the version column is empty whenever the outcome
        // is not Updated.
        QTest::newRow("up to date") << QStringList{u"Latest version: stable@2026.10.26 from yt-dlp/yt-dlp"_s,
                                                   u"yt-dlp is up to date (stable@2026.10.26 from yt-dlp/yt-dlp)"_s}
                                    << int(Outcome::UpToDate) << QString();
        QTest::newRow("up to date, 2023") << QStringList{u"Available version: stable@2023.03.04, Current version: "
                                                         u"stable@2023.03.04"_s,
                                                         u"yt-dlp is up to date (stable@2023.03.04)"_s}
                                          << int(Outcome::UpToDate) << QString();

        // Builds the common prefix of version lines before the ERROR line, so each refusal row
        // differs only in its reason.
        const auto refused = [](const QString &reason) {
            return QStringList{u"Current version: stable@2023.03.04 from yt-dlp/yt-dlp"_s,
                               u"Latest version: stable@2026.10.26 from yt-dlp/yt-dlp"_s, u"ERROR: "_s + reason};
        };
        QTest::newRow("pip") << refused(u"You installed yt-dlp with pip or using the wheel from PyPi; Use that to "
                                        u"update"_s)
                             << int(Outcome::CannotUpdateItself) << QString();
        QTest::newRow("package manager")
            << refused(u"You installed yt-dlp from a manual build or with a package manager; Use that to update"_s)
            << int(Outcome::CannotUpdateItself) << QString();
        QTest::newRow("package manager, 2023")
            << refused(u"You installed yt-dlp with a package manager or setup.py; Use that to update"_s)
            << int(Outcome::CannotUpdateItself) << QString();
        // The distribution build's wording uses "you should use that to update" and is also read
        // as unable to update itself.
        QTest::newRow("Debian") << QStringList{u"Available version: stable@2026.10.26, Current version: "
                                               u"stable@2023.03.04"_s,
                                               u"ERROR: As yt-dlp has been installed via apt, you should use that to "
                                               u"update.  If you're on a stable release, also check backports."_s}
                                << int(Outcome::CannotUpdateItself) << QString();
        QTest::newRow("unpacked Windows folder")
            << refused(u"Auto-update is not supported for unpackaged Windows executable; Re-download the latest "
                       u"release"_s)
            << int(Outcome::CannotUpdateItself) << QString();
        QTest::newRow("from source")
            << refused(u"You cannot update when running from source code; Use git to pull the latest changes"_s)
            << int(Outcome::CannotUpdateItself) << QString();
        QTest::newRow("unofficial build")
            << refused(u"You are using an unofficial build of yt-dlp; Build the executable again"_s)
            << int(Outcome::CannotUpdateItself) << QString();

        // Version-info errors caused by a failed lookup, and the older form with no cause at all,
        // both mean NoNetwork.
        QTest::newRow("offline") << QStringList{u"ERROR: Unable to obtain version info (<urlopen error [Errno -3] "
                                                u"Temporary failure in name resolution>); Please try again later or "
                                                u"visit  "_s + site}
                                 << int(Outcome::NoNetwork) << QString();
        QTest::newRow("offline, before 2023.11")
            << QStringList{u"ERROR: Unable to obtain version info; Please try again later or visit  "_s + site}
            << int(Outcome::NoNetwork) << QString();
        QTest::newRow("offline while downloading")
            << QStringList{u"Updating to stable@2026.10.26 from yt-dlp/yt-dlp ..."_s,
                           u"ERROR: Unable to fetch updates: <urlopen error [Errno 104] Connection reset by peer>; "
                           u"visit  https://github.com/yt-dlp/yt-dlp/releases/tag/2026.10.26"_s}
            << int(Outcome::NoNetwork) << QString();
        // An HTTP error while reading version info is an answer from the site, so it maps to
        // Failed rather than NoNetwork.
        QTest::newRow("the site refused")
            << QStringList{u"ERROR: Unable to obtain version info (HTTP Error 403: rate limit exceeded); Please try "
                           u"again later or visit  "_s + site}
            << int(Outcome::Failed) << QString();
        QTest::newRow("no write access")
            << QStringList{u"Updating to stable@2026.10.26 from yt-dlp/yt-dlp ..."_s,
                           u"ERROR: Unable to write to C:\\Program Files\\yt-dlp.exe; try running as administrator"_s}
            << int(Outcome::Failed) << QString();
        QTest::newRow("older Python")
            << QStringList{u"ERROR: yt-dlp cannot be updated to 2026.10.26 since you are on an older Python version "
                           u"or your operating system is not compatible with the requested build"_s}
            << int(Outcome::Failed) << QString();
        // Empty output maps to Failed, with no version and no error.
        QTest::newRow("nothing") << QStringList{} << int(Outcome::Failed) << QString();
    }
    void updateAnswers()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, outcome);
        QFETCH(QString, version);
        const YtDlpOutput::UpdateAnswer answer = YtDlpOutput::readUpdate(lines);
        QCOMPARE(int(answer.outcome), outcome);
        QCOMPARE(answer.version, version);
        const auto error = std::find_if(lines.crbegin(), lines.crend(),
                                        [](const QString &line) { return line.startsWith(u"ERROR: "_s); });
        // The error is expected to be the text after "ERROR: " on the last ERROR line, or empty
        // when there is none, mirroring how the network test picks its line.
        QCOMPARE(answer.error, error == lines.crend() ? QString() : error->mid(7));
    }

    void liveChatFiles()
    {
        // Only names ending in ".live_chat.json" are chat files. An info file, or a partial
        // download ending in ".part", is rejected.
        QVERIFY(YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].live_chat.json"_s));
        QVERIFY(!YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].info.json"_s));
        QVERIFY(!YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].live_chat.json.part"_s));
    }

    // Real console output of yt-dlp, read where it lies beside the repository.
    void realConsoleOutput()
    {
        // These checks hold for every real line rather than for chosen rows, and the counts at the
        // end guard against an empty or unrelated transcript.
        const QStringList lines = realConsoleLines();
        if (lines.isEmpty())
            QSKIP("no real console output beside the repository (../shared/realdata/console)");
        int fetching = 0;
        int errors = 0;
        int subtitles = 0;
        for (const QString &line : lines) {
            const YtDlpOutput::DownloadLine meaning = YtDlpOutput::readDownloadLine(line);
            const QByteArray context = line.toUtf8();
            // Every "[youtube] … : Downloading" line must map to the fetching step.
            if (line.startsWith(u"[youtube] "_s) && line.contains(u": Downloading "_s)) {
                QVERIFY2(meaning.step == Step::FetchingInfo, context);
                ++fetching;
            }
            // Each ERROR line needs a non-empty reason, and any other line must yield no failure.
            if (line.startsWith(u"ERROR: "_s)) {
                QVERIFY2(meaning.failure && !meaning.failure->reason.isEmpty(), context);
                // Any mention of "private", in any case, must map to the private reason, matching
                // the capitalised row above.
                if (line.contains(u"private"_s, Qt::CaseInsensitive))
                    QCOMPARE(meaning.failure->reason, privateReason);
                // In real output only the bot check is expected to advise an update, since no
                // transcript line is expected to carry the advice text.
                QCOMPARE(meaning.failure->updateAdvised, line.contains(u"not a bot"_s));
                ++errors;
            } else {
                QVERIFY2(!meaning.failure, context);
            }
            if (line.startsWith(u"[info] Writing video subtitles to: "_s)) {
                QVERIFY2(meaning.step == Step::DownloadingChat && meaning.chatFile, context);
                // The reported file must end the printed line, and a title is expected exactly
                // when the file name contains " [".
                QVERIFY2(line.endsWith(*meaning.chatFile), context);
                QCOMPARE(meaning.title.has_value(), meaning.chatFile->contains(u" ["_s));
                ++subtitles;
            }
            // A listing entry may come only from a line starting with "{", so no console line is
            // mistaken for JSON.
            QVERIFY2(!YtDlpOutput::readListingLine(line) || line.startsWith(u'{'), context);
        }
        // The thresholds only require that each kind of line occurs in the transcripts at all,
        // with more than five fetching lines.
        QVERIFY(fetching > 5);
        QVERIFY(errors > 0);
        QVERIFY(subtitles > 0);
    }
};

// A GUI-less main creates a QCoreApplication, whose event loop the sockets and qWaitFor need.
QTEST_GUILESS_MAIN(TestYtDlpOutput)
#include "tst_ytdlp_output.moc"
