#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace FavouritePickAction {
Q_NAMESPACE
QML_ELEMENT
enum Value { DownloadNow, FillUrlBox };
Q_ENUM_NS(Value)
} // namespace FavouritePickAction

namespace FavouritePickActionX {
FavouritePickAction::Value fromPrefs(const std::optional<QString> &stored);
QString toPrefs(FavouritePickAction::Value action);
} // namespace FavouritePickActionX

// A saved channel. Favourites are told apart by channelId, never by the whole record.
class FavouriteChannel
{
    Q_GADGET
    QML_VALUE_TYPE(favouriteChannel)
    Q_PROPERTY(QString channelId READ channelId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString channelUrl READ channelUrl CONSTANT)
    Q_PROPERTY(QString streamsUrl READ streamsUrl CONSTANT)
    // Its new streams are saved by themselves while the app runs.
    Q_PROPERTY(bool watched READ watched CONSTANT)

public:
    FavouriteChannel() = default;
    FavouriteChannel(const QString &channelId, const QString &name, const QString &channelUrl, bool watched = false);

    QString channelId() const { return m_channelId; }
    QString name() const { return m_name; }
    QString channelUrl() const { return m_channelUrl; }
    QString streamsUrl() const;
    bool watched() const { return m_watched; }
    FavouriteChannel withWatched(bool watched) const;

    QJsonObject toJson() const;
    // The stored form: compact, keys in the order channelId, name, channelUrl, watched.
    QString toJsonText() const;
    // Missing or null keys read as "" (watched as false); a key of any other kind makes the object unreadable.
    static std::optional<FavouriteChannel> fromJson(const QJsonObject &object);

private:
    QString m_channelId;
    QString m_name;
    QString m_channelUrl;
    bool m_watched = false;
};
