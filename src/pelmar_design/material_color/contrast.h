#pragma once

namespace material_color {

// WCAG contrast ratios between tones, and the tones that reach a ratio.
namespace contrast {

double ratioOfTones(double toneA, double toneB);
double ratioOfYs(double y1, double y2);
// The darkest tone lighter than `tone` with at least `ratio`, or -1 when none exists.
double lighter(double tone, double ratio);
// The lightest tone darker than `tone` with at least `ratio`, or -1 when none exists.
double darker(double tone, double ratio);
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

} // namespace contrast
} // namespace material_color
