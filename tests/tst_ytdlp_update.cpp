#include "services/ytdlp_update.h"
#include "ytdlp_release_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_FAKE_YTDLP);
// The field is named as its label says.
#ifdef Q_OS_WIN
const QString customField = u"“Custom yt-dlp.exe (optional)”"_s;
#else
const QString customField = u"“Custom yt-dlp (optional)”"_s;
#endif
const QString installedCannot = u"This copy of yt-dlp was installed by a package manager or pip, so it cannot update "
                                u"itself. Update it with the tool that installed it, or download the latest yt-dlp "
                                u"from github.com/yt-dlp/yt-dlp and choose it under "_s
    + customField + u" below."_s;
const QString noNetwork =
    u"Could not reach the internet to look for a newer yt-dlp. Check your connection and try again."_s;
const QString newVersion = u"2026.10.26"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Runs the update to its end.
void runUpdate(YtDlpUpdate &update, const YtDlpResolution &resolution)
{
    QSignalSpy finished(&update, &YtDlpUpdate::finished);
    update.start(resolution);
    // A copy that cannot start at all may have ended within start(), as it does on Windows.
    QVERIFY(update.running() || finished.count() == 1);
    QVERIFY(finished.count() == 1 || finished.wait(60'000));
    QVERIFY(!update.running());
}

} // namespace

// "Update yt-dlp": yt-dlp -U on the copy in use, and its answer in plain words.
class TestYtDlpUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_state;
    YtDlpLocator m_locator{u"no-such-asset"_s};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_state.isValid());
        qputenv("FAKE_YTDLP_STATE", QFile::encodeName(m_state.path()));
    }

    void init()
    {
        QFile::remove(m_state.filePath(u"version"_s));
        QFile::remove(m_state.filePath(u"runs.jsonl"_s));
#ifdef Q_OS_WIN
        // Windows takes the data folder from no variable: the tests' own one, emptied.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
#endif
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("onPath"); // found on the search path rather than chosen
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("updated") << u"updated"_s << true << int(YtDlpUpdate::Updated)
                                 << u"Updated yt-dlp to version 2026.10.26."_s;
        QTest::newRow("up to date") << u"uptodate"_s << false << int(YtDlpUpdate::UpToDate)
                                    << u"yt-dlp is already up to date."_s;
        QTest::newRow("pip") << u"pip"_s << false << int(YtDlpUpdate::CannotUpdateItself) << installedCannot;
        QTest::newRow("package manager") << u"packagemanager"_s << false << int(YtDlpUpdate::CannotUpdateItself)
                                         << installedCannot;
        QTest::newRow("Debian's build on the search path") << u"debian"_s << true
                                                           << int(YtDlpUpdate::CannotUpdateItself) << installedCannot;
        QTest::newRow("offline") << u"offline"_s << false << int(YtDlpUpdate::NoNetwork) << noNetwork;
        QTest::newRow("offline, before 2023.11") << u"offlineold"_s << false << int(YtDlpUpdate::NoNetwork)
                                                 << noNetwork;
        QTest::newRow("no write access")
            << u"denied"_s << false << int(YtDlpUpdate::Failed)
            << u"yt-dlp could not update itself: Unable to write to /opt/yt-dlp/yt-dlp; try running as administrator"_s;
        QTest::newRow("no answer it knows") << u"nosuchanswer"_s << false << int(YtDlpUpdate::Failed)
                                            << u"yt-dlp could not update itself: fake yt-dlp: no update answer named "
                                               u"nosuchanswer"_s;
    }
    void outcomes()
    {
        QFETCH(QString, answer);
        QFETCH(bool, onPath);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        writeFile(m_state.filePath(u"update"_s), answer.toUtf8());

        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        QSignalSpy changes(&update, &YtDlpUpdate::changed);
        runUpdate(update, YtDlpResolution(fakeYtDlp, onPath ? YtDlpSource::SystemPath : YtDlpSource::UserConfigured));
        QCOMPARE(int(update.outcome()), outcome);
        QCOMPARE(update.message(), message);
        // What yt-dlp printed on both streams, shown as it came.
        QVERIFY(changes.count() >= 3);
        const QStringList lines = update.output().split(u'\n');
        if (outcome == YtDlpUpdate::Updated)
            QCOMPARE(lines.last(), u"Updated yt-dlp to stable@2026.10.26 from yt-dlp/yt-dlp"_s);
        else if (outcome == YtDlpUpdate::UpToDate)
            QCOMPARE(lines.last(), u"yt-dlp is up to date (stable@2023.03.04 from yt-dlp/yt-dlp)"_s);
        else
            QVERIFY2(lines.filter(QRegularExpression(u"^ERROR: "_s)).size() == 1, qPrintable(update.output()));
    }

    void aCopyThatCannotStartSaysWhy()
    {
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        runUpdate(update, YtDlpResolution(m_state.filePath(u"gone"_s), YtDlpSource::UserConfigured));
        QCOMPARE(update.outcome(), YtDlpUpdate::Failed);
        QVERIFY2(update.message().startsWith(u"Could not run yt-dlp:\n"_s), qPrintable(update.message()));
    }

    void alreadyUpdating()
    {
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        writeFile(m_state.filePath(u"update"_s), "uptodate");
        QSignalSpy finished(&update, &YtDlpUpdate::finished);
        const YtDlpResolution copy(fakeYtDlp, YtDlpSource::UserConfigured);
        update.start(copy);
        update.start(copy);
        QVERIFY(finished.wait(60'000));
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QFile runs(m_state.filePath(u"runs.jsonl"_s));
        QVERIFY(runs.open(QIODevice::ReadOnly));
        QCOMPARE(runs.readAll(), QByteArray("[\"-U\", \"--encoding\", \"utf-8\"]\n"));
    }

    // Like every yt-dlp of the app, in the private working folder.
    void runsInThePrivateFolder()
    {
        QTemporaryDir scripts;
        const QString script = scripts.filePath(YtDlpLocator::executableName());
#ifdef Q_OS_WIN
        // A copy of the stand-in that plays the script at its end (tests/windows/fake_ytdlp.cpp).
        writeFile(script, readFile(fakeYtDlp)
                              + "\nQUILLORY_FAKE_SCRIPT\ncwd\nout yt-dlp is up to date (stable@2026.10.26)\\n\n");
#else
        writeFile(script, "#!/bin/sh\npwd -P\necho 'yt-dlp is up to date (stable@2026.10.26)'\n");
#endif
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        runUpdate(update, YtDlpResolution(script, YtDlpSource::SystemPath));
        QCOMPARE(update.outcome(), YtDlpUpdate::UpToDate);
        QCOMPARE(QDir::fromNativeSeparators(update.output().section(u'\n', 0, 0)),
                 QFileInfo(m_locator.processes().workingFolder()).canonicalFilePath());
    }

    // The built-in copy, and a first copy when there is none, come from yt-dlp's release: each outcome in plain
    // words, the details below it.
    void fromTheRelease_data()
    {
        QTest::addColumn<bool>("hasCopy");
        QTest::addColumn<int>("serving");
        QTest::addColumn<bool>("wrongSum");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        using Serving = YtDlpReleaseServer::Serving;
        QTest::newRow("updated") << true << int(Serving::Whole) << false << int(YtDlpUpdate::Updated)
                                 << u"Updated yt-dlp to version 2026.10.26."_s;
        QTest::newRow("downloaded") << false << int(Serving::Whole) << false << int(YtDlpUpdate::Updated)
                                    << u"Downloaded yt-dlp version 2026.10.26."_s;
        QTest::newRow("404") << true << int(Serving::Missing) << false << int(YtDlpUpdate::Failed)
                             << u"The download of yt-dlp failed: the server answered HTTP 404 Not Found."_s;
        QTest::newRow("checksum") << true << int(Serving::Whole) << true << int(YtDlpUpdate::ChecksumMismatch)
                                  << u"The downloaded yt-dlp did not match its published checksum, so it was not "
                                     u"used."_s;
        QTest::newRow("no server") << true << int(-1) << false << int(YtDlpUpdate::NoNetwork) << noNetwork;
        QTest::newRow("no server, no copy")
            << false << int(-1) << false << int(YtDlpUpdate::NoNetwork)
            << u"Could not reach the internet to download yt-dlp. Check your connection and try again."_s;
    }
    void fromTheRelease()
    {
        QFETCH(bool, hasCopy);
        QFETCH(int, serving);
        QFETCH(bool, wrongSum);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        if (hasCopy && YtDlpLocator::builtInUpdatesItself())
            QSKIP("this build's built-in copy tries yt-dlp -U first");
        static const QByteArray release = ReleaseBuilds::packedFake(newVersion);
        QVERIFY(!release.isEmpty());
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        YtDlpReleaseServer server;
        server.publish(release, YtDlpReleaseServer::Serving(std::max(serving, 0)),
                       wrongSum ? std::optional<QByteArray>(ReleaseBuilds::sumOf("another")) : std::nullopt);
        if (serving < 0)
            server.stop();
        // The built-in copy as the locator extracts it; none at all otherwise.
        YtDlpLocator locator(hasCopy ? fakeYtDlp : u"no-such-asset"_s, u"2023.03.04"_s);
        locator.setReleaseAddress(QUrl(server.address()));
        const QString own = *YtDlpLocator::ownCopyPath();
        if (hasCopy)
            QCoro::waitFor(locator.resolve(QString()));
        const YtDlpResolution resolution =
            hasCopy ? YtDlpResolution(own, YtDlpSource::Bundled) : YtDlpResolution::notFound();
        QSignalSpy replaced(&locator, &YtDlpLocator::builtInReplaced);

        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&locator));
        runUpdate(update, resolution);
        QCOMPARE(int(update.outcome()), outcome);
        QCOMPARE(update.message(), message);
        QVERIFY2(update.output().startsWith(u"Fetching "_s + YtDlpLocator::executableName() + u" from "_s
                                            + server.address() + u'…'),
                 qPrintable(update.output()));
        QCOMPARE(replaced.count(), outcome == YtDlpUpdate::Updated ? 1 : 0);
        if (outcome == YtDlpUpdate::Updated)
            QCOMPARE(readFile(own), release);
        else
            QCOMPARE(readFile(own), hasCopy ? readFile(fakeYtDlp) : QByteArray());
        // Never "yt-dlp -U" on the built-in copy here: Debian's build refuses it.
        QCOMPARE(readFile(m_state.filePath(u"runs.jsonl"_s)).count("-U"), 0);
        // The copy fetched is the one the next lookup finds.
        if (!hasCopy && outcome == YtDlpUpdate::Updated) {
            const YtDlpResolution found = QCoro::waitFor(locator.resolve(QString()));
            QCOMPARE(found.source(), YtDlpSource::Bundled);
            QCOMPARE(found.path(), std::optional<QString>(own));
        }
    }

    // The real built-in copy, replaced by a newer release, is kept at the next start.
    void builtInCopy()
    {
        if (!QFile::exists(YtDlpLocator::defaultAssetPath()))
            QSKIP("built without a built-in yt-dlp");
        if (YtDlpLocator::builtInUpdatesItself())
            QSKIP("the built-in yt-dlp tries yt-dlp -U first here, which needs the network");
        const QByteArray release = ReleaseBuilds::packedFake(newVersion);
        QVERIFY(!release.isEmpty());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_state.filePath(u"data"_s)));
        YtDlpReleaseServer server;
        server.publish(release);
        YtDlpLocator locator;
        locator.setReleaseAddress(QUrl(server.address()));
        const YtDlpResolution resolution = QCoro::waitFor(locator.resolve(QString()));
        QCOMPARE(resolution.source(), YtDlpSource::Bundled);
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&locator));
        runUpdate(update, resolution);
        QCOMPARE(update.outcome(), YtDlpUpdate::Updated);
        QCOMPARE(update.message(), u"Updated yt-dlp to version 2026.10.26."_s);

        YtDlpLocator nextStart;
        const YtDlpResolution next = QCoro::waitFor(nextStart.resolve(QString()));
        QCOMPARE(next.path(), resolution.path());
        QCOMPARE(readFile(*next.path()), release);
        QCOMPARE(QCoro::waitFor(nextStart.version(*next.path())), std::optional<QString>(newVersion));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(u"Pelmar"_s);
    app.setApplicationName(u"Quillory"_s);
#ifdef Q_OS_WIN
    QStandardPaths::setTestModeEnabled(true);
#endif
    TestYtDlpUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ytdlp_update.moc"
