// Runs the Qt Quick tests in tests/qml against the real QML module, in the Material style, with the
// services built as the app builds them: the fake yt-dlp is the user's chosen copy, and preferences
// and downloads live in a temporary folder. The update service is the real one, on a stand-in
// Windows, fetching from a release server on 127.0.0.1. Addresses that pages open outside the app are
// caught here rather than handed to a browser or mail program.

#include "composition/app_release.h"
#include "composition/app_services.h"
#include "core/fonts.h"
#include "pelmar_update_checker/update_service.h"
#include "platform/frame_pace.h"
#include "platform/graphics_backend.h"
#include "platform/preference_store.h"
#include "services/settings_service.h"
#include "update_fixtures.h"
#include "ytdlp_release_server.h"

#include <QCoroTask>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloryPlugin)

using namespace Qt::StringLiterals;

// What ctest counts as a skip (SKIP_RETURN_CODE).
constexpr int skippedExitCode = 77;

// Lets the QML tests steer tests/fake_ytdlp and look at the disk.
class FakeYtDlp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString downloadDir READ downloadDir CONSTANT)
    // A locator like the app's whose built-in copy is this fake, for pages that take a locator.
    Q_PROPERTY(YtDlpLocator *bundledLocator READ bundledLocator CONSTANT)
    // What this build stamped as its version, "<version>+<build>".
    Q_PROPERTY(QString productVersion READ productVersion CONSTANT)
    // Where the app's own copy goes when it is downloaded from yt-dlp's release (served on 127.0.0.1).
    Q_PROPERTY(QString ownCopyPath READ ownCopyPath CONSTANT)
    // The version of the release's build: a fake packed as yt-dlp's release is, released today.
    Q_PROPERTY(QString releaseVersion READ releaseVersion CONSTANT)

public:
    FakeYtDlp(const QString &stateDir, const QString &downloadDir, const QString &preferencesFile)
        : m_stateDir(stateDir)
        , m_downloadDir(downloadDir)
        , m_preferencesFile(preferencesFile)
        , m_bundledLocator(path())
    {
    }

    QString path() const { return QStringLiteral(QUILLORY_FAKE_YTDLP); }
    QString downloadDir() const { return m_downloadDir; }
    YtDlpLocator *bundledLocator() { return &m_bundledLocator; }
    QString productVersion() const { return QStringLiteral(QUILLORY_PRODUCT_VERSION); }
    QString ownCopyPath() const { return YtDlpLocator::ownCopyPath().value_or(QString()); }
    QString releaseVersion() const { return versionDaysOld(0); }

    Q_INVOKABLE void reset()
    {
        QFile::remove(m_stateDir + u"/runs.jsonl"_s);
        QFile::remove(m_stateDir + u"/release"_s);
        QFile::remove(m_stateDir + u"/hold-version"_s);
        QFile::remove(m_stateDir + u"/version"_s);
        QFile::remove(m_stateDir + u"/update"_s);
        m_bundledLocator.setProgramRules(hostProgramRules);
    }
    // What "--version" answers from now on; "2023.03.04" until then.
    Q_INVOKABLE void setVersion(const QString &version) const { writeState(u"version"_s, version); }
    // The version of a copy released the given number of days before today.
    Q_INVOKABLE QString versionDaysOld(int days) const
    {
        return QDate::currentDate().addDays(-days).toString(u"yyyy.MM.dd"_s);
    }
    // Which of the fake's answers "-U" plays ("updated", "pip", "offline", ...); "uptodate" until then.
    Q_INVOKABLE void setUpdateAnswer(const QString &answer) const { writeState(u"update"_s, answer); }
    // Whether the built-in copy's locator takes files as Windows does: only a program (.exe) runs.
    Q_INVOKABLE void useWindowsRules(bool windows)
    {
        m_bundledLocator.setProgramRules(windows ? ProgramRules::Windows : ProgramRules::Unix);
    }
    Q_INVOKABLE int runCount() const
    {
        QFile runs(m_stateDir + u"/runs.jsonl"_s);
        return runs.open(QIODevice::ReadOnly) ? int(runs.readAll().count('\n')) : 0;
    }
    // Makes "--version" wait at the gate too.
    Q_INVOKABLE void holdVersion() const
    {
        QFile hold(m_stateDir + u"/hold-version"_s);
        hold.open(QIODevice::WriteOnly);
    }
    // Lets every run waiting at the gate answer.
    Q_INVOKABLE void release() const
    {
        QFile release(m_stateDir + u"/release"_s);
        release.open(QIODevice::WriteOnly);
    }
    Q_INVOKABLE FavouriteChannel channel(const QString &channelId, const QString &name) const
    {
        return FavouriteChannel(channelId, name, QString());
    }
    Q_INVOKABLE bool removeFile(const QString &path) const { return QFile::remove(path); }
    // An executable script of this run's own, with the given lines after its "#!/bin/sh".
    Q_INVOKABLE QString writeScript(const QString &name, const QString &body) const
    {
        const QString path = QDir(m_stateDir).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body.toUtf8() + "\n") < 0)
            qWarning("could not write %s", qPrintable(path));
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // The boolean stored under the key: 1 or 0, -1 when there is none.
    Q_INVOKABLE int storedFlag(const QString &key) const
    {
        PreferenceStore store(m_preferencesFile);
        store.open();
        const std::optional<bool> flag = store.boolean(key);
        return flag ? int(*flag) : -1;
    }
    Q_INVOKABLE bool removeFolder(const QString &path) const { return QDir(path).removeRecursively(); }
    Q_INVOKABLE bool folderExists(const QString &path) const { return QFileInfo(path).isDir(); }
    // A new folder of this run's own that holds the given folders and one file, which folder dialogs
    // do not list.
    Q_INVOKABLE QString scratchFolder(const QStringList &folders)
    {
        const QString folder = QDir(m_stateDir).filePath(u"scratch-%1"_s.arg(++m_scratchFolders));
        QDir().mkpath(folder);
        for (const QString &name : folders)
            QDir(folder).mkpath(name);
        QFile file(QDir(folder).filePath(u"a file.txt"_s));
        if (!file.open(QIODevice::WriteOnly))
            qWarning("could not write %s", qPrintable(file.fileName()));
        return folder;
    }
    // Sets the search path yt-dlp is looked for on, and gives back the one it replaces.
    Q_INVOKABLE QString swapSearchPath(const QString &path) const
    {
        const QString previous = qEnvironmentVariable("PATH");
        qputenv("PATH", path.toLocal8Bit());
        return previous;
    }
    // A folder that holds this fake under yt-dlp's own name, for the search path.
    Q_INVOKABLE QString folderWithYtDlp() const
    {
        const QString folder = QDir(m_stateDir).filePath(u"search-path"_s);
        const QString copy = QDir(folder).filePath(YtDlpLocator::executableName());
        if (!QFile::exists(copy) && !(QDir().mkpath(folder) && QFile::copy(path(), copy)))
            qWarning("could not copy the fake yt-dlp to %s", qPrintable(copy));
        return folder;
    }
    // The text stored under the key, as the next start would read it; "" when there is none.
    Q_INVOKABLE QString storedText(const QString &key) const
    {
        PreferenceStore store(m_preferencesFile);
        store.open();
        return store.text(key).value_or(QString());
    }

