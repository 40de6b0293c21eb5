#pragma once

#include "library/library_records.h"

#include <QAbstractListModel>
#include <QColor>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// A chat as the Library page shows it: the store's record and whether its files are still on disk.
struct ShownChat
{
    LibraryChat chat;
    bool filesMissing = false;
};

// The saved chats, newest first, narrowed to one channel when one is chosen.
class LibraryChatModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the chat library")
    // "" shows every chat.
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    // The channels of all chats, sorted; chats of an unknown channel have none.
    Q_PROPERTY(QStringList channels READ channels NOTIFY chatsChanged)
    // For the filter: "All channels", then the channels.
    Q_PROPERTY(QStringList channelChoices READ channelChoices NOTIFY chatsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // All chats, whatever the channel.
    Q_PROPERTY(int total READ total NOTIFY chatsChanged)
    // "12 saved chats".
    Q_PROPERTY(QString totalText READ totalText NOTIFY chatsChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, VideoIdRole, TitleRole, ChannelRole, SavedRole, CountsRole, FolderRole,
                FilesMissingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString channel() const { return m_channel; }
    void setChannel(const QString &channel);
    QStringList channels() const;
    QStringList channelChoices() const { return QStringList{QStringLiteral("All channels")} + channels(); }
    int total() const { return int(m_all.size()); }
    QString totalText() const;

    void setChats(const QList<ShownChat> &chats);
    // The key of the chat shown in that row; "" outside the rows.
    Q_INVOKABLE QString keyAt(int row) const;

Q_SIGNALS:
    void channelChanged();
    void chatsChanged();
    void countChanged();

private:
    void refilter();

    QList<ShownChat> m_all;
    QList<ShownChat> m_shown;
    QString m_channel;
};

// A search's results as one list: each chat's header row, then its messages.
class LibraryResultModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a library search")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The colour of the matched words in markedText.
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY markColorChanged)

public:
    enum Role { IsChatRole = Qt::UserRole + 1, TitleRole, ChannelRole, SavedRole, FolderRole, FilesMissingRole,
                TimeRole, AuthorRole, MarkedTextRole, MomentRole, KindRole };

    struct Group
    {
        ShownChat chat;
        QList<LibraryHit> hits;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &color);

    void setGroups(const QList<Group> &groups);

    // Text escaped for a rich-text label, the marked ranges in bold and the mark colour.
    static QString markedHtml(const QString &text, const QList<std::pair<int, int>> &marks, const QColor &color);

Q_SIGNALS:
    void countChanged();
    void markColorChanged();

private:
    struct Row
    {
        int group;
        int hit; // -1 for the chat's header
    };

    QList<Group> m_groups;
    QList<Row> m_rows;
    QColor m_markColor = QColor(0xFF, 0x8F, 0x00);
};

// Shared by both models.
namespace LibraryTexts {
QString saved(const LibraryChat &chat);
QString counts(const LibraryChat &chat);
QString folderOf(const LibraryChat &chat);
QString momentAddress(const QString &videoId, std::optional<qint64> seconds);
} // namespace LibraryTexts
