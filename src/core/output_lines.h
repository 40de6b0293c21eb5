#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// Turns one output stream of a child process, read in chunks of any size, into lines. Lines end at
// a line feed, a carriage return and line feed, or a lone carriage return, also when the carriage
// return ends one chunk and the line feed starts the next. Bytes that are not UTF-8 become U+FFFD
// instead of failing: the process's exit code, not its encoding, decides how a run went.
class OutputLines
{
public:
    // The lines that this chunk completes.
    QStringList feed(QByteArrayView chunk);
    // The unterminated last line, when the stream ends with one.
    QStringList finish();

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_partial;
    bool m_afterCarriageReturn = false;
};
