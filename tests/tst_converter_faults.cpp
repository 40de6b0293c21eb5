// The converter and quillory-convert against hostile and failing file systems: lines longer than any chat
// line, files that are not regular files, symbolic links where the outputs go, and a disk that fills up.

#include "chat_converter_cases.h"
#include "converter_runs.h"
#include "services/chat_converter.h"
#include "services/chat_file_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using namespace ConverterRuns;

namespace {

// A chat line of exactly length bytes (without its line end), said by author.
QByteArray lineOfLength(qsizetype length, const QByteArray &author)
{
    const qsizetype frame = RawChat::replay(R"("1000")", RawChat::said(author, "")).size();
    return RawChat::replay(R"("1000")", RawChat::said(author, QByteArray(std::max<qsizetype>(length - frame, 0), 'x')));
}

QByteArray line(const QByteArray &author)
{
    return RawChat::replay(R"("1000")", RawChat::said(author, "hi"));
}

QList<QByteArray> authorsRead(ChatFileReader &reader, const QString &path, qint64 &skipped)
{
    QList<QByteArray> authors;
    skipped = reader.read(path, [&authors](const ChatMessageView &m) {
        authors.append(QByteArray(m.author.data(), qsizetype(m.author.size())));
    });
    return authors;
}

#ifdef Q_OS_UNIX
// quillory-convert, stopped and reported when it takes longer than a file that is not there could explain.
Run runToolAtMost(const QStringList &arguments, int milliseconds = 20000)
{
    QProcess process;
    process.start(QStringLiteral(QUILLORY_CONVERT_EXE), arguments);
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return {-2, process.readAllStandardOutput(), "timed out"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray chatOf(int messages, int textLength)
{
    QByteArray raw;
    for (int i = 0; i < messages; ++i)
        raw += RawChat::replay('"' + QByteArray::number(i * 1000) + '"',
                               RawChat::said("Ann", QByteArray(textLength, char('a' + i % 26))))
            + "\n";
    return raw;
}
#endif

} // namespace

class TestConverterFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One line may not take more memory than the cap: a longer one is left out, and counted, wherever it
    // lies and however the chunks cut the file.
    void overlongLinesAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QList<QByteArray>>("authors");
        QTest::addColumn<qint64>("skipped");
        constexpr qsizetype cap = 400;
        const QByteArray a = line("A") + '\n';
        const QByteArray b = line("B") + '\n';
        QTest::newRow("a line at the cap is kept") << a + lineOfLength(cap, "Cap") + '\n' + b
                                                   << QList<QByteArray>{"A", "Cap", "B"} << qint64(0);
        QTest::newRow("one byte more is left out") << a + lineOfLength(cap + 1, "Over") + '\n' + b
                                                   << QList<QByteArray>{"A", "B"} << qint64(1);
        QTest::newRow("first line") << lineOfLength(3 * cap, "Over") + '\n' + a << QList<QByteArray>{"A"} << qint64(1);
        QTest::newRow("last line, no line end") << a + lineOfLength(3 * cap, "Over") << QList<QByteArray>{"A"}
                                                << qint64(1);
        QTest::newRow("CRLF line ends") << a + lineOfLength(2 * cap, "Over") + "\r\n" + b + "\r\n"
                                        << QList<QByteArray>{"A", "B"} << qint64(1);
        QTest::newRow("lone CR line end") << a + lineOfLength(2 * cap, "Over") + '\r' + b
                                          << QList<QByteArray>{"A", "B"} << qint64(1);
        QTest::newRow("two in a row") << a + lineOfLength(cap + 7, "X") + '\n' + lineOfLength(5 * cap, "Y") + '\n' + b
                                      << QList<QByteArray>{"A", "B"} << qint64(2);
        QTest::newRow("far longer than the cap") << a + lineOfLength(300 * cap, "Huge") + '\n' + b
                                                 << QList<QByteArray>{"A", "B"} << qint64(1);
        // The line is not read, so its bytes are not judged either.
        QTest::newRow("not UTF-8 inside") << a + lineOfLength(cap, "Over") + "\xFF\xFE" + '\n' + b
                                          << QList<QByteArray>{"A", "B"} << qint64(1);
    }
    void overlongLinesAreLeftOut()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QList<QByteArray>, authors);
        QFETCH(qint64, skipped);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Stream.live_chat.json"_s);
        QVERIFY(writeFile(path, raw));
        ReadRules rules;
        rules.maxLineBytes = 400;
        for (const qsizetype chunk : {1, 16, 399, 401, 4096}) {
            for (const int threads : {0, 2}) {
                ChatFileReader reader(chunk, threads, rules);
                qint64 left = -1;
                QCOMPARE(authorsRead(reader, path, left), authors);
                QCOMPARE(left, skipped);
            }
        }
    }

    // The count reaches the converter's result and the words that the card's log and the command print.
    void converterReportsTheLinesLeftOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Stream.live_chat.json"_s);
        QVERIFY(writeFile(path, line("A") + '\n' + lineOfLength(5000, "Over") + '\n' + line("B") + '\n'));
        ReadRules rules;
        rules.maxLineBytes = 1000;
        const auto converted = ChatConverter::convertNow(ChatFormat::ReadableText, path,
                                                         ChatConverter::Summarise::No, nullptr, rules);
        QCOMPARE(converted->longLinesSkipped, 1);
        QCOMPARE(readAll(converted->path), QByteArray("[0:01] A: hi\n[0:01] B: hi\n"));
        qint64 left = -1;
        QCOMPARE(ChatConverter::summariseNow(path, nullptr, rules, &left).messages(), 2);
        QCOMPARE(left, 1);
        QCOMPARE(ChatConverter::longLinesNote(1), u"1 line longer than 64 MB was left out"_s);
        QCOMPARE(ChatConverter::longLinesNote(3, 1000), u"3 lines longer than 1000 bytes were left out"_s);
    }

