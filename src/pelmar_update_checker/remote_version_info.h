#pragma once

#include <QString>

class QJsonObject;

// The release manifest "version.json", as the update checker keeps it.
struct RemoteVersionInfo
{
    qint64 windowsBuildNumber = 0; // latest Windows build
    qint64 minWindowsBuild = 0;    // below it the update is forced
    QString windowsInstallerUrl;
    QString apkUrl;

    // Every key is optional and may be null. A known key holding a value of the wrong type throws
    // UpdateError; numbers lose their fraction.
    static RemoteVersionInfo fromJson(const QJsonObject &json);
};
