#pragma once

#include "hct.h"
#include "tonal_palette.h"

namespace material_color {

// The palettes of one Material 3 scheme and the conditions (dark or light, contrast) in which its
// roles are resolved. Only the "tonal spot" variant, the default Material 3 scheme from a seed, is
// built here.
struct DynamicScheme
{
    Hct sourceColorHct;
    bool isDark;
    double contrastLevel; // -1 (reduced) .. 0 (standard) .. 1 (high)
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;

    static DynamicScheme tonalSpot(Hct sourceColorHct, bool isDark, double contrastLevel);
};

} // namespace material_color
