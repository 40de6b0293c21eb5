#pragma once

#include "pelmar_theme_mode.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PreferenceStore;
class QJSEngine;
class QQmlEngine;

// The remembered theme mode, one per process, kept under "pelmar_theme_mode".
class PelmarThemeService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PelmarThemeMode::Value mode READ mode NOTIFY modeChanged)

public:
    static PelmarThemeService *instance();
    static PelmarThemeService *create(QQmlEngine *, QJSEngine *);

    // Opens the store and takes the stored mode, if any. Throws PreferenceError; the store then
    // stays unused and the mode stays as it is.
    void init(PreferenceStore &store);
    bool hasStoredMode() const;

    PelmarThemeMode::Value mode() const { return m_mode; }
    // Switches at once, then stores the mode when the store is open. Throws PreferenceError when
    // the write fails; the mode has changed by then.
    void storeMode(PelmarThemeMode::Value mode);
    // For the settings screen, which does not wait: a failed write is logged.
    Q_INVOKABLE void setMode(PelmarThemeMode::Value mode);

Q_SIGNALS:
    void modeChanged();

private:
    PelmarThemeService() = default;

    PreferenceStore *m_store = nullptr;
    PelmarThemeMode::Value m_mode = PelmarThemeMode::Light;
};
