#include "chat_library.h"

#include "core/debug_log.h"
#include "core/notices.h"
#include "library/chat_files.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

const QString unavailable = u"The chat library is not open"_s;

bool filesMissing(const LibraryChat &chat)
{
    return !chat.files.isEmpty()
        && std::none_of(chat.files.cbegin(), chat.files.cend(), [](const QString &file) { return QFileInfo::exists(file); });
}

QString keyOf(const QString &rawPath)
{
    return ChatFiles::videoIdOf(rawPath).value_or(QFileInfo(rawPath).absoluteFilePath());
}

// A raw chat read off the UI thread, or why it could not be.
struct ReadOutcome
{
    std::shared_ptr<ChatFiles::Read> read;
    std::optional<QString> error;
};

} // namespace

ChatLibrary::ChatLibrary(OpenStore open, std::function<QString()> getOutputDir, QObject *parent)
    : QObject(parent)
    , m_worker(new QObject)
    , m_getOutputDir(std::move(getOutputDir))
    , m_chats(new LibraryChatModel(this))
{
    m_thread.setObjectName(u"ChatLibrary"_s);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    this->open(std::move(open));
}

ChatLibrary::~ChatLibrary()
{
    if (m_addStop)
        m_addStop->store(true);
    // The store closes on its own thread, after what was asked of it.
    QMetaObject::invokeMethod(m_worker, [this] { m_store.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

template<typename Result>
QFuture<ChatLibrary::Outcome<Result>> ChatLibrary::onThread(std::function<Result(ChatStore &)> work)
{
    auto promise = std::make_shared<QPromise<Outcome<Result>>>();
    QFuture<Outcome<Result>> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_worker,
        [this, promise, work = std::move(work)] {
            Outcome<Result> outcome;
            try {
                if (!m_store)
                    throw LibraryError(unavailable);
                outcome.value = work(*m_store);
            } catch (const LibraryError &error) {
                outcome.error = error.message();
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<> ChatLibrary::open(OpenStore openStore)
{
    const QPointer<ChatLibrary> self(this);
    auto promise = std::make_shared<QPromise<Outcome<std::optional<QString>>>>();
    QFuture<Outcome<std::optional<QString>>> opening = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_worker,
        [this, promise, openStore = std::move(openStore)] {
            Outcome<std::optional<QString>> outcome;
            try {
                Opened opened = openStore();
                m_store = std::move(opened.store);
                outcome.value = opened.movedAside;
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        },
        Qt::QueuedConnection);
    const Outcome<std::optional<QString>> opened = co_await opening;
    if (!self)
        co_return;
    if (opened.error) {
        debugLog(u"ChatLibrary.open failed: "_s + *opened.error);
        m_problem = u"The chat library could not be opened: "_s + *opened.error;
        Q_EMIT problemChanged();
        co_return;
    }
    if (opened.value) {
        // Never in silence: the user learns where the old file went, and the library fills again from the
        // chats in the download folder.
        debugLog(u"ChatLibrary.open: unreadable library moved to "_s + *opened.value);
        if (Notices *notices = Notices::instance())
            notices->show(u"The chat library could not be read. It was set aside as "_s
                              + QFileInfo(*opened.value).fileName() + u" and is rebuilt from your download folder."_s,
                          8000);
        const QString folder = m_getOutputDir ? m_getOutputDir() : QString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            addFolder(folder);
    }
    co_await reload();
}

QCoro::Task<> ChatLibrary::reload()
{
    const QPointer<ChatLibrary> self(this);
    const int reload = ++m_reloads;
    auto reading = onThread<QList<ShownChat>>([](ChatStore &store) {
        QList<ShownChat> shown;
        for (const LibraryChat &chat : store.chats())
            shown.append({chat, filesMissing(chat)});
        return shown;
    });
    const Outcome<QList<ShownChat>> chats = co_await reading;
    if (!self || reload != m_reloads)
        co_return;
    if (chats.error) {
        debugLog(u"ChatLibrary.refresh failed: "_s + *chats.error);
        co_return;
    }
    m_chats->setChats(chats.value);
}

void ChatLibrary::refresh()
{
    reload();
}

void ChatLibrary::addSaved(const QString &rawPath, const QStringList &files, const ChatSummary &summary,
                           std::shared_ptr<const ChatMessageBatch> messages, const QString &channel)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto adding = onThread<bool>([rawPath, files, summary, messages, now, channel](ChatStore &store) {
        NewChat chat = ChatFiles::describe(rawPath, summary, files, now);
        if (chat.channel.isEmpty())
            chat.channel = channel;
        store.addChat(chat, *messages);
        return true;
    });
    [](QPointer<ChatLibrary> self, QFuture<Outcome<bool>> adding) -> QCoro::Task<> {
        const Outcome<bool> added = co_await adding;
        if (!self)
            co_return;
        if (added.error)
            debugLog(u"ChatLibrary.add failed: "_s + *added.error);
        Q_EMIT self->changed();
        co_await self->reload();
    }(QPointer<ChatLibrary>(this), adding);
}

void ChatLibrary::remove(const QString &key)
{
    auto removing = onThread<bool>([key](ChatStore &store) { return store.removeChat(key); });
    [](QPointer<ChatLibrary> self, QFuture<Outcome<bool>> removing) -> QCoro::Task<> {
        const Outcome<bool> removed = co_await removing;
        if (!self)
            co_return;
        if (removed.error)
            debugLog(u"ChatLibrary.remove failed: "_s + *removed.error);
        Q_EMIT self->changed();
        co_await self->reload();
    }(QPointer<ChatLibrary>(this), removing);
}

void ChatLibrary::addFolder(const QString &folder)
{
    if (m_adding)
        return;
    runAddFolder(folder);
}

void ChatLibrary::cancelAdd()
{
    if (m_addStop)
        m_addStop->store(true);
}

QCoro::Task<> ChatLibrary::runAddFolder(QString folder)
{
    const QPointer<ChatLibrary> self(this);
    const auto stop = m_addStop = std::make_shared<std::atomic<bool>>(false);
    setProgress(0, 0);
    setAdding(true);

    auto listing = QtConcurrent::run([folder, stop] { return ChatFiles::rawChatsUnder(folder, stop.get()); });
    const QStringList files = co_await listing;
    if (!self)
        co_return;
    auto sorting = onThread<QStringList>([files](ChatStore &store) {
        QStringList fresh;
        for (const QString &file : files) {
            if (!store.contains(keyOf(file)))
                fresh.append(file);
        }
        return fresh;
    });
    const Outcome<QStringList> fresh = co_await sorting;
    if (!self)
        co_return;

    int added = 0;
    int failed = 0;
    const QStringList toAdd = fresh.value;
    setProgress(0, int(toAdd.size()));
    for (const QString &file : toAdd) {
        if (stop->load())
            break;
        // Read off both the UI and the library's thread: searches go on meanwhile.
        auto reading = QtConcurrent::run([file, stop] {
            ReadOutcome outcome;
            try {
                outcome.read = std::make_shared<ChatFiles::Read>(ChatFiles::read(file, stop.get()));
            } catch (const std::exception &error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        });
        const ReadOutcome read = co_await reading;
        if (!self)
            co_return;
        if (read.read) {
            auto adding = onThread<bool>([read](ChatStore &store) {
                store.addChat(read.read->chat, read.read->messages);
                return true;
            });
            const Outcome<bool> stored = co_await adding;
            if (!self)
                co_return;
            if (stored.error) {
                debugLog(u"ChatLibrary.addFolder failed: "_s + *stored.error);
                ++failed;
            } else {
                ++added;
            }
        } else if (!stop->load()) {
            debugLog(u"ChatLibrary.addFolder failed: "_s + read.error.value_or(QString()));
            ++failed;
        }
        setProgress(m_addDone + 1, m_addTotal);
    }

    m_addStop.reset();
    setAdding(false);
    if (added > 0)
        Q_EMIT changed();
    co_await reload();
    if (!self)
        co_return;
    QString text = stop->load() ? u"Stopped. "_s : QString();
    text += added == 0 && failed == 0 && !stop->load()
        ? u"No new chats in that folder"_s
        : u"Added "_s + ChatSummary::counted(added, u"chat"_s, u"chats"_s) + u" to the library"_s;
    if (failed > 0)
        text += u"; "_s + ChatSummary::counted(failed, u"file"_s, u"files"_s) + u" could not be read"_s;
    if (Notices *notices = Notices::instance())
        notices->show(text);
}

QCoro::Task<LibrarySearchPage> ChatLibrary::search(LibraryQuery query, int limit, std::shared_ptr<std::atomic<bool>> stop)
{
    auto searching = onThread<LibrarySearchPage>([query, limit, stop](ChatStore &store) {
        LibrarySearchPage page;
        // A newer query came while this one waited its turn.
        if (stop->load())
            throw LibraryError(u"The search was stopped"_s);
        store.search(
            query,
            [&page, limit](const LibraryChat &chat, const LibraryHit &hit) {
                if (page.hits >= limit) {
                    page.more = true;
                    return false;
                }
                if (page.groups.isEmpty() || page.groups.last().chat.chat.id != chat.id)
                    page.groups.append({ShownChat{chat, filesMissing(chat)}, {}});
                page.groups.last().hits.append(hit);
                ++page.hits;
                return true;
            },
            stop.get());
        return page;
    });
    const Outcome<LibrarySearchPage> outcome = co_await searching;
    LibrarySearchPage page = outcome.value;
    if (outcome.error)
        page.error = outcome.error;
    co_return page;
}

QCoro::Task<QSet<QString>> ChatLibrary::heldAmong(QStringList keys)
{
    auto asking = onThread<QSet<QString>>([keys](ChatStore &store) {
        QSet<QString> held;
        for (const QString &key : keys) {
            if (store.contains(key))
                held.insert(key);
        }
        return held;
    });
    const Outcome<QSet<QString>> held = co_await asking;
    if (held.error)
        debugLog(u"ChatLibrary.heldAmong failed: "_s + *held.error);
    co_return held.value;
}

QCoro::Task<> ChatLibrary::settled()
{
    auto waiting = onThread<bool>([](ChatStore &) { return true; });
    co_await waiting;
}

void ChatLibrary::setAdding(bool adding)
{
    if (m_adding == adding)
        return;
    m_adding = adding;
    Q_EMIT addingChanged();
}

void ChatLibrary::setProgress(int done, int total)
{
    if (m_addDone == done && m_addTotal == total)
        return;
    m_addDone = done;
    m_addTotal = total;
    Q_EMIT addProgressChanged();
}
