/*
 * Resolves the tone of one colour role in a scheme. ContrastCurve turns the contrast level into a
 * required ratio. getTone starts from the role's preferred tone and moves it, through
 * foregroundTone and the contrast helpers, until it reaches that ratio against its background,
 * whose own tone is resolved by a recursive getTone. Paired roles are also kept delta apart and
 * away from tones 50 to 59. With two backgrounds, the role gets a tone that reads on both.
 */
#include "dynamic_color.h"

#include "contrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace material_color {

double ContrastCurve::get(double contrastLevel) const
{
    // Piecewise linear through -1 → low, 0 → normal, 0.5 → medium and 1 → high; for example, 0.25
    // lies halfway between normal and medium.
    if (contrastLevel <= -1.0)
        return low;
    if (contrastLevel < 0.0)
        return lerp(low, normal, (contrastLevel - (-1)) / 1);
    if (contrastLevel < 0.5)
        return lerp(normal, medium, (contrastLevel - 0) / 0.5);
    if (contrastLevel < 1.0)
        return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

double DynamicColor::foregroundTone(double bgTone, double ratio)
{
    // The unsafe variants give 100 or 0 when a side cannot reach the ratio, so both candidates can
    // still be compared.
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When neither side reaches a high ratio, keep the light side rather than flipping to dark
        // for a negligible gain.
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        // Light wins when it reaches the ratio, when it does at least as well as dark, or when
        // both fall short by about the same amount.
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone
                                                                                            : darkerTone;
    }
    // A background of 60 or above keeps dark text unless dark misses the ratio and light does
    // strictly better.
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

bool DynamicColor::tonePrefersLightForeground(double tone)
{
    // Rounded first, so 59.5 counts as 60 and prefers dark text.
    return roundHalfUp(tone) < 60.0;
}

bool DynamicColor::toneAllowsLightForeground(double tone)
{
    return roundHalfUp(tone) <= 49.0;
}

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    // Below zero, tones are always reset to the tone that just reaches the lowered ratio.
    const bool decreasingContrast = scheme.contrastLevel < 0;

    // A pair of roles with a tone distance between them.
    if (toneDeltaPair) {
        const ToneDeltaPair pair = toneDeltaPair(scheme);
        // For example, a Lighter pair in a light scheme makes roleA the nearer role.
        const bool aIsNearer = pair.polarity == TonePolarity::Nearer
                               || (pair.polarity == TonePolarity::Lighter && !scheme.isDark)
                               || (pair.polarity == TonePolarity::Darker && scheme.isDark);
        const DynamicColor &nearer = aIsNearer ? pair.roleA : pair.roleB;
        const DynamicColor &farther = aIsNearer ? pair.roleB : pair.roleA;
        // Roles are matched by name, so this role must appear in its pair under the same name.
        const bool amNearer = name == nearer.name;
        // In a dark scheme the farther role moves up (lighter); in a light scheme it moves down.
        const double expansionDir = scheme.isDark ? 1 : -1;
        double nTone = nearer.tone(scheme);
        double fTone = farther.tone(scheme);

        // First, each role alone reaches its contrast with the background.
        if (background && nearer.contrastCurve && farther.contrastCurve) {
            const double bgTone = background(scheme).getTone(scheme);
            const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
            const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);
            if (contrast::ratioOfTones(bgTone, nTone) < nContrast)
                nTone = foregroundTone(bgTone, nContrast);
            if (contrast::ratioOfTones(bgTone, fTone) < fContrast)
                fTone = foregroundTone(bgTone, fContrast);
            // This reset happens even when the preferred tone already had more contrast.
            if (decreasingContrast) {
                nTone = foregroundTone(bgTone, nContrast);
                fTone = foregroundTone(bgTone, fContrast);
            }
        }

        // Then the farther role moves away to keep the distance; if it cannot, the nearer one gives way.
        if ((fTone - nTone) * expansionDir < pair.delta) {
            fTone = clampDouble(0, 100, nTone + pair.delta * expansionDir);
            // When the clamp cuts the gap short, say nTone 5 in a light scheme, fTone stops at 0
            // and nTone rises to 10.
            if ((fTone - nTone) * expansionDir < pair.delta)
                nTone = clampDouble(0, 100, fTone - pair.delta * expansionDir);
        }

        // Tones 50-59 are too light for light text and too dark for dark text.
        if (50 <= nTone && nTone < 60) {
            // A dark scheme lifts the nearer tone to 60 and puts the farther one at least delta
            // above it; a light scheme drops the nearer tone to 49.
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + pair.delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + pair.delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            // A pair that stays together moves both tones; otherwise only the farther tone jumps
            // out of the band.
            if (pair.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + pair.delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + pair.delta * expansionDir);
                }
            } else {
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }
        // Both tones are worked out on every call, but only this role's tone is returned.
        return amNearer ? nTone : fTone;
    }

    // A single role against its background.
    double answer = tone(scheme);
    if (!background || !contrastCurve)
        return answer;

    const double bgTone = background(scheme).getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (decreasingContrast)
        answer = foregroundTone(bgTone, desiredRatio);
    // A background role avoids 50 to 59: it takes 49 if that still reaches the ratio against
    // bgTone, and 60 otherwise.
    if (isBackground && 50 <= answer && answer < 60)
        answer = contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;

    if (!secondBackground)
        return answer;

    // Two backgrounds: the tone must read on both.
    const double bgTone1 = background(scheme).getTone(scheme);
    const double bgTone2 = secondBackground(scheme).getTone(scheme);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (contrast::ratioOfTones(upper, answer) >= desiredRatio
        && contrast::ratioOfTones(lower, answer) >= desiredRatio) {
        return answer;
    }
    // The tone must be lighter than the lighter background or darker than the darker one, and each
    // option is -1 when impossible.
    const double lightOption = contrast::lighter(upper, desiredRatio);
    const double darkOption = contrast::darker(lower, desiredRatio);
    std::vector<double> availables;
    if (lightOption != -1)
        availables.push_back(lightOption);
    if (darkOption != -1)
        availables.push_back(darkOption);
    // If either background prefers light text, the light option wins, or 100 when there is none.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0 ? 100 : lightOption;
    // When exactly one option exists, that option is used, even if it is the light one.
    if (availables.size() == 1)
        return availables[0];
    // When both or neither exist, the dark option wins, or 0 when there is none.
    return darkOption < 0 ? 0 : darkOption;
}

} // namespace material_color
