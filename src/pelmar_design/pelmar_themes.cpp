#include "pelmar_themes.h"

#include "material_color/color_scheme.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb successGreen = 0xFF15803D;
constexpr QRgb failureRed = 0xFFB91C1C;
// Amber, between the two: something works, but deserves a look.
constexpr QRgb warningAmber = 0xFFB45309;

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QFont roboto(int pixelSize, int weight, qreal letterSpacing = 0)
{
    QFont font(u"Roboto"_s);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    // Set explicitly, so that a control does not take the Material style's upper case and tracking.
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setCapitalization(QFont::MixedCase);
    return font;
}

// Material 3 (2021). Line heights are left to the font: Qt Quick sets them per Text item.
void setMaterial3TypeScale(PelmarThemeData &d)
{
    d.displayLarge = roboto(57, 400, -0.25);
    d.displayMedium = roboto(45, 400);
    d.displaySmall = roboto(36, 400);
    d.headlineLarge = roboto(32, 400);
    d.headlineMedium = roboto(28, 400);
    d.headlineSmall = roboto(24, 400);
    d.titleLarge = roboto(22, 400);
    d.titleMedium = roboto(16, 500, 0.15);
    d.titleSmall = roboto(14, 500, 0.1);
    d.labelLarge = roboto(14, 500, 0.1);
    d.labelMedium = roboto(12, 500, 0.5);
    d.labelSmall = roboto(11, 500, 0.5);
    d.bodyLarge = roboto(16, 400, 0.5);
    d.bodyMedium = roboto(14, 400, 0.25);
    d.bodySmall = roboto(12, 400, 0.4);
}

// Material 2 as the toolkit draws it without Material 3: the 2014 typography.
void setMaterial2014TypeScale(PelmarThemeData &d)
{
    d.displayLarge = roboto(112, 100);
    d.displayMedium = roboto(56, 400);
    d.displaySmall = roboto(45, 400);
    d.headlineLarge = roboto(40, 400);
    d.headlineMedium = roboto(34, 400);
    d.headlineSmall = roboto(24, 400);
    d.titleLarge = roboto(20, 500);
    d.titleMedium = roboto(16, 400);
    d.titleSmall = roboto(14, 500, 0.1);
    d.labelLarge = roboto(14, 500);
    d.labelMedium = roboto(12, 400);
    d.labelSmall = roboto(10, 400, 1.5);
    d.bodyLarge = roboto(14, 500);
    d.bodyMedium = roboto(14, 400);
    d.bodySmall = roboto(12, 400);
}

PelmarThemeColors rolesOf(const material_color::ColorScheme &scheme)
{
    PelmarThemeColors colors;
#define PELMAR_COPY_ROLE(role) colors.role = argb(scheme.role);
    MATERIAL_COLOR_ROLES(PELMAR_COPY_ROLE)
#undef PELMAR_COPY_ROLE
    return colors;
}

// A hand-made scheme names only some roles; the others follow the toolkit's rules for a colour
// scheme given in part (containers take their accent, every surface the surface, and so on).
void fillMissingRoles(PelmarThemeColors &c)
{
    const auto orElse = [](QColor &role, const QColor &fallback) {
        if (!role.isValid())
            role = fallback;
    };
    orElse(c.background, c.surface);
    orElse(c.onBackground, c.onSurface);
    orElse(c.primaryContainer, c.primary);
    orElse(c.onPrimaryContainer, c.onPrimary);
    orElse(c.secondaryContainer, c.secondary);
    orElse(c.onSecondaryContainer, c.onSecondary);
    orElse(c.tertiary, c.secondary);
    orElse(c.onTertiary, c.onSecondary);
    orElse(c.tertiaryContainer, c.tertiary);
    orElse(c.onTertiaryContainer, c.onTertiary);
    orElse(c.errorContainer, c.error);
    orElse(c.onErrorContainer, c.onError);
    for (QColor *surface : {&c.surfaceDim, &c.surfaceBright, &c.surfaceContainerLowest, &c.surfaceContainerLow,
                            &c.surfaceContainer, &c.surfaceContainerHigh, &c.surfaceContainerHighest,
                            &c.surfaceVariant}) {
        orElse(*surface, c.surface);
    }
    orElse(c.onSurfaceVariant, c.onSurface);
    orElse(c.outline, c.onBackground);
    orElse(c.outlineVariant, c.onBackground);
    orElse(c.shadow, Qt::black);
    orElse(c.scrim, Qt::black);
    orElse(c.inverseSurface, c.onSurface);
    orElse(c.inverseOnSurface, c.surface);
    orElse(c.inversePrimary, c.onPrimary);
    orElse(c.surfaceTint, c.primary);
    orElse(c.primaryFixed, c.primary);
    orElse(c.primaryFixedDim, c.primary);
    orElse(c.onPrimaryFixed, c.onPrimary);
    orElse(c.onPrimaryFixedVariant, c.onPrimary);
    orElse(c.secondaryFixed, c.secondary);
    orElse(c.secondaryFixedDim, c.secondary);
    orElse(c.onSecondaryFixed, c.onSecondary);
    orElse(c.onSecondaryFixedVariant, c.onSecondary);
    orElse(c.tertiaryFixed, c.tertiary);
    orElse(c.tertiaryFixedDim, c.tertiary);
    orElse(c.onTertiaryFixed, c.onTertiary);
    orElse(c.onTertiaryFixedVariant, c.onTertiary);
}

