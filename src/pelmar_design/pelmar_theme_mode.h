#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace PelmarThemeMode {
Q_NAMESPACE
QML_ELEMENT
// The index order is the order in which every list of modes is shown.
enum Value { Light, Dark, Classic, HighContrast };
Q_ENUM_NS(Value)
} // namespace PelmarThemeMode

namespace PelmarThemeModeX {
// Exact, case-sensitive match of the stored name; anything else is light.
PelmarThemeMode::Value fromPrefs(const QString &stored);
QString toPrefs(PelmarThemeMode::Value mode);
} // namespace PelmarThemeModeX
