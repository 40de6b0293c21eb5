#include "models/chat_options.h"
#include "models/download_job.h"
#include "models/favourite_channel.h"
#include "models/favourite_channel_model.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatFormatFromPrefs_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ChatFormat::Value>("expected");
        QTest::newRow("csv") << std::optional<QString>(u"csv"_s) << ChatFormat::Csv;
        QTest::newRow("rawJson") << std::optional<QString>(u"rawJson"_s) << ChatFormat::RawJson;
        QTest::newRow("readableText") << std::optional<QString>(u"readableText"_s) << ChatFormat::ReadableText;
        QTest::newRow("other case") << std::optional<QString>(u"CSV"_s) << ChatFormat::ReadableText;
        QTest::newRow("leading blank") << std::optional<QString>(u" csv"_s) << ChatFormat::ReadableText;
        QTest::newRow("empty") << std::optional<QString>(u""_s) << ChatFormat::ReadableText;
        QTest::newRow("absent") << std::optional<QString>() << ChatFormat::ReadableText;
    }
    void chatFormatFromPrefs()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ChatFormat::Value, expected);
        QCOMPARE(ChatFormatX::fromPrefs(stored), expected);
        QCOMPARE(ChatFormatX::fromPrefs(ChatFormatX::toPrefs(expected)), expected);
    }

    void pickActionFromPrefs()
    {
        QCOMPARE(FavouritePickActionX::fromPrefs(u"fillUrlBox"_s), FavouritePickAction::FillUrlBox);
        QCOMPARE(FavouritePickActionX::fromPrefs(u"FillUrlBox"_s), FavouritePickAction::DownloadNow);
        QCOMPARE(FavouritePickActionX::fromPrefs(std::nullopt), FavouritePickAction::DownloadNow);
        QCOMPARE(FavouritePickActionX::toPrefs(FavouritePickAction::FillUrlBox), u"fillUrlBox"_s);
        QCOMPARE(FavouritePickActionX::toPrefs(FavouritePickAction::DownloadNow), u"downloadNow"_s);
    }

    void copyWithKeepsTheOriginal()
    {
        const ChatOptions defaults;
        const ChatOptions copy = defaults.copyWith(std::nullopt, true);
        QCOMPARE(copy.format(), ChatFormat::ReadableText);
        QCOMPARE(copy.keepRawJson(), true);
        QCOMPARE(copy.writeInfoJson(), false);
        QCOMPARE(defaults.keepRawJson(), false);
        QCOMPARE(defaults.withFormat(ChatFormat::Csv).withWriteInfoJson(true).format(), ChatFormat::Csv);
    }

    void displayName_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<QString>() << u"https://youtu.be/x"_s;
        QTest::newRow("blank") << std::optional<QString>(u"   "_s) << u"https://youtu.be/x"_s;
        QTest::newRow("untrimmed") << std::optional<QString>(u" Live "_s) << u" Live "_s;
    }
    void displayName()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, expected);
        DownloadJob job(u"job_0"_s, u"https://youtu.be/x"_s, ChatOptions());
        if (title)
            job.setTitle(*title);
        QCOMPARE(job.displayName(), expected);
        QCOMPARE(job.status(), JobStatus::Queued);
        QCOMPARE(job.statusText(), u"Waiting to start"_s);
    }

    // The link a chart's bar opens: the watch link of the job's video at a second, and only of a video.
    void momentAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("videoId");
        QTest::newRow("watch link") << u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s << u"dQw4w9WgXcQ"_s;
        QTest::newRow("watch link with more") << u"https://youtube.com/watch?feature=share&v=a_b-C1&t=30s"_s
                                              << u"a_b-C1"_s;
        QTest::newRow("capitals and a mobile host") << u"HTTPS://M.YouTube.com/watch?v=abc"_s << u"abc"_s;
        QTest::newRow("short link") << u"https://youtu.be/abc123?si=xyz"_s << u"abc123"_s;
        QTest::newRow("live") << u"https://www.youtube.com/live/abc123?feature=share"_s << u"abc123"_s;
        QTest::newRow("shorts") << u"https://www.youtube.com/shorts/abc123"_s << u"abc123"_s;
        QTest::newRow("embed") << u"https://www.youtube.com/embed/abc123"_s << u"abc123"_s;
        QTest::newRow("surrounding blanks") << u"  https://youtu.be/abc123 "_s << u"abc123"_s;
        QTest::newRow("channel") << u"https://www.youtube.com/@someone/streams"_s << QString();
        QTest::newRow("playlist") << u"https://www.youtube.com/playlist?list=PL123"_s << QString();
        QTest::newRow("watch link without a video") << u"https://www.youtube.com/watch?list=PL123"_s << QString();
        QTest::newRow("another site") << u"https://example.com/watch?v=abc"_s << QString();
        QTest::newRow("site name inside another host") << u"https://notyoutube.com/watch?v=abc"_s << QString();
        // Whatever else an id holds could steer the link elsewhere.
        QTest::newRow("id with a query") << u"https://www.youtube.com/watch?v=abc%26list%3Dx"_s << QString();
        QTest::newRow("id with a slash") << u"https://www.youtube.com/watch?v=abc%2F..%2Fx"_s << QString();
        QTest::newRow("id with a hash") << u"https://youtu.be/abc%23x"_s << QString();
        QTest::newRow("not a link") << u"abc123"_s << QString();
    }
    void momentAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, videoId);
        const DownloadJob job(u"job_0"_s, url, ChatOptions());
        QCOMPARE(job.videoId(), videoId);
        if (videoId.isEmpty()) {
            QVERIFY(job.momentAddress(42).isEmpty());
            return;
        }
        QCOMPARE(job.momentAddress(2520).toString(), u"https://www.youtube.com/watch?v="_s + videoId + u"&t=2520"_s);
        QCOMPARE(job.momentAddress(0).toString(), u"https://www.youtube.com/watch?v="_s + videoId + u"&t=0"_s);
        QCOMPARE(job.momentAddress(-60).toString(), u"https://www.youtube.com/watch?v="_s + videoId + u"&t=0"_s);
    }

    void logKeepsTheNewestLines()
    {
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        for (int i = 0; i < DownloadJob::logLimit + 5; ++i)
            job.appendLog(QString::number(i));
        QCOMPARE(job.log().size(), DownloadJob::logLimit);
        QCOMPARE(job.log().first(), u"5"_s);
        QCOMPARE(job.log().last(), QString::number(DownloadJob::logLimit + 4));
    }

    // However many changes a burst of yt-dlp lines makes, the job notifies once per kind and round; the
    // values are there at once.
    void changesNotifyOncePerRound()
    {
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        QSignalSpy logChanged(&job, &DownloadJob::logChanged);
        QSignalSpy statusTextChanged(&job, &DownloadJob::statusTextChanged);
        QSignalSpy titleChanged(&job, &DownloadJob::titleChanged);
        QSignalSpy outputFilesChanged(&job, &DownloadJob::outputFilesChanged);
        for (int i = 0; i < 500; ++i) {
            job.appendLog(u"line "_s + QString::number(i));
            job.setStatusText(i % 2 ? u"Fetching video info…"_s : u"Downloading live chat…"_s);
        }
        job.appendLog(QStringList{u"a"_s, u"b"_s});
        job.setTitle(u"Talk"_s);
        job.appendOutputFile(u"/c/Talk [x].live_chat.json"_s);
        QCOMPARE(job.log().size(), 502);
        QCOMPARE(job.logText().section(u'\n', -3), u"line 499\na\nb"_s);
        QCOMPARE(job.statusText(), u"Fetching video info…"_s);
        QCOMPARE(job.displayName(), u"Talk"_s);
        QCOMPARE(logChanged.count(), 0);
        QVERIFY(logChanged.wait());
        for (QSignalSpy *spy : {&logChanged, &statusTextChanged, &titleChanged, &outputFilesChanged})
            QCOMPARE(spy->count(), 1);

        job.appendLog(u"one more"_s);
        QCOMPARE(logChanged.count(), 1);
        QVERIFY(logChanged.wait());
        QCOMPARE(logChanged.count(), 2);
        QCOMPARE(job.logText().section(u'\n', -2), u"b\none more"_s);
        QCOMPARE(statusTextChanged.count(), 1);
    }

    // A change of status is sent at once, with whatever else has changed before it.
    void statusChangeSendsTheRoundAtOnce()
    {
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        QStringList order;
        connect(&job, &DownloadJob::logChanged, this, [&order] { order << u"log"_s; });
        connect(&job, &DownloadJob::errorTextChanged, this, [&order] { order << u"error"_s; });
        connect(&job, &DownloadJob::statusTextChanged, this, [&order] { order << u"text"_s; });
        connect(&job, &DownloadJob::statusChanged, this, [&order, &job] {
            order << u"status "_s + job.statusText() + (job.isFinished() ? u", finished"_s : QString())
                    + (job.canRetry() ? u", can retry"_s : QString());
        });
        job.setStatus(JobStatus::Running, u"Locating yt-dlp…"_s);
        job.appendLog(u"ERROR: x"_s);
        job.setErrorText(u"x"_s);
        job.setStatus(JobStatus::Failed, u"Failed"_s);
        QCOMPARE(order, (QStringList{u"text"_s, u"status Locating yt-dlp…"_s, u"text"_s, u"error"_s, u"log"_s,
                                     u"status Failed, finished, can retry"_s}));

        // A new text for the same status goes out at once too; nothing is left for later.
        order.clear();
        job.setStatus(JobStatus::Failed, u"Failed again"_s);
        QCOMPARE(order, QStringList{u"text"_s});
        QTest::qWait(50);
        QCOMPARE(order, QStringList{u"text"_s});
    }

    void finishedAndRetryable_data()
    {
        QTest::addColumn<JobStatus::Value>("status");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("canRetry");
        QTest::newRow("queued") << JobStatus::Queued << false << false;
        QTest::newRow("running") << JobStatus::Running << false << false;
        QTest::newRow("done") << JobStatus::Done << true << false;
        QTest::newRow("failed") << JobStatus::Failed << true << true;
        QTest::newRow("cancelled") << JobStatus::Cancelled << true << true;
    }
    void finishedAndRetryable()
    {
        QFETCH(JobStatus::Value, status);
        QFETCH(bool, finished);
        QFETCH(bool, canRetry);
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        job.setStatus(status, u"text"_s);
        QCOMPARE(job.isFinished(), finished);
        QCOMPARE(job.canRetry(), canRetry);
    }

    void favouriteJson()
    {
        const FavouriteChannel channel(u"UC1"_s, u"Name \"quoted\", ünï"_s, u"https://x/c"_s);
        QCOMPARE(channel.toJsonText(),
                 u"{\"channelId\":\"UC1\",\"name\":\"Name \\\"quoted\\\", ünï\",\"channelUrl\":\"https://x/c\",\"watched\":false}"_s);
        QCOMPARE(channel.streamsUrl(), u"https://www.youtube.com/channel/UC1/streams"_s);

        const auto back = FavouriteChannel::fromJson(QJsonDocument::fromJson(channel.toJsonText().toUtf8()).object());
        QVERIFY(back);
        QCOMPARE(back->name(), channel.name());

        const auto noName = FavouriteChannel::fromJson(
            QJsonDocument::fromJson(R"({"channelId":"UC2","name":null})").object());
        QVERIFY(noName);
        QCOMPARE(noName->name(), QString());
        QCOMPARE(noName->channelUrl(), QString());

        QVERIFY(!FavouriteChannel::fromJson(QJsonDocument::fromJson(R"({"channelId":5})").object()));

        // Stored before watching existed: not watched. A watched one comes back watched.
        QVERIFY(!noName->watched());
        const FavouriteChannel watched = channel.withWatched(true);
        QVERIFY(watched.toJsonText().endsWith(u",\"watched\":true}"_s));
        const auto watchedBack = FavouriteChannel::fromJson(QJsonDocument::fromJson(watched.toJsonText().toUtf8()).object());
        QVERIFY(watchedBack && watchedBack->watched());
        QVERIFY(!FavouriteChannel::fromJson(QJsonDocument::fromJson(R"({"channelId":"UC3","watched":"yes"})").object()));
    }

    // Each letter is a channel id; a channel keeps its row (and its tile) while the list changes around it.
    void favouriteRowsKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::newRow("append") << u"ab"_s << u"abc"_s << 0 << 1;
        QTest::newRow("remove in the middle") << u"abc"_s << u"ac"_s << 1 << 0;
        QTest::newRow("remove the first") << u"abc"_s << u"bc"_s << 1 << 0;
        QTest::newRow("remove all of a twice-stored one") << u"abab"_s << u"bb"_s << 2 << 0;
        QTest::newRow("to empty") << u"abc"_s << QString() << 3 << 0;
        QTest::newRow("from empty") << QString() << u"ab"_s << 0 << 2;
        QTest::newRow("unchanged") << u"abc"_s << u"abc"_s << 0 << 0;
        QTest::newRow("reordered") << u"ab"_s << u"ba"_s << 1 << 1;
    }
    void favouriteRowsKeepTheirPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        const auto channels = [](const QString &ids) {
            QList<FavouriteChannel> list;
            for (const QChar id : ids)
                list.append(FavouriteChannel(id, u"Channel "_s + id, QString()));
            return list;
        };

        FavouriteChannelModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChannels(channels(before));
        QList<QPersistentModelIndex> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.append(QPersistentModelIndex(model.index(row)));

        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setChannels(channels(after));

        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.data(model.index(row), FavouriteChannelModel::ChannelIdRole).toString());
        QCOMPARE(ids.join(QString()), after);
        QCOMPARE(model.count(), after.size());
        QCOMPARE(model.data(model.index(0), FavouriteChannelModel::ChannelRole).value<FavouriteChannel>().name(),
                 after.isEmpty() ? QString() : u"Channel "_s + after.at(0));
        QCOMPARE(removals.size(), removed);
        QCOMPARE(insertions.size(), inserted);
        QCOMPARE(resets.size(), 0);
        // A row that stayed still stands for its channel.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).isValid())
                QCOMPARE(rows.at(i).data(FavouriteChannelModel::ChannelIdRole).toString(), QString(before.at(i)));
        }
    }

    void aRenamedFavouriteIsChangedInPlace()
    {
        FavouriteChannelModel model;
        model.setChannels({FavouriteChannel(u"a"_s, u"Old"_s, QString())});
        const QPersistentModelIndex row(model.index(0));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setChannels({FavouriteChannel(u"a"_s, u"New"_s, QString())});
        QVERIFY(row.isValid());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(row.data(FavouriteChannelModel::ChannelRole).value<FavouriteChannel>().name(), u"New"_s);
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