void setStatusColors(PelmarThemeColors &c)
{
    c.success = argb(successGreen);
    c.failure = argb(failureRed);
    c.warning = argb(warningAmber);
    // A generated scheme has its own on-surface-variant; the hand-made ones, whose on-surface-variant is
    // on-surface itself, set a softer muted colour of their own after this.
    c.muted = c.onSurfaceVariant;
}

// The Material 3 component defaults at desktop density, drawn from the roles.
PelmarThemeData material3(const PelmarThemeColors &roles, bool isDark)
{
    PelmarThemeData d;
    PelmarThemeColors &c = d.colors;
    c = roles;
    d.useMaterial3 = true;
    d.isDark = isDark;
    setMaterial3TypeScale(d);

    c.pageBackground = c.surface;
    c.appBarBackground = c.surface;
    c.appBarForeground = c.onSurface;
    d.appBarElevation = 0;

    c.cardColor = c.surfaceContainerLow;
    c.cardBorderColor = Qt::transparent;
    d.cardRadius = 12;
    d.cardElevation = 1;
    d.cardBorderWidth = 0;

    c.dividerColor = c.outlineVariant;
    d.dividerThickness = 1;
    c.iconColor = c.onSurface;
    c.iconButtonColor = c.onSurfaceVariant;

    d.buttonHeight = 32;
    d.buttonLabel = d.labelLarge;
    c.filledButtonBackground = c.primary;
    c.filledButtonForeground = c.onPrimary;
    c.filledButtonBorderColor = Qt::transparent;
    d.filledButtonBorderWidth = 0;
    d.filledButtonRadius = PelmarTheme::stadium;
    d.filledButtonElevation = 0;
    d.filledButtonPadding = 24;
    c.textButtonForeground = c.primary;
    d.textButtonRadius = PelmarTheme::stadium;
    d.textButtonPadding = 12;
    c.fabBackground = c.primaryContainer;
    c.fabForeground = c.onPrimaryContainer;

    c.textFieldBorderColor = c.outline;
    c.textFieldHoverBorderColor = c.onSurface;
    c.textFieldFocusedBorderColor = c.primary;
    c.textFieldLabelColor = c.onSurfaceVariant;
    c.hintColor = c.onSurfaceVariant;
    d.textFieldRadius = 4;
    d.textFieldBorderWidth = 1;
    d.textFieldFocusedBorderWidth = 2;
    d.textFieldLabel = d.bodyLarge;

    c.chipBackground = Qt::transparent;
    c.chipForeground = c.onSurfaceVariant;
    c.chipBorderColor = c.outlineVariant;
    c.chipSelectedBackground = c.secondaryContainer;
    c.chipSelectedForeground = c.onSecondaryContainer;
    d.chipRadius = 8;
    d.chipLabel = d.labelLarge;

    c.checkboxBorderColor = c.onSurfaceVariant;
    c.checkboxFill = c.primary;
    c.checkboxCheck = c.onPrimary;

    c.snackBarBackground = c.inverseSurface;
    c.snackBarForeground = c.inverseOnSurface;
    d.snackBarText = d.bodyMedium;
    // Tooltips keep their Material 2 colours in the toolkit's Material 3 style.
    c.tooltipBackground = isDark ? argb(0xE6FFFFFF) : argb(0xE6616161);
    c.tooltipForeground = isDark ? QColor(Qt::black) : QColor(Qt::white);
    c.progressTrack = c.secondaryContainer;
    c.logBoxBackground = c.surfaceContainerHighest;
    c.logBoxBorderColor = Qt::transparent;

    setStatusColors(c);
    return d;
}

} // namespace

