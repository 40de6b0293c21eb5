#pragma once

#include "favourite_channel.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqml.h>

// Qt 6.4 registers the models' base class with no module, so the QML tools could not follow a model
// made in QML down to QObject.
struct QAbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// The favourites as rows that keep their place by channel id: given a new list, the rows of channels
// that stay are kept (and with them their delegates' state, an open tile and its listing), rows of
// channels that left are removed, and new channels are inserted where the list has them.
//
//     FavouriteChannelModel { id: tiles; channels: AppScope.settings.favourites }
//     Repeater { model: tiles; delegate: ChannelTile { required property favouriteChannel channel } }
class FavouriteChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<FavouriteChannel> channels READ channels WRITE setChannels NOTIFY channelsChanged)
    Q_PROPERTY(int count READ count NOTIFY channelsChanged)

public:
    enum Role { ChannelRole = Qt::UserRole + 1, ChannelIdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QList<FavouriteChannel> channels() const { return m_channels; }
    void setChannels(const QList<FavouriteChannel> &channels);
    int count() const { return int(m_channels.size()); }

Q_SIGNALS:
    void channelsChanged();

private:
    QList<FavouriteChannel> m_channels;
};
