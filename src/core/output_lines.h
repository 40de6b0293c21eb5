#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>

class QProcess;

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

// Reads both output streams of a child process into lines while it lives, and hands over each chunk's
// lines as they arrive. finish() hands over the last lines that have no line end.
class ProcessOutputLines
{
public:
    using Handler = std::function<void(QStringList lines)>;

    ProcessOutputLines(QProcess &process, Handler handler);
    void finish();

private:
    Handler m_handler;
    OutputLines m_standardOutput;
    OutputLines m_standardError;
    QObject m_connections; // declared last: the connections end before the streams they feed
};
