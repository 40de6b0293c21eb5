#pragma once

#include "models/chat_options.h"
#include "services/chat_file_reader.h"
#include "services/chat_summary.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// One chat message of a raw live-chat file.
struct ChatMessage
{
    std::optional<qint64> offsetSeconds; // absent when the line carried no replay offset
    QString author;
    QString text;
};

// What work off the UI thread gives back: its value, or the error that stopped it (the value is then empty).
template<typename T>
struct ConversionOutcome
{
    T value{};
    std::optional<ConversionError> error;
};

// What one conversion wrote: the file, and how many messages went into it; the chat's summary when asked for.
struct ConvertedChat
{
    QString path;
    qint64 messages = 0;
    std::optional<ChatSummary> summary;
};

// Turns yt-dlp's live-chat JSON lines into a CSV table or a transcript beside the raw file.
class ChatConverter
{
public:
    enum class Summarise { No, Yes };

    // What was written, with the chat's summary, or nothing for RawJson. The work runs off the UI thread;
    // a failure comes back in the outcome, never as an exception.
    static QCoro::Task<ConversionOutcome<std::optional<ConvertedChat>>> convert(ChatFormat::Value format,
                                                                                QString rawPath);
    static QCoro::Task<ConversionOutcome<QList<ChatMessage>>> parseFile(QString path);
    // The summary alone, from a pass over the file: for a chat kept as raw JSON.
    static QCoro::Task<ConversionOutcome<ChatSummary>> summarise(QString path);

    // Synchronous forms, for the command-line tool and for work already off the UI thread. They throw
    // ConversionError. convertNow gives nothing for RawJson; the summary comes from the same pass.
    static std::optional<ConvertedChat> convertNow(ChatFormat::Value format, const QString &rawPath,
                                                   Summarise summarise = Summarise::No);
    static QList<ChatMessage> parseFileNow(const QString &path);
    static ChatSummary summariseNow(const QString &path);

    // Beside the raw file: ".chat.csv" or ".chat.txt" in place of ".live_chat.json" (or of the last
    // extension); for RawJson the raw path itself.
    static QString outputPath(ChatFormat::Value format, const QString &rawPath);
    static QString formatOffset(qint64 seconds);
};
