#include "notices.h"

#include <QJSEngine>

Notices::Notices()
{
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &Notices::dismiss);
}

Notices *Notices::instance()
{
    static Notices *notices = new Notices;
    return notices;
}

Notices *Notices::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void Notices::show(const QString &text, int durationMs)
{
    m_text = text;
    m_durationMs = durationMs;
    m_actionText.clear();
    m_actionTarget = nullptr;
    m_actionMethod.clear();
    Q_EMIT textChanged();
    setShown(true);
    m_expiry.start(durationMs);
}

void Notices::offer(const QString &text, const QString &actionText, QObject *target, const QString &method)
{
    show(text, actionDurationMs);
    m_actionText = actionText;
    m_actionTarget = target;
    m_actionMethod = method.toUtf8();
    Q_EMIT textChanged();
}

void Notices::act()
{
    const QPointer<QObject> target = std::exchange(m_actionTarget, nullptr);
    const QByteArray method = std::exchange(m_actionMethod, QByteArray());
    dismiss();
    if (target && !method.isEmpty())
        QMetaObject::invokeMethod(target, method.constData());
}

void Notices::dismiss()
{
    m_expiry.stop();
    setShown(false);
    // An action is only ever taken from the notice on screen.
    m_actionTarget = nullptr;
}

void Notices::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}
