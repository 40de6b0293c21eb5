#include "channel_lookup.h"

#include "core/debug_log.h"
#include "services/channel_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void ChannelLookup::resolve(const QString &typed)
{
    if (start())
        finish(m_channels->resolveChannel(typed), u"ChannelLookup.resolve"_s);
}

void ChannelLookup::resolveFromVideo(const QString &videoUrl)
{
    if (start())
        finish(m_channels->resolveChannelFromVideo(videoUrl), u"ChannelLookup.resolveFromVideo"_s);
}

bool ChannelLookup::start()
{
    if (m_busy || !m_channels)
        return false;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    return true;
}

QCoro::Task<> ChannelLookup::finish(QCoro::Task<ChannelResolution> answer, QString operation)
{
    const QPointer<ChannelLookup> self(this);
    std::optional<FavouriteChannel> channel;
    QString error;
    try {
        const ChannelResolution resolution = co_await std::move(answer);
        channel = resolution.channel();
        error = resolution.error().value_or(QString());
    } catch (const std::exception &failure) {
        debugLog(operation + u" failed: "_s + QString::fromUtf8(failure.what()));
    }
    if (!self)
        co_return; // its owner is gone, and the answer with it

    // A resolution carries one of the two; a call that broke carries neither.
    if (!channel && error.isEmpty())
        error = u"Could not read channel"_s;
    m_found = channel.has_value();
    m_channel = channel.value_or(FavouriteChannel());
    m_error = error;
    m_busy = false;
    Q_EMIT changed();
    Q_EMIT finished();
}
