#pragma once

#include "color_utils.h"

namespace material_color {

// The CAM16 intermediate values that depend only on the viewing conditions. The scheme generator
// only ever views colours in the default, sRGB-like conditions.
struct ViewingConditions
{
    double n;
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    Vec3 rgbD;
    double fl;
    double fLRoot;
    double z;

    static const ViewingConditions &standard();
};

// The CAM16 colour appearance of an sRGB colour, as far as HCT needs it.
struct Cam16
{
    double hue;
    double chroma;
    double j;

    static Cam16 fromInt(Argb argb);
};

} // namespace material_color