private:
    void writeState(const QString &name, const QString &text) const
    {
        QFile file(m_stateDir + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qWarning("could not write %s", qPrintable(file.fileName()));
    }

    QString m_stateDir;
    QString m_downloadDir;
    QString m_preferencesFile;
    YtDlpLocator m_bundledLocator;
    int m_scratchFolders = 0;
};

// Stands in for the browser and the mail program: catches the addresses of the schemes it is told to
// catch. An address of any other scheme goes to the platform, which under the offscreen platform
// refuses it, as a machine without a browser or mail program would.
class OpenedAddresses : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList addresses READ addresses NOTIFY addressesChanged)

public:
    ~OpenedAddresses() override
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Each address fully percent-encoded, as the receiving program gets it.
    QStringList addresses() const { return m_addresses; }

    Q_INVOKABLE void catchScheme(const QString &scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
        m_schemes.append(scheme);
    }
    // Lets nothing be caught and forgets what was.
    Q_INVOKABLE void reset()
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
        m_schemes.clear();
        m_addresses.clear();
        Q_EMIT addressesChanged();
    }

public Q_SLOTS:
    void open(const QUrl &address)
    {
        m_addresses.append(QString::fromUtf8(address.toEncoded()));
        Q_EMIT addressesChanged();
    }

Q_SIGNALS:
    void addressesChanged();

private:
    QStringList m_schemes;
    QStringList m_addresses;
};

// Lets the QML tests publish releases and steer the installer's download and signature.
class UpdateFixture : public QObject
{
    Q_OBJECT

public:
    static inline const QString installerName = u"quillory-setup.exe"_s;

    UpdateFixture(const QString &temporaryFolder)
        : m_platform(new WindowsPlatformDouble(temporaryFolder))
        , m_service(std::unique_ptr<UpdatePlatform>(m_platform),
                    [] { return PackageInfo::fromProductVersion(u"1.0.0+22"_s); })
    {
        UpdateService::provideInstance(&m_service);
        m_server.serveRelease(22, 0, installerName);
        QCoro::waitFor(m_service.init(m_server.config()));
    }

    // A release newer than the installed build 22, forced or not, and a check that finds it.
    Q_INVOKABLE void offer(bool forced) { publish(23, forced ? 23 : 0); }
    Q_INVOKABLE void upToDate() { publish(22, 0); }

