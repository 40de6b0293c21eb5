#include "chat_options.h"

namespace ChatFormatX {

ChatFormat::Value fromPrefs(const std::optional<QString> &stored)
{
    if (stored == QLatin1String("rawJson"))
        return ChatFormat::RawJson;
    if (stored == QLatin1String("csv"))
        return ChatFormat::Csv;
    return ChatFormat::ReadableText;
}

QString toPrefs(ChatFormat::Value format)
{
    switch (format) {
    case ChatFormat::RawJson:
        return QStringLiteral("rawJson");
    case ChatFormat::Csv:
        return QStringLiteral("csv");
    case ChatFormat::ReadableText:
        break;
    }
    return QStringLiteral("readableText");
}

} // namespace ChatFormatX

ChatOptions::ChatOptions(ChatFormat::Value format, bool keepRawJson, bool writeInfoJson)
    : m_format(format)
    , m_keepRawJson(keepRawJson)
    , m_writeInfoJson(writeInfoJson)
{
}

ChatOptions ChatOptions::copyWith(std::optional<ChatFormat::Value> format, std::optional<bool> keepRawJson,
                                  std::optional<bool> writeInfoJson) const
{
    return ChatOptions(format.value_or(m_format), keepRawJson.value_or(m_keepRawJson),
                       writeInfoJson.value_or(m_writeInfoJson));
}
