/*
 * Defines each Material 3 colour role as a DynamicColor recipe: which palette of a DynamicScheme
 * it draws from, its tone in dark and light schemes, the role it is set against, the contrast
 * curve for that, and for accents and containers a ToneDeltaPair linking them. Recipes hold no
 * scheme; everything scheme-dependent is a function of the DynamicScheme passed in later. Roles
 * refer to each other only inside lambdas, so building one role never builds another, and the
 * cycles between paired roles cost nothing at construction.
 */
#include "material_dynamic_colors.h"

namespace material_color::MaterialDynamicColors {

namespace {

using S = const DynamicScheme &;

// Named functions, so each recipe can name its palette directly. Each returns a reference into the
// scheme passed in, valid only while that scheme lives.
const TonalPalette &primaryPalette(S s) { return s.primaryPalette; }
const TonalPalette &secondaryPalette(S s) { return s.secondaryPalette; }
const TonalPalette &tertiaryPalette(S s) { return s.tertiaryPalette; }
const TonalPalette &neutralPalette(S s) { return s.neutralPalette; }
const TonalPalette &neutralVariantPalette(S s) { return s.neutralVariantPalette; }
const TonalPalette &errorPalette(S s) { return s.errorPalette; }

// Accents against surfaces, containers against surfaces, text against its container or accent.
const ContrastCurve accentCurve{3, 4.5, 7, 7};
// Curves live at namespace scope because roles keep only a pointer to them, such as
// &containerCurve; static storage keeps that pointer valid after the role function returns.
const ContrastCurve containerCurve{1, 1, 3, 4.5};
// The largest of these curves at every position, ending at 21, the top of the contrast-ratio
// scale; used for on-accent text, onSurface, inverseOnSurface and the on-fixed roles.
const ContrastCurve onAccentCurve{4.5, 7, 11, 21};
const ContrastCurve onContainerCurve{3, 4.5, 7, 11};
// Used only by onBackground, and below onAccentCurve at every position, so text on background() is
// held to less contrast than onSurface is.
const ContrastCurve onBackgroundCurve{3, 3, 4.5, 7};
// Outlines keep their own curves: outlineCurve starts at 1.5 and outlineVariantCurve matches
// containerCurve.
const ContrastCurve outlineCurve{1.5, 3, 4.5, 7};
const ContrastCurve outlineVariantCurve{1, 1, 3, 4.5};

// The background shared by every accent, container, outline and on-surface role; it forwards to
// highestSurface with the same scheme.
DynamicColor onHighestSurface(S s) { return highestSurface(s); }

} // namespace

// Picks by isDark alone. contrastLevel enters only through the chosen surface's own tone curve,
// for example {24, 24, 29, 34} when a dark scheme selects surfaceBright.
DynamicColor highestSurface(S s)
{
    return s.isDark ? surfaceBright() : surfaceDim();
}

// Surfaces

DynamicColor background()
{
    // Same palette and tones as surface, 6 in dark and 98 in light.
    return {.name = "background", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 6.0 : 98.0; }, .isBackground = true};
}

DynamicColor onBackground()
{
    // Text tone 90 on 6 in dark and 10 on 98 in light, an 84-tone gap either way;
    // onBackgroundCurve is its curve against background().
    return {.name = "on_background", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 10.0; },
            .background = [](S) { return background(); }, .contrastCurve = &onBackgroundCurve};
}

DynamicColor surface()
{
    return {.name = "surface", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 6.0 : 98.0; }, .isBackground = true};
}

DynamicColor surfaceDim()
{
    // Dark schemes pin tone 6, the same as surface. Only light schemes read the curve, whose
    // values fall from 87 to 75.
    return {.name = "surface_dim", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel); },
            .isBackground = true};
}

DynamicColor surfaceBright()
{
    // The mirror of surfaceDim: light schemes pin 98, the same as surface, while dark schemes read
    // a curve that rises from 24 to 34.
    return {.name = "surface_bright", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel) : 98.0; },
            .isBackground = true};
}

DynamicColor surfaceContainerLowest()
{
    // Light schemes use tone 100, the top of the L* range. Dark schemes read a curve running from
    // 4 down to 0, below surface's 6.
    return {.name = "surface_container_lowest", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel) : 100.0; },
            .isBackground = true};
}

