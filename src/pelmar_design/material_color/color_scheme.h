#pragma once

#include "color_roles.h"
#include "color_utils.h"

namespace material_color {

// Every role of a Material 3 colour scheme as ARGB.
struct ColorScheme
{
#define MATERIAL_COLOR_FIELD(role) Argb role = 0;
    MATERIAL_COLOR_ROLES(MATERIAL_COLOR_FIELD)
#undef MATERIAL_COLOR_FIELD

    // The scheme that Material 3 derives from one seed colour: "tonal spot" at standard contrast.
    static ColorScheme fromSeed(Argb seed, bool isDark);
};

} // namespace material_color
