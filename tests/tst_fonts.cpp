#include "core/fonts.h"
#include "pelmar_design/pelmar_themes.h"
#include "platform/desktop.h"
#include "platform/graphics_backend.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Titles, file names and logs carry emoji and the look-alikes that yt-dlp puts into file names in place
// of the characters a file system refuses. With the fonts that the package recommends installed, each of
// them must come out as a real glyph, in the page's font and in the log's.
class TestFonts : public QObject
{
    Q_OBJECT

    // Every glyph that the font and its fallbacks give the text; 0 is the "no such glyph" box.
    static QList<quint32> glyphsOf(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QList<quint32> glyphs;
        for (const QGlyphRun &run : layout.glyphRuns())
            glyphs += run.glyphIndexes();
        return glyphs;
    }

private Q_SLOTS:
    void initTestCase() { registerBundledFonts(); }

    void symbolsHaveGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::newRow("emoji") << u"🔴 Night Q&A 🎉"_s << u"Noto Color Emoji"_s;
        QTest::newRow("slashes") << u"a ⧸ b ⧹ c"_s << u"Noto Sans Math"_s;
        QTest::newRow("full-width") << u"Q＂ ＊ ： ？ ｜ ＜ ＞"_s << u"Noto Sans CJK JP"_s;
    }
    void symbolsHaveGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        // Asked for a family, Qt's Windows font database reads Wine's list of the Linux fonts and crashes in
        // Qt6Core (an access violation in QString::fromUtf16); the app, which never asks, runs.
        if (runsUnderWine())
            QSKIP("Qt's font database crashes under Wine when asked for a family");
        if (!QFontDatabase::hasFamily(family))
            QSKIP(qPrintable(family + u" is not installed (scripts/install-deps.sh installs it)"_s));
        const std::unique_ptr<Desktop> desktop(Desktop::create(nullptr, nullptr));
        const QFont fonts[] = {PelmarThemes::instance()->dark()->bodyMedium(), QGuiApplication::font(),
                               desktop->fixedFont()};
        for (const QFont &font : fonts) {
            const QList<quint32> glyphs = glyphsOf(text, font);
            QVERIFY(!glyphs.isEmpty());
            QVERIFY2(!glyphs.contains(0), qPrintable(u"a box in "_s + font.family()));
        }
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
