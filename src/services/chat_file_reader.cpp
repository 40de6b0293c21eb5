#include "chat_file_reader.h"

#include "chat_line_parser.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A chunk of whole lines on its way through the pipeline, and the messages found in it.
struct Batch
{
    enum class State { Free, Queued, Parsed };

    // Zeroed, with the parser's padding after the capacity, so every line parses in place.
    void reallocate(size_t wanted, size_t keep)
    {
        std::unique_ptr<char[]> larger(new char[wanted + ChatLineParser::padding]());
        if (keep > 0)
            std::memcpy(larger.get(), bytes.get(), keep);
        bytes = std::move(larger);
        capacity = wanted;
    }

    State state = State::Free;
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
    ParsedLines parsed;
    bool validUtf8 = true;
    std::exception_ptr error;
};

void parseBatch(ChatLineParser &parser, Batch &batch)
{
    batch.parsed.clear();
    batch.error = nullptr;
    try {
        batch.validUtf8 = parser.parse(batch.bytes.get(), batch.bytes.get() + batch.size, batch.parsed);
    } catch (...) {
        batch.error = std::current_exception();
    }
}

// The reading thread fills batches in file order and hands them to the parse threads; finished batches
// go to the sink in the same order. Batches are reused round the ring.
class Pipeline
{
public:
    explicit Pipeline(int threads)
        : m_batches(size_t(2 * threads + 2))
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    ~Pipeline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_queued.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // The next batch to fill, once older ones have made room. Nullptr when a delivered batch was not UTF-8.
    Batch *nextToFill(const ChatFileReader::Sink &sink)
    {
        while (m_submitted - m_delivered >= m_batches.size()) {
            if (!deliverOldest(sink))
                return nullptr;
        }
        return &m_batches[m_submitted % m_batches.size()];
    }

    void submit(Batch &batch)
    {
        if (m_threads.empty()) {
            parseBatch(m_parser, batch);
            batch.state = Batch::State::Parsed;
            ++m_submitted;
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            batch.state = Batch::State::Queued;
            ++m_submitted;
        }
        m_queued.notify_one();
    }

    // Delivers every batch still under way; false when one was not UTF-8.
    bool finish(const ChatFileReader::Sink &sink)
    {
        while (m_delivered < m_submitted) {
            if (!deliverOldest(sink))
                return false;
        }
        return true;
    }

private:
    void work()
    {
        ChatLineParser parser;
        while (true) {
            Batch *batch = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_queued.wait(lock, [this] { return m_stopping || m_taken < m_submitted; });
                if (m_stopping)
                    return;
                batch = &m_batches[m_taken++ % m_batches.size()];
            }
            parseBatch(parser, *batch);
            {
                const std::lock_guard lock(m_mutex);
                batch->state = Batch::State::Parsed;
            }
            m_parsed.notify_all();
        }
    }

    bool deliverOldest(const ChatFileReader::Sink &sink)
    {
        Batch &batch = m_batches[m_delivered % m_batches.size()];
        std::unique_lock lock(m_mutex);
        while (batch.state != Batch::State::Parsed) {
            // Rather than wait, parse a batch no parse thread has taken yet.
            if (m_taken < m_submitted) {
                Batch &other = m_batches[m_taken++ % m_batches.size()];
                lock.unlock();
                parseBatch(m_parser, other);
                lock.lock();
                other.state = Batch::State::Parsed;
            } else {
                m_parsed.wait(lock);
            }
        }
        lock.unlock();
        if (batch.error)
            std::rethrow_exception(batch.error);
        if (!batch.validUtf8)
            return false;
        const std::string_view texts(batch.parsed.texts);
        for (const ParsedLines::Message &m : batch.parsed.messages) {
            sink({m.offsetSeconds, m.kind, texts.substr(m.authorBegin, m.authorSize),
                  texts.substr(m.textBegin, m.textSize)});
        }
        {
            const std::lock_guard lock(m_mutex);
            batch.state = Batch::State::Free;
        }
        ++m_delivered;
        return true;
    }

    std::vector<Batch> m_batches;
    ChatLineParser m_parser; // the reading thread's, for when it would otherwise wait
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_parsed;
    size_t m_submitted = 0; // changed by the reading thread under the lock
    size_t m_taken = 0;     // by the parse threads, under the lock
    size_t m_delivered = 0; // reading thread only
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Just past the last line end in [from, to), or from when there is none.
size_t afterLastLineEnd(const char *bytes, size_t from, size_t to)
{
    while (to > from && bytes[to - 1] != '\n' && bytes[to - 1] != '\r')
        --to;
    return to;
}

// The first line end in [bytes, bytes + size), or size when there is none.
size_t firstLineEnd(const char *bytes, size_t size)
{
    const void *feed = std::memchr(bytes, '\n', size);
    const size_t lineFeed = feed ? size_t(static_cast<const char *>(feed) - bytes) : size;
    const void *ret = std::memchr(bytes, '\r', lineFeed);
    return ret ? size_t(static_cast<const char *>(ret) - bytes) : lineFeed;
}

