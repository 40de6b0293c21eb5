// Placeholder converter of the engine branch: it checks that the raw file is UTF-8 and writes the
// output file with the CSV header only. The real converter replaces this file.
#include "chat_converter.h"

#include <QFile>
#include <QStringDecoder>

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString ChatConverter::outputPath(ChatFormat::Value format, const QString &rawPath)
{
    const QString ending = QStringLiteral(".live_chat.json");
    const QString base = rawPath.endsWith(ending) ? rawPath.chopped(ending.size()) : rawPath;
    return base + (format == ChatFormat::Csv ? QStringLiteral(".chat.csv") : QStringLiteral(".chat.txt"));
}

std::optional<QString> ChatConverter::convertNow(ChatFormat::Value format, const QString &rawPath)
{
    if (format == ChatFormat::RawJson)
        return std::nullopt;
    QFile raw(rawPath);
    if (!raw.open(QIODevice::ReadOnly))
        throw ConversionError(raw.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(raw.readAll());
    if (decoder.hasError())
        throw ConversionError(QStringLiteral("the file is not valid UTF-8: ") + rawPath);
    const QString target = outputPath(format, rawPath);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ConversionError(out.errorString());
    if (format == ChatFormat::Csv)
        out.write("time_seconds,timestamp,author,message\n");
    return target;
}

QCoro::Task<std::optional<QString>> ChatConverter::convert(ChatFormat::Value format, QString rawPath)
{
    co_return convertNow(format, rawPath);
}
