#pragma once

#include "pelmar_theme.h"
#include "pelmar_theme_mode.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The four themes of the design kit, each built on first use and kept for the life of the process.
class PelmarThemes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PelmarTheme *light READ light CONSTANT)
    Q_PROPERTY(PelmarTheme *dark READ dark CONSTANT)
    Q_PROPERTY(PelmarTheme *classic READ classic CONSTANT)
    Q_PROPERTY(PelmarTheme *highContrast READ highContrast CONSTANT)

public:
    // The brand navy: seed of light and dark, primary colour of classic, start of the header gradient.
    static constexpr QRgb brandColor = 0xFF001A4D;

    static PelmarThemes *instance();
    static PelmarThemes *create(QQmlEngine *, QJSEngine *);

    PelmarTheme *light();
    PelmarTheme *dark();
    PelmarTheme *classic();
    PelmarTheme *highContrast();
    Q_INVOKABLE PelmarTheme *forMode(PelmarThemeMode::Value mode);

    // How each theme is made; public so that a test can check a theme without the cache.
    static PelmarThemeData lightData();
    static PelmarThemeData darkData();
    static PelmarThemeData classicData();
    static PelmarThemeData highContrastData();

private:
    PelmarThemes() = default;
    PelmarTheme *cached(PelmarTheme *&slot, PelmarThemeData (*build)());

    PelmarTheme *m_light = nullptr;
    PelmarTheme *m_dark = nullptr;
    PelmarTheme *m_classic = nullptr;
    PelmarTheme *m_highContrast = nullptr;
};