// Reads past the end of a line that is too long to keep, into the batch's bytes. Gives how many bytes the batch
// then holds, from that line's end on, or 0 at the end of the file.
template<typename Failure>
size_t skipRestOfLine(QFile &file, Batch &batch, const Failure &failed)
{
    while (true) {
        const qint64 count = file.read(batch.bytes.get(), qint64(batch.capacity));
        if (count < 0)
            throw failed();
        if (count == 0)
            return 0;
        const size_t lineEnd = firstLineEnd(batch.bytes.get(), size_t(count));
        if (lineEnd < size_t(count)) {
            std::memmove(batch.bytes.get(), batch.bytes.get() + lineEnd, size_t(count) - lineEnd);
            return size_t(count) - lineEnd;
        }
    }
}

QString notAFile(bool folder, bool pipe)
{
    if (folder)
        return u"it is a folder, not a file"_s;
    if (pipe)
        return u"it is a named pipe, not a file"_s;
    return u"it is a device or another special file, not a regular file"_s;
}

// Opens the file for reading. With regularOnly, anything else is refused before a read can wait in it: the
// check is made on the opened file, which was opened without waiting for a writer.
void openFile(QFile &file, const QString &path, bool regularOnly)
{
    const auto cannot = [&path](const QString &reason) {
        return ConversionError(u"Cannot read %1: %2"_s.arg(path, reason));
    };
#ifdef Q_OS_UNIX
    if (regularOnly) {
        const QByteArray name = QFile::encodeName(path);
        // A device is not even opened (opening one may do something); the file opened is checked again, as
        // another may have taken the name meanwhile.
        struct stat status;
        if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            throw cannot(notAFile(S_ISDIR(status.st_mode), S_ISFIFO(status.st_mode)));
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw cannot(qt_error_string(errno));
        if (::fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            throw cannot(qt_error_string(error));
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            throw cannot(notAFile(S_ISDIR(status.st_mode), S_ISFIFO(status.st_mode)));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw cannot(file.errorString());
        }
        return;
    }
#else
    if (regularOnly) {
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            throw cannot(notAFile(info.isDir(), false));
    }
#endif
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw cannot(file.errorString());
}

} // namespace

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

int ChatFileReader::defaultParseThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)) - 1;
}

ChatFileReader::ChatFileReader(qsizetype chunkSize, int parseThreads, ReadRules rules)
    : m_chunkSize(std::max<qsizetype>(chunkSize, 1))
    , m_parseThreads(std::max(parseThreads, 0))
    , m_rules(rules)
{
    m_rules.maxLineBytes = std::max<qsizetype>(m_rules.maxLineBytes, 1);
    // A batch then cannot hold a longer line together with its end, so every such line is skipped.
    m_chunkSize = std::min(m_chunkSize, m_rules.maxLineBytes + 1);
}

qint64 ChatFileReader::read(const QString &path, const Sink &sink)
{
    QFile file(path);
    openFile(file, path, m_rules.regularFileOnly);
    const auto readFailed = [&] { return ConversionError(u"Cannot read %1: %2"_s.arg(path, file.errorString())); };
    const auto notUtf8 = [&path] {
        return ConversionError(u"Cannot read %1: the file is not valid UTF-8 text"_s.arg(path));
    };

    // A batch holds at most one line longer than this; the next byte read without a line end skips it.
    const size_t longestLine = size_t(m_rules.maxLineBytes);
    qint64 skippedLines = 0;
    Pipeline pipeline(m_parseThreads);
    std::string carry; // the unfinished line at the end of the previous batch; never holds a line end
    bool atFileStart = true;
    bool atEnd = false;
    while (!atEnd) {
        Batch *batch = pipeline.nextToFill(sink);
        if (!batch)
            throw notUtf8();
        const size_t wanted = std::max(size_t(m_chunkSize), carry.size() + 1);
        // A batch that grew for a long line goes back to the usual size, so long lines do not pile up.
        if (batch->capacity < wanted || batch->capacity > std::max(wanted, size_t(m_chunkSize)))
            batch->reallocate(wanted, 0);
        std::memcpy(batch->bytes.get(), carry.data(), carry.size());
        size_t filled = carry.size();
        size_t end = 0; // just past the batch's last whole line
        while (true) {
            // Until a line end comes, the batch holds one unfinished line.
            if (filled == batch->capacity && filled > longestLine) {
                ++skippedLines;
                filled = skipRestOfLine(file, *batch, readFailed);
                if (filled == 0) {
                    atEnd = true;
                    end = 0;
                    break;
                }
                end = afterLastLineEnd(batch->bytes.get(), 0, filled);
                break;
            }
            if (filled == batch->capacity)
                batch->reallocate(std::min(batch->capacity * 2, longestLine + 1), filled);
            const qint64 count = file.read(batch->bytes.get() + filled, qint64(batch->capacity - filled));
            if (count < 0)
                throw readFailed();
            if (count == 0) {
                atEnd = true;
                end = filled;
                break;
            }
            const size_t previous = filled;
            filled += size_t(count);
            end = afterLastLineEnd(batch->bytes.get(), previous, filled);
            if (end > previous)
                break;
        }
        // An editor's byte-order mark would otherwise cost the first line. A line end would come after it,
        // so the first batch holds all three bytes if they are there.
        if (atFileStart && filled >= 3 && std::memcmp(batch->bytes.get(), "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(batch->bytes.get(), batch->bytes.get() + 3, filled - 3);
            filled -= 3;
            end -= 3;
        }
        atFileStart = false;
        carry.assign(batch->bytes.get() + end, filled - end);
        batch->size = end;
        if (end > 0)
            pipeline.submit(*batch);
    }
    if (!pipeline.finish(sink))
        throw notUtf8();
    return skippedLines;
}