PelmarThemeData PelmarThemes::lightData()
{
    return material3(rolesOf(material_color::ColorScheme::fromSeed(brandColor, false)), false);
}

PelmarThemeData PelmarThemes::darkData()
{
    return material3(rolesOf(material_color::ColorScheme::fromSeed(brandColor, true)), true);
}

PelmarThemeData PelmarThemes::classicData()
{
    // Material 2's default light scheme: the blue swatch (blue 500, its 700 shade for the
    // containers, blue 200 as background), red 700 for errors, white surfaces.
    PelmarThemeColors roles;
    roles.primary = argb(0xFF2196F3);
    roles.onPrimary = Qt::white;
    roles.primaryContainer = argb(0xFF1976D2);
    roles.secondary = argb(0xFF2196F3);
    roles.onSecondary = Qt::white;
    roles.secondaryContainer = argb(0xFF1976D2);
    roles.surface = Qt::white;
    roles.onSurface = Qt::black;
    roles.background = argb(0xFF90CAF9);
    // Black, as in the toolkit's default light scheme: the outlines fall back to it, and white ones
    // vanish on the light page.
    roles.onBackground = Qt::black;
    roles.error = argb(0xFFD32F2F);
    roles.onError = Qt::white;
    fillMissingRoles(roles);

    PelmarThemeData d;
    PelmarThemeColors &c = d.colors;
    c = roles;
    d.useMaterial3 = false;
    d.isDark = false;
    setMaterial2014TypeScale(d);
    const QColor navy = argb(brandColor);

    c.pageBackground = argb(0xFFF5F5F5);
    c.appBarBackground = navy;
    c.appBarForeground = Qt::white;
    d.appBarElevation = 4;

    c.cardColor = Qt::white;
    c.cardBorderColor = Qt::transparent;
    d.cardRadius = 4;
    d.cardElevation = 2;
    d.cardBorderWidth = 0;

    c.dividerColor = argb(0x1F000000);
    d.dividerThickness = 1;
    c.iconColor = argb(0xDD000000);
    c.iconButtonColor = argb(0xDD000000);

    // Raised buttons; 36 high less the desktop density's 8.
    d.buttonHeight = 28;
    d.buttonLabel = d.labelLarge;
    c.filledButtonBackground = navy;
    c.filledButtonForeground = Qt::white;
    c.filledButtonBorderColor = Qt::transparent;
    d.filledButtonBorderWidth = 0;
    d.filledButtonRadius = 4;
    d.filledButtonElevation = 2;
    d.filledButtonPadding = 16;
    // The swatch's 800 shade: blue 500 text reads at only 3:1 on the white card and the grey page.
    c.textButtonForeground = argb(0xFF1565C0);
    d.textButtonRadius = 4;
    d.textButtonPadding = 8;
    c.fabBackground = navy;
    c.fabForeground = Qt::white;

    c.textFieldBorderColor = Qt::black;
    c.textFieldHoverBorderColor = Qt::black;
    c.textFieldFocusedBorderColor = c.primary;
    c.textFieldLabelColor = argb(0x99000000);
    c.hintColor = argb(0x99000000);
    d.textFieldRadius = 4;
    d.textFieldBorderWidth = 1;
    d.textFieldFocusedBorderWidth = 2;
    d.textFieldLabel = d.titleMedium;

    // Material 2 choice chips: grey stadiums, the selected one tinted with the primary colour.
    c.chipBackground = argb(0x1F000000);
    c.chipForeground = argb(0xDE000000);
    c.chipBorderColor = Qt::transparent;
    c.chipSelectedBackground = QColor(c.primary.red(), c.primary.green(), c.primary.blue(), 0x3D);
    // The swatch's 900 shade: a label in the primary colour itself reads at 2:1 on the tint.
    c.chipSelectedForeground = argb(0xFF0D47A1);
    d.chipRadius = PelmarTheme::stadium;
    d.chipLabel = d.bodyLarge;

    c.checkboxBorderColor = argb(0x8A000000);
    c.checkboxFill = c.secondary;
    c.checkboxCheck = Qt::white;

    // On-surface at 80 % over the surface.
    c.snackBarBackground = argb(0xFF333333);
    c.snackBarForeground = c.surface;
    d.snackBarText = d.titleMedium;
    c.tooltipBackground = argb(0xE6616161);
    c.tooltipForeground = Qt::white;
    c.progressTrack = c.background;
    // Every surface of this scheme is white, so the log box takes the page's grey and a divider's edge.
    c.logBoxBackground = c.pageBackground;
    c.logBoxBorderColor = c.dividerColor;

    setStatusColors(c);
    // Material 2's medium emphasis, as its captions and hints use.
    c.muted = argb(0x99000000);
    return d;
}

