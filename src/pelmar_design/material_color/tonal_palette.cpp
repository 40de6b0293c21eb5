/*
 * Maps a tone to a colour of the palette's hue and chroma through Hct::from, blending two tones
 * for yellow hues at tone 99.
 */
#include "tonal_palette.h"

namespace material_color {

static bool isYellow(double hue)
{
    return hue >= 105 && hue < 125;
}

static Argb averageArgb(Argb argb1, Argb argb2)
{
    // Each channel is the mean of the two, for example reds of 10 and 15 give 12.5, which
    // roundHalfUp rounds before argbFromRgb.
    const int red = int(roundHalfUp((redFromArgb(argb1) + redFromArgb(argb2)) / 2.0));
    const int green = int(roundHalfUp((greenFromArgb(argb1) + greenFromArgb(argb2)) / 2.0));
    const int blue = int(roundHalfUp((blueFromArgb(argb1) + blueFromArgb(argb2)) / 2.0));
    return argbFromRgb(red, green, blue);
}

Argb TonalPalette::tone(double tone) const
{
    // Yellows at tone 99 come out greenish; the mean of 98 and 100 looks right.
    if (tone == 99 && isYellow(m_hue))
        return averageArgb(this->tone(98), this->tone(100));
    return Hct::from(m_hue, m_chroma, tone).toInt();
}

} // namespace material_color
