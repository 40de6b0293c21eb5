#pragma once

#include "platform/package_info.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// The installed application's version and build, as the about footer shows them. The package is read
// off the UI thread; an answer that takes longer than the time limit, or a failure, leaves both
// unknown. Lives as long as the item that declares it.
//
//     PelmarInstalledVersion { id: installed }
//     Component.onCompleted: installed.load()
class PelmarInstalledVersion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString buildNumber READ buildNumber NOTIFY changed)
    // "Version 1.4.0  •  Build 23", or "Version 1.4.0" without a build; "" while the version is unknown.
    Q_PROPERTY(QString line READ line NOTIFY changed)

public:
    using Reader = std::function<PackageInfo()>;
    static constexpr std::chrono::milliseconds defaultLimit{3000};

    explicit PelmarInstalledVersion(QObject *parent = nullptr);
    // reader runs on a worker thread and may throw.
    PelmarInstalledVersion(Reader reader, std::chrono::milliseconds limit, QObject *parent = nullptr);

    QString version() const { return m_version; }
    QString buildNumber() const { return m_buildNumber; }
    QString line() const { return versionLine(m_version, m_buildNumber); }

    static QString versionLine(const QString &version, const QString &buildNumber);

    Q_INVOKABLE void load();

Q_SIGNALS:
    void changed();
    // The answer, or the lack of one, is in place.
    void finished();

private:
    QCoro::Task<> run();

    Reader m_reader;
    std::chrono::milliseconds m_limit;
    QString m_version;
    QString m_buildNumber;
};
