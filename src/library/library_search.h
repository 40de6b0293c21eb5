#pragma once

#include "library/chat_library.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// One search box's search over the chat library. Setting query starts a search off the UI thread and
// stops the one before, whose answer is then dropped; an answer that comes after the item is gone has
// nowhere to land.
//
//     LibrarySearch { id: search; library: AppScope.library; query: searchField.text }
class LibrarySearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged REQUIRED)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(LibraryResultModel *results READ results CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The query has words, and its answer is in results.
    Q_PROPERTY(bool answered READ answered NOTIFY changed)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY changed)
    Q_PROPERTY(int chatCount READ chatCount NOTIFY changed)
    // More messages match than are shown.
    Q_PROPERTY(bool more READ more NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // "Searching…", "No messages match", "12 messages in 3 chats", "The first 100 messages in 9 chats".
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    static constexpr int firstPage = 100;

    explicit LibrarySearch(QObject *parent = nullptr);
    ~LibrarySearch() override;

    ChatLibrary *library() const { return m_library; }
    void setLibrary(ChatLibrary *library);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    LibraryResultModel *results() const { return m_results; }
    bool loading() const { return m_loading; }
    bool answered() const { return m_answered; }
    int hitCount() const { return m_hitCount; }
    int chatCount() const { return int(m_chatCount); }
    bool more() const { return m_more; }
    QString error() const { return m_error; }
    QString statusText() const;

    // Searches again for twice as many messages.
    Q_INVOKABLE void showMore();

Q_SIGNALS:
    void libraryChanged();
    void queryChanged();
    void changed();

private:
    void restart();
    QCoro::Task<> run(int generation, LibraryQuery query, int limit, std::shared_ptr<std::atomic<bool>> stop);

    QPointer<ChatLibrary> m_library;
    QString m_query;
    LibraryResultModel *m_results;
    int m_limit = firstPage;
    int m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_loading = false;
    bool m_answered = false;
    int m_hitCount = 0;
    qsizetype m_chatCount = 0;
    bool m_more = false;
    QString m_error;
};
