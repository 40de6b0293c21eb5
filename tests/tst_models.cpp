#include "models/chat_options.h"
#include "models/download_job.h"
#include "models/favourite_channel.h"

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

    void logKeepsTheNewestLines()
    {
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        for (int i = 0; i < DownloadJob::logLimit + 5; ++i)
            job.appendLog(QString::number(i));
        QCOMPARE(job.log().size(), DownloadJob::logLimit);
        QCOMPARE(job.log().first(), u"5"_s);
        QCOMPARE(job.log().last(), QString::number(DownloadJob::logLimit + 4));
    }

    void logNotifiesOncePerBurst()
    {
        DownloadJob job(u"job_0"_s, u"u"_s, ChatOptions());
        QSignalSpy logChanged(&job, &DownloadJob::logChanged);
        for (int i = 0; i < 500; ++i)
            job.appendLog(u"line "_s + QString::number(i));
        // The lines are there at once; the notification waits for the event loop.
        QCOMPARE(job.log().size(), 500);
        QCOMPARE(job.logText().section(u'\n', -1), u"line 499"_s);
        QCOMPARE(logChanged.count(), 0);
        QVERIFY(logChanged.wait());
        QCOMPARE(logChanged.count(), 1);

        job.appendLog(u"one more"_s);
        QCOMPARE(logChanged.count(), 1);
        QVERIFY(logChanged.wait());
        QCOMPARE(logChanged.count(), 2);
        QCOMPARE(job.logText().section(u'\n', -2), u"line 499\none more"_s);
    }

    void favouriteJson()
    {
        const FavouriteChannel channel(u"UC1"_s, u"Name \"quoted\", ünï"_s, u"https://x/c"_s);
        QCOMPARE(channel.toJsonText(),
                 u"{\"channelId\":\"UC1\",\"name\":\"Name \\\"quoted\\\", ünï\",\"channelUrl\":\"https://x/c\"}"_s);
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
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
