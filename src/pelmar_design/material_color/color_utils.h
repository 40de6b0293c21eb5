#pragma once

#include <array>
#include <cstdint>

// Colour arithmetic shared by the HCT colour space and the scheme generator. Each function keeps the
// operation order of the reference implementation (material-color-utilities), so that results agree
// to the last bit and every generated role matches it exactly.
namespace material_color {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

double signum(double value);
double lerp(double start, double stop, double amount);
double clampDouble(double min, double max, double input);
double sanitizeDegreesDouble(double degrees);
// JavaScript's Math.round: halves go towards positive infinity.
double roundHalfUp(double value);
Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &matrix);

Argb argbFromRgb(int red, int green, int blue);
Argb argbFromLinrgb(const Vec3 &linrgb);
int redFromArgb(Argb argb);
int greenFromArgb(Argb argb);
int blueFromArgb(Argb argb);
Vec3 xyzFromArgb(Argb argb);
Argb argbFromLstar(double lstar);
double lstarFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
// 0..255 channel to linear 0..100, and back (rounded and clamped).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);
// The same way back, unrounded and unclamped.
double trueDelinearized(double rgbComponent);
const Vec3 &whitePointD65();

} // namespace material_color
