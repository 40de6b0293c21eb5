#include "services/ytdlp_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString fakeYtDlp = QStringLiteral(QUILLORY_FAKE_YTDLP);

QStringList s_locatorLines;
QtMessageHandler s_previousHandler = nullptr;

// Keeps the locator's debug-log lines so that tests can count them.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message.startsWith(u"YtDlpLocator"_s))
        s_locatorLines.append(message);
    s_previousHandler(type, context, message);
}

template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program's body: a shell script's on Unix; on Windows the script that a copy of the yt-dlp stand-in plays
// (tests/windows/fake_ytdlp.cpp), for only a program (.exe) is started there.
QByteArray body([[maybe_unused]] const char *shell, [[maybe_unused]] const char *windows)
{
#ifdef Q_OS_WIN
    return windows;
#else
    return shell;
#endif
}

QByteArray echo(const QByteArray &text)
{
#ifdef Q_OS_WIN
    return "out " + text + "\\n";
#else
    return "echo " + text;
#endif
}

// The bytes of a program with this body.
QByteArray program(const QByteArray &body)
{
#ifdef Q_OS_WIN
    return readFile(fakeYtDlp) + "\nQUILLORY_FAKE_SCRIPT\n" + body + "\n";
#else
    return "#!/bin/sh\n" + body + "\n";
#endif
}

#ifdef Q_OS_WIN
// Wine's where.exe is a stub that finds nothing: "wine where cmd.exe" prints nothing and exits with 0.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#endif

struct FileIdentity
{
    ino_t inode = 0; // always 0 on Windows, where the date alone tells a rewrite
    QDateTime modified;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identity(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, QFileInfo(path).lastModified()};
}

} // namespace

