#pragma once

#include <QByteArray>
#include <QList>

// One raw live-chat file and what the converter must make of it.
struct ConversionCase
{
    const char *name;
    QByteArray raw;
    QByteArray csvRows; // the CSV without its header line
    QByteArray transcript;
};

// The conversion rules, case by case; shared by the converter's tests and the check of the Python reference.
QList<ConversionCase> conversionCases();

// Builders for raw lines in yt-dlp's shape. Arguments are JSON text, inserted as they are.
namespace RawChat {
QByteArray replay(const QByteArray &offset, const QByteArray &actions);
QByteArray topLevel(const QByteArray &actions);
QByteArray addItem(const QByteArray &item);
QByteArray rendered(const QByteArray &key, const QByteArray &fields);
QByteArray textMessage(const QByteArray &fields);
// A text message by author with one text run; both are JSON string contents.
QByteArray said(const QByteArray &author, const QByteArray &text);
} // namespace RawChat
