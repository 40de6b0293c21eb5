#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include "services/channel_service.h"
#include "services/settings_service.h"

// Hands the services, created once in main, to every page. The references never change.
class AppScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SettingsService *settings READ settings CONSTANT)
    Q_PROPERTY(ChannelService *channels READ channels CONSTANT)

public:
    AppScope(SettingsService *settings, ChannelService *channels, QObject *parent = nullptr);
    ~AppScope() override;

    // The scope that QML sees; main (or a test) creates it before loading any page.
    static AppScope *instance();
    static AppScope *create(QQmlEngine *, QJSEngine *);

    SettingsService *settings() const { return m_settings; }
    ChannelService *channels() const { return m_channels; }

private:
    SettingsService *m_settings;
    ChannelService *m_channels;
};
