/*
 * Tests the design themes. PelmarThemes hands out one PelmarTheme object per mode, which can also
 * be reached as a property named after the mode. Each theme carries fixed colour, shape and font
 * values, read back through Qt's property system as QML reads them, and its colours must meet WCAG
 * contrast minimums on its card and its page. PelmarActiveTheme follows PelmarThemeService's mode:
 * it switches theme at once and fades its colours to the new ones. The private helpers over,
 * luminance and contrast compute the WCAG ratio of colours as drawn, and weighted builds the font
 * a row expects.
 */
#include "pelmar_design/pelmar_active_theme.h"
#include "pelmar_design/pelmar_theme_service.h"
#include "pelmar_design/pelmar_themes.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

class TestPelmarTheme : public QObject
{
    Q_OBJECT

    static PelmarTheme *themeNamed(const QString &name)
    {
        // Looks a theme up by its property name on the singleton, so these tests see the themes as
        // QML does; an unknown name yields a null pointer from value.
        return PelmarThemes::instance()->property(qPrintable(name)).value<PelmarTheme *>();
    }

    // Property rows: a theme's name, a property as QML reads it, the value it must carry.
    static void addRow(const char *theme, const char *property, const QVariant &expected)
    {
        // Rows are named theme.property, for example classic.cardRadius, so a failing row names
        // the value it checked.
        QTest::addRow("%s.%s", theme, property) << QString::fromLatin1(theme) << QByteArray(property) << expected;
    }
    // argb reads the top byte as alpha, so translucent expectations such as logBoxBorderColor keep
    // their transparency.
    static QColor argb(QRgb value) { return QColor::fromRgba(value); }

private Q_SLOTS:
    void forModeGivesOneObjectPerMode_data()
    {
        QTest::addColumn<PelmarThemeMode::Value>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("light") << PelmarThemeMode::Light << u"light"_s;
        QTest::newRow("dark") << PelmarThemeMode::Dark << u"dark"_s;
        QTest::newRow("classic") << PelmarThemeMode::Classic << u"classic"_s;
        QTest::newRow("highContrast") << PelmarThemeMode::HighContrast << u"highContrast"_s;
    }
    void forModeGivesOneObjectPerMode()
    {
        QFETCH(PelmarThemeMode::Value, mode);
        QFETCH(QString, name);
        PelmarThemes *themes = PelmarThemes::instance();
        PelmarTheme *first = themes->forMode(mode);
        QVERIFY(first);
        // Asking twice must give the same pointer, and the property lookup must agree with it, so
        // each mode has exactly one theme object.
        QCOMPARE(themes->forMode(mode), first);
        QCOMPARE(themeNamed(name), first);
    }

    void themesCarryTheirValues_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        const QColor navy = argb(0xFF001A4D);
        const QColor black(Qt::black);
        const QColor white(Qt::white);

        // Light and dark come from the navy seed (values from the reference generator).
        addRow("light", "useMaterial3", true);
        addRow("light", "isDark", false);
        addRow("light", "primary", argb(0xFF495D92));
        addRow("light", "surface", argb(0xFFFAF8FF));
        addRow("light", "cardColor", argb(0xFFF4F3FA)); // surfaceContainerLow
        addRow("light", "muted", argb(0xFF45464F));     // onSurfaceVariant
        addRow("dark", "isDark", true);
        addRow("dark", "primary", argb(0xFFB2C5FF));
        addRow("dark", "pageBackground", argb(0xFF121318));
        addRow("dark", "titleMedium", QVariant::fromValue(weighted(16, QFont::Medium)));

        // Classic: Material 2, its blue default scheme, and the fixed navy parts.
        addRow("classic", "useMaterial3", false);
        addRow("classic", "primary", argb(0xFF2196F3));
        addRow("classic", "pageBackground", argb(0xFFF5F5F5));
        addRow("classic", "appBarBackground", navy);
        addRow("classic", "appBarForeground", white);
        addRow("classic", "appBarElevation", 4);
        addRow("classic", "cardElevation", 2);
        addRow("classic", "cardRadius", 4.0);
        addRow("classic", "cardBorderWidth", 0.0);
        addRow("classic", "filledButtonBackground", navy);
        addRow("classic", "filledButtonForeground", white);
        addRow("classic", "filledButtonRadius", 4.0);
        addRow("classic", "fabBackground", navy);
        addRow("classic", "fabForeground", white);
        addRow("classic", "textFieldBorderColor", black);
        addRow("classic", "textFieldBorderWidth", 1.0);
        addRow("classic", "textFieldRadius", 4.0);
        // The toolkit's default light scheme: black on-background, which the outlines fall back to, so
        // that the empty queue's border shows on the grey page.
        addRow("classic", "onBackground", black);
        addRow("classic", "outline", black);
        addRow("classic", "outlineVariant", black);
        // Muted text stands apart from the black text, at Material 2's medium emphasis.
        addRow("classic", "onSurfaceVariant", black);
        addRow("classic", "muted", argb(0x99000000));
        addRow("classic", "logBoxBackground", argb(0xFFF5F5F5));
        addRow("classic", "logBoxBorderColor", argb(0x1F000000));
        addRow("classic", "titleLarge", QVariant::fromValue(weighted(20, QFont::Medium)));
        addRow("classic", "bodyLarge", QVariant::fromValue(weighted(14, QFont::Medium)));

