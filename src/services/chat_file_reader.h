#pragma once

#include "chat_line_parser.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

// A raw file that cannot be read (missing, invalid UTF-8) or an output that cannot be written. Raised by the
// reader and the writer; the converter hands it on unchanged, as an exception or, off the UI thread, as a value.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One message as the reader finds it. The views are UTF-8 and valid only during the sink's call.
struct ChatMessageView
{
    std::optional<qint64> offsetSeconds;
    ChatItemKind kind;
    std::string_view author;
    std::string_view text;
};

// What the reader takes in.
struct ReadRules
{
    // A real chat line is far below a megabyte. A longer line is skipped like any line that does not parse,
    // and counted; it bounds the memory that one line can take.
    static constexpr qsizetype defaultMaxLineBytes = qsizetype(64) << 20;

    qsizetype maxLineBytes = defaultMaxLineBytes;
    // Refuses a FIFO, a device or a folder at once instead of waiting in it (the command line's files may be
    // anything); the app reads the files that yt-dlp wrote, whatever they are.
    bool regularFileOnly = false;
};

// Streams the chat messages of a raw live-chat file, in file order. The file is read in chunks of whole
// lines into a few reused buffers; parsing runs on helper threads while the calling thread reads ahead and
// hands finished chunks to the sink, so memory stays flat however large the file is: a chunk grows only to
// hold one long line, and never beyond the rules' longest line.
class ChatFileReader
{
public:
    using Sink = std::function<void(const ChatMessageView &)>;

    static constexpr qsizetype defaultChunkSize = qsizetype(1) << 18;
    // One fewer than the cores (at least one, at most three): the calling thread has reading and output.
    static int defaultParseThreads();

    // parseThreads 0 parses on the calling thread.
    explicit ChatFileReader(qsizetype chunkSize = defaultChunkSize, int parseThreads = defaultParseThreads(),
                            ReadRules rules = {});

    // Gives how many lines were skipped for being longer than the rules allow. Throws ConversionError when
    // the file cannot be read or is not valid UTF-8. The sink may already have seen messages by then; they
    // belong to no result and must be dropped. Whatever the sink throws propagates after the helper threads
    // have stopped.
    qint64 read(const QString &path, const Sink &sink);

private:
    qsizetype m_chunkSize;
    int m_parseThreads;
    ReadRules m_rules;
};
