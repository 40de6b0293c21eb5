/*
 * Blends two sets of theme colours channel by channel for fades, and wraps a theme's data in a
 * QObject.
 */
#include "pelmar_theme.h"

static QColor lerpColor(const QColor &from, const QColor &to, qreal t)
{
    // For example, 0 to 255 at t = 0.5 gives qRound(127.5) = 128. Alpha blends the same way.
    const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

PelmarThemeColors PelmarThemeColors::lerp(const PelmarThemeColors &from, const PelmarThemeColors &to, qreal t)
{
    PelmarThemeColors colors;
#define PELMAR_LERP_COLOR(name) colors.name = lerpColor(from.name, to.name, t);
    PELMAR_THEME_COLORS(PELMAR_LERP_COLOR)
#undef PELMAR_LERP_COLOR
    return colors;
}

PelmarTheme::PelmarTheme(const PelmarThemeData &data, QObject *parent)
    : QObject(parent)
    , m_data(data)
{
}
