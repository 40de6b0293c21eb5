#include "services/ytdlp_update.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_FAKE_YTDLP);
const QString builtInCannot = u"The built-in copy of yt-dlp cannot update itself. To use a newer one, download the "
                              u"latest yt-dlp from github.com/yt-dlp/yt-dlp and choose it under “Custom yt-dlp” below."_s;
const QString installedCannot = u"This copy of yt-dlp was installed by a package manager or pip, so it cannot update "
                                u"itself. Update it with the tool that installed it, or download the latest yt-dlp "
                                u"from github.com/yt-dlp/yt-dlp and choose it under “Custom yt-dlp” below."_s;
const QString noNetwork =
    u"Could not reach the internet to look for a newer yt-dlp. Check your connection and try again."_s;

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
    QVERIFY(update.running());
    QVERIFY(finished.wait(60'000));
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
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        const int offlineBuiltIn =
            YtDlpLocator::builtInUpdatesItself() ? YtDlpUpdate::NoNetwork : YtDlpUpdate::CannotUpdateItself;

        QTest::newRow("updated") << u"updated"_s << false << int(YtDlpUpdate::Updated)
                                 << u"Updated yt-dlp to version 2026.10.26."_s;
        QTest::newRow("built-in copy updated") << u"updated"_s << true << int(YtDlpUpdate::Updated)
                                               << u"Updated yt-dlp to version 2026.10.26."_s;
        QTest::newRow("up to date") << u"uptodate"_s << false << int(YtDlpUpdate::UpToDate)
                                    << u"yt-dlp is already up to date."_s;
        QTest::newRow("pip") << u"pip"_s << false << int(YtDlpUpdate::CannotUpdateItself) << installedCannot;
        QTest::newRow("package manager") << u"packagemanager"_s << false << int(YtDlpUpdate::CannotUpdateItself)
                                         << installedCannot;
        QTest::newRow("Debian's build chosen in Settings") << u"debian"_s << false
                                                           << int(YtDlpUpdate::CannotUpdateItself) << installedCannot;
        QTest::newRow("Debian's build built in") << u"debian"_s << true << int(YtDlpUpdate::CannotUpdateItself)
                                                 << builtInCannot;
        QTest::newRow("offline") << u"offline"_s << false << int(YtDlpUpdate::NoNetwork) << noNetwork;
        QTest::newRow("offline, before 2023.11") << u"offlineold"_s << false << int(YtDlpUpdate::NoNetwork)
                                                 << noNetwork;
        // A built-in copy that cannot update itself says so before it could say more.
        QTest::newRow("built-in copy offline")
            << u"offlineold"_s << true << offlineBuiltIn
            << (offlineBuiltIn == YtDlpUpdate::NoNetwork ? noNetwork : builtInCannot);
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
        QFETCH(bool, builtIn);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        writeFile(m_state.filePath(u"update"_s), answer.toUtf8());

        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        QSignalSpy changes(&update, &YtDlpUpdate::changed);
        runUpdate(update, YtDlpResolution(fakeYtDlp, builtIn ? YtDlpSource::Bundled : YtDlpSource::UserConfigured));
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

    void nothingToUpdateOrAlreadyUpdating()
    {
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        update.start(YtDlpResolution::notFound());
        QVERIFY(!update.running());
        QCOMPARE(update.outcome(), YtDlpUpdate::None);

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
        const QString script = scripts.filePath(u"yt-dlp"_s);
        writeFile(script, "#!/bin/sh\npwd -P\necho 'yt-dlp is up to date (stable@2026.10.26)'\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&m_locator));
        runUpdate(update, YtDlpResolution(script, YtDlpSource::SystemPath));
        QCOMPARE(update.outcome(), YtDlpUpdate::UpToDate);
        QCOMPARE(update.output().section(u'\n', 0, 0),
                 QFileInfo(m_locator.processes().workingFolder()).canonicalFilePath());
    }

    // The real built-in copy, offline or not: Debian's build never replaces itself.
    void builtInCopy()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_state.filePath(u"data"_s)));
        YtDlpLocator locator;
        const YtDlpResolution resolution = QCoro::waitFor(locator.resolve(QString()));
        if (resolution.source() != YtDlpSource::Bundled)
            QSKIP("built without a built-in yt-dlp");
        if (YtDlpLocator::builtInUpdatesItself())
            QSKIP("the built-in yt-dlp may update itself here, which needs the network");
        const QByteArray before = [&] {
            QFile file(*resolution.path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        YtDlpUpdate update;
        update.setProperty("locator", QVariant::fromValue(&locator));
        runUpdate(update, resolution);
        QCOMPARE(update.outcome(), YtDlpUpdate::CannotUpdateItself);
        QCOMPARE(update.message(), builtInCannot);
        QVERIFY2(update.output().contains(u"ERROR: "_s), qPrintable(update.output()));
        QFile after(*resolution.path());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(u"Pelmar"_s);
    app.setApplicationName(u"Quillory"_s);
    TestYtDlpUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ytdlp_update.moc"
