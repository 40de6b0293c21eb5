#pragma once

#include "services/ytdlp_locator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The engine card's "Update yt-dlp" and "Download yt-dlp", saying in plain words how it went. The built-in
// copy is replaced by yt-dlp's own release (YtDlpRelease), which also gives the app a copy when none is found;
// a built-in copy that updates itself (the Windows build) tries "yt-dlp -U" first. A copy of the user's runs
// "yt-dlp -U". Like every yt-dlp of the app it runs in the private working folder and ends when the app quits. It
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
    enum Outcome { None, Updated, UpToDate, CannotUpdateItself, NoNetwork, Failed, ChecksumMismatch, DoesNotRun };
    Q_ENUM(Outcome)

    using QObject::QObject;

    bool running() const { return m_running; }
    Outcome outcome() const { return m_outcome; }
    QString message() const { return m_message; }
    QString output() const { return m_lines.join(u'\n'); }

    // Updates the copy that the resolution names, or fetches one when it names none. Does nothing while a run is
    // under way.
    Q_INVOKABLE void start(const YtDlpResolution &resolution);
    // Forgets the last run's outcome and output, as for another copy; a run under way goes on and reports.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void locatorChanged();
    void changed();
    // The run has ended and its outcome is in place.
    void finished();

private:
    struct Answer
    {
        Outcome outcome = None;
        QString message;
    };

    QCoro::Task<> run(YtDlpResolution resolution);
    // "yt-dlp -U" on the copy at path.
    QCoro::Task<Answer> selfUpdate(QString path);
    // yt-dlp's release in place of the built-in copy, or as the first one.
    QCoro::Task<Answer> fetchRelease(YtDlpResolution resolution);
    void addLines(const QStringList &lines);
    void finish(Outcome outcome, const QString &message);

    YtDlpLocator *m_locator = nullptr;
    bool m_running = false;
    Outcome m_outcome = None;
    QString m_message;
    QStringList m_lines;
};
