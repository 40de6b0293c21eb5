/*
 * Builds the tonal-spot scheme from a seed, deriving every palette from the seed's hue except
 * error, which is hue 25 at chroma 84 for any seed.
 */
#include "dynamic_scheme.h"

namespace material_color {

DynamicScheme DynamicScheme::tonalSpot(Hct source, bool isDark, double contrastLevel)
{
    const double hue = source.hue();
    // Positional aggregate initialisation: the values bind to DynamicScheme's fields in
    // declaration order, so reordering those fields would silently swap palettes.
    return {
        source,
        isDark,
        contrastLevel,
        TonalPalette::fromHueAndChroma(hue, 36.0),
        TonalPalette::fromHueAndChroma(hue, 16.0),
        TonalPalette::fromHueAndChroma(sanitizeDegreesDouble(hue + 60.0), 24.0),
        TonalPalette::fromHueAndChroma(hue, 6.0),
        TonalPalette::fromHueAndChroma(hue, 8.0),
        TonalPalette::fromHueAndChroma(25.0, 84.0),
    };
}

} // namespace material_color
