/*
 * Keeps one theme live. When the service's mode changes, it looks up that mode's theme, emits
 * themeChanged at once so settings and fonts switch, then animates the colours from those on
 * screen to the new theme's.
 */
#include "pelmar_active_theme.h"

#include "pelmar_theme_service.h"
#include "pelmar_themes.h"

#include <QJSEngine>

PelmarActiveTheme::PelmarActiveTheme(PelmarThemeService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_theme(PelmarThemes::instance()->forMode(service.mode()))
    , m_colors(m_theme->data().colors)
{
    // The initial theme's colours are copied in the initialiser list, so nothing fades at
    // start-up.
    m_fade.setDuration(fadeDurationMs);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The animation value runs from 0 to 1, so at 0.5 each channel sits halfway between
        // m_fadeStart and the current theme's colour.
        showColors(PelmarThemeColors::lerp(m_fadeStart, m_theme->data().colors, value.toReal()));
    });
    connect(&m_fade, &QAbstractAnimation::stateChanged, this, &PelmarActiveTheme::fadingChanged);
    connect(&m_service, &PelmarThemeService::modeChanged, this,
            [this] { fadeTo(PelmarThemes::instance()->forMode(m_service.mode())); });
}

PelmarActiveTheme *PelmarActiveTheme::instance()
{
    // Created on first use, bound to the service singleton, and never deleted.
    static PelmarActiveTheme *theme = new PelmarActiveTheme(*PelmarThemeService::instance());
    return theme;
}

PelmarActiveTheme *PelmarActiveTheme::create(QQmlEngine *, QJSEngine *)
{
    // CppOwnership keeps the QML engine from deleting the shared instance it is handed.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QColor PelmarActiveTheme::withAlpha(const QColor &color, qreal alpha) const
{
    QColor result = color;
    result.setAlphaF(float(alpha));
    return result;
}

void PelmarActiveTheme::fadeTo(PelmarTheme *theme)
{
    if (theme == m_theme)
        return;
    // A change during a fade starts the next one from the colours on screen.
    m_fade.stop();
    m_fadeStart = m_colors;
    m_theme = theme;
    Q_EMIT themeChanged();
    m_fade.start();
}

void PelmarActiveTheme::showColors(const PelmarThemeColors &colors)
{
    // Skips notifying for frames that change nothing.
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT colorsChanged();
}
