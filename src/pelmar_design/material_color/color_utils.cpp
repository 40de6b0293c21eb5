/*
 * Converts colours between ARGB, linear RGB on a 0..100 scale, XYZ and L*. Going forward, each
 * channel is linearized and then multiplied by srgbToXyz, and L* comes from the Y component
 * through labF. Going back, labInvf turns L* into Y, and delinearized rounds and clamps it to a
 * channel. The only state is two read-only tables.
 */
#include "color_utils.h"

#include <cmath>

namespace material_color {

// Used row by row in matrixMultiply. The middle row sums to 1.0, so white (three linear channels
// of 100) gives Y = 100.
static const std::array<Vec3, 3> srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

// Static, so the reference returned by whitePointD65 stays valid.
static const Vec3 d65{95.047, 100.0, 108.883};

double signum(double value)
{
    if (value < 0)
        return -1;
    if (value == 0)
        return 0;
    return 1;
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

double clampDouble(double min, double max, double input)
{
    if (input < min)
        return min;
    if (input > max)
        return max;
    return input;
}

double sanitizeDegreesDouble(double degrees)
{
    // fmod keeps the sign of its input: -30 stays -30 and then becomes 330, and 725 becomes 5.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees = degrees + 360.0;
    return degrees;
}

double roundHalfUp(double value)
{
    const double floor = std::floor(value);
    // For example, -2.5 has floor -3 and a remainder of 0.5, so it gives -2, where std::round
    // would give -3.
    return value - floor >= 0.5 ? floor + 1.0 : floor;
}

Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &matrix)
{
    // Each output is the input dotted with one matrix row, which is the matrix applied to a column
    // vector.
    const double a = row[0] * matrix[0][0] + row[1] * matrix[0][1] + row[2] * matrix[0][2];
    const double b = row[0] * matrix[1][0] + row[1] * matrix[1][1] + row[2] * matrix[1][2];
    const double c = row[0] * matrix[2][0] + row[1] * matrix[2][1] + row[2] * matrix[2][2];
    return {a, b, c};
}

Argb argbFromRgb(int red, int green, int blue)
{
    // Each channel keeps only its low 8 bits (256 becomes 0, -1 becomes 255), and alpha is always
    // opaque.
    return 0xFF000000u | Argb(red & 255) << 16 | Argb(green & 255) << 8 | Argb(blue & 255);
}

Argb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

int redFromArgb(Argb argb)
{
    return int(argb >> 16 & 255);
}

int greenFromArgb(Argb argb)
{
    return int(argb >> 8 & 255);
}

int blueFromArgb(Argb argb)
{
    return int(argb & 255);
}

Vec3 xyzFromArgb(Argb argb)
{
    const double r = linearized(redFromArgb(argb));
    const double g = linearized(greenFromArgb(argb));
    const double b = linearized(blueFromArgb(argb));
    return matrixMultiply({r, g, b}, srgbToXyz);
}

static double labF(double t)
{
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    // Above e the curve is a cube root; below it a straight segment takes over, so the slope stays
    // finite near zero.
    if (t > e)
        return std::pow(t, 1.0 / 3.0);
    return (kappa * t + 16) / 116;
}

static double labInvf(double ft)
{
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    if (ft3 > e)
        return ft3;
    return (116 * ft - 16) / kappa;
}

Argb argbFromLstar(double lstar)
{
    // L* goes to Y and then to one channel value that is used for all three channels, which gives
    // a grey of that lightness.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double lstarFromArgb(Argb argb)
{
    const double y = xyzFromArgb(argb)[1];
    // Only Y matters, and it is divided by 100 because white has Y = 100.
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    // The piecewise sRGB curve, scaled so that channel 255 gives 100.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double trueDelinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    double value = 0.0;
    if (normalized <= 0.0031308)
        value = normalized * 12.92;
    else
        value = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return value * 255.0;
}

int delinearized(double rgbComponent)
{
    // Beyond the clamp range the value is an out-of-gamut colour; clamp before the cast.
    return int(clampDouble(0.0, 255.0, roundHalfUp(trueDelinearized(rgbComponent))));
}

const Vec3 &whitePointD65()
{
    return d65;
}

} // namespace material_color
