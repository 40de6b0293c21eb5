#pragma once

#include "pelmar_theme.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class PelmarThemeService;
class QJSEngine;
class QQmlEngine;

// The theme on screen, reached in QML as `Theme`. It follows PelmarThemeService.mode: shapes, sizes
// and fonts switch at once, colours fade from the old theme to the new over 200 ms.
class PelmarActiveTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

#define PELMAR_COLOR_PROPERTY(name) Q_PROPERTY(QColor name READ name NOTIFY colorsChanged)
    PELMAR_THEME_COLORS(PELMAR_COLOR_PROPERTY)
#undef PELMAR_COLOR_PROPERTY
#define PELMAR_SETTING_PROPERTY(type, name) Q_PROPERTY(type name READ name NOTIFY themeChanged)
    PELMAR_THEME_SETTINGS(PELMAR_SETTING_PROPERTY)
#undef PELMAR_SETTING_PROPERTY
#define PELMAR_FONT_PROPERTY(name) Q_PROPERTY(QFont name READ name NOTIFY themeChanged)
    PELMAR_TYPE_SCALE(PELMAR_FONT_PROPERTY)
#undef PELMAR_FONT_PROPERTY
    // The theme being shown, or faded to.
    Q_PROPERTY(PelmarTheme *theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(bool fading READ fading NOTIFY fadingChanged)

public:
    static constexpr int fadeDurationMs = 200;

    explicit PelmarActiveTheme(PelmarThemeService &service, QObject *parent = nullptr);

    static PelmarActiveTheme *instance();
    static PelmarActiveTheme *create(QQmlEngine *, QJSEngine *);

    PelmarTheme *theme() const { return m_theme; }
    // The colour at the given opacity, for state layers and disabled controls (Qt 6.4 has no Qt.alpha).
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;
    bool fading() const { return m_fade.state() == QAbstractAnimation::Running; }

#define PELMAR_COLOR_GETTER(name)                                                                            \
    QColor name() const { return m_colors.name; }
    PELMAR_THEME_COLORS(PELMAR_COLOR_GETTER)
#undef PELMAR_COLOR_GETTER
#define PELMAR_SETTING_GETTER(type, name)                                                                    \
    type name() const { return m_theme->data().name; }
    PELMAR_THEME_SETTINGS(PELMAR_SETTING_GETTER)
#undef PELMAR_SETTING_GETTER
#define PELMAR_FONT_GETTER(name)                                                                             \
    QFont name() const { return m_theme->data().name; }
    PELMAR_TYPE_SCALE(PELMAR_FONT_GETTER)
#undef PELMAR_FONT_GETTER

Q_SIGNALS:
    // Once per frame of a fade.
    void colorsChanged();
    void themeChanged();
    void fadingChanged();

private:
    void fadeTo(PelmarTheme *theme);
    void showColors(const PelmarThemeColors &colors);

    PelmarThemeService &m_service;
    PelmarTheme *m_theme;
    PelmarThemeColors m_colors;
    PelmarThemeColors m_fadeStart;
    QVariantAnimation m_fade;
};
