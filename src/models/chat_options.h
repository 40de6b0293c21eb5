#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace ChatFormat {
Q_NAMESPACE
QML_ELEMENT
// The index order is stored nowhere, but screens list the formats in it.
enum Value { RawJson, ReadableText, Csv };
Q_ENUM_NS(Value)
} // namespace ChatFormat

namespace ChatFormatX {
// Exact, case-sensitive match of the stored name; anything else is readable text.
ChatFormat::Value fromPrefs(const std::optional<QString> &stored);
QString toPrefs(ChatFormat::Value format);
} // namespace ChatFormatX

// What the user chose for downloads. Never changed in place: every change is a new record.
class ChatOptions
{
    Q_GADGET
    QML_VALUE_TYPE(chatOptions)
    Q_PROPERTY(ChatFormat::Value format READ format CONSTANT)
    Q_PROPERTY(bool keepRawJson READ keepRawJson CONSTANT)
    Q_PROPERTY(bool writeInfoJson READ writeInfoJson CONSTANT)

public:
    ChatOptions() = default;
    ChatOptions(ChatFormat::Value format, bool keepRawJson, bool writeInfoJson);

    ChatFormat::Value format() const { return m_format; }
    bool keepRawJson() const { return m_keepRawJson; }
    bool writeInfoJson() const { return m_writeInfoJson; }

    ChatOptions copyWith(std::optional<ChatFormat::Value> format = std::nullopt,
                         std::optional<bool> keepRawJson = std::nullopt,
                         std::optional<bool> writeInfoJson = std::nullopt) const;

    // QML has no named optional arguments, so it changes one field at a time.
    Q_INVOKABLE ChatOptions withFormat(ChatFormat::Value format) const { return copyWith(format); }
    Q_INVOKABLE ChatOptions withKeepRawJson(bool keep) const { return copyWith(std::nullopt, keep); }
    Q_INVOKABLE ChatOptions withWriteInfoJson(bool write) const
    {
        return copyWith(std::nullopt, std::nullopt, write);
    }

private:
    ChatFormat::Value m_format = ChatFormat::ReadableText;
    bool m_keepRawJson = false;
    bool m_writeInfoJson = false;
};
