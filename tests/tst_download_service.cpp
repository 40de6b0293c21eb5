#include "chat_samples.h"
#include "services/chat_converter.h"
#include "services/download_service.h"
#include "services/ytdlp_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_TESTS_DIR "/fake_ytdlp");
const QString defaultTitle = u"Nocna rozmowa o sieciach — na żywo"_s;
const QString linkReason = u"That does not look like a YouTube link. Paste a video URL such as "
                           u"https://www.youtube.com/watch?v=…"_s;
const QString missingReason = u"yt-dlp could not be found. Set its path in Settings, or reinstall the app so the "
                              u"bundled copy is present."_s;
const QString noChatReason =
    u"yt-dlp finished but produced no chat file. This video may have no live-chat replay available."_s;

QString watchUrl(const QString &scenario, const QString &query = QString())
{
    return u"https://www.youtube.com/watch?v="_s + scenario + (query.isEmpty() ? QString() : u'&' + query);
}

// The query that makes the fake serve the chat file at path instead of its own fixture.
QString chatQuery(const QString &path)
{
    return u"chat="_s + QString::fromUtf8(QUrl::toPercentEncoding(path));
}

bool isFinished(const DownloadJob *job)
{
    return job->isFinished();
}

QByteArray describe(const DownloadJob *job)
{
    if (!job)
        return "no job";
    return (u"status %1, \"%2\", error \"%3\", files %4, log:\n%5"_s)
        .arg(int(job->status()))
        .arg(job->statusText(), job->errorTextOrEmpty(), job->outputFiles().join(u", "_s),
             job->log().join(u'\n').right(3000))
        .toUtf8();
}

} // namespace

