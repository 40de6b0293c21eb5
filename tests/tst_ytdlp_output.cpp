#include "core/video_site.h"
#include "services/ytdlp_output.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using YtDlpOutput::Step;

namespace {

const QString privateReason = u"This video is private, so its chat cannot be downloaded."_s;
const QString unavailableReason = u"This video is unavailable."_s;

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
    return u"?"_s;
}

// "step: …; file: …; title: …; error: detail → reason", leaving out what the line does not say.
QString describe(const YtDlpOutput::DownloadLine &meaning)
{
    QStringList parts;
    if (meaning.step != Step::Unchanged)
        parts << u"step: "_s + stepName(meaning.step);
    if (meaning.chatFile)
        parts << u"file: "_s + *meaning.chatFile;
    if (meaning.title)
        parts << u"title: "_s + *meaning.title;
    if (meaning.failure)
        parts << u"error: "_s + meaning.failure->detail + u" → "_s + meaning.failure->reason;
    return parts.join(u"; "_s);
}

QString describe(const std::optional<FavouriteChannel> &channel)
{
    if (!channel)
        return u"no channel"_s;
    return channel->name() + u" | "_s + channel->channelId() + u" | "_s + channel->channelUrl();
}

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
    const QDir dir(QStringLiteral(QUILLORY_SHARED_DIR "/realdata/console"));
    for (const QString &name : dir.entryList({u"*.md"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inBlock = false;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(u"```"_s))
                inBlock = !inBlock;
            else if (inBlock)
                lines << line;
        }
    }
    return lines;
}

} // namespace

class TestYtDlpOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The lines of a download run, shaped as yt-dlp prints them.
    void downloadLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("meaning");
        const QString chat = u"/home/ann/Chats/Morning Talk [Qu1llory42].live_chat.json"_s;

        QTest::newRow("extracting the link")
            << u"[youtube] Extracting URL: https://www.youtube.com/watch?v=Qu1llory42"_s << u"step: extracting"_s;
        QTest::newRow("webpage") << u"[youtube] Qu1llory42: Downloading webpage"_s << u"step: fetching info"_s;
        QTest::newRow("player API")
            << u"[youtube] Qu1llory42: Downloading android player API JSON"_s << u"step: fetching info"_s;
        QTest::newRow("subtitles to fetch") << u"[info] Qu1llory42: Downloading subtitles: live_chat"_s << QString();
        QTest::newRow("subtitles announced")
            << u"[info] Writing video subtitles to: "_s + chat
            << u"step: downloading chat; file: "_s + chat + u"; title: Morning Talk"_s;
        QTest::newRow("relative path, spaces around it")
            << u"[info] Writing video subtitles to:   Morning Talk [Qu1llory42].live_chat.json  "_s
            << u"step: downloading chat; file: Morning Talk [Qu1llory42].live_chat.json; title: Morning Talk"_s;
        QTest::newRow("brackets and emoji in the title")
            << u"[info] Writing video subtitles to: /c/🔴 Q&A [live] [Qu1llory42].live_chat.json"_s
            << u"step: downloading chat; file: /c/🔴 Q&A [live] [Qu1llory42].live_chat.json; title: 🔴 Q&A [live]"_s;
        QTest::newRow("no id in the name")
            << u"[info] Writing video subtitles to: /c/chat.live_chat.json"_s
            << u"step: downloading chat; file: /c/chat.live_chat.json"_s;
        QTest::newRow("no path") << u"[info] Writing video subtitles to:  "_s << u"step: downloading chat"_s;
        QTest::newRow("marker without [info]: a title, no file")
            << u"[download] Writing video subtitles to: /c/Other [Qu1llory42].live_chat.json"_s
            << u"title: Other"_s;
        QTest::newRow("metadata")
            << u"[info] Writing video metadata as JSON to: /home/ann/Chats/Morning Talk [Qu1llory42].info.json"_s
            << u"step: writing metadata"_s;
        QTest::newRow("chat downloader") << u"[youtube_live_chat_replay] Downloading live chat"_s << QString();
        QTest::newRow("fragments") << u"[youtube_live_chat_replay] Total fragments: unknown (live)"_s << QString();
        QTest::newRow("destination") << u"[download] Destination: "_s + chat << QString();
        QTest::newRow("progress") << u"[download]  42.17KiB at  1.02MiB/s (00:00)"_s << QString();
        QTest::newRow("warning") << u"WARNING: [youtube] Qu1llory42: nsig extraction failed"_s << QString();
        QTest::newRow("empty") << QString() << QString();

        QTest::newRow("private")
            << u"ERROR: [youtube] Qu1llory42: Video unavailable. This video is private"_s
            << u"error: [youtube] Qu1llory42: Video unavailable. This video is private → "_s + privateReason;
        QTest::newRow("private, in capitals")
            << u"ERROR: [youtube] Qu1llory42: Private video. Sign in if you've been granted access"_s
            << u"error: [youtube] Qu1llory42: Private video. Sign in if you've been granted access → "_s
                   + privateReason;
        QTest::newRow("unavailable") << u"ERROR: [youtube] Qu1llory42: Video unavailable"_s
                                     << u"error: [youtube] Qu1llory42: Video unavailable → "_s + unavailableReason;
        QTest::newRow("other reason")
            << u"ERROR: [youtube] Qu1llory42: This live event will begin in 3 hours."_s
            << u"error: [youtube] Qu1llory42: This live event will begin in 3 hours. → [youtube] Qu1llory42: This "
               u"live event will begin in 3 hours."_s;
        QTest::newRow("bare") << u"ERROR:   "_s << u"error:  → "_s;
        QTest::newRow("not at the start") << u"  ERROR: [youtube] Qu1llory42: Private video"_s << QString();
    }
    void downloadLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, meaning);
        QCOMPARE(describe(YtDlpOutput::readDownloadLine(line)), meaning);
    }

    // The output of the two resolution runs ("--print" of name|id|url).
    void channelOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("channel");
        const QString site = VideoSite::siteOrigin;

        QTest::newRow("whole line") << u"Morning Radio|UCq1u2i3l4l5|"_s + site + u"/@morningradio\n"_s
                                    << u"Morning Radio | UCq1u2i3l4l5 | "_s + site + u"/@morningradio"_s;
        QTest::newRow("no name") << u"|UCq1u2i3l4l5|"_s + site + u"/@x\n"_s
                                 << u"YouTube channel | UCq1u2i3l4l5 | "_s + site + u"/@x"_s;
        QTest::newRow("no link") << u"Radio|UCq1u2i3l4l5|\r\n"_s
                                 << u"Radio | UCq1u2i3l4l5 | "_s + site + u"/channel/UCq1u2i3l4l5"_s;
        QTest::newRow("no id") << u"Radio||"_s + site + u"/@x\n"_s << u"no channel"_s;
        QTest::newRow("two pieces") << u"Radio|UCq1u2i3l4l5\n"_s << u"no channel"_s;
        QTest::newRow("a bar in the name") << u"Rock|Roll|UCq1|"_s + site + u"\n"_s << u"Rock | Roll | UCq1"_s;
        QTest::newRow("after other lines")
            << u"[youtube:tab] Extracting URL: "_s + site + u"/@radio/streams\n[download] Downloading playlist: "
               u"Radio - Live\nRadio|UCq1|u1\nOther|UCq2|u2\n"_s
            << u"Radio | UCq1 | u1"_s;
        QTest::newRow("the first line with a bar decides") << u"a|b\nRadio|UCq1|u1\n"_s << u"no channel"_s;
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

        const QString entry = uR"({"_type": "url", "ie_key": "Youtube", "id": "Qu1llory42", "url": "https://www.youtube.com/watch?v=Qu1llory42", "title": %1, "description": null, "duration": 6973.0, "channel_id": "UCq1u2i3l4l5", "channel": "Radio", "timestamp": null, "live_status": %2, "view_count": 120})"_s;
        QTest::newRow("on air") << entry.arg(uR"("Morning Talk \ud83c\udfb6 live")"_s, uR"("is_live")"_s)
                                << u"Qu1llory42 [Morning Talk 🎶 live] live"_s;
        QTest::newRow("replay") << entry.arg(uR"("Morning Talk")"_s, uR"("was_live")"_s)
                                << u"Qu1llory42 [Morning Talk]"_s;
        QTest::newRow("upcoming, no title") << entry.arg(u"null"_s, uR"("is_upcoming")"_s)
                                            << u"Qu1llory42 [Qu1llory42]"_s;
        QTest::newRow("no live status") << entry.arg(uR"("  Padded  ")"_s, u"null"_s) << u"Qu1llory42 [Padded]"_s;
        QTest::newRow("a number for a title") << entry.arg(u"42"_s, uR"("is_live")"_s) << u"skipped"_s;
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

    void liveChatFiles()
    {
        QVERIFY(YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].live_chat.json"_s));
        QVERIFY(!YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].info.json"_s));
        QVERIFY(!YtDlpOutput::isLiveChatFile(u"/c/Talk [Qu1llory42].live_chat.json.part"_s));
    }

    // Real console output of yt-dlp, read where it lies beside the repository.
    void realConsoleOutput()
    {
        const QStringList lines = realConsoleLines();
        if (lines.isEmpty())
            QSKIP("no real console output beside the repository (../shared/realdata/console)");
        int fetching = 0;
        int errors = 0;
        int subtitles = 0;
        for (const QString &line : lines) {
            const YtDlpOutput::DownloadLine meaning = YtDlpOutput::readDownloadLine(line);
            const QByteArray context = line.toUtf8();
            if (line.startsWith(u"[youtube] "_s) && line.contains(u": Downloading "_s)) {
                QVERIFY2(meaning.step == Step::FetchingInfo, context);
                ++fetching;
            }
            if (line.startsWith(u"ERROR: "_s)) {
                QVERIFY2(meaning.failure && !meaning.failure->reason.isEmpty(), context);
                if (line.contains(u"private"_s, Qt::CaseInsensitive))
                    QCOMPARE(meaning.failure->reason, privateReason);
                ++errors;
            } else {
                QVERIFY2(!meaning.failure, context);
            }
            if (line.startsWith(u"[info] Writing video subtitles to: "_s)) {
                QVERIFY2(meaning.step == Step::DownloadingChat && meaning.chatFile, context);
                QVERIFY2(line.endsWith(*meaning.chatFile), context);
                QCOMPARE(meaning.title.has_value(), meaning.chatFile->contains(u" ["_s));
                ++subtitles;
            }
            QVERIFY2(!YtDlpOutput::readListingLine(line) || line.startsWith(u'{'), context);
        }
        QVERIFY(fetching > 5);
        QVERIFY(errors > 0);
        QVERIFY(subtitles > 0);
    }
};

QTEST_GUILESS_MAIN(TestYtDlpOutput)
#include "tst_ytdlp_output.moc"
