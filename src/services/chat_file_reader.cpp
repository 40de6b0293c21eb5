#include "chat_file_reader.h"

#include "chat_line_parser.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

} // namespace

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

int ChatFileReader::defaultParseThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)) - 1;
}

ChatFileReader::ChatFileReader(qsizetype chunkSize, int parseThreads)
    : m_chunkSize(std::max<qsizetype>(chunkSize, 1))
    , m_parseThreads(std::max(parseThreads, 0))
{
}

void ChatFileReader::read(const QString &path, const Sink &sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ConversionError(u"Cannot read %1: %2"_s.arg(path, file.errorString()));
    const auto notUtf8 = [&path] {
        return ConversionError(u"Cannot read %1: the file is not valid UTF-8 text"_s.arg(path));
    };

    Pipeline pipeline(m_parseThreads);
    std::string carry; // the unfinished line at the end of the previous batch; never holds a line end
    bool atFileStart = true;
    bool atEnd = false;
    while (!atEnd) {
        Batch *batch = pipeline.nextToFill(sink);
        if (!batch)
            throw notUtf8();
        const size_t wanted = std::max(size_t(m_chunkSize), carry.size() + 1);
        if (batch->capacity < wanted)
            batch->reallocate(wanted, 0);
        std::memcpy(batch->bytes.get(), carry.data(), carry.size());
        size_t filled = carry.size();
        size_t end = 0; // just past the batch's last whole line
        while (true) {
            if (filled == batch->capacity)
                batch->reallocate(batch->capacity * 2, filled);
            const qint64 count = file.read(batch->bytes.get() + filled, qint64(batch->capacity - filled));
            if (count < 0)
                throw ConversionError(u"Cannot read %1: %2"_s.arg(path, file.errorString()));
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
}