class TestDownloadService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_outputDir;
    QString m_ytDlpPath;
    QByteArray m_originalPath;
    std::unique_ptr<YtDlpLocator> m_locator;
    std::unique_ptr<DownloadService> m_service;

    void makeService(const QString &assetPath)
    {
        m_locator = std::make_unique<YtDlpLocator>(assetPath);
        m_service = std::make_unique<DownloadService>(
            *m_locator, [this] { return m_outputDir; }, [this] { return m_ytDlpPath; });
    }

    static bool waitUntilFinished(const DownloadJob *job, int timeoutMs = 30'000)
    {
        return QTest::qWaitFor([job] { return isFinished(job); }, timeoutMs);
    }

    QString commandLine(const QString &url, bool writeInfoJson) const
    {
        return u"> "_s + m_ytDlpPath + u" --skip-download --no-warnings --newline --write-subs --sub-langs live_chat"_s
            + (writeInfoJson ? u" --write-info-json"_s : QString()) + u" --output "_s + m_outputDir
            + u"/%(title)s [%(id)s].%(ext)s "_s + url;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo(fakeYtDlp).isExecutable());
        m_originalPath = qgetenv("PATH");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_outputDir = m_dir->filePath(u"chats/live"_s); // created by the first job
        m_ytDlpPath = fakeYtDlp;
        makeService(m_dir->filePath(u"no-built-in-copy"_s));
    }

    void cleanup()
    {
        for (DownloadJob *job : m_service->jobList())
            m_service->cancel(job);
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->busy(), 30'000);
        m_service.reset();
        m_locator.reset();
        qputenv("PATH", m_originalPath);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason"); // a trailing "*" matches any text that follows
        QTest::addColumn<bool>("ranYtDlp");

        QTest::newRow("no scheme") << u"www.youtube.com/watch?v=ok"_s << QString() << linkReason << false;
        QTest::newRow("no scheme, capitals") << u"WWW.YOUTU.BE/ok"_s << QString() << linkReason << false;
        QTest::newRow("other site") << u"https://vimeo.com/watch?v=ok"_s << QString() << linkReason << false;
        QTest::newRow("domain without slash") << u"https://youtube.com"_s << QString() << linkReason << false;
        QTest::newRow("not http") << u"ftp://www.youtube.com/watch?v=ok"_s << QString() << linkReason << false;

        QTest::newRow("yt-dlp missing") << watchUrl(u"ok"_s) << u"missing"_s << missingReason << false;
        QTest::newRow("no output folder")
            << watchUrl(u"ok"_s) << u"no folder"_s << u"No output folder is set. Choose one in Settings."_s << false;
        QTest::newRow("folder cannot be created")
            << watchUrl(u"ok"_s) << u"blocked folder"_s << u"Could not create the output folder:\nFOLDER\n*"_s
            << false;
        QTest::newRow("yt-dlp not executable")
            << watchUrl(u"ok"_s) << u"not executable"_s << u"Could not run yt-dlp:\n*"_s << true;

        QTest::newRow("private") << watchUrl(u"private"_s) << QString()
                                 << u"This video is private, so its chat cannot be downloaded."_s << true;
        QTest::newRow("unavailable") << watchUrl(u"unavailable"_s) << QString() << u"This video is unavailable."_s
                                     << true;
        QTest::newRow("other ERROR line")
            << watchUrl(u"botcheck"_s) << QString()
            << u"[youtube] botcheck: Sign in to confirm you’re not a bot. Use --cookies-from-browser or --cookies "
               u"for the authentication."_s
            << true;
        QTest::newRow("newest ERROR line decides")
            << watchUrl(u"newesterror"_s) << QString()
            << u"Unable to download video subtitles for 'live_chat': HTTP Error 404: Not Found"_s << true;
        QTest::newRow("exit code without ERROR")
            << watchUrl(u"exitcode"_s) << QString() << u"yt-dlp exited with code 2. See the log for details."_s
            << true;
        QTest::newRow("another exit code")
            << watchUrl(u"exitcode"_s, u"code=7"_s) << QString()
            << u"yt-dlp exited with code 7. See the log for details."_s << true;
        QTest::newRow("exit 0 without chat file") << watchUrl(u"nochat"_s) << QString() << noChatReason << true;
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QFETCH(bool, ranYtDlp);

        if (setup == u"missing") {
            QTemporaryDir emptyFolder;
            qputenv("PATH", QFile::encodeName(emptyFolder.path()));
            m_ytDlpPath = u"   "_s;
        } else if (setup == u"no folder") {
            m_outputDir.clear();
        } else if (setup == u"blocked folder") {
            QFile blocker(m_dir->filePath(u"blocker"_s));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            m_outputDir = blocker.fileName() + u"/chats"_s;
        } else if (setup == u"not executable") {
            m_ytDlpPath = m_dir->filePath(u"yt-dlp-copy"_s);
            QVERIFY(QFile::copy(fakeYtDlp, m_ytDlpPath));
            QVERIFY(QFile::setPermissions(m_ytDlpPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        reason.replace(u"FOLDER"_s, m_outputDir);

        DownloadJob *job = m_service->enqueue(u"  "_s + url + u"\t"_s, ChatOptions());
        QCOMPARE(job->url(), url);
        if (reason == linkReason) // decided before enqueue returns
            QCOMPARE(job->status(), JobStatus::Failed);
        QVERIFY2(waitUntilFinished(job), describe(job));

        QVERIFY2(job->status() == JobStatus::Failed, describe(job));
        QCOMPARE(job->statusText(), u"Failed"_s);
        QVERIFY(job->hasErrorText());
        if (reason.endsWith(u'*')) {
            reason.chop(1);
            QVERIFY2(job->errorTextOrEmpty().startsWith(reason), describe(job));
            QVERIFY2(job->errorTextOrEmpty().size() > reason.size(), describe(job));
        } else {
            QCOMPARE(job->errorTextOrEmpty(), reason);
        }
        QCOMPARE(!job->log().isEmpty() && job->log().first().startsWith(u"> "_s), ranYtDlp);
        QVERIFY(job->outputFiles().isEmpty());
        QVERIFY(!m_service->busy());
        QVERIFY(m_service->hasFinished());
    }

    void producedFiles_data()
    {
        QTest::addColumn<ChatOptions>("options");
        QTest::addColumn<QStringList>("endings");
        QTest::addColumn<QString>("statusText");

        const QString raw = u".live_chat.json"_s;
        QTest::newRow("raw JSON") << ChatOptions(ChatFormat::RawJson, false, false) << QStringList{raw}
                                  << u"Saved 1 file"_s;
        QTest::newRow("raw JSON, keep raw is moot")
            << ChatOptions(ChatFormat::RawJson, true, false) << QStringList{raw} << u"Saved 1 file"_s;
        QTest::newRow("csv") << ChatOptions(ChatFormat::Csv, false, false) << QStringList{u".chat.csv"_s}
                             << u"Saved 1 file"_s;
        QTest::newRow("csv, keep raw") << ChatOptions(ChatFormat::Csv, true, false)
                                       << QStringList{raw, u".chat.csv"_s} << u"Saved 2 files"_s;
        QTest::newRow("transcript") << ChatOptions(ChatFormat::ReadableText, false, false)
                                    << QStringList{u".chat.txt"_s} << u"Saved 1 file"_s;
        QTest::newRow("transcript, keep raw, video info")
            << ChatOptions(ChatFormat::ReadableText, true, true) << QStringList{raw, u".chat.txt"_s}
            << u"Saved 2 files"_s;
        QTest::newRow("csv, video info") << ChatOptions(ChatFormat::Csv, false, true)
                                         << QStringList{u".chat.csv"_s} << u"Saved 1 file"_s;
    }
    void producedFiles()
    {
        QFETCH(ChatOptions, options);
        QFETCH(QStringList, endings);
        QFETCH(QString, statusText);

        const QString url = watchUrl(u"ok"_s);
        DownloadJob *job = m_service->enqueue(url, options);
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        QCOMPARE(job->statusText(), statusText);
        QVERIFY(!job->hasErrorText());
        QCOMPARE(job->log().first(), commandLine(url, options.writeInfoJson()));
        QCOMPARE(job->title(), std::optional<QString>(defaultTitle));
        QCOMPARE(job->displayName(), defaultTitle);

        const QString base = m_outputDir + u'/' + defaultTitle + u" [ok]"_s;
        QStringList expected;
        for (const QString &ending : endings)
            expected.append(base + ending);
        QCOMPARE(job->outputFiles(), expected);
        for (const QString &file : expected)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        // The raw file is deleted exactly when it is not listed.
        QCOMPARE(QFile::exists(base + u".live_chat.json"_s), expected.contains(base + u".live_chat.json"_s));
        // The metadata file is written but never listed.
        QCOMPARE(QFile::exists(base + u".info.json"_s), options.writeInfoJson());
    }

    void percentSignsInTheFolderAreKept()
    {
        const QString folder = m_dir->filePath(u"50% of %(id)s"_s);
        m_outputDir = folder;
        const QString url = watchUrl(u"ok"_s);
        DownloadJob *job = m_service->enqueue(url, ChatOptions(ChatFormat::RawJson, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        const QString chat = folder + u'/' + defaultTitle + u" [ok].live_chat.json"_s;
        QCOMPARE(job->outputFiles(), QStringList{chat});
        QVERIFY(QFile::exists(chat));
        m_outputDir = m_dir->filePath(u"50%% of %%(id)s"_s);
        QCOMPARE(job->log().first(), commandLine(url, false));
    }

    void titleComesFromTheSubtitlesLine_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::newRow("title and id") << u"My Stream [abc].live_chat.json"_s << std::optional<QString>(u"My Stream"_s);
        QTest::newRow("brackets in the title")
            << u"a [b] [c].live_chat.json"_s << std::optional<QString>(u"a [b]"_s);
        QTest::newRow("one-letter title") << u"x [abc].live_chat.json"_s << std::optional<QString>(u"x"_s);
        QTest::newRow("blank title") << u"  [abc].live_chat.json"_s << std::optional<QString>(u" "_s);
        QTest::newRow("no blank before the id") << u"Stream[abc].live_chat.json"_s << std::optional<QString>();
        QTest::newRow("only the id") << u"[abc].live_chat.json"_s << std::optional<QString>();
        QTest::newRow("no id") << u"chat.live_chat.json"_s << std::optional<QString>();
    }
    void titleComesFromTheSubtitlesLine()
    {
        QFETCH(QString, fileName);
        QFETCH(std::optional<QString>, title);
        const QString url = watchUrl(u"ok"_s, u"name="_s + QString::fromUtf8(QUrl::toPercentEncoding(fileName)));
        DownloadJob *job = m_service->enqueue(url, ChatOptions(ChatFormat::RawJson, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        QCOMPARE(job->outputFiles(), QStringList{m_outputDir + u'/' + fileName});
        QCOMPARE(job->title(), title);
        QCOMPARE(job->displayName(), title && !title->trimmed().isEmpty() ? *title : url);
    }

    void conversionFailureKeepsTheRawFile()
    {
        DownloadJob *job = m_service->enqueue(watchUrl(u"badchat"_s), ChatOptions(ChatFormat::Csv, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        QCOMPARE(job->statusText(), u"Saved 1 file"_s);
        const QString raw = m_outputDir + u'/' + defaultTitle + u" [badchat].live_chat.json"_s;
        QCOMPARE(job->outputFiles(), QStringList{raw});
        QVERIFY(QFile::exists(raw));
        QVERIFY(!QFile::exists(m_outputDir + u'/' + defaultTitle + u" [badchat].chat.csv"_s));
        QVERIFY2(job->log().last().startsWith(u"Post-processing failed: "_s), describe(job));
    }

    // A finished job shows what its chat holds, read in the conversion's pass or, for raw JSON, in a pass of
    // its own. A chat that cannot be read gives no summary.
    void finishedJobSummarisesItsChat_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<ChatFormat::Value>("format");
        QTest::addColumn<bool>("keepRawJson");
        QTest::addColumn<QString>("lastLogLine"); // its start; empty when the chat was summarised
        QTest::newRow("csv") << u"ok"_s << ChatFormat::Csv << false << QString();
        QTest::newRow("transcript, raw kept") << u"ok"_s << ChatFormat::ReadableText << true << QString();
        QTest::newRow("raw JSON") << u"ok"_s << ChatFormat::RawJson << false << QString();
        QTest::newRow("raw JSON that is not UTF-8") << u"badchat"_s << ChatFormat::RawJson << false
                                                    << u"Summary skipped: Cannot read "_s;
        QTest::newRow("csv that is not UTF-8") << u"badchat"_s << ChatFormat::Csv << false
                                               << u"Post-processing failed: "_s;
    }
    void finishedJobSummarisesItsChat()
    {
        QFETCH(QString, scenario);
        QFETCH(ChatFormat::Value, format);
        QFETCH(bool, keepRawJson);
        QFETCH(QString, lastLogLine);
        DownloadJob *job = m_service->enqueue(watchUrl(scenario), ChatOptions(format, keepRawJson, false));
        QSignalSpy summaryChanged(job, &DownloadJob::summaryChanged);
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        if (!lastLogLine.isEmpty()) {
            QVERIFY(!job->hasSummary());
            QVERIFY2(job->log().last().startsWith(lastLogLine), describe(job));
            return;
        }
        QVERIFY2(job->hasSummary(), describe(job));
        QCOMPARE(summaryChanged.count(), 1);
        const ChatSummary expected = ChatConverter::summariseNow(ChatSamples::fixture(u"replay.live_chat.json"_s));
        QVERIFY(*job->summary() == expected);
        QCOMPARE(job->summary()->line(), u"8 messages · 8 people · 1:02:07 · 1 paid message · 1 membership"_s);
    }

    // The whole road from link to file, checked by content: the fake serves a chat file and the job converts it.
    void downloadedChatIsConverted_data()
    {
        QTest::addColumn<QString>("chat"); // the file the fake serves; empty for its own fixture
        QTest::addColumn<ChatFormat::Value>("format");
        QTest::addColumn<QString>("expectedPath"); // empty: the chat file converted directly
        QTest::newRow("fixture, csv") << QString() << ChatFormat::Csv << ChatSamples::fixture(u"replay.chat.csv"_s);
        QTest::newRow("fixture, transcript")
            << QString() << ChatFormat::ReadableText << ChatSamples::fixture(u"replay.chat.txt"_s);
        const QDir realFiles(ChatSamples::realDataDir() + u"/ytdlp_live_chat_files"_s);
        QTest::newRow("real sample, csv")
            << realFiles.filePath(u"sstybel-chat-converter__chat-input__Oct2025-stream__commit518f00a.live_chat.json"_s)
            << ChatFormat::Csv << QString();
    }
    void downloadedChatIsConverted()
    {
        QFETCH(QString, chat);
        QFETCH(ChatFormat::Value, format);
        QFETCH(QString, expectedPath);
        if (!chat.isEmpty() && !ChatSamples::haveRealData())
            QSKIP(ChatSamples::noRealData);
        QString expected = expectedPath;
        if (expected.isEmpty()) {
            QVERIFY(QFile::copy(chat, m_dir->filePath(u"direct.live_chat.json"_s)));
            expected = ChatConverter::convertNow(format, m_dir->filePath(u"direct.live_chat.json"_s))->path;
        }

        const QString query = chat.isEmpty() ? QString() : chatQuery(chat);
        DownloadJob *job = m_service->enqueue(watchUrl(u"ok"_s, query), ChatOptions(format, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        QCOMPARE(job->outputFiles().size(), 1);
        QFile produced(job->outputFiles().first());
        QFile wanted(expected);
        QVERIFY(produced.open(QIODevice::ReadOnly) && wanted.open(QIODevice::ReadOnly));
        QCOMPARE(produced.readAll(), wanted.readAll());
    }

    void queueRunsOldestFirst()
    {
        QSignalSpy inserted(m_service->jobs(), &QAbstractItemModel::rowsInserted);
        QList<QString> started;
        QList<DownloadJob *> jobs;
        for (int i = 0; i < 3; ++i) {
            DownloadJob *job = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions(ChatFormat::RawJson, false, false));
            if (job->status() == JobStatus::Running)
                started.append(job->id());
            connect(job, &DownloadJob::statusChanged, this, [job, &started] {
                if (job->status() == JobStatus::Running)
                    started.append(job->id());
            });
            jobs.append(job);
        }
        QCOMPARE(jobs.at(0)->id(), u"job_0"_s);
        QCOMPARE(jobs.at(2)->id(), u"job_2"_s);
        QCOMPARE(m_service->jobList(), (QList<DownloadJob *>{jobs.at(2), jobs.at(1), jobs.at(0)}));
        QCOMPARE(m_service->jobs()->count(), 3);
        QCOMPARE(m_service->jobs()->data(m_service->jobs()->index(0), DownloadJobModel::JobRole).value<DownloadJob *>(),
                 jobs.at(2));
        QCOMPARE(m_service->jobs()->roleNames().value(DownloadJobModel::JobRole), QByteArray("job"));
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(inserted.last().at(1).toInt(), 0); // every new job becomes the first row

        QVERIFY(m_service->busy());
        QCOMPARE(jobs.at(0)->status(), JobStatus::Running);
        QCOMPARE(jobs.at(0)->statusText(), u"Fetching video info…"_s);
        for (DownloadJob *waiting : {jobs.at(1), jobs.at(2)}) {
            QCOMPARE(waiting->status(), JobStatus::Queued);
            QCOMPARE(waiting->statusText(), u"Waiting to start"_s);
        }

        QSignalSpy busy(m_service.get(), &DownloadService::busyChanged);
        for (DownloadJob *job : jobs) {
            QVERIFY2(waitUntilFinished(job), describe(job));
            QVERIFY2(job->status() == JobStatus::Done, describe(job));
        }
        QCOMPARE(started, (QList<QString>{u"job_0"_s, u"job_1"_s, u"job_2"_s}));
        QTRY_VERIFY(!m_service->busy());
        // busy goes false and true again between two jobs, and then false for good.
        QCOMPARE(busy.count(), 5);
    }

    void cancelQueuedThenRunning()
    {
        DownloadJob *live = m_service->enqueue(watchUrl(u"stream"_s), ChatOptions());
        DownloadJob *skipped = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions());
        DownloadJob *next = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions(ChatFormat::RawJson, false, false));
        QTRY_VERIFY2_WITH_TIMEOUT(live->log().join(u'\n').contains(u"Downloading fragment"_s), describe(live), 30'000);
        QCOMPARE(live->statusText(), u"Downloading live chat…"_s);

        m_service->cancel(skipped);
        QCOMPARE(skipped->status(), JobStatus::Cancelled);
        QCOMPARE(skipped->statusText(), u"Cancelled before starting"_s);
        QVERIFY(m_service->hasFinished());

        m_service->cancel(live);
        QCOMPARE(live->status(), JobStatus::Cancelled);
        QCOMPARE(live->statusText(), u"Cancelled"_s);
        // The next job starts once the stopped yt-dlp has ended, long before the stream would.
        QVERIFY2(waitUntilFinished(next), describe(next));
        QVERIFY2(next->status() == JobStatus::Done, describe(next));

        QCOMPARE(live->status(), JobStatus::Cancelled);
        QCOMPARE(live->statusText(), u"Cancelled"_s);
        QVERIFY(!live->hasErrorText());
        QCOMPARE(skipped->status(), JobStatus::Cancelled);
        QVERIFY(skipped->log().isEmpty());

        // Finished jobs stay as they are.
        m_service->cancel(next);
        QCOMPARE(next->status(), JobStatus::Done);
    }

    void locatingJobCannotBeCancelledOrRemoved()
    {
        // With no chosen copy the built-in one (here the fake) is extracted on a worker thread first.
        m_ytDlpPath.clear();
        makeService(fakeYtDlp);
        // The extracted copy of the fake lies away from the fixture it would serve.
        DownloadJob *job = m_service->enqueue(
            watchUrl(u"ok"_s, chatQuery(ChatSamples::fixture(u"replay.live_chat.json"_s))), ChatOptions());
        QCOMPARE(job->status(), JobStatus::Running);
        QCOMPARE(job->statusText(), u"Locating yt-dlp…"_s);

        m_service->cancel(job);
        m_service->remove(job);
        m_service->clearFinished();
        QCOMPARE(job->status(), JobStatus::Running);
        QCOMPARE(job->statusText(), u"Locating yt-dlp…"_s);
        QCOMPARE(m_service->jobList(), QList<DownloadJob *>{job});

        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        const QString extracted =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/bin/yt-dlp"_s;
        QVERIFY2(job->log().first().startsWith(u"> "_s + extracted + u' '), describe(job));
    }

    void removeAndClearFinished()
    {
        QSignalSpy hasFinished(m_service.get(), &DownloadService::hasFinishedChanged);
        QPointer<DownloadJob> live = m_service->enqueue(watchUrl(u"stream"_s), ChatOptions());
        QPointer<DownloadJob> removed = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions());
        QPointer<DownloadJob> last = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions(ChatFormat::RawJson, false, false));
        QTRY_VERIFY_WITH_TIMEOUT(live->log().size() > 1, 30'000);

        m_service->remove(live);
        m_service->clearFinished();
        QCOMPARE(m_service->jobList(), (QList<DownloadJob *>{last, removed, live}));
        QVERIFY(!m_service->hasFinished());

        QSignalSpy removedRows(m_service->jobs(), &QAbstractItemModel::rowsRemoved);
        m_service->remove(removed);
        QCOMPARE(m_service->jobList(), (QList<DownloadJob *>{last, live}));
        QCOMPARE(removedRows.count(), 1);
        QCOMPARE(removedRows.first().at(1).toInt(), 1);
        QTRY_VERIFY(removed.isNull());

        // Cleared while its yt-dlp is still ending: the job object outlives its run, then goes.
        m_service->cancel(live);
        QVERIFY(m_service->hasFinished());
        m_service->clearFinished();
        QCOMPARE(m_service->jobList(), QList<DownloadJob *>{last});
        QVERIFY(!m_service->hasFinished());
        QVERIFY2(waitUntilFinished(last), describe(last));
        QVERIFY(m_service->hasFinished());
        QTRY_VERIFY(live.isNull());

        m_service->clearFinished();
        QVERIFY(m_service->jobList().isEmpty());
        QCOMPARE(m_service->jobs()->count(), 0);
        QVERIFY(!m_service->hasFinished());
        QCOMPARE(hasFinished.count(), 4);
    }

    void logKeepsTheNewestLines()
    {
        DownloadJob *job = m_service->enqueue(watchUrl(u"flood"_s, u"lines=2500"_s),
                                              ChatOptions(ChatFormat::RawJson, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        const QStringList log = job->log();
        QCOMPARE(log.size(), DownloadJob::logLimit);
        QVERIFY(!log.first().startsWith(u"> "_s));
        QVERIFY(!log.contains(u"[download] fragment 0"_s));
        QVERIFY(log.contains(u"[download] fragment 2499"_s));
        QVERIFY(log.last().startsWith(u"[download] 100% of"_s));
    }

    void linesEndAtLfCrLfAndLoneCr()
    {
        const QString url = watchUrl(u"lineends"_s);
        DownloadJob *job = m_service->enqueue(url, ChatOptions(ChatFormat::RawJson, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));

        const QString chat = m_outputDir + u'/' + defaultTitle + u" [lineends].live_chat.json"_s;
        const QString lastWords = u"WARNING: last words without a line end"_s;
        QStringList log = job->log();
        // Standard error may overtake standard output; only its own order is fixed.
        QCOMPARE(log.removeAll(lastWords), 1);
        const QStringList expected{
            commandLine(url, false),
            u"[youtube] line ends: Downloading webpage"_s,
            u"[download]   1.00KiB at  1.00KiB/s (00:01)"_s,
            u"[download]   2.00KiB at  2.00KiB/s (00:01)"_s,
            u"[download]   3.00KiB at  3.00KiB/s (00:01)"_s,
            u"[info] lineends: Downloading subtitles: live_chat"_s,
            u"[info] Writing video subtitles to: "_s + chat,
            u"[youtube_live_chat_replay] Downloading live chat"_s,
            u"[youtube_live_chat_replay] Total fragments: unknown (live)"_s,
            u"[download] Destination: "_s + chat,
            u"[download] 42.17KiB at  1.02MiB/s (00:00)"_s,
            u"[download] 103.56KiB at  1.48MiB/s (00:00)"_s,
            u"[download] 100% of  %1KiB in 00:00:01 at 98.00KiB/s"_s.arg(QFileInfo(chat).size() / 1024.0, 0, 'f', 2),
        };
        QCOMPARE(log, expected);
        QCOMPARE(job->outputFiles(), QStringList{chat});
    }

    void invalidUtf8IsReplacedNotFatal()
    {
        DownloadJob *job = m_service->enqueue(watchUrl(u"badbytes"_s), ChatOptions(ChatFormat::RawJson, false, false));
        QVERIFY2(waitUntilFinished(job), describe(job));
        QVERIFY2(job->status() == JobStatus::Done, describe(job));
        QVERIFY2(job->log().contains(u"[youtube] bad bytes \uFFFD\uFFFD here"_s), describe(job));
        QVERIFY2(job->log().contains(u"[youtube] split ż character"_s), describe(job));
        QCOMPARE(job->title(), std::optional<QString>(defaultTitle));
    }

    void pagesSeeTheQueueThroughTheModel()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // QtQuick rather than QtQml: Debian ships QtQml.Models only inside the libraries QtQuick loads.
        component.setData(R"(
            import QtQuick
            QtObject {
                required property QtObject service
                readonly property int count: service.jobs.count
                readonly property bool busy: service.busy
                readonly property bool hasFinished: service.hasFinished
                readonly property QtObject first: count > 0 ? service.jobs.get(0) : null
                readonly property string statusText: first ? first.statusText : ""
                readonly property string logText: first ? first.logText : ""
            })",
                          QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> page(
            component.createWithInitialProperties({{u"service"_s, QVariant::fromValue(m_service.get())}}));
        QVERIFY(page);

        DownloadJob *failed = m_service->enqueue(u"not a link"_s, ChatOptions());
        DownloadJob *job = m_service->enqueue(watchUrl(u"ok"_s), ChatOptions(ChatFormat::RawJson, false, false));
        QCOMPARE(page->property("count").toInt(), 2);
        QCOMPARE(page->property("busy").toBool(), true);
        QCOMPARE(page->property("hasFinished").toBool(), true);
        QCOMPARE(page->property("first").value<QObject *>(), job);

        QVERIFY2(waitUntilFinished(job), describe(job));
        QCOMPARE(page->property("statusText").toString(), u"Saved 1 file"_s);
        QTRY_COMPARE(page->property("logText").toString(), job->log().join(u'\n'));
        QTRY_COMPARE(page->property("busy").toBool(), false);

        m_service->remove(job);
        QCOMPARE(page->property("count").toInt(), 1);
        QCOMPARE(page->property("first").value<QObject *>(), failed);
    }

    void realYtDlpOfflineFailsWithItsOwnReason()
    {
        if (!QFile::exists(YtDlpLocator::defaultAssetPath()))
            QSKIP("built without a built-in yt-dlp");
        m_ytDlpPath.clear();
        makeService(YtDlpLocator::defaultAssetPath());
        DownloadJob *job = m_service->enqueue(watchUrl(u"jNQXAC9IVRw"_s), ChatOptions());
        QVERIFY2(waitUntilFinished(job, 300'000), describe(job));
        QVERIFY2(job->status() == JobStatus::Failed, describe(job));

        const QStringList log = job->log();
        const auto newestError = std::find_if(log.crbegin(), log.crend(),
                                              [](const QString &line) { return line.startsWith(u"ERROR:"_s); });
        QVERIFY2(newestError != log.crend(), describe(job));
        const QStringList acceptable{newestError->mid(6).trimmed(),
                                     u"This video is private, so its chat cannot be downloaded."_s,
                                     u"This video is unavailable."_s};
        QVERIFY2(acceptable.contains(job->errorTextOrEmpty()), describe(job));
    }
};

int main(int argc, char *argv[])
{
    // The built-in yt-dlp is extracted below a data folder of this run only.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QCoreApplication app(argc, argv);
    app.setOrganizationName(u"Pelmar"_s);
    app.setApplicationName(u"Quillory"_s);
    TestDownloadService test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_service.moc"
