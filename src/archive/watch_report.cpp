#include "watch_report.h"

#include "archive/channel_watcher.h"

#include <QLocale>

using namespace Qt::StringLiterals;

void WatchReport::setWatcher(ChannelWatcher *watcher)
{
    if (m_watcher == watcher)
        return;
    if (m_watcher)
        disconnect(m_watcher, nullptr, this, nullptr);
    m_watcher = watcher;
    if (m_watcher) {
        connect(m_watcher, &ChannelWatcher::reported, this, [this](const QString &channelId) {
            if (channelId == m_channelId)
                update();
        });
    }
    Q_EMIT watcherChanged();
    update();
}

void WatchReport::setChannelId(const QString &channelId)
{
    if (m_channelId == channelId)
        return;
    m_channelId = channelId;
    Q_EMIT channelIdChanged();
    update();
}

void WatchReport::update()
{
    const auto report = m_watcher ? m_watcher->reportOf(m_channelId) : std::nullopt;
    QString text;
    QString error;
    if (report) {
        const QString when = QLocale().toString(report->checked.time(), QLocale::ShortFormat);
        text = u"Checked "_s + when + u" · "_s + (report->error.isEmpty() ? report->found : report->error);
        error = report->error;
    }
    if (text == m_text && error == m_error)
        return;
    m_text = text;
    m_error = error;
    Q_EMIT changed();
}
