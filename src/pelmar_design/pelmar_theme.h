/*
 * Declares what a theme consists of as X-macro lists of colours, settings and the type scale, and
 * expands each list into the fields of PelmarThemeColors and PelmarThemeData and into the constant
 * QML properties and getters of PelmarTheme. PelmarActiveTheme expands the same lists. A name
 * added to a list therefore gains a field, a property, a getter and a fade step in both classes
 * with no further edits. PelmarTheme owns a const copy of its data, and the live theme reads
 * through data(), copying only the colours it fades.
 */
#pragma once

#include "material_color/color_roles.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// What one theme sets, in three lists that the theme, the live theme and the tests share.
//
// Colours: every Material 3 role, then the colours of the components that the themes style
// (page, app bar, card, buttons, text fields, chips, check boxes, snack bar, tooltip, progress bar, log box),
// then the app's shared status colours. All of them fade when the theme changes.
#define PELMAR_COMPONENT_COLORS(X)                                                                           \
    X(pageBackground)                                                                                        \
    X(appBarBackground)                                                                                      \
    X(appBarForeground)                                                                                      \
    X(cardColor)                                                                                             \
    X(cardBorderColor)                                                                                       \
    X(dividerColor)                                                                                          \
    X(iconColor)                                                                                             \
    X(iconButtonColor)                                                                                       \
    X(filledButtonBackground)                                                                                \
    X(filledButtonForeground)                                                                                \
    X(filledButtonBorderColor)                                                                               \
    X(textButtonForeground)                                                                                  \
    X(fabBackground)                                                                                         \
    X(fabForeground)                                                                                         \
    X(textFieldBorderColor)                                                                                  \
    X(textFieldHoverBorderColor)                                                                             \
    X(textFieldFocusedBorderColor)                                                                           \
    X(textFieldLabelColor)                                                                                   \
    X(hintColor)                                                                                             \
    X(chipBackground)                                                                                        \
    X(chipForeground)                                                                                        \
    X(chipBorderColor)                                                                                       \
    X(chipSelectedBackground)                                                                                \
    X(chipSelectedForeground)                                                                                \
    X(checkboxBorderColor)                                                                                   \
    X(checkboxFill)                                                                                          \
    X(checkboxCheck)                                                                                         \
    X(snackBarBackground)                                                                                    \
    X(snackBarForeground)                                                                                    \
    X(tooltipBackground)                                                                                     \
    X(tooltipForeground)                                                                                     \
    X(progressTrack)                                                                                         \
    X(logBoxBackground)                                                                                      \
    X(logBoxBorderColor)                                                                                     \
    X(success)                                                                                               \
    X(failure)                                                                                               \
    X(warning)                                                                                               \
    X(muted)

// Material roles come first, then the 38 component colours, and every expansion follows this
// order. Each name becomes a member of one struct and a getter beside the setting and font getters
// in PelmarTheme. It must therefore be unique across both colour lists and differ from every
// setting and type-scale name.
#define PELMAR_THEME_COLORS(X) MATERIAL_COLOR_ROLES(X) PELMAR_COMPONENT_COLORS(X)

// The type scale: Material 3 (2021) for light, dark and high contrast, Material 2 (2014) for classic.
#define PELMAR_TYPE_SCALE(X)                                                                                 \
    X(displayLarge)                                                                                          \
    X(displayMedium)                                                                                         \
    X(displaySmall)                                                                                          \
    X(headlineLarge)                                                                                         \
    X(headlineMedium)                                                                                        \
    X(headlineSmall)                                                                                         \
    X(titleLarge)                                                                                            \
    X(titleMedium)                                                                                           \
    X(titleSmall)                                                                                            \
    X(labelLarge)                                                                                            \
    X(labelMedium)                                                                                           \
    X(labelSmall)                                                                                            \
    X(bodyLarge)                                                                                             \
    X(bodyMedium)                                                                                            \
    X(bodySmall)

// Shapes, sizes and label styles of the components; they switch at once when the theme changes.
#define PELMAR_THEME_SETTINGS(X)                                                                             \
    X(bool, useMaterial3)                                                                                    \
    X(bool, isDark)                                                                                          \
    X(qreal, cardRadius)                                                                                     \
    X(int, cardElevation)                                                                                    \
    X(qreal, cardBorderWidth)                                                                                \
    X(int, appBarElevation)                                                                                  \
    X(qreal, buttonHeight)                                                                                   \
    X(qreal, filledButtonRadius)                                                                             \
    X(int, filledButtonElevation)                                                                            \
    X(qreal, filledButtonBorderWidth)                                                                        \
    X(qreal, filledButtonPadding)                                                                            \
    X(qreal, textButtonRadius)                                                                               \
    X(qreal, textButtonPadding)                                                                              \
    X(QFont, buttonLabel)                                                                                    \
    X(qreal, chipRadius)                                                                                     \
    X(QFont, chipLabel)                                                                                      \
    X(qreal, textFieldRadius)                                                                                \
    X(qreal, textFieldBorderWidth)                                                                           \
    X(qreal, textFieldFocusedBorderWidth)                                                                    \
    X(QFont, textFieldLabel)                                                                                 \
    X(qreal, dividerThickness)                                                                               \
    X(QFont, snackBarText)

