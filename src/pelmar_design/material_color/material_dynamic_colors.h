#pragma once

#include "color_roles.h"
#include "dynamic_color.h"

// The colour roles of the 2021 Material 3 rules, for the tonal-spot scheme.
namespace material_color::MaterialDynamicColors {

#define MATERIAL_COLOR_DECLARE_ROLE(role) DynamicColor role();
MATERIAL_COLOR_ROLES(MATERIAL_COLOR_DECLARE_ROLE)
#undef MATERIAL_COLOR_DECLARE_ROLE

// The surface that every accent must read on: the brightest in dark schemes, the dimmest in light.
DynamicColor highestSurface(const DynamicScheme &scheme);

} // namespace material_color::MaterialDynamicColors
