#pragma once

#include "services/chat_file_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The messages of one chat as the conversion pass met them, kept compactly for the chat library: every
// author and text lies in one buffer, so a chat of a million messages costs a few allocations.
class ChatMessageBatch
{
public:
    struct Message
    {
        std::optional<qint64> offsetSeconds;
        ChatItemKind kind;
        std::string_view author;
        std::string_view text;
    };

    void add(const ChatMessageView &message)
    {
        m_entries.push_back({message.offsetSeconds, message.kind, m_texts.size(), message.author.size(),
                             message.text.size()});
        m_texts.append(message.author);
        m_texts.append(message.text);
    }

    // Room for a chat of a raw file of this many bytes, set aside untouched: growing would copy what came so
    // far into fresh memory, which costs more here than the reading.
    void reserveFor(qint64 rawBytes)
    {
        m_entries.reserve(size_t(std::max<qint64>(rawBytes, 0) / 200));
        m_texts.reserve(size_t(std::max<qint64>(rawBytes, 0) / 8));
    }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    Message at(size_t index) const
    {
        const Entry &entry = m_entries[index];
        const std::string_view texts(m_texts);
        return {entry.offsetSeconds, entry.kind, texts.substr(entry.begin, entry.authorSize),
                texts.substr(entry.begin + entry.authorSize, entry.textSize)};
    }

private:
    struct Entry
    {
        std::optional<qint64> offsetSeconds;
        ChatItemKind kind;
        size_t begin;
        size_t authorSize;
        size_t textSize;
    };

    std::vector<Entry> m_entries;
    std::string m_texts;
};