#ifdef Q_OS_UNIX
    // The command refuses at once what is not a regular file: a named pipe without a writer would keep it
    // waiting for good, and a device may never end.
    void commandRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << u"fifo"_s << u"it is a named pipe, not a file"_s;
        QTest::newRow("folder") << u"folder"_s << u"it is a folder, not a file"_s;
        QTest::newRow("device, by a link") << u"device"_s
                                            << u"it is a device or another special file, not a regular file"_s;
    }
    void commandRefusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Odd.live_chat.json"_s);
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(u"/dev/null"_s, path));
        const QString good = dir.filePath(u"Good.live_chat.json"_s);
        QVERIFY(writeFile(good, line("A") + '\n'));

        const Run run = runToolAtMost({path, good});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(("Cannot read " + path + ": " + reason).toUtf8()), run.err.constData());
        QCOMPARE(run.out, (dir.filePath(u"Good.chat.csv"_s) + u'\n').toUtf8());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"Odd.chat.csv"_s)));
    }

    // Two spellings of one folder give one output: the second input is refused, and the first one's result
    // stays as it was written.
    void oneOutputThroughTwoNamesOfAFolder_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("a link to the folder, another extension") << u"link-to-r/c.json"_s;
        QTest::newRow("a link to the folder, same name") << u"link-to-r/c.live_chat.json"_s;
        QTest::newRow("a link to the folder above") << u"link-to-top/r/c.json"_s;
        QTest::newRow("through dot-dot") << u"r/../link-to-r/c.json"_s;
    }
    void oneOutputThroughTwoNamesOfAFolder()
    {
        QFETCH(QString, second);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"r"_s));
        QVERIFY(writeFile(dir.filePath(u"r/c.live_chat.json"_s), line("First") + '\n'));
        QVERIFY(QFile::link(u"r"_s, dir.filePath(u"link-to-r"_s)));
        QVERIFY(QFile::link(u"."_s, dir.filePath(u"link-to-top"_s)));
        if (second.endsWith(u"c.json"_s))
            QVERIFY(writeFile(dir.filePath(u"r/c.json"_s), line("Second") + '\n'));

        const Run run = runToolIn(dir.path(), {u"r/c.live_chat.json"_s, second});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("was already written from r/c.live_chat.json"), run.err.constData());
        QCOMPARE(run.out, QByteArray("r/c.chat.csv\n"));
        QCOMPARE(readAll(dir.filePath(u"r/c.chat.csv"_s)), "time_seconds,timestamp,author,message\n1,0:01,First,hi\n");
    }

    // A symbolic link at the output's name is neither written through nor replaced: the app's converter and
    // the command refuse, and the link and whatever it points at stay as they were.
    void linkAtTheOutputIsLeftAlone_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a file elsewhere") << u"elsewhere/precious.txt"_s;
        QTest::newRow("a file that is not there") << u"elsewhere/new.txt"_s;
        QTest::newRow("a folder") << u"elsewhere"_s;
    }
    void linkAtTheOutputIsLeftAlone()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"elsewhere"_s));
        QVERIFY(writeFile(dir.filePath(u"elsewhere/precious.txt"_s), "precious\n"));
        const QString raw = dir.filePath(u"Stream.live_chat.json"_s);
        QVERIFY(writeFile(raw, line("A") + '\n'));
        const QString output = dir.filePath(u"Stream.chat.csv"_s);
        QVERIFY(QFile::link(dir.filePath(target), output));
        const auto unchanged = [&] {
            QCOMPARE(QFileInfo(output).symLinkTarget(), dir.filePath(target));
            QCOMPARE(readAll(dir.filePath(u"elsewhere/precious.txt"_s)), QByteArray("precious\n"));
            QCOMPARE(QDir(dir.filePath(u"elsewhere"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{u"precious.txt"_s});
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                     (QStringList{u"elsewhere"_s, u"Stream.chat.csv"_s, u"Stream.live_chat.json"_s}));
        };

        try {
            ChatConverter::convertNow(ChatFormat::Csv, raw);
            QFAIL("the converter wrote through the link");
        } catch (const ConversionError &error) {
            QCOMPARE(error.message(), u"Cannot write "_s + output
                         + u": a link to another file is in its place; remove the link to write the file here"_s);
        }
        unchanged();

        const Run run = runToolAtMost({raw});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("a link to another file is in its place"), run.err.constData());
        unchanged();
    }

    // A disk that fills up while the output is written: the command says so with the system's reason, exits
    // with 1, and the earlier output stays untouched. The disk is a small tmpfs mounted in a namespace of
    // the test's own, which needs unshare and user namespaces (or root), so the test skips without them.
    void fullDiskIsNamed_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << u"csv"_s;
        QTest::newRow("text") << u"text"_s;
    }
    void fullDiskIsNamed()
    {
        QFETCH(QString, format);
        const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
        if (unshare.isEmpty())
            QSKIP("needs unshare(1) to mount a small disk");
        QTemporaryDir dir;
        const QString raw = dir.filePath(u"chat.live_chat.json"_s);
        // About 260 kB of chat that gives about 200 kB of output, on a disk with room for the chat and a bit.
        QVERIFY(writeFile(raw, chatOf(200, 1000)));
        const QString output = format == u"csv" ? u"chat.chat.csv"_s : u"chat.chat.txt"_s;
        const QString script =
            uR"sh(set -e
mount -t tmpfs -o size=1m tmpfs "$1"
cp "$2" "$1/"
printf 'earlier\n' > "$1/$4"
head -c 700000 /dev/zero > "$1/filler"
set +e
"$3" --format "$5" "$1/chat.live_chat.json" > "$1/out" 2> "$1/err"
echo "exit $?"
cat "$1/err"
echo "kept $(cat "$1/$4")"
ls -A "$1")sh"_s;
        QTemporaryDir mountPoint;
        QProcess process;
        process.start(unshare, {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"sh"_s, u"-c"_s, script, u"sh"_s,
                                mountPoint.path(), raw, QStringLiteral(QUILLORY_CONVERT_EXE), output, format});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray report = process.readAllStandardOutput();
        if (process.exitCode() != 0 || !report.startsWith("exit "))
            QSKIP(qPrintable(u"cannot mount a small disk here: "_s + QString::fromUtf8(process.readAllStandardError())));

        QVERIFY2(report.startsWith("exit 1\n"), report.constData());
        const QByteArray expected = "quillory-convert: Cannot write " + QFile::encodeName(mountPoint.path())
            + '/' + output.toUtf8() + ": the disk is full (No space left on device)\n";
        QVERIFY2(report.contains(expected), report.constData());
        QVERIFY2(report.contains("kept earlier\n"), report.constData());
        // No temporary file of the failed write is left.
        QVERIFY2(report.endsWith("\n" + output.toUtf8() + "\nchat.live_chat.json\nerr\nfiller\nout\n"),
                 report.constData());
    }
#endif
};

QTEST_GUILESS_MAIN(TestConverterFaults)
#include "tst_converter_faults.moc"
