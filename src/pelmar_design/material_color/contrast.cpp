/*
 * Measures contrast between tones in the WCAG way: each tone becomes a luminance Y from 0 to 100
 * through yFromLstar, and the ratio is (lighter + 5) / (darker + 5). lighter and darker solve that
 * formula for a target ratio and return -1 when no tone in range meets it. The unsafe variants
 * replace -1 with white (100) or black (0).
 */
#include "contrast.h"

#include "color_utils.h"

#include <cmath>

namespace material_color::contrast {

double ratioOfTones(double toneA, double toneB)
{
    // Out-of-range tones are clamped first, so every input gives a ratio from 1 to 21.
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double ratioOfYs(double y1, double y2)
{
    const double lighter = y1 > y2 ? y1 : y2;
    // When y1 equals y2, darker is y1 and the ratio is 1.
    const double darker = (lighter == y2) ? y1 : y2;
    // For example, Y 100 against Y 0 gives 105 / 5 = 21.
    return (lighter + 5.0) / (darker + 5.0);
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // A little lighter, so that mapping into the gamut still keeps the ratio.
    const double returnValue = lstarFromY(lightY) + 0.4;
    // If the needed Y lies above 100, its L* also lies above 100, and the tone is rejected here.
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    const double returnValue = lstarFromY(darkY) - 0.4;
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double lighterUnsafe(double tone, double ratio)
{
    const double lighterSafe = lighter(tone, ratio);
    // When the light side fails, pure white is used, so callers always get a tone they can
    // compare.
    return (lighterSafe < 0.0) ? 100.0 : lighterSafe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double darkerSafe = darker(tone, ratio);
    return (darkerSafe < 0.0) ? 0.0 : darkerSafe;
}

} // namespace material_color::contrast
