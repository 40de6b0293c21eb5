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
    Q_EMIT textChanged();
    setShown(true);
    m_expiry.start(durationMs);
}

void Notices::dismiss()
{
    m_expiry.stop();
    setShown(false);
}

void Notices::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}
