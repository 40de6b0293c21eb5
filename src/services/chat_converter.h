#pragma once

#include "models/chat_options.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// One chat message of a raw live-chat file.
struct ChatMessage
{
    std::optional<qint64> offsetSeconds; // absent when the line carried no replay offset
    QString author;
    QString text;
};

// A raw file that cannot be read (missing, invalid UTF-8) or an output that cannot be written.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Turns yt-dlp's live-chat JSON lines into a CSV table or a transcript beside the raw file.
class ChatConverter
{
public:
    // The path written, or nothing for RawJson. The work runs off the UI thread; awaiting the
    // task rethrows ConversionError.
    static QCoro::Task<std::optional<QString>> convert(ChatFormat::Value format, QString rawPath);
    static QCoro::Task<QList<ChatMessage>> parseFile(QString path);

    // Synchronous forms, for the command-line tool and for work already off the UI thread.
    static std::optional<QString> convertNow(ChatFormat::Value format, const QString &rawPath);
    static QList<ChatMessage> parseFileNow(const QString &path);

    // Beside the raw file: ".chat.csv" or ".chat.txt" in place of ".live_chat.json" (or of the last
    // extension); for RawJson the raw path itself.
    static QString outputPath(ChatFormat::Value format, const QString &rawPath);
    static QString formatOffset(qint64 seconds);
};
