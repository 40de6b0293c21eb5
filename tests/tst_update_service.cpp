// The update checker end to end over a real HTTP server on 127.0.0.1: the manifest and its comparison
// with the installed build, and installing on a stand-in Windows (scripted signature check, shell and
// exit), so the Windows path runs here too.

#include "composition/app_release.h"
#include "pelmar_update_checker/native_updater.h"
#include "pelmar_update_checker/update_error.h"
#include "pelmar_update_checker/update_service.h"
#include "update_fixtures.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(CodeSignature)
Q_DECLARE_METATYPE(ReleaseServer::Transfer)

namespace {

QStringList s_debugLines;
QtMessageHandler s_previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        s_debugLines.append(message);
    s_previousHandler(type, context, message);
}

QJsonObject manifest(double latest, double minimum = 0, const QString &installerUrl = QString())
{
    return {{u"windowsBuildNumber"_s, latest}, {u"minWindowsBuild"_s, minimum}, {u"windowsInstallerUrl"_s, installerUrl}};
}

// One service over its own server, stand-in Windows and temporary folder.
struct Harness
{
    explicit Harness(const QString &productVersion = u"1.0.0+22"_s, UpdateTimings timings = fastTimings())
        : platform(new WindowsPlatformDouble(temp.path()))
        , service(std::unique_ptr<UpdatePlatform>(platform),
                  [productVersion] { return PackageInfo::fromProductVersion(productVersion); }, timings)
    {
        QObject::connect(&service, &UpdateService::progressChanged, &service,
                         [this] { progress.append(service.progress().value_or(none)); });
    }

    static UpdateTimings fastTimings()
    {
        UpdateTimings timings;
        timings.fetchLimit = 500ms;
        timings.downloadStallLimit = 500ms;
        return timings;
    }

    void init() { QCoro::waitFor(service.init(server.config())); }
    void check() { QCoro::waitFor(service.check()); }
    void update() { QCoro::waitFor(service.performUpdate()); }

    // An installer is offered: the manifest names it, and the service has read the manifest.
    void offer(const QString &installerUrl, bool forced = false)
    {
        server.serveManifest(manifest(23, forced ? 23 : 0, installerUrl));
        init();
        check();
        QCOMPARE(service.status(), UpdateStatus::WindowsUpdate);
    }

    QStringList leftInTemp() const { return QDir(temp.path()).entryList(QDir::Files); }

    static constexpr qreal none = -1;

    QTemporaryDir temp;
    ReleaseServer server;
    WindowsPlatformDouble *platform;
    UpdateService service;
    QList<qreal> progress; // every value progress took, none as -1
};

