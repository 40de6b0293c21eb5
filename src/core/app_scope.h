#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include "services/settings_service.h"

// Hands the services, created once in main, to every page. The references never change.
class AppScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SettingsService *settings READ settings CONSTANT)

public:
    explicit AppScope(SettingsService *settings, QObject *parent = nullptr);
    ~AppScope() override;

    // The scope that QML sees; main (or a test) creates it before loading any page.
    static AppScope *instance();
    static AppScope *create(QQmlEngine *, QJSEngine *);

    SettingsService *settings() const { return m_settings; }

private:
    SettingsService *m_settings;
};
