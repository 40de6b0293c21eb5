/*
 * Feeds byte chunks to an OutputLines reader as they arrive in pieces and checks the lines it
 * returns. feed hands back each line as soon as its end is seen, and CR, LF and CR LF each count
 * as one end even when the CR and the LF fall in different chunks. finish returns any last line
 * that had no end. Bytes are decoded as UTF-8: a character split across chunks is kept whole, and
 * each bad byte becomes U+FFFD.
 */
#include "core/output_lines.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestOutputLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsChunksIntoLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("line feeds") << QList<QByteArray>{"a\nb\n"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("carriage return and line feed") << QList<QByteArray>{"a\r\nb\r\n"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("lone carriage returns") << QList<QByteArray>{"a\rb\r"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("CR ends a chunk, LF starts the next")
            << QList<QByteArray>{"a\r", "\nb\r", "\n"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("CR ends a chunk, text follows") << QList<QByteArray>{"a\r", "b\n"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("CR CR LF is two line ends") << QList<QByteArray>{"a\r\r\n"} << QStringList{u"a"_s, u""_s};
        QTest::newRow("LF CR is two line ends") << QList<QByteArray>{"a\n\rb\n"} << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("empty lines") << QList<QByteArray>{"\n", "\n"} << QStringList{u""_s, u""_s};
        QTest::newRow("line over three chunks") << QList<QByteArray>{"ab", "c", "d\n"} << QStringList{u"abcd"_s};
        QTest::newRow("last line without a line end") << QList<QByteArray>{"a\nb"} << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("nothing") << QList<QByteArray>{} << QStringList{};
        QTest::newRow("character split over chunks")
            << QList<QByteArray>{"\xc5", "\xbc\r", "\n\xe2\x80", "\xa6\n"} << QStringList{u"ż"_s, u"…"_s};
        // The literal is split after \xfe because a hex escape runs on over every following hex
        // digit, so \xfeb would be read as one escape.
        QTest::newRow("bytes that are not UTF-8")
            << QList<QByteArray>{"a\xff\xfe" "b\n", "\xc0\xafz\n"} << QStringList{u"a\uFFFD\uFFFDb"_s, u"\uFFFD\uFFFDz"_s};
    }
    void splitsChunksIntoLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        OutputLines reader;
        QStringList actual;
        for (const QByteArray &chunk : chunks)
            actual += reader.feed(chunk);
        actual += reader.finish();
        QCOMPARE(actual, lines);
    }

    void linesAreHandedOverAsSoonAsTheyEnd()
    {
        OutputLines reader;
        // A lone CR ends a line at once, and the LF that may follow in the next chunk is then
        // swallowed rather than taken as an empty line.
        QCOMPARE(reader.feed("first\rsecond"), QStringList{u"first"_s});
        QCOMPARE(reader.feed(" half\r"), QStringList{u"second half"_s});
        QCOMPARE(reader.feed("\n"), QStringList{});
        QCOMPARE(reader.finish(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestOutputLines)
#include "tst_output_lines.moc"