        // High contrast: the fixed scheme and its overrides.
        const std::pair<const char *, QRgb> scheme[] = {
            {"primary", 0xFF000000},          {"onPrimary", 0xFFFFFFFF},          {"primaryContainer", 0xFF000000},
            {"onPrimaryContainer", 0xFFFFFFFF}, {"secondary", 0xFF000000},          {"onSecondary", 0xFFFFFFFF},
            {"secondaryContainer", 0xFFE0E0E0}, {"onSecondaryContainer", 0xFF000000}, {"tertiary", 0xFF000000},
            {"onTertiary", 0xFFFFFFFF},         {"tertiaryContainer", 0xFFE0E0E0},  {"onTertiaryContainer", 0xFF000000},
            {"error", 0xFFB71C1C},              {"onError", 0xFFFFFFFF},            {"surface", 0xFFFFFFFF},
            {"onSurface", 0xFF000000},          {"outline", 0xFF000000},            {"outlineVariant", 0xFF424242},
            {"inverseSurface", 0xFF000000},     {"inverseOnSurface", 0xFFFFFFFF},   {"inversePrimary", 0xFFFFFFFF},
        };
        // Each role of the fixed scheme becomes its own row, so the roles are checked one by one.
        for (const auto &[role, value] : scheme)
            addRow("highContrast", role, argb(value));
        // Muted text and the hint are dark grey: strong on white, yet not black like typed text.
        addRow("highContrast", "onSurfaceVariant", black);
        addRow("highContrast", "muted", argb(0xFF424242));
        addRow("highContrast", "hintColor", argb(0xFF424242));
        addRow("highContrast", "logBoxBorderColor", black);
        addRow("highContrast", "pageBackground", white);
        addRow("highContrast", "appBarBackground", black);
        addRow("highContrast", "appBarForeground", white);
        addRow("highContrast", "appBarElevation", 0);
        addRow("highContrast", "cardElevation", 0);
        addRow("highContrast", "cardRadius", 4.0);
        addRow("highContrast", "cardBorderColor", black);
        addRow("highContrast", "cardBorderWidth", 1.5);
        addRow("highContrast", "dividerColor", black);
        addRow("highContrast", "dividerThickness", 1.0);
        addRow("highContrast", "textFieldLabelColor", black);
        addRow("highContrast", "textFieldBorderColor", black);
        addRow("highContrast", "textFieldBorderWidth", 2.0);
        addRow("highContrast", "textFieldFocusedBorderColor", black);
        addRow("highContrast", "textFieldFocusedBorderWidth", 3.0);
        addRow("highContrast", "textFieldRadius", 4.0);
        addRow("highContrast", "filledButtonBackground", black);
        addRow("highContrast", "filledButtonForeground", white);
        addRow("highContrast", "filledButtonBorderColor", black);
        addRow("highContrast", "filledButtonBorderWidth", 2.0);
        addRow("highContrast", "filledButtonRadius", 4.0);
        addRow("highContrast", "buttonLabel", QVariant::fromValue(weighted(15, QFont::Bold)));
        addRow("highContrast", "textButtonForeground", black);
        addRow("highContrast", "fabBackground", black);
        addRow("highContrast", "fabForeground", white);
        addRow("highContrast", "iconColor", black);
        addRow("highContrast", "iconButtonColor", black);
        addRow("highContrast", "titleLarge", QVariant::fromValue(weighted(22, QFont::Bold)));
        addRow("highContrast", "titleMedium", QVariant::fromValue(weighted(16, QFont::DemiBold)));
        addRow("highContrast", "bodyLarge", QVariant::fromValue(weighted(16, QFont::Normal)));
        addRow("highContrast", "bodyMedium", QVariant::fromValue(weighted(14, QFont::Normal)));
    }
    void themesCarryTheirValues()
    {
        QFETCH(QString, theme);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        // property() returns an invalid QVariant for a name the theme does not declare, and the
        // next check reports that.
        const QVariant actual = themeNamed(theme)->property(property.constData());
        QVERIFY2(actual.isValid(), "no such property");
        if (expected.metaType() == QMetaType::fromType<QFont>()) {
            // Size and weight are what the styles set; the rest is the font's own.
            const QFont font = actual.value<QFont>();
            const QFont want = expected.value<QFont>();
            // Every font the themes give must use the Roboto family, whatever the family of the
            // row's expected font.
            QCOMPARE(font.family(), u"Roboto"_s);
            QCOMPARE(font.pixelSize(), want.pixelSize());
            QCOMPARE(font.weight(), want.weight());
            return;
        }
        QCOMPARE(actual, expected);
    }

    // What a user must be able to tell apart on the home page, as WCAG reckons contrast: text at 4.5:1
    // (7:1 in high contrast), muted text plainly lighter than normal text, edges that show.
    void coloursReadInEveryTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<double>("textContrast");
        QTest::newRow("light") << u"light"_s << 4.5;
        QTest::newRow("dark") << u"dark"_s << 4.5;
        QTest::newRow("classic") << u"classic"_s << 4.5;
        QTest::newRow("highContrast") << u"highContrast"_s << 7.0;
    }
    void coloursReadInEveryTheme()
    {
        QFETCH(QString, theme);
        QFETCH(double, textContrast);
        const PelmarTheme *t = themeNamed(theme);
        const QColor card = t->cardColor();
        const QColor page = t->pageBackground();
        const auto expectAtLeast = [](const char *what, double actual, double minimum) {
            QVERIFY2(actual >= minimum, qPrintable(u"%1: %2:1, want %3:1"_s.arg(QLatin1String(what)).arg(actual, 0, 'f', 2)
                                                       .arg(minimum)));
        };
        // Muted text and text buttons may sit on either the card or the page, so both surfaces are
        // checked.
        for (const QColor &surface : {card, page}) {
            // Each foreground is first composed over its surface with over, because a translucent
            // colour's contrast depends on what shows through it.
            expectAtLeast("muted text", contrast(over(t->muted(), surface), surface), textContrast);
            expectAtLeast("text button", contrast(over(t->textButtonForeground(), surface), surface), textContrast);
        }
        expectAtLeast("hint", contrast(over(t->hintColor(), card), card), textContrast);
        // The chip's own background may be translucent. It is composed over the card first, and
        // the chip text is then measured against that result.
        const QColor chip = over(t->chipSelectedBackground(), card);
        expectAtLeast("selected chip", contrast(over(t->chipSelectedForeground(), chip), chip), textContrast);
        // 1.3:1 is a floor for telling two text colours apart, far below the 4.5:1 asked for
        // reading.
        expectAtLeast("muted against normal text", contrast(over(t->muted(), card), over(t->onSurface(), card)), 1.3);
        expectAtLeast("hint against typed text", contrast(over(t->hintColor(), card), over(t->onSurface(), card)), 1.3);
        expectAtLeast("empty queue's edge", contrast(over(t->outlineVariant(), page), page), 1.3);
        const double logFill = contrast(over(t->logBoxBackground(), card), card);
        const double logEdge = contrast(over(t->logBoxBorderColor(), card), card);
        // Either the log box's fill or its border may set it apart from the card, so only the
        // stronger of the two must reach 1.1:1.
        expectAtLeast("log box against its card", std::max(logFill, logEdge), 1.1);
    }

    void everyColourIsSetInEveryTheme()
    {
        for (PelmarTheme *theme : {PelmarThemes::instance()->light(), PelmarThemes::instance()->dark(),
                                   PelmarThemes::instance()->classic(), PelmarThemes::instance()->highContrast()}) {
// PELMAR_THEME_COLORS applies the given macro to each colour name, so every declared colour gets
// one validity check labelled with its name; a QColor never set is invalid.
#define CHECK_SET(name) QVERIFY2(theme->name().isValid(), #name);
            PELMAR_THEME_COLORS(CHECK_SET)
#undef CHECK_SET
        }
    }

    void fadeMixesColoursInArgb()
    {
        PelmarThemeColors from;
        PelmarThemeColors to;
// Every colour runs from opaque black to transparent (200, 100, 50), so a channel mixed the wrong
// way shows in every member.
#define SET_ENDS(name)                                                                                       \
    from.name = QColor(0, 0, 0, 255);                                                                        \
    to.name = QColor(200, 100, 50, 0);
        PELMAR_THEME_COLORS(SET_ENDS)
#undef SET_ENDS
        QCOMPARE(PelmarThemeColors::lerp(from, to, 0.0), from);
        QCOMPARE(PelmarThemeColors::lerp(from, to, 1.0), to);
        const PelmarThemeColors half = PelmarThemeColors::lerp(from, to, 0.5);
        // At 0.5 each channel lands midway: 200 gives 100, 100 gives 50 and 50 gives 25, while
        // alpha going from 255 to 0 gives 127.5, expected as 128. A premultiplied mix would leave
        // the colour black, so these values show the mix is in plain ARGB.
        QCOMPARE(half.primary, QColor(100, 50, 25, 128));
        QCOMPARE(half.muted, QColor(100, 50, 25, 128));
    }

    void liveThemeFadesToTheNewMode()
    {
        PelmarThemeService *service = PelmarThemeService::instance();
        // The service is a shared singleton, so the mode is set to Light first to give the test a
        // known start.
        service->setMode(PelmarThemeMode::Light);
        PelmarActiveTheme live(*service);
        PelmarTheme *light = PelmarThemes::instance()->light();
        PelmarTheme *dark = PelmarThemes::instance()->dark();
        QCOMPARE(live.theme(), light);
        QCOMPARE(live.primary(), light->primary());

        QSignalSpy colours(&live, &PelmarActiveTheme::colorsChanged);
        QSignalSpy settings(&live, &PelmarActiveTheme::themeChanged);
        service->setMode(PelmarThemeMode::Dark);
        // Shapes and fonts switch at once; the colours start where they were.
        QCOMPARE(settings.count(), 1);
        QCOMPARE(live.theme(), dark);
        QVERIFY(live.isDark());
        QCOMPARE(live.primary(), light->primary());
        QVERIFY(live.fading());

        // fading() stays true until the colours reach the dark theme. QTRY_VERIFY polls with the
        // event loop running, so the steps of the fade can run.
        QTRY_VERIFY(!live.fading());
        QVERIFY(!colours.isEmpty());
        QCOMPARE(live.primary(), dark->primary());
        QCOMPARE(live.pageBackground(), dark->pageBackground());
        // In the dark theme, muted follows the theme's onSurfaceVariant rather than a colour of
        // its own.
        QCOMPARE(live.muted(), dark->onSurfaceVariant());

        // A change in the middle of a fade ends at the latest theme.
        service->setMode(PelmarThemeMode::HighContrast);
        // HighContrast is left before its fade can finish. The wait on cardColor then shows that
        // the colours head for Classic, not for the mode passed through.
        service->setMode(PelmarThemeMode::Classic);
        QCOMPARE(live.theme(), PelmarThemes::instance()->classic());
        QTRY_COMPARE(live.cardColor(), PelmarThemes::instance()->classic()->cardColor());
        QTRY_VERIFY(!live.fading());
        QCOMPARE(live.primary(), PelmarThemes::instance()->classic()->primary());

        // The same mode again changes nothing.
        settings.clear();
        service->setMode(PelmarThemeMode::Classic);
        QCOMPARE(settings.count(), 0);
        QVERIFY(!live.fading());
    }

