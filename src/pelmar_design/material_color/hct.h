#pragma once

#include "color_utils.h"

namespace material_color {

// Hue and chroma from CAM16, tone (L*) from L*a*b*: the colour space in which Material 3 builds its
// tonal palettes. A difference of 50 in tone guarantees a contrast ratio of at least 4.5.
class Hct
{
public:
    // The sRGB colour nearest to the wish: hue and tone kept, chroma as close as the gamut allows.
    static Hct from(double hue, double chroma, double tone);
    static Hct fromInt(Argb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb toInt() const { return m_argb; }

    static Argb solveToInt(double hueDegrees, double chroma, double lstar);

private:
    explicit Hct(Argb argb);

    Argb m_argb;
    double m_hue;
    double m_chroma;
    double m_tone;
};

} // namespace material_color