DynamicColor surfaceContainerLow()
{
    // Together with the next three roles this forms a ladder. At the curves' second values the
    // dark tones are 10, 12, 17 and 22 and the light tones are 96, 94, 92 and 90, each step moving
    // further from surface's 6 or 98.
    return {.name = "surface_container_low", .palette = neutralPalette,
            .tone = [](S s) {
                return s.isDark ? ContrastCurve{10, 10, 11, 12}.get(s.contrastLevel)
                                : ContrastCurve{96, 96, 96, 95}.get(s.contrastLevel);
            },
            .isBackground = true};
}

DynamicColor surfaceContainer()
{
    return {.name = "surface_container", .palette = neutralPalette,
            .tone = [](S s) {
                return s.isDark ? ContrastCurve{12, 12, 16, 20}.get(s.contrastLevel)
                                : ContrastCurve{94, 94, 92, 90}.get(s.contrastLevel);
            },
            .isBackground = true};
}

DynamicColor surfaceContainerHigh()
{
    return {.name = "surface_container_high", .palette = neutralPalette,
            .tone = [](S s) {
                return s.isDark ? ContrastCurve{17, 17, 21, 25}.get(s.contrastLevel)
                                : ContrastCurve{92, 92, 88, 85}.get(s.contrastLevel);
            },
            .isBackground = true};
}

DynamicColor surfaceContainerHighest()
{
    return {.name = "surface_container_highest", .palette = neutralPalette,
            .tone = [](S s) {
                return s.isDark ? ContrastCurve{22, 22, 26, 30}.get(s.contrastLevel)
                                : ContrastCurve{90, 90, 84, 80}.get(s.contrastLevel);
            },
            .isBackground = true};
}

DynamicColor onSurface()
{
    // Set against highestSurface rather than surface, with onAccentCurve instead of onBackground's
    // weaker curve.
    return {.name = "on_surface", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 10.0; },
            .background = onHighestSurface, .contrastCurve = &onAccentCurve};
}

DynamicColor surfaceVariant()
{
    // The only surface role drawn from neutralVariantPalette, whose chroma is 8 against neutral's
    // 6 in tonalSpot.
    return {.name = "surface_variant", .palette = neutralVariantPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 90.0; }, .isBackground = true};
}

DynamicColor onSurfaceVariant()
{
    // Tone 30 in light and 80 in dark, 60 and 50 away from surfaceVariant's 90 and 30.
    return {.name = "on_surface_variant", .palette = neutralVariantPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 30.0; },
            .background = onHighestSurface, .contrastCurve = &onContainerCurve};
}

DynamicColor inverseSurface()
{
    // Flips the scheme's lightness, 20 in light and 90 in dark. inverseOnSurface and
    // inversePrimary are set against it, not against the highest surface.
    return {.name = "inverse_surface", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 20.0; }, .isBackground = true};
}