PelmarThemeData PelmarThemes::highContrastData()
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor grey(argb(0xFFE0E0E0));
    PelmarThemeColors roles;
    roles.primary = black;
    roles.onPrimary = white;
    roles.primaryContainer = black;
    roles.onPrimaryContainer = white;
    roles.secondary = black;
    roles.onSecondary = white;
    roles.secondaryContainer = grey;
    roles.onSecondaryContainer = black;
    roles.tertiary = black;
    roles.onTertiary = white;
    roles.tertiaryContainer = grey;
    roles.onTertiaryContainer = black;
    roles.error = argb(0xFFB71C1C);
    roles.onError = white;
    roles.surface = white;
    roles.onSurface = black;
    roles.outline = black;
    roles.outlineVariant = argb(0xFF424242);
    roles.inverseSurface = black;
    roles.inverseOnSurface = white;
    roles.inversePrimary = white;
    fillMissingRoles(roles);

    PelmarThemeData d = material3(roles, false);
    PelmarThemeColors &c = d.colors;

    c.pageBackground = white;
    c.appBarBackground = black;
    c.appBarForeground = white;
    d.appBarElevation = 0;

    c.cardBorderColor = black;
    d.cardRadius = 4;
    d.cardElevation = 0;
    d.cardBorderWidth = 1.5;

    c.dividerColor = black;
    d.dividerThickness = 1;
    c.iconColor = black;
    c.iconButtonColor = black;
    // White on the white card: the box needs an edge of its own.
    c.logBoxBorderColor = black;

    d.buttonLabel = roboto(15, 700);
    c.filledButtonBackground = black;
    c.filledButtonForeground = white;
    c.filledButtonBorderColor = black;
    d.filledButtonBorderWidth = 2;
    d.filledButtonRadius = 4;
    c.textButtonForeground = black;
    c.fabBackground = black;
    c.fabForeground = white;

    c.textFieldBorderColor = black;
    c.textFieldHoverBorderColor = black;
    c.textFieldFocusedBorderColor = black;
    c.textFieldLabelColor = black;
    // Text that is less important, and the hint that must not pass for typed text, in the darkest grey
    // of the scheme: 10:1 on white, plainly lighter than black.
    c.muted = roles.outlineVariant;
    c.hintColor = c.muted;
    d.textFieldBorderWidth = 2;
    d.textFieldFocusedBorderWidth = 3;
    d.textFieldLabel.setWeight(QFont::Bold);

    // Large and medium body text are 16 and 14 in the Material 3 scale already.
    d.titleLarge.setWeight(QFont::Bold);
    d.titleMedium.setWeight(QFont::DemiBold);
    return d;
}

PelmarThemes *PelmarThemes::instance()
{
    static PelmarThemes *themes = new PelmarThemes;
    return themes;
}

PelmarThemes *PelmarThemes::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

PelmarTheme *PelmarThemes::cached(PelmarTheme *&slot, PelmarThemeData (*build)())
{
    if (!slot) {
        slot = new PelmarTheme(build(), this);
        // QML must never collect a theme it was handed.
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
    }
    return slot;
}

PelmarTheme *PelmarThemes::light()
{
    return cached(m_light, &PelmarThemes::lightData);
}

PelmarTheme *PelmarThemes::dark()
{
    return cached(m_dark, &PelmarThemes::darkData);
}

PelmarTheme *PelmarThemes::classic()
{
    return cached(m_classic, &PelmarThemes::classicData);
}

PelmarTheme *PelmarThemes::highContrast()
{
    return cached(m_highContrast, &PelmarThemes::highContrastData);
}

PelmarTheme *PelmarThemes::forMode(PelmarThemeMode::Value mode)
{
    switch (mode) {
    case PelmarThemeMode::Light:
        break;
    case PelmarThemeMode::Dark:
        return dark();
    case PelmarThemeMode::Classic:
        return classic();
    case PelmarThemeMode::HighContrast:
        return highContrast();
    }
    return light();
}
