#include "core/run_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every path under root, links included, relative to it.
QStringList everything(const QString &root)
{
    QStringList paths;
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        paths.append(QDir(root).relativeFilePath(entries.next()));
    paths.sort();
    return paths;
}

} // namespace

class TestRunRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a run records lives as long as the run: written as things appear, gone when it ends tidily.
    void recordFollowsTheRun()
    {
        QTemporaryDir dir;
        const QString records = dir.filePath(u"records"_s);
        {
            RunRecord record(records);
            QVERIFY(!QFileInfo::exists(records));
            record.setWorkingFolder(dir.filePath(u"quillory-abc"_s));
            record.addPartialFile(dir.filePath(u"a.part"_s));
            record.addPartialFile(dir.filePath(u"b.part"_s));
            record.removePartialFiles({dir.filePath(u"a.part"_s)});
            const QStringList files = QDir(records).entryList({u"*.json"_s}, QDir::Files);
            QCOMPARE(files.size(), 1);
            QFile file(QDir(records).filePath(files.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
            QCOMPARE(stored.value(u"workingFolder"_s).toString(), dir.filePath(u"quillory-abc"_s));
            QCOMPARE(stored.value(u"partialFiles"_s).toArray(), QJsonArray{dir.filePath(u"b.part"_s)});
            QCOMPARE(QDir(records).entryList({u"*.lock"_s}, QDir::Files).size(), 1);
        }
        QCOMPARE(QDir(records).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // At start, what the record of a run that is gone names is removed, but only what such a run makes: its
    // working folder and plain partial files; links and other names stay, and so does a working run's all.
    void sweepRemovesOnlyWhatAnEndedRunMade_data()
    {
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QStringList>("partials");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("removed");
        const QString part = u"downloads/A [x].live_chat.json.part"_s;
        QTest::newRow("ended run") << u"tmp/quillory-abc"_s << QStringList{part} << false
                                   << QStringList{u"tmp/quillory-abc"_s, part};
        QTest::newRow("run still working") << u"tmp/quillory-abc"_s << QStringList{part} << true << QStringList{};
        QTest::newRow("partial that is a link") << QString() << QStringList{u"downloads/Link.live_chat.json.part"_s}
                                                << false << QStringList{};
        QTest::newRow("file not named as a partial") << QString() << QStringList{u"downloads/B.live_chat.json"_s}
                                                     << false << QStringList{};
        QTest::newRow("folder not named as ours") << u"tmp/other"_s << QStringList{} << false << QStringList{};
        QTest::newRow("working folder that is a link") << u"tmp/quillory-link"_s << QStringList{} << false
                                                       << QStringList{};
        QTest::newRow("already gone") << u"tmp/quillory-gone"_s << QStringList{u"downloads/gone.part"_s} << false
                                      << QStringList{};
        QTest::newRow("not a record") << u"-"_s << QStringList{} << false << QStringList{};
    }
    void sweepRemovesOnlyWhatAnEndedRunMade()
    {
        QFETCH(QString, workingFolder);
        QFETCH(QStringList, partials);
        QFETCH(bool, running);
        QFETCH(QStringList, removed);
        QTemporaryDir dir;
        const QDir root(dir.path());
        for (const char *folder : {"records", "tmp/quillory-abc", "tmp/other", "downloads", "elsewhere"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        QVERIFY(writeFile(root.filePath(u"tmp/quillory-abc/yt-dlp.conf"_s), "--exec true\n"));
        QVERIFY(writeFile(root.filePath(u"downloads/A [x].live_chat.json.part"_s), "{}\n"));
        QVERIFY(writeFile(root.filePath(u"downloads/B.live_chat.json"_s), "{}\n"));
        QVERIFY(writeFile(root.filePath(u"elsewhere/kept.part"_s), "{}\n"));
        // Symbolic links, not the shortcut files that QFile::link makes on Windows.
        std::error_code linkError;
        std::filesystem::create_symlink(root.filePath(u"elsewhere/kept.part"_s).toStdU16String(),
                                        root.filePath(u"downloads/Link.live_chat.json.part"_s).toStdU16String(), linkError);
        if (!linkError)
            std::filesystem::create_directory_symlink(root.filePath(u"tmp/other"_s).toStdU16String(),
                                                      root.filePath(u"tmp/quillory-link"_s).toStdU16String(), linkError);
        // MinGW's library makes none on Windows: only the cases about links need them.
        if (linkError && QByteArray(QTest::currentDataTag()).contains("link"))
            QSKIP(qPrintable(u"this system made no symbolic link: "_s + QString::fromLocal8Bit(linkError.message())));
        const QStringList before = everything(dir.path());

        const QString records = root.filePath(u"records"_s);
        std::unique_ptr<RunRecord> live;
        if (running) {
            live = std::make_unique<RunRecord>(records);
            live->setWorkingFolder(root.filePath(workingFolder));
            for (const QString &partial : partials)
                live->addPartialFile(root.filePath(partial));
        } else if (workingFolder == u"-") {
            QVERIFY(writeFile(root.filePath(u"records/ended.json"_s), "{ not json"));
        } else {
            // A run that ended without tidying up: its record is there, and nobody holds its lock.
            QJsonArray files;
            for (const QString &partial : partials)
                files.append(root.filePath(partial));
            const QJsonObject entries{{u"workingFolder"_s, workingFolder.isEmpty() ? QString() : root.filePath(workingFolder)},
                                      {u"partialFiles"_s, files}};
            QVERIFY(writeFile(root.filePath(u"records/ended.json"_s), QJsonDocument(entries).toJson()));
        }
        const QStringList withRecords = everything(dir.path());

        QStringList gone = RunRecord::sweep(records);
        for (QString &path : gone)
            path = root.relativeFilePath(path);
        QCOMPARE(gone, removed);

        QStringList expected = running ? withRecords : before;
        expected.removeIf([&removed](const QString &path) {
            return std::any_of(removed.cbegin(), removed.cend(),
                               [&path](const QString &r) { return path == r || path.startsWith(r + u'/'); });
        });
        QCOMPARE(everything(dir.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestRunRecord)
#include "tst_run_record.moc"
