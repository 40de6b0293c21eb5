#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The application's transient notices, shown one at a time by the NoticeArea at the bottom of the
// window. They belong to the window, not to a page, so a notice outlives the page that raised it.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // How long the current notice stays, in milliseconds.
    Q_PROPERTY(int durationMs READ durationMs NOTIFY textChanged)
    // The label of the notice's one action ("Undo"); "" for a notice without one.
    Q_PROPERTY(QString actionText READ actionText NOTIFY textChanged)

public:
    static constexpr int defaultDurationMs = 4000;
    // A notice with an action stays a little longer, time to reach its button.
    static constexpr int actionDurationMs = 7000;

    static Notices *instance();
    static Notices *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    bool shown() const { return m_shown; }
    int durationMs() const { return m_durationMs; }
    QString actionText() const { return m_actionText; }

    // A newer notice replaces the one on screen and starts its own time.
    Q_INVOKABLE void show(const QString &text, int durationMs = defaultDurationMs);
    // A notice with one action, which calls the method (without arguments) of the target: a service that
    // outlives the page that raised the notice.
    Q_INVOKABLE void offer(const QString &text, const QString &actionText, QObject *target, const QString &method);
    // Takes the action of the notice on screen, once, and dismisses it.
    Q_INVOKABLE void act();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void textChanged();
    void shownChanged();

private:
    Notices();
    void setShown(bool shown);

    QString m_text;
    QString m_actionText;
    QPointer<QObject> m_actionTarget;
    QByteArray m_actionMethod;
    bool m_shown = false;
    int m_durationMs = defaultDurationMs;
    QTimer m_expiry;
};