private:
    // A colour with alpha as it shows over an opaque one.
    static QColor over(const QColor &top, const QColor &below)
    {
        // Standard per-channel alpha compositing: black at alpha 0.6 over white gives 0.6 × 0 +
        // 0.4 × 1 = 0.4 grey, and the result is opaque.
        const qreal a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                                float(top.greenF() * a + below.greenF() * (1 - a)),
                                float(top.blueF() * a + below.blueF() * (1 - a)));
    }
    static double luminance(const QColor &c)
    {
        // WCAG relative luminance: each sRGB channel is linearised, by a straight division up to
        // 0.03928 and a 2.4 power curve above it. The channels are then weighted by how bright the
        // eye sees red, green and blue.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    }
    static double contrast(const QColor &a, const QColor &b)
    {
        const double la = luminance(a);
        const double lb = luminance(b);
        // The ratio of the lighter luminance to the darker, each plus 0.05, runs from 1:1 for
        // equal colours to 21:1 for white on black, since (1 + 0.05) / (0 + 0.05) = 21.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    static QFont weighted(int pixelSize, QFont::Weight weight)
    {
        // Only pixel size and weight are set, since themesCarryTheirValues compares just these two
        // and the family.
        QFont font;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    }
};

QTEST_GUILESS_MAIN(TestPelmarTheme)
#include "tst_pelmar_theme.moc"
