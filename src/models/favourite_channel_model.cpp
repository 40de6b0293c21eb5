#include "favourite_channel_model.h"

#include <QSet>

namespace {
bool sameRecord(const FavouriteChannel &a, const FavouriteChannel &b)
{
    return a.channelId() == b.channelId() && a.name() == b.name() && a.channelUrl() == b.channelUrl()
        && a.watched() == b.watched();
}
} // namespace

int FavouriteChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FavouriteChannelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FavouriteChannel &channel = m_channels.at(index.row());
    switch (role) {
    case ChannelRole:
        return QVariant::fromValue(channel);
    case ChannelIdRole:
        return channel.channelId();
    default:
        return {};
    }
}

QHash<int, QByteArray> FavouriteChannelModel::roleNames() const
{
    return {{ChannelRole, "channel"}, {ChannelIdRole, "channelId"}};
}

void FavouriteChannelModel::setChannels(const QList<FavouriteChannel> &channels)
{
    QSet<QString> staying;
    for (const FavouriteChannel &channel : channels)
        staying.insert(channel.channelId());

    // Channels that left go first, from the end so that the rows still to visit keep their numbers.
    for (qsizetype row = m_channels.size() - 1; row >= 0; --row) {
        if (staying.contains(m_channels.at(row).channelId()))
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_channels.removeAt(row);
        endRemoveRows();
    }

    // The rows left keep their order; new channels are inserted where the list has them. A stored
    // list may hold one channel twice, whose rows then pair up by position.
    for (qsizetype row = 0; row < channels.size(); ++row) {
        const FavouriteChannel &channel = channels.at(row);
        if (row < m_channels.size() && m_channels.at(row).channelId() == channel.channelId()) {
            if (!sameRecord(m_channels.at(row), channel)) {
                m_channels[row] = channel;
                Q_EMIT dataChanged(index(int(row)), index(int(row)));
            }
            continue;
        }
        beginInsertRows(QModelIndex(), int(row), int(row));
        m_channels.insert(row, channel);
        endInsertRows();
    }
    if (m_channels.size() > channels.size()) {
        beginRemoveRows(QModelIndex(), int(channels.size()), int(m_channels.size() - 1));
        m_channels.resize(channels.size());
        endRemoveRows();
    }
    Q_EMIT channelsChanged();
}
