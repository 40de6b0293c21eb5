/*
 * Resolves a seed colour into every Material 3 role through one shared scheme.
 */
#include "color_scheme.h"

#include "material_dynamic_colors.h"

namespace material_color {

ColorScheme ColorScheme::fromSeed(Argb seed, bool isDark)
{
    const DynamicScheme scheme = DynamicScheme::tonalSpot(Hct::fromInt(seed), isDark, 0.0);
    ColorScheme colors;
// Expands to one assignment per role in MATERIAL_COLOR_ROLES.
#define MATERIAL_COLOR_RESOLVE(role) colors.role = MaterialDynamicColors::role().getArgb(scheme);
    MATERIAL_COLOR_ROLES(MATERIAL_COLOR_RESOLVE)
#undef MATERIAL_COLOR_RESOLVE
    return colors;
}

} // namespace material_color
