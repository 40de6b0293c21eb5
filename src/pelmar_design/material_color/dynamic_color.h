#pragma once

#include "color_utils.h"
#include "dynamic_scheme.h"

#include <string_view>

namespace material_color {

// How far a colour must stand from its background, by contrast level.
struct ContrastCurve
{
    double low;
    double normal;
    double medium;
    double high;

    double get(double contrastLevel) const;
};

enum class TonePolarity { Darker, Lighter, Nearer, Farther };

struct ToneDeltaPair;

// One colour role: a palette, a preferred tone, and the constraints that move the tone so that the
// role keeps its contrast with its background (and its distance from a paired role).
struct DynamicColor
{
    using PaletteOf = const TonalPalette &(*)(const DynamicScheme &);
    using ToneOf = double (*)(const DynamicScheme &);
    using ColorOf = DynamicColor (*)(const DynamicScheme &);
    using PairOf = ToneDeltaPair (*)(const DynamicScheme &);

    std::string_view name;
    PaletteOf palette;
    ToneOf tone;
    bool isBackground = false;
    ColorOf background = nullptr;
    ColorOf secondBackground = nullptr;
    const ContrastCurve *contrastCurve = nullptr;
    PairOf toneDeltaPair = nullptr;

    double getTone(const DynamicScheme &scheme) const;
    Hct getHct(const DynamicScheme &scheme) const { return palette(scheme).getHct(getTone(scheme)); }
    Argb getArgb(const DynamicScheme &scheme) const { return getHct(scheme).toInt(); }

    // A foreground tone for the background tone that reaches `ratio` as nearly as possible.
    static double foregroundTone(double bgTone, double ratio);
    static bool tonePrefersLightForeground(double tone);
    static bool toneAllowsLightForeground(double tone);
};

// Two roles that keep `delta` tones apart, e.g. a container and its accent.
struct ToneDeltaPair
{
    DynamicColor roleA;
    DynamicColor roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

} // namespace material_color
