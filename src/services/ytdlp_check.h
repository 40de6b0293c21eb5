#pragma once

#include "services/ytdlp_locator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The settings page's engine check: which yt-dlp would run, and the version it reports. Lives as
// long as the item that declares it; an answer that arrives after the item is gone is dropped.
//
//     YtDlpCheck { id: engine; locator: AppScope.locator }
//     Component.onCompleted: engine.check(AppScope.settings.ytDlpPath)
class YtDlpCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(YtDlpLocator *locator MEMBER m_locator NOTIFY locatorChanged REQUIRED)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    // The last check's answer; not found (no path) before the first one.
    Q_PROPERTY(YtDlpResolution resolution READ resolution NOTIFY changed)
    // What the found executable says of its version, "" when unknown.
    Q_PROPERTY(QString version READ version NOTIFY changed)
    // How old that version is by today's date ("3 years old"), "" when the version is not a date.
    Q_PROPERTY(QString age READ age NOTIFY changed)
    // More than 90 days old: the usual reason why downloads fail.
    Q_PROPERTY(bool isOld READ isOld NOTIFY changed)
    // "Update yt-dlp" can work on the found copy: the built-in one (from yt-dlp's release), or a copy of the user's
    // that is not known to come from a package manager or pip (yt-dlp -U then says how it went).
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    // For a copy that a package manager or pip installed: how it is updated, in one sentence; "" otherwise.
    Q_PROPERTY(QString updateNote READ updateNote NOTIFY changed)

public:
    using QObject::QObject;

    bool checking() const { return m_checking; }
    YtDlpResolution resolution() const { return m_resolution; }
    QString version() const { return m_version; }
    QString age() const { return m_age; }
    bool isOld() const { return m_isOld; }
    bool canUpdate() const { return m_canUpdate; }
    QString updateNote() const { return m_updateNote; }

    // Forgets the version and checks again with the given custom path. A check under way is
    // superseded: the path may have changed since it started, so only the newest answer is shown.
    Q_INVOKABLE void check(const QString &customPath);

Q_SIGNALS:
    void locatorChanged();
    void changed();
    // The newest check's answer is in place; checking is false again.
    void finished();

private:
    QCoro::Task<> run(QString customPath, quint64 generation);

    YtDlpLocator *m_locator = nullptr;
    bool m_checking = false;
    YtDlpResolution m_resolution;
    QString m_version;
    QString m_age;
    bool m_isOld = false;
    bool m_canUpdate = false;
    QString m_updateNote;
    quint64 m_generation = 0;
};