    // The installer stops halfway until finishDownload(); a known size shows as 50 %.
    Q_INVOKABLE void holdInstaller(bool sizeKnown)
    {
        m_server.holdInstaller(installerName, installerBytes(64 * 1024),
                               sizeKnown ? ReleaseServer::Transfer::WithLength : ReleaseServer::Transfer::Chunked);
    }
    Q_INVOKABLE bool downloadHeld() const { return m_server.heldTransfers() > 0; }
    Q_INVOKABLE void finishDownload() { m_server.finishHeld(); }
    // The installer arrives whole, signed by the publisher: an attempt gets as far as waiting for
    // the app's downloads, where a test cancels it.
    Q_INVOKABLE void serveSignedInstaller()
    {
        m_server.serveInstaller(installerName, installerBytes(64 * 1024));
        m_platform->setSignature(
            {CodeSignature::State::Valid, AppRelease::publisherSubject, AppRelease::publisherIssuer, {}});
    }

    // Up to date, with no attempt running and no error left. Installers are signed by someone else,
    // so no attempt ever gets as far as ending the process.
    Q_INVOKABLE void reset()
    {
        m_platform->setSignature({CodeSignature::State::Valid, u"CN=Someone Else"_s, u"CN=Someone Else"_s, {}});
        m_service.cancelUpdate();
        m_server.finishHeld();
        QTRY_VERIFY(!m_service.downloading() && !m_service.waitingForApp());
        upToDate();
        QCoro::waitFor(m_service.performUpdate());
    }

private:
    void publish(int latest, int minimum)
    {
        m_server.serveRelease(latest, minimum, installerName);
        QCoro::waitFor(m_service.check());
    }

    ReleaseServer m_server;
    WindowsPlatformDouble *m_platform;
    UpdateService m_service;
};

// Lets the QML tests pace the busy indicators as where the processor draws the window, or not.
class SoftwareDrawing : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void set(QObject *framePace, bool software)
    {
        qobject_cast<FramePace *>(framePace)->setSoftwareDrawing(software);
    }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        // The app's release server speaks TLS, which Wine's Schannel cannot serve. The same QML runs in the
        // Linux build's tests.
        if (runsUnderWine()) {
            std::puts("SKIP: the app's release server of these tests cannot serve TLS under Wine");
            std::exit(skippedExitCode);
        }
        QStandardPaths::setTestModeEnabled(true);
        // A data folder of this run's own, where the fake's locator extracts its built-in copy.
        QCoreApplication::setApplicationName(u"tst_qml-"_s + QFileInfo(m_dir.path()).fileName());
        QQuickStyle::setStyle(u"Material"_s);
        registerBundledFonts();
        // The tests drive the app's own dialogs and Qt's, never the desktop's, whatever platform
        // theme the environment names.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

        const QString stateDir = m_dir.filePath(u"fake-state"_s);
        QDir().mkpath(stateDir);
        qputenv("FAKE_YTDLP_STATE", QFile::encodeName(stateDir));

        // The update service first, so that the app's services tell it when they are busy.
        QDir().mkpath(m_dir.filePath(u"update-temp"_s));
        m_updates = std::make_unique<UpdateFixture>(m_dir.filePath(u"update-temp"_s));
        // yt-dlp's release, for "Download yt-dlp" and the first download without a copy.
        m_ytDlpRelease = std::make_unique<YtDlpReleaseServer>();
        m_ytDlpRelease->publish(ReleaseBuilds::packedFake(QDate::currentDate().toString(u"yyyy.MM.dd"_s)));
        qputenv("QUILLORY_YTDLP_RELEASE_URL", m_ytDlpRelease->address().toUtf8());

        // No built-in copy: a test that clears the custom path sees yt-dlp missing.
        const QString preferences = m_dir.filePath(u"preferences.json"_s);
        m_services = std::make_unique<AppServices>(preferences, m_dir.filePath(u"no-such-asset"_s), std::nullopt,
                                                   m_dir.filePath(u"library.db"_s));
        m_fake = std::make_unique<FakeYtDlp>(stateDir, m_dir.filePath(u"downloads"_s), preferences);
        m_services->settings().setYtDlpPath(m_fake->path());
        m_services->settings().setOutputDir(m_fake->downloadDir());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Qt 6.4 does not search the resource modules by itself.
        engine->addImportPath(u"qrc:/qt/qml"_s);
        qmlRegisterSingletonInstance("QuilloryTest", 1, 0, "FakeYtDlp", m_fake.get());
        qmlRegisterSingletonInstance("QuilloryTest", 1, 0, "UpdateFixture", m_updates.get());
        qmlRegisterSingletonInstance("QuilloryTest", 1, 0, "OpenedAddresses", &m_opened);
        qmlRegisterSingletonInstance("QuilloryTest", 1, 0, "SoftwareDrawing", &m_softwareDrawing);
    }

    void cleanupTestCase()
    {
        // Its TLS connections close while the application object still exists.
        m_updates.reset();
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (data.endsWith(QCoreApplication::applicationName()))
            QDir(data).removeRecursively();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UpdateFixture> m_updates;
    std::unique_ptr<YtDlpReleaseServer> m_ytDlpRelease;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<FakeYtDlp> m_fake;
    OpenedAddresses m_opened;
    SoftwareDrawing m_softwareDrawing;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, Setup)
#include "tst_qml.moc"