const QByteArray s_installer = installerBytes(3 * 1024 * 1024);

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { s_previousHandler = qInstallMessageHandler(captureMessages); }
    void init() { s_debugLines.clear(); }

    void manifestAddress_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("expected");

        QTest::newRow("this application")
            << AppRelease::appSlug
            << u"https://firebasestorage.googleapis.com/v0/b/pelmar-apps.appspot.com/o/"
               "releases%2Fquillory%2Fversion.json?alt=media"_s;
        QTest::newRow("characters outside the unreserved set")
            << u"a b&c!~*'()é"_s
            << u"https://firebasestorage.googleapis.com/v0/b/pelmar-apps.appspot.com/o/"
               "releases%2Fa%20b%26c!~*'()%C3%A9%2Fversion.json?alt=media"_s;
    }

    void manifestAddress()
    {
        QFETCH(QString, slug);
        UpdateConfig config = AppRelease::updateConfig();
        config.appSlug = slug;
        QTEST(config.versionJsonUrl(), "expected");
    }

    void manifestFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("latest");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<QString>("installerUrl");
        QTest::addColumn<QString>("apkUrl");

        QTest::newRow("empty") << QByteArray("{}") << true << 0ll << 0ll << QString() << QString();
        QTest::newRow("all null")
            << QByteArray(R"({"windowsBuildNumber":null,"minWindowsBuild":null,"windowsInstallerUrl":null,)"
                          R"("apkUrl":null,"releaseNotes":null,"webBuildNumber":null})")
            << true << 0ll << 0ll << QString() << QString();
        QTest::newRow("every field")
            << QByteArray(R"({"windowsBuildNumber":23,"minWindowsBuild":20,"windowsInstallerUrl":"https://x/s.exe",)"
                          R"("apkUrl":"https://x/a.apk","webBuildNumber":3,"minWebBuild":1,"androidBuildNumber":4,)"
                          R"("minAndroidBuild":2,"androidVersion":"1.2","iosAppStoreId":"42","releaseNotes":"n"})")
            << true << 23ll << 20ll << u"https://x/s.exe"_s << u"https://x/a.apk"_s;
        QTest::newRow("fractions drop toward zero")
            << QByteArray(R"({"windowsBuildNumber":23.9,"minWindowsBuild":-1.5})") << true << 23ll << -1ll
            << QString() << QString();
        QTest::newRow("unknown keys are ignored")
            << QByteArray(R"({"windowsBuildNumber":2,"somethingElse":[1,"x"]})") << true << 2ll << 0ll
            << QString() << QString();
        QTest::newRow("latest build as a string")
            << QByteArray(R"({"windowsBuildNumber":"23"})") << false << 0ll << 0ll << QString() << QString();
        QTest::newRow("minimum as a boolean")
            << QByteArray(R"({"minWindowsBuild":true})") << false << 0ll << 0ll << QString() << QString();
        QTest::newRow("installer address as a number")
            << QByteArray(R"({"windowsInstallerUrl":5})") << false << 0ll << 0ll << QString() << QString();
        QTest::newRow("apk address as a list")
            << QByteArray(R"({"apkUrl":["x"]})") << false << 0ll << 0ll << QString() << QString();
        QTest::newRow("release notes as a number")
            << QByteArray(R"({"windowsBuildNumber":2,"releaseNotes":5})") << false << 0ll << 0ll << QString()
            << QString();
        QTest::newRow("web build as a string")
            << QByteArray(R"({"webBuildNumber":"3"})") << false << 0ll << 0ll << QString() << QString();
    }

    void manifestFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(UpdateError, RemoteVersionInfo::fromJson(object));
            return;
        }
        const RemoteVersionInfo info = RemoteVersionInfo::fromJson(object);
        QTEST(info.windowsBuildNumber, "latest");
        QTEST(info.minWindowsBuild, "minimum");
        QTEST(info.windowsInstallerUrl, "installerUrl");
        QTEST(info.apkUrl, "apkUrl");
    }

    // Each check starts from a forced update, so that a failed check visibly changes nothing and a
    // successful one visibly replaces both values.
    void check_data()
    {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UpdateStatus::Value>("status");
        QTest::addColumn<bool>("forced");

        const auto row = [](const char *name, const QString &version, const QByteArray &body,
                            UpdateStatus::Value status, bool forced, int httpStatus = 200) {
            QTest::newRow(name) << version << httpStatus << body << status << forced;
        };
        const auto unchanged = UpdateStatus::WindowsUpdate;
        row("installed 23, latest 23", u"1.4.0+23"_s, R"({"windowsBuildNumber":23})", UpdateStatus::UpToDate, false);
        row("installed 22, latest 23, minimum 0", u"1.4.0+22"_s, R"({"windowsBuildNumber":23,"minWindowsBuild":0})",
            UpdateStatus::WindowsUpdate, false);
        row("installed 22, latest 23, minimum 23", u"1.4.0+22"_s,
            R"({"windowsBuildNumber":23,"minWindowsBuild":23})", UpdateStatus::WindowsUpdate, true);
        row("installed 23, latest 24, minimum 23", u"1.4.0+23"_s,
            R"({"windowsBuildNumber":24,"minWindowsBuild":23})", UpdateStatus::WindowsUpdate, false);
        row("installed 24, latest 23, minimum 30", u"1.4.0+24"_s,
            R"({"windowsBuildNumber":23,"minWindowsBuild":30})", UpdateStatus::UpToDate, false);
        row("product version without a build", u"1.4.0"_s, R"({"windowsBuildNumber":1})", UpdateStatus::WindowsUpdate,
            false);
        row("build that is not a number", u"1.4.0+7a"_s, R"({"windowsBuildNumber":1,"minWindowsBuild":1})",
            UpdateStatus::WindowsUpdate, true);
        row("latest 23.9 is 23", u"1.4.0+23"_s, R"({"windowsBuildNumber":23.9})", UpdateStatus::UpToDate, false);
        row("no latest build", u"1.4.0+0"_s, R"({"minWindowsBuild":5})", UpdateStatus::UpToDate, false);
        row("latest build as the string \"23\"", u"1.4.0+22"_s, R"({"windowsBuildNumber":"23"})", unchanged, true);
        row("404", u"1.4.0+22"_s, "Not Found", unchanged, true, 404);
        row("500 with a manifest", u"1.4.0+22"_s, R"({"windowsBuildNumber":23})", unchanged, true, 500);
        row("not JSON", u"1.4.0+22"_s, "<html>", unchanged, true);
        row("a JSON list", u"1.4.0+22"_s, "[23]", unchanged, true);
        row("wrong type in a key read only for its type", u"1.4.0+22"_s,
            R"({"windowsBuildNumber":23,"iosAppStoreId":42})", unchanged, true);
    }

    void check()
    {
        QFETCH(QString, productVersion);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        Harness h(productVersion);
        h.server.serveManifest(manifest(1000, 1000));
        h.init();
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QVERIFY(h.service.forced());

        h.server.serveManifest(httpStatus, body);
        h.check();
        QCOMPARE(h.server.manifestRequests(), 2);
        QTEST(h.service.status(), "status");
        QTEST(h.service.forced(), "forced");
        QVERIFY2(s_debugLines.isEmpty(), qPrintable(s_debugLines.join(u'\n')));
    }

    void checkWithoutAnswer_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no answer within the time limit") << true;
        QTest::newRow("nobody listening") << false;
    }

    void checkWithoutAnswer()
    {
        QFETCH(bool, listening);
        Harness h;
        h.server.serveManifest(manifest(23));
        h.init();
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);

        if (listening)
            h.server.holdManifest();
        else
            h.server.stop();
        h.check();
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QVERIFY(!h.service.forced());
        QVERIFY(s_debugLines.isEmpty());
    }

    void failedComparisonKeepsTheManifest()
    {
        int reads = 0;
        UpdateService service(std::make_unique<WindowsPlatformDouble>(QDir::tempPath()), [&] {
            ++reads;
            return PackageInfo::fromProductVersion(u"1.0+22"_s);
        });
        ReleaseServer server;
        server.serveManifest(manifest(23));
        QCoro::waitFor(service.init(server.config()));
        QCOMPARE(service.status(), UpdateStatus::WindowsUpdate);

        // The package information is read once for the life of the service.
        server.serveManifest(manifest(30, 30));
        QCoro::waitFor(service.check());
        QCOMPARE(reads, 1);
        QVERIFY(service.forced());

        UpdateService fresh(std::make_unique<WindowsPlatformDouble>(QDir::tempPath()), [&]() -> PackageInfo {
            throw UpdateError(u"no version resource"_s);
        });
        server.serveManifest(manifest(40, 40, u"https://example.org/s.exe"_s));
        QCoro::waitFor(fresh.init(server.config()));
        QCOMPARE(fresh.status(), UpdateStatus::UpToDate);
        QVERIFY(!fresh.forced());
        QVERIFY(fresh.remote());
        QCOMPARE(fresh.remote()->windowsBuildNumber, qint64(40));
        QCOMPARE(fresh.remote()->windowsInstallerUrl, u"https://example.org/s.exe"_s);
    }

    void initChecksOnceThenOnATimer()
    {
        UpdateTimings timings = Harness::fastTimings();
        timings.checkInterval = 300ms;
        Harness h(u"1.0.0+22"_s, timings);
        QCOMPARE(h.service.status(), UpdateStatus::UpToDate);
        QVERIFY(!h.service.forced());

        // A second call while the first check still waits does nothing, and the first completes only
        // when its check has ended (here, unanswered within the time limit).
        h.server.holdManifest();
        QCoro::Task<> first = h.service.init(h.server.config());
        QTRY_COMPARE(h.server.manifestRequests(), 1);
        QCoro::waitFor(h.service.init(h.server.config()));
        QCOMPARE(h.server.manifestRequests(), 1);
        QVERIFY(!first.isReady());
        QCoro::waitFor(std::move(first));

        // Then the timer checks.
        h.server.serveManifest(manifest(23));
        QTRY_COMPARE(h.service.status(), UpdateStatus::WindowsUpdate);

        // One timer: in a second, at most four checks, however slow the machine.
        const int before = h.server.manifestRequests();
        QCoro::waitFor(h.service.init(h.server.config()));
        QTest::qWait(1000);
        const int timed = h.server.manifestRequests() - before;
        QVERIFY2(timed >= 1 && timed <= 4, qPrintable(QString::number(timed)));

        // A later check can take an offered update back.
        h.server.serveManifest(manifest(22));
        QTRY_COMPARE(h.service.status(), UpdateStatus::UpToDate);
    }

