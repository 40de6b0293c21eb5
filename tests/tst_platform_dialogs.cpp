// The platform side of the folder and file dialogs: which platform theme the app asks Qt for, and the
// file system as the app's own folder dialog sees it, on real folders in a temporary directory.

#include "platform/folder_browser.h"
#include "platform/platform_theme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

class TestPlatformDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The browser is made once for the whole test case and deleted in cleanupTestCase; both
    // arguments are passed as null.
    FolderBrowser *m_browser = FolderBrowser::create(nullptr, nullptr);

    // The browser answers in the system's own separators.
    static QString native(const QString &path) { return QDir::toNativeSeparators(path); }
    // Builds an absolute path inside the temporary directory, in native separators, to compare
    // with what the browser returns.
    QString path(const QString &relative) const { return native(QDir(m_dir.path()).filePath(relative)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every later test walks this tree: Inside/Deeper plus a regular file named a file, which
        // is created empty by opening it for writing.
        QVERIFY(QDir(m_dir.path()).mkpath(u"Inside/Deeper"_s));
        QFile file(path(u"a file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void cleanupTestCase() { delete m_browser; }

    void platformThemeToRequest_data()
    {
        QTest::addColumn<QByteArray>("userTheme");
        QTest::addColumn<QByteArray>("desktops");
        QTest::addColumn<QByteArray>("requested");
        // KDE anywhere in the colon-separated desktop list asks for the xdgdesktopportal theme,
        // unless the user named a theme that is not blank. In that case nothing is requested and
        // the user's choice stands.
        QTest::newRow("Plasma") << QByteArray() << QByteArray("KDE") << QByteArray("xdgdesktopportal");
        QTest::newRow("Plasma among others") << QByteArray() << QByteArray("X-Custom:KDE") << QByteArray("xdgdesktopportal");
        QTest::newRow("Plasma, theme of the user's") << QByteArray("qt6ct") << QByteArray("KDE") << QByteArray();
        QTest::newRow("Plasma, empty theme") << QByteArray(" ") << QByteArray("KDE") << QByteArray("xdgdesktopportal");
        // Qt loads GTK's theme there by itself.
        QTest::newRow("GNOME") << QByteArray() << QByteArray("GNOME") << QByteArray();
        QTest::newRow("Ubuntu") << QByteArray() << QByteArray("ubuntu:GNOME") << QByteArray();
        QTest::newRow("XFCE") << QByteArray() << QByteArray("XFCE") << QByteArray();
        QTest::newRow("no desktop") << QByteArray() << QByteArray() << QByteArray();
    }

    void platformThemeToRequest()
    {
        QFETCH(QByteArray, userTheme);
        QFETCH(QByteArray, desktops);
        QFETCH(QByteArray, requested);
#ifndef Q_OS_LINUX
        requested.clear(); // only Linux desktops choose a platform theme
#endif
        QCOMPARE(::platformThemeToRequest(userTheme, desktops), requested);
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("start");
        // startFolder falls back to the nearest folder that exists. A path that is gone gives its
        // deepest existing ancestor, a file gives its folder, and an empty or blank path gives
        // home.
        QTest::newRow("existing") << path(u"Inside/Deeper"_s) << path(u"Inside/Deeper"_s);
        QTest::newRow("trailing slash") << path(u"Inside/"_s) << path(u"Inside"_s);
        QTest::newRow("gone") << path(u"Inside/Gone/Too"_s) << path(u"Inside"_s);
        QTest::newRow("a file") << path(u"a file"_s) << native(m_dir.path());
        QTest::newRow("none") << QString() << native(QDir::homePath());
        QTest::newRow("blank") << u"  "_s << native(QDir::homePath());
    }

    void startFolder()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, start);
        QCOMPARE(m_browser->startFolder(wanted), start);
    }

    void parentAndTypedFolders()
    {
        QCOMPARE(m_browser->parentFolder(path(u"Inside/Deeper"_s)), path(u"Inside"_s));
        // The root has no parent, so parentFolder gives a null string there.
        QCOMPARE(m_browser->parentFolder(u"/"_s), QString());
        QCOMPARE(m_browser->resolveFolder(path(u"Inside"_s), u"Deeper"_s), path(u"Inside/Deeper"_s));
        // A typed folder is resolved against the current one, with .. and . collapsed and a
        // trailing blank dropped. An absolute path stands on its own, and ~ starts from home.
        QCOMPARE(m_browser->resolveFolder(path(u"Inside"_s), u"../Inside/./Deeper/ "_s), path(u"Inside/Deeper"_s));
        QCOMPARE(m_browser->resolveFolder(path(u"Inside"_s), m_dir.path()), native(m_dir.path()));
        QCOMPARE(m_browser->resolveFolder(path(u"Inside"_s), u"~"_s), native(QDir::homePath()));
        QCOMPARE(m_browser->resolveFolder(path(u"Inside"_s), u"~/Music"_s), native(QDir::homePath() + u"/Music"_s));
    }

    void openError()
    {
        QCOMPARE(m_browser->openError(path(u"Inside"_s)), QString());
        // A file counts as no folder at all and gets the same message as a missing path.
        QCOMPARE(m_browser->openError(path(u"Gone"_s)), u"There is no folder “"_s + path(u"Gone"_s) + u"”."_s);
        QCOMPARE(m_browser->openError(path(u"a file"_s)), u"There is no folder “"_s + path(u"a file"_s) + u"”."_s);

#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("root may open any folder, so a folder without permissions cannot be tried");
#else
        QSKIP("Qt cannot take the right to open a folder away on Windows, where it sets only read-only");
#endif
        const QString locked = path(u"Locked"_s);
        QVERIFY(QDir().mkpath(locked));
        // Leaving only the owner's write right takes away read and execute, so the folder can be
        // neither listed nor entered.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QCOMPARE(m_browser->openError(locked), u"You have no permission to open “Locked”."_s);
        // The rights are put back so that QTemporaryDir can remove the folder when the test ends.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void makeFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << u"Chats"_s << u"Chats"_s << QString();
        // Names are trimmed before use. A blank name, a dot, a slash or any existing entry, file
        // or folder, is refused with its own message, and the path is then null.
        QTest::newRow("trimmed") << u"  Old chats "_s << u"Old chats"_s << QString();
        QTest::newRow("unicode") << u"Чаты ✓"_s << u"Чаты ✓"_s << QString();
        QTest::newRow("blank") << u"  "_s << QString() << u"Type a name for the new folder."_s;
        QTest::newRow("dot") << u"."_s << QString() << u"“.” cannot be a folder name."_s;
        QTest::newRow("slash") << u"a/b"_s << QString() << u"A folder name cannot contain “/”."_s;
        QTest::newRow("existing folder") << u"Inside"_s << QString() << u"“Inside” already exists here."_s;
        QTest::newRow("existing file") << u"a file"_s << QString() << u"“a file” already exists here."_s;
        // 300 characters is more than common file systems allow in one name, so the failure comes
        // from the system, and the system's reason ends the message.
        QTest::newRow("too long") << QString(300, u'x') << QString()
                                  << u"Could not make the folder “"_s + QString(300, u'x') + u"”: File name too long."_s;
    }

    void makeFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, made);
        QFETCH(QString, error);
        const MadeFolder answer = m_browser->makeFolder(m_dir.path(), name);
#ifdef Q_OS_WIN
        // The system gives its own reason for a name that is too long (Wine: "No such file or directory").
        if (error.endsWith(u": File name too long."_s)) {
            // chopped drops the reason and keeps the message up to the colon, so whatever reason
            // the system gives is accepted.
            QVERIFY2(answer.error.startsWith(error.chopped(int(qstrlen("File name too long.")))), qPrintable(answer.error));
            return;
        }
#endif
        QCOMPARE(answer.error, error);
        QCOMPARE(answer.path, made.isEmpty() ? QString() : path(made));
        // A made folder must exist on disk as a directory, not merely be reported.
        if (!made.isEmpty())
            QVERIFY(QFileInfo(path(made)).isDir());
    }

    void makeFolderInAFolderThatIsGone()
    {
        const MadeFolder answer = m_browser->makeFolder(path(u"Gone"_s), u"New"_s);
        QCOMPARE(answer.error, u"Could not make the folder “New”: No such file or directory."_s);
        // The missing parent is not created along the way.
        QVERIFY(!QFileInfo::exists(path(u"Gone"_s)));
    }
};

QTEST_GUILESS_MAIN(TestPlatformDialogs)
#include "tst_platform_dialogs.moc"
