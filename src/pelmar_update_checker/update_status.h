#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the update checker found. The order is fixed: the banner picks its texts by it.
namespace UpdateStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value {
    UpToDate,      // nothing to do
    WebRefresh,    // a web build should reload itself
    AndroidUpdate, // an Android package is to be downloaded and installed
    IosUpdate,     // a newer version is in the App Store
    WindowsUpdate, // a Windows installer is to be downloaded and run
};
Q_ENUM_NS(Value)
} // namespace UpdateStatus