#ifndef Q_OS_WIN
    void linuxBuildNeverOffersNorRunsInstallers()
    {
        UpdateService service(systemUpdatePlatform(), [] { return PackageInfo::fromProductVersion(u"1.0+1"_s); });
        ReleaseServer server;
        server.serveManifest(manifest(1000, 1000, server.installerUrl(u"quillory-setup.exe"_s)));
        QCoro::waitFor(service.init(server.config()));
        QCOMPARE(server.manifestRequests(), 1);
        QCOMPARE(service.status(), UpdateStatus::UpToDate);
        QVERIFY(!service.forced());

        QTemporaryDir dir;
        QFile file(dir.filePath(u"quillory-setup.exe"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MZ");
        file.close();
        const std::optional<QString> refusal =
            NativeUpdater::refusal(systemUpdatePlatform()->readSignature(file.fileName()), AppRelease::publisherIdentity);
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(u"package manager"_s), qPrintable(*refusal));
    }
#endif

    void signatureRule_data()
    {
        QTest::addColumn<CodeSignature>("signature");
        QTest::addColumn<QString>("refusal"); // null: accepted

        using State = CodeSignature::State;
        QTest::newRow("valid, the publisher's") << CodeSignature{State::Valid, AppRelease::publisherIdentity, {}}
                                                << QString();
        QTest::newRow("valid, another publisher's")
            << CodeSignature{State::Valid, u"Someone Else"_s, {}}
            << u"the installer is signed by \"Someone Else\", not by \"Pelmar App Development\""_s;
        QTest::newRow("valid, the name in other letters")
            << CodeSignature{State::Valid, u"pelmar app development"_s, {}}
            << u"the installer is signed by \"pelmar app development\", not by \"Pelmar App Development\""_s;
        QTest::newRow("unsigned") << CodeSignature{State::Unsigned, {}, u"No signature was present."_s}
                                  << u"the installer is not signed"_s;
        QTest::newRow("invalid") << CodeSignature{State::Invalid, AppRelease::publisherIdentity, u"revoked"_s}
                                 << u"the installer's signature is not valid: revoked"_s;
        QTest::newRow("unavailable") << CodeSignature{State::Unavailable, {}, u"not here"_s}
                                     << u"the installer cannot be verified: not here"_s;
    }

    void signatureRule()
    {
        QFETCH(CodeSignature, signature);
        QFETCH(QString, refusal);
        QCOMPARE(NativeUpdater::refusal(signature, AppRelease::publisherIdentity).value_or(QString()), refusal);
    }

    void updateBeforeAnyManifest()
    {
        Harness h;
        h.update();
        QCOMPARE(h.service.errorText(), u"No release information is loaded yet — please try again in a moment."_s);

        // The first check is still on its way.
        h.server.holdManifest();
        QCoro::Task<> starting = h.service.init(h.server.config());
        QTRY_COMPARE(h.server.manifestRequests(), 1);
        h.update();
        QCOMPARE(h.service.errorText(), u"No release information is loaded yet — please try again in a moment."_s);
        QCOMPARE(h.server.installerRequests(), 0);
        QVERIFY(h.progress.isEmpty());
        QCoro::waitFor(std::move(starting));
    }

    void updateWhenUpToDateDoesNothing()
    {
        Harness h(u"1.0+30"_s);
        h.server.serveManifest(manifest(23, 0, h.server.installerUrl(u"quillory-setup.exe"_s)));
        h.init();
        h.update();
        QCOMPARE(h.server.installerRequests(), 0);
        QVERIFY(h.service.errorText().isEmpty());
        QVERIFY(h.progress.isEmpty());
    }

    // Every way an attempt can fail: it says why, the progress goes, no unverified file is left or
    // opened, the program keeps running and the update stays offered.
    void updateFails_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("errorText"); // a trailing "…" means "starts with"
        QTest::addColumn<bool>("keepsInstaller");

        QTest::newRow("no installer address") << u"no address"_s
                                              << u"This release has no Windows installer URL set."_s << false;
        QTest::newRow("installer not found (404)") << u"404"_s << u"Update failed: …"_s << false;
        QTest::newRow("nobody listening") << u"closed"_s << u"Update failed: …"_s << false;
        QTest::newRow("the download stalls") << u"stall"_s << u"Update failed: the download stalled…"_s << false;
        QTest::newRow("temporary folder not writable")
            << u"unwritable"_s << u"Update failed: could not write …"_s << false;
        QTest::newRow("unsigned") << u"unsigned"_s << u"Update failed: the installer is not signed"_s << false;
        QTest::newRow("another publisher")
            << u"other publisher"_s
            << u"Update failed: the installer is signed by \"Someone Else\", not by \"Pelmar App Development\""_s
            << false;
        QTest::newRow("broken signature") << u"invalid"_s
                                          << u"Update failed: the installer's signature is not valid: …"_s << false;
        QTest::newRow("the shell cannot open it") << u"no open"_s << u"OPEN"_s << true;
    }

    void updateFails()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, errorText);
        QFETCH(bool, keepsInstaller);
        using State = CodeSignature::State;

        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.serveInstaller(name, s_installer);
        QString url = h.server.installerUrl(name);
        if (scenario == u"no address")
            url.clear();
        else if (scenario == u"404")
            url = h.server.installerUrl(u"missing.exe"_s);
        else if (scenario == u"closed")
            url = u"http://127.0.0.1:1/quillory-setup.exe"_s;
        else if (scenario == u"stall")
            h.server.holdInstaller(name, s_installer);
        else if (scenario == u"unwritable")
            h.platform->setTemporaryFolder(h.temp.filePath(u"gone"_s));
        else if (scenario == u"unsigned")
            h.platform->setSignature({State::Unsigned, {}, u"No signature was present."_s});
        else if (scenario == u"other publisher")
            h.platform->setSignature({State::Valid, u"Someone Else"_s, {}});
        else if (scenario == u"invalid")
            h.platform->setSignature({State::Invalid, AppRelease::publisherIdentity, u"expired"_s});
        else if (scenario == u"no open")
            h.platform->setOpenSucceeds(false);
        h.offer(url, true);

        h.update();
        const QString target = QDir::toNativeSeparators(h.temp.filePath(name));
        if (errorText == u"OPEN")
            errorText = u"Update failed: Could not open the installer (error): there are some errors when open "_s
                        + target + u". On Android, allow \"Install unknown apps\" for this app and retry."_s;
        if (errorText.endsWith(u'…'))
            QVERIFY2(h.service.errorText().startsWith(errorText.chopped(1)), qPrintable(h.service.errorText()));
        else
            QCOMPARE(h.service.errorText(), errorText);

        QVERIFY(!h.service.progress());
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QVERIFY(h.service.forced());
        QVERIFY(h.platform->exitCodes().isEmpty());
        if (keepsInstaller) {
            QCOMPARE(h.leftInTemp(), QStringList{name});
            QCOMPARE(h.platform->opened(), QStringList{h.temp.filePath(name)});
        } else {
            QCOMPARE(h.leftInTemp(), QStringList());
            QCOMPARE(h.platform->opened(), QStringList());
        }
        if (scenario == u"no address")
            QCOMPARE(h.server.installerRequests(), 0);
    }

    void updateInstallsAndExits_data()
    {
        QTest::addColumn<ReleaseServer::Transfer>("transfer");
        QTest::addColumn<qreal>("halfway");
        QTest::addColumn<qreal>("last");
        QTest::newRow("with a length") << ReleaseServer::Transfer::WithLength << 0.5 << 1.0;
        QTest::newRow("without a length") << ReleaseServer::Transfer::Chunked << 0.0 << 0.0;
        // The length counts compressed bytes, which never arrive as such.
        QTest::newRow("compressed") << ReleaseServer::Transfer::Compressed << 0.0 << 0.0;
    }

    void updateInstallsAndExits()
    {
        QFETCH(ReleaseServer::Transfer, transfer);
        QFETCH(qreal, halfway);
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.holdInstaller(name, s_installer, transfer);
        h.offer(h.server.installerUrl(name));

        // An installer left from an earlier attempt is replaced.
        QFile stale(h.temp.filePath(name));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an older installer");
        stale.close();

        QCoro::Task<> attempt = h.service.performUpdate();
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        QTRY_VERIFY(QFileInfo(h.temp.filePath(name + u".part"_s)).size() > 0);
        QTRY_COMPARE(h.progress.last(), halfway);
        QCOMPARE(h.leftInTemp(), (QStringList{name, name + u".part"_s}));
        h.server.finishHeld();
        QCoro::waitFor(std::move(attempt));

        // Progress counts up while the length is known, and stays at 0 while it is not.
        QCOMPARE(h.progress.first(), 0.0);
        for (qsizetype i = 1; i < h.progress.size(); ++i)
            QVERIFY(h.progress[i] > h.progress[i - 1]);
        QTEST(h.progress.last(), "last");
        QVERIFY2(h.service.errorText().isEmpty(), qPrintable(h.service.errorText()));

        // The complete file was checked before it took its name and was opened; a second later the
        // program ended itself, leaving the progress on screen until it has gone.
        QCOMPARE(h.platform->checkedFiles(), QList<QByteArray>{s_installer});
        QCOMPARE(h.platform->opened(), QStringList{h.temp.filePath(name)});
        QCOMPARE(h.platform->openedBytes(), s_installer);
        QCOMPARE(h.leftInTemp(), QStringList{name});
        QCOMPARE(h.platform->exitCodes(), QList<int>{0});
        QVERIFY2(h.platform->msFromOpenToExit() >= 1000, qPrintable(QString::number(h.platform->msFromOpenToExit())));
        QVERIFY(h.service.progress());
    }

    void retryClearsTheError()
    {
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.offer(h.server.installerUrl(name));
        h.update();
        QVERIFY(h.service.errorText().startsWith(u"Update failed: "_s));

        h.server.holdInstaller(name, s_installer);
        QCoro::Task<> retry = h.service.performUpdate();
        QVERIFY(h.service.errorText().isEmpty());
        QVERIFY(h.service.progress());
        h.platform->setSignature({CodeSignature::State::Unsigned, {}, {}});
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        h.server.finishHeld();
        QCoro::waitFor(std::move(retry));
        QCOMPARE(h.service.errorText(), u"Update failed: the installer is not signed"_s);
    }

    void theInstanceIsOne()
    {
        QCOMPARE(UpdateService::instance(), UpdateService::instance());
        QCOMPARE(UpdateService::instance()->status(), UpdateStatus::UpToDate);
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
