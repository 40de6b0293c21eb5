#include "stream_listing.h"

#include "core/debug_log.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void StreamListing::load(const FavouriteChannel &channel)
{
    if (m_loading || !m_channels)
        return;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    finish(m_channels->listStreams(channel));
}

QCoro::Task<> StreamListing::finish(QCoro::Task<QList<ChannelStream>> listing)
{
    const QPointer<StreamListing> self(this);
    std::optional<QList<ChannelStream>> streams;
    QString error;
    try {
        streams = co_await std::move(listing);
    } catch (const ChannelListException &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        debugLog(u"StreamListing.load failed: "_s + QString::fromUtf8(failure.what()));
        error = u"Could not load streams. Please try again."_s;
    }
    if (!self)
        co_return; // its owner is gone, and the answer with it

    if (streams) {
        m_streams = *streams;
        m_listed = true;
    }
    m_error = error;
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT finished();
}

bool StreamListing::hasReplays() const
{
    return std::any_of(m_streams.cbegin(), m_streams.cend(),
                       [](const ChannelStream &stream) { return !stream.isLive() && !stream.isUpcoming(); });
}
