#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// One message as the reader finds it. The views are UTF-8 and valid only during the sink's call.
struct ChatMessageView
{
    std::optional<qint64> offsetSeconds;
    std::string_view author;
    std::string_view text;
};

// Streams the chat messages of a raw live-chat file, in file order, through a buffer that is reused from
// one chunk of the file to the next, so memory stays flat however large the file is.
class ChatFileReader
{
public:
    using Sink = std::function<void(const ChatMessageView &)>;

    static constexpr qsizetype defaultChunkSize = qsizetype(1) << 17;

    explicit ChatFileReader(qsizetype chunkSize = defaultChunkSize);
    ~ChatFileReader();
    ChatFileReader(const ChatFileReader &) = delete;
    ChatFileReader &operator=(const ChatFileReader &) = delete;

    // Throws ConversionError when the file cannot be read or is not valid UTF-8. The sink may already have
    // seen messages by then; they belong to no result and must be dropped.
    void read(const QString &path, const Sink &sink);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
