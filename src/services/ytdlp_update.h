#pragma once

#include "services/ytdlp_locator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The engine card's "Update yt-dlp": runs "yt-dlp -U" on the copy in use and says in plain words how it
// went. Like every yt-dlp of the app it runs in the private working folder and ends when the app quits. It
// is not stopped when the item that declares it goes: an update stopped halfway could leave a broken copy.
//
//     YtDlpUpdate { id: update; locator: AppScope.locator; onFinished: engine.check(settings.ytDlpPath) }
//     onClicked: update.start(engine.resolution)
class YtDlpUpdate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(YtDlpLocator *locator MEMBER m_locator NOTIFY locatorChanged REQUIRED)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // How the last run ended; None before the first one ends.
    Q_PROPERTY(Outcome outcome READ outcome NOTIFY changed)
    // The same in words for the user; "" before the first run ends.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // What yt-dlp printed on both streams, one line each, in the order it came.
    Q_PROPERTY(QString output READ output NOTIFY changed)

public:
    enum Outcome { None, Updated, UpToDate, CannotUpdateItself, NoNetwork, Failed };
    Q_ENUM(Outcome)

    using QObject::QObject;

    bool running() const { return m_running; }
    Outcome outcome() const { return m_outcome; }
    QString message() const { return m_message; }
    QString output() const { return m_lines.join(u'\n'); }

    // Updates the copy that the resolution names. Does nothing while a run is under way, or without a copy.
    Q_INVOKABLE void start(const YtDlpResolution &resolution);
    // Forgets the last run's outcome and output, as for another copy; a run under way goes on and reports.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void locatorChanged();
    void changed();
    // The run has ended and its outcome is in place.
    void finished();

private:
    QCoro::Task<> run(YtDlpResolution resolution);
    void finish(Outcome outcome, const QString &message);

    YtDlpLocator *m_locator = nullptr;
    bool m_running = false;
    Outcome m_outcome = None;
    QString m_message;
    QStringList m_lines;
};