DynamicColor inverseOnSurface()
{
    // Tone 95 on 20 in light and 20 on 90 in dark.
    return {.name = "inverse_on_surface", .palette = neutralPalette,
            .tone = [](S s) { return s.isDark ? 20.0 : 95.0; },
            .background = [](S) { return inverseSurface(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor outline()
{
    // Tone 50 in light and 60 in dark against highestSurface. outlineVariant, below, sits at 80
    // and 30 with a curve that starts at 1.
    return {.name = "outline", .palette = neutralVariantPalette,
            .tone = [](S s) { return s.isDark ? 60.0 : 50.0; },
            .background = onHighestSurface, .contrastCurve = &outlineCurve};
}

DynamicColor outlineVariant()
{
    return {.name = "outline_variant", .palette = neutralVariantPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 80.0; },
            .background = onHighestSurface, .contrastCurve = &outlineVariantCurve};
}

DynamicColor shadow()
{
    // Tone 0 in every scheme, with no background or curve set, so nothing in its recipe reacts to
    // isDark or contrastLevel. scrim below is identical apart from its name.
    return {.name = "shadow", .palette = neutralPalette, .tone = [](S) { return 0.0; }};
}

DynamicColor scrim()
{
    return {.name = "scrim", .palette = neutralPalette, .tone = [](S) { return 0.0; }};
}

DynamicColor surfaceTint()
{
    // Same palette and tones as primary, 40 in light and 80 in dark, but with no background, curve
    // or tone pair.
    return {.name = "surface_tint", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 40.0; }, .isBackground = true};
}

// Primary

DynamicColor primary()
{
    // Accent tone 40 in light and 80 in dark, checked against highestSurface with accentCurve. The
    // ToneDeltaPair ties it to primaryContainer with a delta of 10. It is built only when the
    // lambda runs, so the primary() call inside it does not recurse while primary() itself is
    // building.
    return {.name = "primary", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 40.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &accentCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{primaryContainer(), primary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onPrimary()
{
    // Text on primary: 100 on 40 in light and 20 on 80 in dark, a gap of 60 either way, more than
    // the 50 that Hct ties to a 4.5 ratio.
    return {.name = "on_primary", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 20.0 : 100.0; },
            .background = [](S) { return primary(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor primaryContainer()
{
    // Builds the same ToneDeltaPair as primary(), with the container first, so whichever of the
    // two roles is resolved sees an identical pair. The default tones already sit 50 apart, 90
    // against 40 and 30 against 80.
    return {.name = "primary_container", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 90.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{primaryContainer(), primary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onPrimaryContainer()
{
    // Tone 30 on 90 in light and 90 on 30 in dark, a gap of 60, held to onContainerCurve.
    return {.name = "on_primary_container", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 30.0; },
            .background = [](S) { return primaryContainer(); }, .contrastCurve = &onContainerCurve};
}

DynamicColor inversePrimary()
{
    // Takes the other mode's primary tone, 80 in light and 40 in dark, so it sits against
    // inverseSurface as primary sits against the surfaces.
    return {.name = "inverse_primary", .palette = primaryPalette,
            .tone = [](S s) { return s.isDark ? 40.0 : 80.0; },
            .background = [](S) { return inverseSurface(); }, .contrastCurve = &accentCurve};
}

// Secondary

DynamicColor secondary()
{
    // The primary recipe, tone for tone, drawn from secondaryPalette. The on and container roles
    // below mirror primary's in the same way.
    return {.name = "secondary", .palette = secondaryPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 40.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &accentCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{secondaryContainer(), secondary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onSecondary()
{
    return {.name = "on_secondary", .palette = secondaryPalette,
            .tone = [](S s) { return s.isDark ? 20.0 : 100.0; },
            .background = [](S) { return secondary(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor secondaryContainer()
{
    return {.name = "secondary_container", .palette = secondaryPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 90.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{secondaryContainer(), secondary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onSecondaryContainer()
{
    return {.name = "on_secondary_container", .palette = secondaryPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 30.0; },
            .background = [](S) { return secondaryContainer(); }, .contrastCurve = &onContainerCurve};
}

// Tertiary

DynamicColor tertiary()
{
    // The primary recipe again, on tertiaryPalette, whose hue in tonalSpot is the seed's turned by
    // 60 degrees.
    return {.name = "tertiary", .palette = tertiaryPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 40.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &accentCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{tertiaryContainer(), tertiary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onTertiary()
{
    return {.name = "on_tertiary", .palette = tertiaryPalette,
            .tone = [](S s) { return s.isDark ? 20.0 : 100.0; },
            .background = [](S) { return tertiary(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor tertiaryContainer()
{
    return {.name = "tertiary_container", .palette = tertiaryPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 90.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{tertiaryContainer(), tertiary(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onTertiaryContainer()
{
    return {.name = "on_tertiary_container", .palette = tertiaryPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 30.0; },
            .background = [](S) { return tertiaryContainer(); }, .contrastCurve = &onContainerCurve};
}

// Error

DynamicColor error()
{
    // The primary recipe on errorPalette, which tonalSpot builds from a fixed hue and chroma
    // whatever the seed.
    return {.name = "error", .palette = errorPalette,
            .tone = [](S s) { return s.isDark ? 80.0 : 40.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &accentCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{errorContainer(), error(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onError()
{
    return {.name = "on_error", .palette = errorPalette,
            .tone = [](S s) { return s.isDark ? 20.0 : 100.0; },
            .background = [](S) { return error(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor errorContainer()
{
    return {.name = "error_container", .palette = errorPalette,
            .tone = [](S s) { return s.isDark ? 30.0 : 90.0; }, .isBackground = true,
            .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{errorContainer(), error(), 10, TonePolarity::Nearer, false};
            }};
}

DynamicColor onErrorContainer()
{
    return {.name = "on_error_container", .palette = errorPalette,
            .tone = [](S s) { return s.isDark ? 90.0 : 30.0; },
            .background = [](S) { return errorContainer(); }, .contrastCurve = &onContainerCurve};
}

// Fixed accents: the same in light and dark schemes.

DynamicColor primaryFixed()
{
    // Tone 90 in both modes, so its text roles need no isDark branch. It is paired with
    // primaryFixedDim at 80 under TonePolarity::Lighter, with the fixed role listed first.
    return {.name = "primary_fixed", .palette = primaryPalette, .tone = [](S) { return 90.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{primaryFixed(), primaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor primaryFixedDim()
{
    // Tone 80 in both modes. It builds the same pair as primaryFixed(), in the same order.
    return {.name = "primary_fixed_dim", .palette = primaryPalette, .tone = [](S) { return 80.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{primaryFixed(), primaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor onPrimaryFixed()
{
    // Tone 10 with two backgrounds, primaryFixedDim first and primaryFixed second. Against their
    // tones of 80 and 90 the gaps are 70 and 80.
    return {.name = "on_primary_fixed", .palette = primaryPalette, .tone = [](S) { return 10.0; },
            .background = [](S) { return primaryFixedDim(); },
            .secondBackground = [](S) { return primaryFixed(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor onPrimaryFixedVariant()
{
    // Tone 30 with the milder onContainerCurve, giving gaps of 50 and 60 to the dim and plain
    // fixed tones.
    return {.name = "on_primary_fixed_variant", .palette = primaryPalette, .tone = [](S) { return 30.0; },
            .background = [](S) { return primaryFixedDim(); },
            .secondBackground = [](S) { return primaryFixed(); }, .contrastCurve = &onContainerCurve};
}

DynamicColor secondaryFixed()
{
    // The secondary and tertiary fixed roles below repeat the primary ones exactly, on their own
    // palettes, with the same pairs and the same two backgrounds for their text.
    return {.name = "secondary_fixed", .palette = secondaryPalette, .tone = [](S) { return 90.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{secondaryFixed(), secondaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor secondaryFixedDim()
{
    return {.name = "secondary_fixed_dim", .palette = secondaryPalette, .tone = [](S) { return 80.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{secondaryFixed(), secondaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor onSecondaryFixed()
{
    return {.name = "on_secondary_fixed", .palette = secondaryPalette, .tone = [](S) { return 10.0; },
            .background = [](S) { return secondaryFixedDim(); },
            .secondBackground = [](S) { return secondaryFixed(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor onSecondaryFixedVariant()
{
    return {.name = "on_secondary_fixed_variant", .palette = secondaryPalette, .tone = [](S) { return 30.0; },
            .background = [](S) { return secondaryFixedDim(); },
            .secondBackground = [](S) { return secondaryFixed(); }, .contrastCurve = &onContainerCurve};
}

DynamicColor tertiaryFixed()
{
    return {.name = "tertiary_fixed", .palette = tertiaryPalette, .tone = [](S) { return 90.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{tertiaryFixed(), tertiaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor tertiaryFixedDim()
{
    return {.name = "tertiary_fixed_dim", .palette = tertiaryPalette, .tone = [](S) { return 80.0; },
            .isBackground = true, .background = onHighestSurface, .contrastCurve = &containerCurve,
            .toneDeltaPair = [](S) {
                return ToneDeltaPair{tertiaryFixed(), tertiaryFixedDim(), 10, TonePolarity::Lighter, true};
            }};
}

DynamicColor onTertiaryFixed()
{
    return {.name = "on_tertiary_fixed", .palette = tertiaryPalette, .tone = [](S) { return 10.0; },
            .background = [](S) { return tertiaryFixedDim(); },
            .secondBackground = [](S) { return tertiaryFixed(); }, .contrastCurve = &onAccentCurve};
}

DynamicColor onTertiaryFixedVariant()
{
    return {.name = "on_tertiary_fixed_variant", .palette = tertiaryPalette, .tone = [](S) { return 30.0; },
            .background = [](S) { return tertiaryFixedDim(); },
            .secondBackground = [](S) { return tertiaryFixed(); }, .contrastCurve = &onContainerCurve};
}

} // namespace material_color::MaterialDynamicColors
