/*
 * A palette stores only a hue and a requested chroma, and each tone() call computes its colour
 * afresh. getHct converts that ARGB back, so its chroma is what the gamut allowed, not what was
 * asked.
 */
#pragma once

#include "hct.h"

namespace material_color {

// All the tones of one hue and chroma.
class TonalPalette
{
public:
    static TonalPalette fromHueAndChroma(double hue, double chroma) { return TonalPalette(hue, chroma); }

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    Argb tone(double tone) const;
    Hct getHct(double tone) const { return Hct::fromInt(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma)
        : m_hue(hue)
        , m_chroma(chroma)
    {
    }

    double m_hue;
    double m_chroma;
};

} // namespace material_color