// A plain copyable value with one QColor per colour name. PelmarActiveTheme keeps two of them, the
// colours shown and the fade start, and lerp builds a fresh one for each animation frame.
struct PelmarThemeColors
{
// One QColor member per name, in list order, so the struct's layout and the defaulted == both
// follow the lists.
#define PELMAR_COLOR_FIELD(name) QColor name;
    PELMAR_THEME_COLORS(PELMAR_COLOR_FIELD)
#undef PELMAR_COLOR_FIELD

    // Each colour on the straight line from `from` to `to` in ARGB, as a theme fade draws it.
    static PelmarThemeColors lerp(const PelmarThemeColors &from, const PelmarThemeColors &to, qreal t);
    // Compares every colour member by member. showColors uses it to skip animation frames that
    // change nothing.
    bool operator==(const PelmarThemeColors &other) const = default;
};

// Everything one theme sets. PelmarTheme receives it by const reference and copies it.
struct PelmarThemeData
{
    // The only part that fades. Settings and fonts are read straight from the current theme on
    // each getter call.
    PelmarThemeColors colors;
// The {} value-initialises each setting: false for the bools, zero for the numbers and a default
// QFont for the fonts.
#define PELMAR_SETTING_FIELD(type, name) type name{};
    // Four of the 22 settings are QFonts: buttonLabel, chipLabel, textFieldLabel and snackBarText.
    // They sit here rather than in the type scale and, like it, switch without fading.
    PELMAR_THEME_SETTINGS(PELMAR_SETTING_FIELD)
#undef PELMAR_SETTING_FIELD
#define PELMAR_FONT_FIELD(name) QFont name;
    PELMAR_TYPE_SCALE(PELMAR_FONT_FIELD)
#undef PELMAR_FONT_FIELD
};

// One of the four themes: immutable, built once by PelmarThemes.
class PelmarTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the four themes come from PelmarThemes")

#define PELMAR_COLOR_PROPERTY(name) Q_PROPERTY(QColor name READ name CONSTANT)
    PELMAR_THEME_COLORS(PELMAR_COLOR_PROPERTY)
#undef PELMAR_COLOR_PROPERTY
#define PELMAR_SETTING_PROPERTY(type, name) Q_PROPERTY(type name READ name CONSTANT)
    PELMAR_THEME_SETTINGS(PELMAR_SETTING_PROPERTY)
#undef PELMAR_SETTING_PROPERTY
#define PELMAR_FONT_PROPERTY(name) Q_PROPERTY(QFont name READ name CONSTANT)
    PELMAR_TYPE_SCALE(PELMAR_FONT_PROPERTY)
#undef PELMAR_FONT_PROPERTY

public:
    // Copies data into the const m_data. The optional parent sets the lifetime, as for any
    // QObject.
    explicit PelmarTheme(const PelmarThemeData &data, QObject *parent = nullptr);

    // A reference into m_data, valid while this theme lives. PelmarActiveTheme reads settings and
    // fonts through it on each getter call and copies its colours when a fade begins.
    const PelmarThemeData &data() const { return m_data; }

    // A corner radius that rounds the ends fully; controls cap every radius at half their height.
    static constexpr qreal stadium = 1.0e4;

// Getters return by value. The matching Q_PROPERTYs are CONSTANT, which holds because m_data never
// changes after construction.
#define PELMAR_COLOR_GETTER(name)                                                                            \
    QColor name() const { return m_data.colors.name; }
    // Each colour getter returns this theme's own colour, not the blended one that
    // PelmarActiveTheme shows partway through a fade.
    PELMAR_THEME_COLORS(PELMAR_COLOR_GETTER)
#undef PELMAR_COLOR_GETTER
#define PELMAR_SETTING_GETTER(type, name)                                                                    \
    type name() const { return m_data.name; }
    PELMAR_THEME_SETTINGS(PELMAR_SETTING_GETTER)
#undef PELMAR_SETTING_GETTER
#define PELMAR_FONT_GETTER(name)                                                                             \
    QFont name() const { return m_data.name; }
    PELMAR_TYPE_SCALE(PELMAR_FONT_GETTER)
#undef PELMAR_FONT_GETTER

private:
    // Being const, nothing can alter a theme after construction, which is what the CONSTANT
    // properties promise QML.
    const PelmarThemeData m_data;
};
