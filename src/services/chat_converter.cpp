#include "chat_converter.h"

#include "chat_file_reader.h"

#include <QCoroFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <new>
#include <string>

using namespace Qt::StringLiterals;

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

void appendNumber(std::string &out, quint64 value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendTwoDigits(std::string &out, quint64 value)
{
    out.push_back(char('0' + value / 10));
    out.push_back(char('0' + value % 10));
}

// Negative offsets (never seen in replays) show as "-" and the format of their absolute value.
void appendOffset(std::string &out, qint64 seconds)
{
    quint64 magnitude = quint64(seconds);
    if (seconds < 0) {
        out.push_back('-');
        magnitude = 0 - magnitude;
    }
    const quint64 hours = magnitude / 3600;
    const quint64 minutes = magnitude % 3600 / 60;
    if (hours > 0) {
        appendNumber(out, hours);
        out.push_back(':');
        appendTwoDigits(out, minutes);
    } else {
        appendNumber(out, minutes);
    }
    out.push_back(':');
    appendTwoDigits(out, magnitude % 60);
}

void appendSigned(std::string &out, qint64 value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendCsvField(std::string &out, std::string_view field)
{
    if (field.find_first_of(",\"\n\r") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendCsvLine(std::string &out, const ChatMessageView &message)
{
    if (message.offsetSeconds) {
        appendSigned(out, *message.offsetSeconds);
        out.push_back(',');
        appendOffset(out, *message.offsetSeconds);
    } else {
        out.push_back(',');
    }
    out.push_back(',');
    appendCsvField(out, message.author);
    out.push_back(',');
    appendCsvField(out, message.text);
    out.push_back('\n');
}

void appendTranscriptLine(std::string &out, const ChatMessageView &message)
{
    if (message.offsetSeconds) {
        out.push_back('[');
        appendOffset(out, *message.offsetSeconds);
        out.append("] ");
    }
    out.append(message.author);
    out.append(": ");
    out.append(message.text);
    out.push_back('\n');
}

void writeWhole(const QString &path, const std::string &bytes)
{
    // The old file stays until the new one is complete, and a failure leaves nothing half-written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())
        || !file.commit())
        throw ConversionError(u"Cannot write %1: %2"_s.arg(path, file.errorString()));
}

// Errors cross the thread as values: QFuture only carries QException subclasses.
template<typename T>
struct Outcome
{
    T value{};
    std::optional<QString> error;
};

template<typename T, typename Work>
Outcome<T> capture(Work work)
{
    try {
        return {work(), std::nullopt};
    } catch (const ConversionError &error) {
        return {T{}, error.message()};
    }
}

} // namespace

std::optional<QString> ChatConverter::convertNow(ChatFormat::Value format, const QString &rawPath)
{
    if (format == ChatFormat::RawJson)
        return std::nullopt;

    std::string text;
    try {
        if (format == ChatFormat::Csv) {
            text = "time_seconds,timestamp,author,message\n";
            ChatFileReader().read(rawPath, [&text](const ChatMessageView &m) { appendCsvLine(text, m); });
        } else {
            ChatFileReader().read(rawPath, [&text](const ChatMessageView &m) { appendTranscriptLine(text, m); });
        }
    } catch (const std::bad_alloc &) {
        throw ConversionError(u"Cannot convert %1: not enough memory"_s.arg(rawPath));
    }

    const QString target = outputPath(format, rawPath);
    writeWhole(target, text);
    return target;
}

QList<ChatMessage> ChatConverter::parseFileNow(const QString &path)
{
    QList<ChatMessage> messages;
    try {
        ChatFileReader().read(path, [&messages](const ChatMessageView &m) {
            messages.append({m.offsetSeconds, QString::fromUtf8(m.author.data(), qsizetype(m.author.size())),
                             QString::fromUtf8(m.text.data(), qsizetype(m.text.size()))});
        });
    } catch (const std::bad_alloc &) {
        throw ConversionError(u"Cannot read %1: not enough memory"_s.arg(path));
    }
    return messages;
}

QCoro::Task<std::optional<QString>> ChatConverter::convert(ChatFormat::Value format, QString rawPath)
{
    if (format == ChatFormat::RawJson)
        co_return std::nullopt;
    // GCC 12 destroys a capturing lambda twice when it is a temporary inside a co_await expression.
    auto work = QtConcurrent::run([format, rawPath] {
        return capture<std::optional<QString>>([&] { return convertNow(format, rawPath); });
    });
    const auto outcome = co_await work;
    if (outcome.error)
        throw ConversionError(*outcome.error);
    co_return outcome.value;
}

QCoro::Task<QList<ChatMessage>> ChatConverter::parseFile(QString path)
{
    auto work = QtConcurrent::run([path] { return capture<QList<ChatMessage>>([&] { return parseFileNow(path); }); });
    const auto outcome = co_await work;
    if (outcome.error)
        throw ConversionError(*outcome.error);
    co_return outcome.value;
}

QString ChatConverter::outputPath(ChatFormat::Value format, const QString &rawPath)
{
    if (format == ChatFormat::RawJson)
        return rawPath;
    static const QString rawEnding = u".live_chat.json"_s;
    QString stem = rawPath;
    if (rawPath.endsWith(rawEnding)) {
        stem.chop(rawEnding.size());
    } else {
#ifdef Q_OS_WIN
        const qsizetype nameStart = std::max(rawPath.lastIndexOf(u'/'), rawPath.lastIndexOf(u'\\')) + 1;
#else
        const qsizetype nameStart = rawPath.lastIndexOf(u'/') + 1;
#endif
        const QStringView name = QStringView(rawPath).mid(nameStart);
        // A leading dot starts a hidden name, not an extension.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot > 0 && name != u"..")
            stem.truncate(nameStart + dot);
    }
    return stem + (format == ChatFormat::Csv ? u".chat.csv"_s : u".chat.txt"_s);
}

QString ChatConverter::formatOffset(qint64 seconds)
{
    std::string text;
    appendOffset(text, seconds);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
