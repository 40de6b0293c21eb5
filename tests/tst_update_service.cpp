// The update checker end to end over a real HTTP server on 127.0.0.1: the manifest and its comparison
// with the installed build, and installing on a stand-in Windows (scripted signature check, shell and
// exit), so the Windows path runs here too.

#include "composition/app_release.h"
#include "pelmar_update_checker/native_updater.h"
#include "pelmar_update_checker/update_error.h"
#include "pelmar_update_checker/update_service.h"
#include "platform/graphics_backend.h"
#include "update_fixtures.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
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

    void init() { QCoro::waitFor(service.init(config)); }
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

    // Every file and folder in the temporary folder, by its path there.
    QStringList leftInTemp() const
    {
        QStringList found;
        QDirIterator it(temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(temp.path()).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

    static constexpr qreal none = -1;

    QTemporaryDir temp;
    ReleaseServer server;
    UpdateConfig config = server.config();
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
    void initTestCase()
    {
        // Wine's Schannel, built on GnuTLS, cannot be a TLS server ("GnuTLS error: The requested data were
        // not available"), so the release server of these tests cannot start there.
        if (runsUnderWine())
            QSKIP("Wine's Schannel cannot serve TLS, which the release server of these tests needs");
        s_previousHandler = qInstallMessageHandler(captureMessages);
    }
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

    // The transfer itself must be whole and small: a body cut short of its stated length, or one past
    // the cap, fails the check however good its start looks.
    void checkRefusesABrokenTransfer_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::newRow("cut short of its length") << u"cut"_s;
        QTest::newRow("larger than 1 MB, with its length") << u"large"_s;
        QTest::newRow("without a length, never ending") << u"endless"_s;
    }

    void checkRefusesABrokenTransfer()
    {
        QFETCH(QString, transfer);
        // Only the cap, never the time limit, may end these.
        UpdateTimings timings = Harness::fastTimings();
        timings.fetchLimit = 10min;
        Harness h(u"1.0.0+22"_s, timings);
        h.server.serveManifest(manifest(1000, 1000));
        h.init();
        QVERIFY(h.service.forced());

        // A manifest that offers a plain update, valid JSON also in its first half.
        const QByteArray offer = QJsonDocument(manifest(23)).toJson(QJsonDocument::Compact);
        if (transfer == u"cut")
            h.server.serveCutManifest(offer + QByteArray(offer.size() + 10, ' '));
        else if (transfer == u"large")
            h.server.serveManifest(200, offer + QByteArray(UpdateService::manifestLimit, ' '));
        else
            h.server.serveEndlessManifest();
        QCoro::Task<> checking = h.service.check();
        QTRY_VERIFY(checking.isReady());
        QCoro::waitFor(std::move(checking));
        QCOMPARE(h.server.manifestRequests(), 2);
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QVERIFY(h.service.forced());
        if (transfer == u"endless")
            QVERIFY(h.server.endlessBytesSent() > UpdateService::manifestLimit);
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
    void linuxBuildAsksNoServerNorRunsInstallers()
    {
        UpdateTimings timings = Harness::fastTimings();
        timings.checkInterval = 50ms;
        UpdateService service(systemUpdatePlatform(), [] { return PackageInfo::fromProductVersion(u"1.0+1"_s); },
                              timings);
        ReleaseServer server;
        server.serveManifest(manifest(1000, 1000, server.installerUrl(u"quillory-setup.exe"_s)));
        QCoro::waitFor(service.init(server.config()));
        QCoro::waitFor(service.check());
        QTest::qWait(200); // time for a few timer checks, were there a timer
        QCOMPARE(server.manifestRequests(), 0);
        QCOMPARE(service.status(), UpdateStatus::UpToDate);
        QVERIFY(!service.forced());

        QTemporaryDir dir;
        QString error;
        const std::unique_ptr<InstallerFile> file = InstallerFile::create(dir.path(), u"quillory-setup.exe"_s, &error);
        QVERIFY2(file, qPrintable(error));
        QVERIFY(file->write("MZ") && file->hold());
        const CodeSignature signature = systemUpdatePlatform()->readSignature(*file);
        QCOMPARE(signature.state, CodeSignature::State::Unavailable);
        QVERIFY2(signature.detail.contains(u"package manager"_s), qPrintable(signature.detail));
        QVERIFY(!systemUpdatePlatform()->openFile(*file));
    }
#endif

#ifdef Q_OS_WIN
    // Between its check and its start nobody writes, renames or deletes a held installer; it lies in a
    // folder of its own, which goes with it when it did not start.
    void windowsHoldsTheInstaller()
    {
        QTemporaryDir dir;
        QString error;
        std::unique_ptr<InstallerFile> file = InstallerFile::create(dir.path(), u"quillory-setup.exe"_s, &error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(QFileInfo(file->folder()).path(), dir.path());
        QVERIFY(QFileInfo(file->folder()).fileName().startsWith(u"update-"_s));
        QVERIFY(file->write(installerBytes(4096)));
        QVERIFY2(file->hold(), qPrintable(file->errorString()));

        QFile other(file->path());
        QVERIFY(!other.open(QIODevice::ReadWrite));
        QVERIFY(!QFile::rename(file->path(), file->path() + u".old"_s));
        QVERIFY(!QFile::remove(file->path()));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), installerBytes(4096));
        other.close();
        QVERIFY(Installer::readSignature(*file).state != CodeSignature::State::Valid);

        const QString folder = file->folder();
        file.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }
#endif

    void signatureRule_data()
    {
        QTest::addColumn<CodeSignature>("signature");
        QTest::addColumn<QString>("refusal"); // null: accepted

        using State = CodeSignature::State;
        const QString subject = AppRelease::publisherSubject;
        const QString issuer = AppRelease::publisherIssuer;
        const QString someoneElse = u"the installer is signed by someone other than the publisher."_s;
        QTest::newRow("valid, the publisher's") << CodeSignature{State::Valid, subject, issuer, {}} << QString();
        QTest::newRow("valid, revocation not checked")
            << CodeSignature{State::Valid, subject, issuer, u"revocation could not be checked"_s} << QString();
        QTest::newRow("valid, another publisher's")
            << CodeSignature{State::Valid, u"CN=Someone Else, O=Someone Else, C=GB"_s, issuer, {}} << someoneElse;
        QTest::newRow("valid, the publisher's name from another authority")
            << CodeSignature{State::Valid, subject, u"CN=Another Code Signing CA, O=Another CA Ltd, C=US"_s, {}}
            << someoneElse;
        QTest::newRow("valid, only the common name the same")
            << CodeSignature{State::Valid, u"CN=Pelmar App Development"_s, issuer, {}} << someoneElse;
        QTest::newRow("valid, the name in other letters")
            << CodeSignature{State::Valid, subject.toLower(), issuer, {}} << someoneElse;
        QTest::newRow("unsigned") << CodeSignature{State::Unsigned, {}, {}, u"No signature was present."_s}
                                  << u"the installer is not signed."_s;
        QTest::newRow("invalid") << CodeSignature{State::Invalid, subject, issuer, u"revoked"_s}
                                 << u"the installer's signature is not valid."_s;
        QTest::newRow("unavailable") << CodeSignature{State::Unavailable, {}, {}, u"not here"_s}
                                     << u"this system cannot check the installer's signature."_s;
    }

    void signatureRule()
    {
        QFETCH(CodeSignature, signature);
        QFETCH(QString, refusal);
        QCOMPARE(NativeUpdater::refusal(signature, AppRelease::publisherSubject, AppRelease::publisherIssuer)
                     .value_or(QString()),
                 refusal);
    }

    void installerAddressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https on the storage") << u"https://storage.example/o/s.exe?alt=media"_s << true;
        QTest::newRow("the host in capitals") << u"https://STORAGE.example/s.exe"_s << true;
        QTest::newRow("the storage's port stated") << u"https://storage.example:443/s.exe"_s << true;
        QTest::newRow("http on the storage") << u"http://storage.example/s.exe"_s << false;
        QTest::newRow("another port") << u"https://storage.example:8443/s.exe"_s << false;
        QTest::newRow("another host") << u"https://storage.example.evil/s.exe"_s << false;
        QTest::newRow("a user name before the host") << u"https://storage.example@evil.example/s.exe"_s << false;
        QTest::newRow("user info on the storage") << u"https://user@storage.example/s.exe"_s << false;
        QTest::newRow("a local file") << u"file:///etc/hostname"_s << false;
        QTest::newRow("a Windows share") << u"file://storage.example/share/s.exe"_s << false;
        QTest::newRow("no scheme") << u"storage.example/s.exe"_s << false;
    }

    void installerAddressRule()
    {
        QFETCH(QString, address);
        QTEST(NativeUpdater::fromReleaseStorage(QUrl(address), {u"storage.example"_s}), "allowed");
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

    // Every way an attempt can fail: it says why in a plain sentence, the progress goes, nothing is
    // left behind or opened, the program keeps running and the update stays offered.
    void updateFails_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("errorText"); // a trailing "…" means "starts with"
        QTest::addColumn<int>("installerRequests");

        const QString elsewhere =
            u"Update failed: the release names an installer that is not on the release storage, so it was not "
            u"downloaded."_s;
        const QString redirected =
            u"Update failed: the release storage sent the download elsewhere, so the installer was not downloaded."_s;
        const QString brokeOff =
            u"Update failed: the download broke off before the installer was complete. Please try again."_s;
        const QString someoneElse = u"Update failed: the installer is signed by someone other than the publisher."_s;
        const auto row = [](const char *name, const QString &scenario, const QString &text, int requests = 1) {
            QTest::newRow(name) << scenario << text << requests;
        };
        row("no installer address", u"no address"_s, u"This release has no Windows installer URL set."_s, 0);
        row("an http address", u"http"_s, elsewhere, 0);
        row("a file address", u"file"_s, elsewhere, 0);
        row("a Windows share", u"share"_s, elsewhere, 0);
        row("another host", u"other host"_s, elsewhere, 0);
        row("a redirect to another host", u"redirect"_s, redirected);
        row("a redirect to http", u"redirect to http"_s, redirected);
        row("installer not found (404)", u"404"_s, u"Update failed: the installer was not found on the release storage."_s);
        row("a server error (503)", u"503"_s,
            u"Update failed: the release storage did not hand out the installer. Please try again later."_s);
        row("nobody listening", u"closed"_s,
            u"Update failed: the release storage could not be reached. Check the internet connection and try again."_s,
            0);
        row("the download stalls", u"stall"_s, u"Update failed: the download stalled. Please try again later."_s);
        row("a server that drips", u"drip"_s,
            u"Update failed: the download took too long and was stopped. Please try again later."_s);
        row("a body cut short of its length", u"cut"_s, brokeOff);
        row("a body that does not decompress", u"garbled"_s, brokeOff);
        row("temporary folder not writable", u"unwritable"_s,
            u"Update failed: the installer could not be saved in the temporary folder (…"_s, 0);
        row("unsigned", u"unsigned"_s, u"Update failed: the installer is not signed."_s);
        row("another publisher", u"other publisher"_s, someoneElse);
        row("the publisher's name from another authority", u"other issuer"_s, someoneElse);
        row("broken signature", u"invalid"_s, u"Update failed: the installer's signature is not valid."_s);
        row("the shell cannot open it", u"no open"_s, u"OPEN"_s);
    }

    void updateFails()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, errorText);
        using State = CodeSignature::State;
        using Transfer = ReleaseServer::Transfer;

        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.serveInstaller(name, s_installer);
        QString url = h.server.installerUrl(name);
        if (scenario == u"no address")
            url.clear();
        else if (scenario == u"http")
            url.replace(u"https:"_s, u"http:"_s);
        else if (scenario == u"file")
            url = u"file:///etc/hostname"_s;
        else if (scenario == u"share")
            url = u"file://127.0.0.1/share/quillory-setup.exe"_s;
        else if (scenario == u"other host")
            url = h.server.otherHostUrl(name);
        else if (scenario == u"redirect" || scenario == u"redirect to http") {
            url = h.server.installerUrl(u"moved.exe"_s);
            QString target = h.server.otherHostUrl(name);
            if (scenario == u"redirect to http")
                target = h.server.installerUrl(name).replace(u"https:"_s, u"http:"_s);
            h.server.redirectInstaller(u"moved.exe"_s, target);
        } else if (scenario == u"404")
            url = h.server.installerUrl(u"missing.exe"_s);
        else if (scenario == u"503")
            h.server.answerInstaller(name, 503);
        else if (scenario == u"stall")
            h.server.holdInstaller(name, s_installer);
        else if (scenario == u"drip") {
            h.server.serveInstaller(name, s_installer, Transfer::Dripping);
            h.config.installerDeadline = 1s;
        } else if (scenario == u"cut")
            h.server.serveInstaller(name, s_installer, Transfer::Cut);
        else if (scenario == u"garbled")
            h.server.serveInstaller(name, s_installer, Transfer::Garbled);
        else if (scenario == u"unwritable")
            h.platform->setTemporaryFolder(h.temp.filePath(u"gone"_s));
        else if (scenario == u"unsigned")
            h.platform->setSignature({State::Unsigned, {}, {}, u"No signature was present."_s});
        else if (scenario == u"other publisher")
            h.platform->setSignature({State::Valid, u"CN=Someone Else, O=Someone Else, C=GB"_s,
                                      AppRelease::publisherIssuer, {}});
        else if (scenario == u"other issuer")
            h.platform->setSignature({State::Valid, AppRelease::publisherSubject,
                                      u"CN=Another Code Signing CA, O=Another CA Ltd, C=US"_s, {}});
        else if (scenario == u"invalid")
            h.platform->setSignature({State::Invalid, {}, {}, u"expired"_s});
        else if (scenario == u"no open")
            h.platform->setOpenSucceeds(false);
        h.offer(url, true);
        if (scenario == u"closed")
            h.server.stop();

        h.update();
        if (errorText == u"OPEN")
            errorText = u"Update failed: Could not open the installer (error): there are some errors when open "_s
                        + QDir::toNativeSeparators(h.platform->opened().value(0))
                        + u". On Android, allow \"Install unknown apps\" for this app and retry."_s;
        if (errorText.endsWith(u'…'))
            QVERIFY2(h.service.errorText().startsWith(errorText.chopped(1)), qPrintable(h.service.errorText()));
        else
            QCOMPARE(h.service.errorText(), errorText);
        // The user reads no address and no raw error; the log has them.
        QVERIFY2(!h.service.errorText().contains(u"127.0.0.1"_s), qPrintable(h.service.errorText()));
        QVERIFY(!h.service.errorText().contains(u"HTTP"_s));
        if (scenario != u"no address") {
            QCOMPARE(s_debugLines.size(), 1);
            QVERIFY2(s_debugLines[0].startsWith(u"UpdateService.performUpdate failed: "_s), qPrintable(s_debugLines[0]));
        }

        QVERIFY(!h.service.progress());
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QVERIFY(h.service.forced());
        QVERIFY(h.platform->exitCodes().isEmpty());
        QCOMPARE(h.leftInTemp(), QStringList());
        if (scenario == u"no open")
            QCOMPARE(h.platform->opened(), h.platform->checkedPaths());
        else
            QCOMPARE(h.platform->opened(), QStringList());
        if (scenario != u"closed")
            QTEST(h.server.installerRequests(), "installerRequests");
        if (scenario.startsWith(u"redirect"_s))
            QCOMPARE(h.server.installerPaths(), QStringList{u"127.0.0.1/installers/moved.exe"_s});
    }

    void updateInstallsAndExits_data()
    {
        QTest::addColumn<ReleaseServer::Transfer>("transfer");
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<qreal>("halfway");
        QTest::addColumn<qreal>("last");
        QTest::newRow("with a length") << ReleaseServer::Transfer::WithLength << false << 0.5 << 1.0;
        QTest::newRow("without a length") << ReleaseServer::Transfer::Chunked << false << 0.0 << 0.0;
        // The length counts compressed bytes, which never arrive as such.
        QTest::newRow("compressed") << ReleaseServer::Transfer::Compressed << false << 0.0 << 0.0;
        QTest::newRow("redirected within the storage") << ReleaseServer::Transfer::WithLength << true << 0.5 << 1.0;
    }

    void updateInstallsAndExits()
    {
        QFETCH(ReleaseServer::Transfer, transfer);
        QFETCH(bool, redirected);
        QFETCH(qreal, halfway);
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.holdInstaller(name, s_installer, transfer);
        h.server.redirectInstaller(u"latest.exe"_s, h.server.installerUrl(name));
        h.offer(h.server.installerUrl(redirected ? u"latest.exe"_s : name));

        // A file planted under the installer's name in the temporary folder is never used.
        QFile planted(h.temp.filePath(name));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
        planted.close();

        QCoro::Task<> attempt = h.service.performUpdate();
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        QTRY_COMPARE(h.progress.last(), halfway);
        // The download goes into a new folder of its own.
        const QStringList during = h.leftInTemp();
        QCOMPARE(during.size(), 3);
        QCOMPARE(during[0], name);
        const QString folder = during[1];
        QVERIFY2(QRegularExpression(u"^update-\\w{6,}$"_s).match(folder).hasMatch(), qPrintable(folder));
        QCOMPARE(during[2], folder + u'/' + name);
        QVERIFY(!(QFileInfo(h.temp.filePath(folder)).permissions() & (QFile::ReadGroup | QFile::ReadOther)));
        h.server.finishHeld();
        QCoro::waitFor(std::move(attempt));

        // Progress counts up while the length is known, and stays at 0 while it is not.
        QCOMPARE(h.progress.first(), 0.0);
        for (qsizetype i = 1; i < h.progress.size(); ++i)
            QVERIFY(h.progress[i] > h.progress[i - 1]);
        QTEST(h.progress.last(), "last");
        QVERIFY2(h.service.errorText().isEmpty(), qPrintable(h.service.errorText()));

        // The complete file was checked where it was downloaded and started from there; a second
        // later the program ended itself, leaving the progress on screen until it has gone.
        const QString installer = h.temp.filePath(folder + u'/' + name);
        QCOMPARE(h.platform->checkedFiles(), QList<QByteArray>{s_installer});
        QCOMPARE(h.platform->checkedPaths(), QStringList{installer});
        QCOMPARE(h.platform->opened(), QStringList{installer});
        QCOMPARE(h.platform->openedBytes(), s_installer);
        QCOMPARE(h.leftInTemp(), during);
        QCOMPARE(h.platform->exitCodes(), QList<int>{0});
        QVERIFY2(h.platform->msFromOpenToExit() >= 1000, qPrintable(QString::number(h.platform->msFromOpenToExit())));
        QVERIFY(h.service.progress());
        QCOMPARE(h.server.installerRequests(), redirected ? 2 : 1);
    }

    void eachAttemptHasAFolderOfItsOwn()
    {
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.serveInstaller(name, s_installer);
        h.offer(h.server.installerUrl(name));
        h.platform->setSignature({CodeSignature::State::Unsigned, {}, {}, {}});
        h.update();
        h.update();
        const QStringList checked = h.platform->checkedPaths();
        QCOMPARE(checked.size(), 2);
        QVERIFY(QFileInfo(checked[0]).path() != QFileInfo(checked[1]).path());
        for (const QString &path : checked)
            QCOMPARE(QFileInfo(QFileInfo(path).path()).path(), h.temp.path());
        QCOMPARE(h.leftInTemp(), QStringList());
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
        h.platform->setSignature({CodeSignature::State::Unsigned, {}, {}, {}});
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        h.server.finishHeld();
        QCoro::waitFor(std::move(retry));
        QCOMPARE(h.service.errorText(), u"Update failed: the installer is not signed."_s);
    }

    // Cancel ends a running download at once, and says nothing: the update is offered as before.
    void cancelEndsTheAttempt()
    {
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.holdInstaller(name, s_installer);
        h.offer(h.server.installerUrl(name));
        QCoro::Task<> attempt = h.service.performUpdate();
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        QTRY_VERIFY(!h.leftInTemp().isEmpty());
        h.service.cancelUpdate();
        QTRY_VERIFY(attempt.isReady());
        QCoro::waitFor(std::move(attempt));
        QVERIFY(h.service.errorText().isEmpty());
        QVERIFY(!h.service.progress());
        QCOMPARE(h.service.status(), UpdateStatus::WindowsUpdate);
        QCOMPARE(h.leftInTemp(), QStringList());
        QVERIFY(h.platform->checkedFiles().isEmpty());
        QVERIFY(h.platform->exitCodes().isEmpty());
        QVERIFY(s_debugLines.isEmpty());
    }

    // While the app downloads a chat, an update asks first and starts only once the queue is idle.
    void updateWaitsForTheAppsWork_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("busy before the update is asked for") << u"before"_s;
        QTest::newRow("busy from halfway through the installer's download") << u"during"_s;
    }

    void updateWaitsForTheAppsWork()
    {
        QFETCH(QString, when);
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.holdInstaller(name, s_installer);
        h.offer(h.server.installerUrl(name));
        QSignalSpy asked(&h.service, &UpdateService::askingToWaitChanged);

        QCoro::Task<> attempt;
        if (when == u"before") {
            h.service.setAppBusy(true);
            h.update();
            QVERIFY(h.service.askingToWait());
            QCOMPARE(h.server.installerRequests(), 0);
            QVERIFY(h.progress.isEmpty());
            QVERIFY(h.service.errorText().isEmpty());
            // "No" leaves it offered; asked again, "yes" downloads now and waits to start.
            h.service.cancelUpdate();
            QVERIFY(!h.service.askingToWait());
            h.update();
            QVERIFY(h.service.askingToWait());
            attempt = h.service.performUpdateWhenIdle();
            QVERIFY(!h.service.askingToWait());
            QCOMPARE(asked.count(), 4);
        } else {
            attempt = h.service.performUpdate();
            QVERIFY(!h.service.askingToWait());
        }
        QTRY_COMPARE(h.server.heldTransfers(), 1);
        if (when == u"during")
            h.service.setAppBusy(true);
        h.server.finishHeld();
        QTRY_VERIFY(h.service.waitingForApp());
        QCOMPARE(h.platform->checkedFiles(), QList<QByteArray>{s_installer});
        QVERIFY(!h.service.progress());

        // Between two queued downloads the queue is idle for a moment: that is no time to start.
        h.service.setAppBusy(false);
        h.service.setAppBusy(true);
        QTest::qWait(100);
        QVERIFY(h.platform->opened().isEmpty());
        QVERIFY(h.service.waitingForApp());

        h.service.setAppBusy(false);
        QCoro::waitFor(std::move(attempt));
        QVERIFY(!h.service.waitingForApp());
        QCOMPARE(h.platform->opened(), h.platform->checkedPaths());
        QCOMPARE(h.platform->exitCodes(), QList<int>{0});
        QVERIFY(h.service.errorText().isEmpty());
    }

    void cancelWhileWaitingForTheApp()
    {
        Harness h;
        const QString name = u"quillory-setup.exe"_s;
        h.server.serveInstaller(name, s_installer);
        h.offer(h.server.installerUrl(name));
        h.service.setAppBusy(true);
        QCoro::Task<> attempt = h.service.performUpdateWhenIdle();
        QTRY_VERIFY(h.service.waitingForApp());
        QVERIFY(!h.leftInTemp().isEmpty());
        h.service.cancelUpdate();
        QTRY_VERIFY(attempt.isReady());
        QCoro::waitFor(std::move(attempt));
        QVERIFY(!h.service.waitingForApp());
        QVERIFY(h.service.errorText().isEmpty());
        QCOMPARE(h.leftInTemp(), QStringList());
        h.service.setAppBusy(false);
        QTest::qWait(50);
        QVERIFY(h.platform->opened().isEmpty());
    }

    void theInstanceIsOne()
    {
        QCOMPARE(UpdateService::instance(), UpdateService::instance());
        QCOMPARE(UpdateService::instance()->status(), UpdateStatus::UpToDate);
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