class TestYtDlpLocator : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home; // stands for the user's data folder
    QTemporaryDir m_files;
    QByteArray m_originalPath;
    QString m_asset;
    QByteArray m_assetBytes;

    QString extractedPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/bin/"_s
            + YtDlpLocator::executableName();
    }

    // A program with this body in a folder of its own; one that is not executable is no program on Windows.
    QString script(const QString &folder, const QByteArray &body, bool executable = true)
    {
        QDir().mkpath(m_files.filePath(folder));
        const QString path = m_files.filePath(folder + u'/' + YtDlpLocator::executableName());
#ifdef Q_OS_WIN
        writeFile(path, executable ? program(body) : body, executable);
#else
        writeFile(path, program(body), executable);
#endif
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_originalPath = qgetenv("PATH");
        s_previousHandler = qInstallMessageHandler(captureMessages);
        // Large enough that a worker thread is still copying it while other lookups come in.
        for (int i = 0; i < 200'000; ++i)
            m_assetBytes.append(char('a' + i % 26));
        m_asset = m_files.filePath(u"asset"_s);
        writeFile(m_asset, m_assetBytes);
    }

    void init()
    {
        // Each test starts as a first run: an empty data folder.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
#ifdef Q_OS_WIN
        // Windows takes the data folder from no variable: the tests' own one, emptied.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
#endif
        s_locatorLines.clear();
    }

    void cleanup() { qputenv("PATH", m_originalPath); }

    // A chosen path that is gone or a folder is passed over with a note that says so, for the settings page.
    void customPath_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("note");
        // FILE stands for an existing file, GONE for a deleted one, DIR for a folder.
        QTest::newRow("existing file with blanks around it") << u"  FILE \t"_s << true << QString();
        QTest::newRow("existing file") << u"FILE"_s << true << QString();
        QTest::newRow("deleted file") << u"GONE"_s << false
                                      << u"The chosen yt-dlp no longer exists, so it is ignored and the built-in "
                                         u"copy is used."_s;
        QTest::newRow("folder") << u"DIR"_s << false
                                << u"The chosen yt-dlp is a folder, not a file, so it is ignored and the built-in "
                                   u"copy is used."_s;
        QTest::newRow("none") << u""_s << false << QString();
        QTest::newRow("only blanks") << u"   "_s << false << QString();
    }
    void customPath()
    {
        QFETCH(QString, custom);
        QFETCH(bool, chosen);
        QFETCH(QString, note);
        const QString file = script(u"custom"_s, "exit 0");
        const QString gone = m_files.filePath(u"custom/deleted-yt-dlp"_s);
        writeFile(gone, "x");
        QFile::remove(gone);
        custom.replace(u"FILE"_s, file).replace(u"GONE"_s, gone).replace(u"DIR"_s, m_files.path());

        YtDlpLocator locator(m_asset);
        const YtDlpResolution resolution = await(locator.resolve(custom));
        QCOMPARE(resolution.customPathNote(), note);
        QVERIFY(!resolution.customPathFailed());
        if (chosen) {
            QCOMPARE(resolution.source(), YtDlpSource::UserConfigured);
            QCOMPARE(resolution.path(), std::optional<QString>(file));
            // A valid choice never touches the built-in copy.
            QVERIFY(!QFile::exists(extractedPath()));
        } else {
            QCOMPARE(resolution.source(), YtDlpSource::Bundled);
            QCOMPARE(resolution.path(), std::optional<QString>(extractedPath()));
        }
    }

    void extractsOnceAndKeepsAnEqualSizeCopy()
    {
        const QString target = extractedPath();
        {
            YtDlpLocator firstRun(m_asset);
            const YtDlpResolution resolution = await(firstRun.resolve(QString()));
            QCOMPARE(resolution.source(), YtDlpSource::Bundled);
            QCOMPARE(resolution.path(), std::optional<QString>(target));
            QCOMPARE(readFile(target), m_assetBytes);
            QVERIFY(QFileInfo(target).isExecutable());

            // Deleted while the program runs: the next lookup writes it again.
            QVERIFY(QFile::remove(target));
            QCOMPARE(await(firstRun.resolve(QString())).path(), std::optional<QString>(target));
            QCOMPARE(readFile(target), m_assetBytes);
        }

        // An old date makes any rewrite visible, whatever the file system's time resolution.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const FileIdentity before = identity(target);
        {
            YtDlpLocator nextRun(m_asset);
            QCOMPARE(await(nextRun.resolve(QString())).path(), std::optional<QString>(target));
            QCOMPARE(identity(target), before);
            QVERIFY(QFileInfo(target).isExecutable());
        }

        QVERIFY(QFile::resize(target, 10));
        {
            YtDlpLocator runAfterTruncation(m_asset);
            QCOMPARE(await(runAfterTruncation.resolve(QString())).path(), std::optional<QString>(target));
            QCOMPARE(readFile(target), m_assetBytes);
            QVERIFY(QFileInfo(target).isExecutable());
        }
        QVERIFY(s_locatorLines.isEmpty());
    }

    // A built-in copy that updated itself (yt-dlp -U) differs in size from the built-in one; the next start asks
    // it for its version and keeps it unless the built-in copy is newer.
    void keepsACopyNewerThanTheBuiltInOne_data()
    {
        QTest::addColumn<QByteArray>("onDisk");  // the copy's answer to --version; "" for a copy that fails
        QTest::addColumn<QString>("builtIn");    // the built-in copy's version, "" when the build did not know it
        QTest::addColumn<bool>("kept");
        QTest::newRow("older on disk") << QByteArray("2023.03.04") << u"2024.04.09"_s << false;
        QTest::newRow("newer on disk") << QByteArray("2026.10.26") << u"2024.04.09"_s << true;
        QTest::newRow("newer on disk, a second release of the day")
            << QByteArray("2024.04.09.1") << u"2024.04.09"_s << true;
        QTest::newRow("same version") << QByteArray("2024.04.09") << u"2024.04.09"_s << true;
        QTest::newRow("not a date on disk") << QByteArray("master") << u"2024.04.09"_s << false;
        QTest::newRow("no answer on disk") << QByteArray() << u"2024.04.09"_s << false;
        QTest::newRow("built-in version unknown") << QByteArray("2026.10.26") << QString() << false;
    }
    void keepsACopyNewerThanTheBuiltInOne()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, builtIn);
        QFETCH(bool, kept);
        const QString target = extractedPath();
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        const QByteArray copy = program(onDisk.isEmpty() ? QByteArray("exit 3") : echo(onDisk));
        writeFile(target, copy, true);

        YtDlpLocator locator(m_asset, builtIn);
        const YtDlpResolution resolution = await(locator.resolve(QString()));
        QCOMPARE(resolution.source(), YtDlpSource::Bundled);
        QCOMPARE(resolution.path(), std::optional<QString>(target));
        QCOMPARE(readFile(target), kept ? copy : m_assetBytes);
        QVERIFY(QFileInfo(target).isExecutable());
        QVERIFY(s_locatorLines.isEmpty());
    }

    void overlappingLookupsShareOneExtraction()
    {
        YtDlpLocator locator(m_asset);
        QSignalSpy extractions(&locator, &YtDlpLocator::extractionFinished);
        auto first = locator.resolve(QString());
        auto second = locator.resolve(u"  "_s);
        auto third = locator.resolve(QString());
        QVERIFY(!first.isReady());
        QVERIFY(!second.isReady());
        for (auto *task : {&first, &second, &third}) {
            const YtDlpResolution resolution = QCoro::waitFor(*task);
            QCOMPARE(resolution.source(), YtDlpSource::Bundled);
            QCOMPARE(resolution.path(), std::optional<QString>(extractedPath()));
            // No lookup may see the copy before it is complete.
            QCOMPARE(readFile(extractedPath()), m_assetBytes);
        }
        QCOMPARE(extractions.count(), 1);
    }

    void noAssetAndNothingOnPathIsMissing()
    {
        QTemporaryDir emptyFolder;
        qputenv("PATH", QFile::encodeName(emptyFolder.path()));
        YtDlpLocator locator(m_files.filePath(u"no-such-asset"_s));
        for (int lookup = 1; lookup <= 2; ++lookup) {
            const YtDlpResolution resolution = await(locator.resolve(QString()));
            QCOMPARE(resolution.source(), YtDlpSource::Missing);
            QCOMPARE(resolution.path(), std::nullopt);
            QCOMPARE(s_locatorLines.size(), lookup);
            QVERIFY2(s_locatorLines.last().startsWith(u"YtDlpLocator: could not extract bundled binary: "_s),
                     qPrintable(s_locatorLines.last()));
        }
    }

    // A build without a built-in copy uses the one that was fetched from yt-dlp's release into "bin", as it is.
    void withoutAnAssetTheFetchedCopyIsUsed()
    {
        QTemporaryDir emptyFolder;
        qputenv("PATH", QFile::encodeName(emptyFolder.path()));
        QVERIFY(QDir().mkpath(QFileInfo(extractedPath()).path()));
        writeFile(extractedPath(), "#!/bin/sh\necho 2026.10.26\n", true);
        YtDlpLocator locator(m_files.filePath(u"no-such-asset"_s));
        const YtDlpResolution resolution = await(locator.resolve(QString()));
        QCOMPARE(resolution.source(), YtDlpSource::Bundled);
        QCOMPARE(resolution.path(), std::optional<QString>(extractedPath()));
        QCOMPARE(readFile(extractedPath()), QByteArray("#!/bin/sh\necho 2026.10.26\n"));
        QVERIFY(s_locatorLines.isEmpty());

        // Gone again: missing, and the failed extraction is logged as before.
        QVERIFY(QFile::remove(extractedPath()));
        QCOMPARE(await(locator.resolve(QString())).source(), YtDlpSource::Missing);
        QCOMPARE(s_locatorLines.size(), 1);
    }

    // While the built-in copy is replaced, a lookup that would yield it waits; a chosen copy does not.
    void aLookupWaitsWhileTheBuiltInCopyIsHeld()
    {
        YtDlpLocator locator(m_asset);
        auto hold = std::make_unique<YtDlpLocator::Hold>(locator);
        QVERIFY(locator.isHeld());
        const QString chosen = script(u"chosen"_s, "exit 0");
        QCOMPARE(await(locator.resolve(chosen)).source(), YtDlpSource::UserConfigured);
        auto waiting = locator.resolve(QString());
        QTest::qWait(200);
        QVERIFY(!waiting.isReady());
        QCOMPARE(await(locator.resolveWhileHolding(QString())).source(), YtDlpSource::Bundled);
        hold.reset();
        QVERIFY(!locator.isHeld());
        QCOMPARE(QCoro::waitFor(waiting).source(), YtDlpSource::Bundled);
    }

    void searchPathGivesTheFirstMatch()
    {
#ifdef Q_OS_WIN
        if (underWine())
            QSKIP("Wine's where.exe is a stub that finds nothing");
#endif
        const QString first = script(u"path-one"_s, echo("one"));
        const QString second = script(u"path-two"_s, echo("two"));
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(QFileInfo(first).path()) + QDir::listSeparator()
                                          + QDir::toNativeSeparators(QFileInfo(second).path())));
        YtDlpLocator locator(m_files.filePath(u"no-such-asset"_s));
        const YtDlpResolution resolution = await(locator.resolve(QString()));
        QCOMPARE(resolution.source(), YtDlpSource::SystemPath);
        QCOMPARE(resolution.path(), std::optional<QString>(first));
    }

    void version_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("exit 0, blanks around")
            << body("printf '  2023.03.04 \\r\\n\\n'", "out   2023.03.04 \\r\\n\\n") << true
            << std::optional<QString>(u"2023.03.04"_s);
        QTest::newRow("exit 0, nothing printed") << QByteArray("exit 0") << true << std::optional<QString>(u""_s);
        QTest::newRow("non-zero exit") << body("echo 2023.03.04; exit 2", "out 2023.03.04\\n\nexit 2") << true
                                       << std::optional<QString>();
        QTest::newRow("killed by a signal") << body("echo 1; kill -9 $$", "out 1\\n\ncrash") << true
                                            << std::optional<QString>();
        QTest::newRow("not executable") << echo("2023.03.04") << false << std::optional<QString>();
        QTest::newRow("argument checked")
            << body("[ \"$#\" = 1 ] && [ \"$1\" = --version ] && echo ok || exit 1", "args --version\nout ok\\n")
            << true << std::optional<QString>(u"ok"_s);
    }
    void version()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, executable);
        QFETCH(std::optional<QString>, expected);
        const QString path = script(QString::fromLatin1(QTest::currentDataTag()), body, executable);
        YtDlpLocator locator(m_asset);
        QCOMPARE(await(locator.version(path)), expected);
    }

    // Every yt-dlp runs in the app's private folder, never in the folder the app was started from.
    void versionRunsInThePrivateFolder()
    {
        YtDlpLocator locator(m_asset);
        const QString path = script(u"pwd"_s, body("pwd -P", "cwd"));
        const QString folder = locator.processes().workingFolder();
        QVERIFY(!folder.isEmpty());
        const std::optional<QString> printed = await(locator.version(path));
        QVERIFY(printed);
        QCOMPARE(QDir::fromNativeSeparators(*printed), QFileInfo(folder).canonicalFilePath());
        QVERIFY(QDir::currentPath() != folder);
    }

    // On Windows only a program (.exe) is started: cmd.exe would run a script and read the "&" of a link
    // as the start of another command. The rule is a pure function of the name, checked here for both.
    void programRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("accepted");
        for (const bool windows : {true, false}) {
            const char *system = windows ? "Windows" : "Unix";
            QTest::addRow("%s: program", system) << u"C:\\Tools\\yt-dlp.exe"_s << windows << true;
            QTest::addRow("%s: program in capitals", system) << u"C:\\TOOLS\\YT-DLP.EXE"_s << windows << true;
            QTest::addRow("%s: batch file", system) << u"C:\\Tools\\yt-dlp.cmd"_s << windows << !windows;
            QTest::addRow("%s: old batch file", system) << u"C:\\Tools\\yt-dlp.BAT"_s << windows << !windows;
            QTest::addRow("%s: no extension", system) << u"/usr/bin/yt-dlp"_s << windows << !windows;
            QTest::addRow("%s: .exe inside the name", system) << u"C:\\yt-dlp.exe.cmd"_s << windows << !windows;
        }
    }
    void programRules()
    {
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(bool, accepted);
        const ProgramRules rules = windows ? ProgramRules::Windows : ProgramRules::Unix;
        const std::optional<QString> refusal = programRefusal(path, rules);
        QCOMPARE(!refusal, accepted);
        if (refusal)
            QVERIFY2(refusal->contains(u"(.exe)"_s) && refusal->contains(u"cmd.exe"_s), qPrintable(*refusal));
        // The search command lists matches in the order of the path and of the program extensions.
        const QString searchOutput = u"\r\n  \r\n"_s + path + u"\r\nD:\\Other\\yt-dlp.exe\r\n"_s;
        QCOMPARE(firstAcceptedProgram(searchOutput, rules),
                 std::optional<QString>(accepted ? path : u"D:\\Other\\yt-dlp.exe"_s));
    }

    // A script chosen in Settings is passed over, and the resolution says why, for the settings page.
    void chosenScriptIsPassedOverWithANote_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("script under Windows rules") << u"yt-dlp.cmd"_s << true << false;
        QTest::newRow("program under Windows rules") << u"yt-dlp.exe"_s << true << true;
        QTest::newRow("script under Unix rules") << u"yt-dlp.cmd"_s << false << true;
    }
    void chosenScriptIsPassedOverWithANote()
    {
        QFETCH(QString, name);
        QFETCH(bool, windows);
        QFETCH(bool, chosen);
        const QString path = m_files.filePath(name);
        writeFile(path, "#!/bin/sh\necho 2024.04.09\n", true);
        YtDlpLocator locator(m_asset);
        locator.setProgramRules(windows ? ProgramRules::Windows : ProgramRules::Unix);
        const YtDlpResolution resolution = await(locator.resolve(path));
        if (chosen) {
            QCOMPARE(resolution.source(), YtDlpSource::UserConfigured);
            QCOMPARE(resolution.path(), std::optional<QString>(path));
            QCOMPARE(resolution.customPathNote(), QString());
        } else {
            QCOMPARE(resolution.source(), YtDlpSource::Bundled);
            QCOMPARE(resolution.path(), std::optional<QString>(extractedPath()));
            QCOMPARE(resolution.customPathNote(), *programRefusal(path, ProgramRules::Windows));
        }

        // No other copy either: still missing, with the note.
        QFile::remove(extractedPath());
        QTemporaryDir emptyFolder;
        qputenv("PATH", QFile::encodeName(emptyFolder.path()));
        YtDlpLocator bare(m_files.filePath(u"no-such-asset"_s));
        bare.setProgramRules(windows ? ProgramRules::Windows : ProgramRules::Unix);
        const YtDlpResolution none = await(bare.resolve(path));
        QCOMPARE(none.source(), chosen ? YtDlpSource::UserConfigured : YtDlpSource::Missing);
        QCOMPARE(none.customPathNote().isEmpty(), chosen);
    }

    void versionOfAMissingFileIsAbsent()
    {
        YtDlpLocator locator(m_asset);
        QCOMPARE(await(locator.version(m_files.filePath(u"nothing-here"_s))), std::nullopt);
    }

    void builtInCopyAnswersVersion()
    {
        if (!QFile::exists(YtDlpLocator::defaultAssetPath()))
            QSKIP("built without a built-in yt-dlp");
        YtDlpLocator locator;
        const YtDlpResolution resolution = await(locator.resolve(QString()));
        QCOMPARE(resolution.source(), YtDlpSource::Bundled);
        const std::optional<QString> version = await(locator.version(*resolution.path()));
        QVERIFY(version);
        QVERIFY2(QRegularExpression(u"^\\d{4}\\.\\d{2}\\.\\d{2}(\\.\\d+)?$"_s).match(*version).hasMatch(),
                 qPrintable(*version));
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
    TestYtDlpLocator test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ytdlp_locator.moc"
