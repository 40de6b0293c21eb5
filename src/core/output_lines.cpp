#include "output_lines.h"

#include <QProcess>

QStringList OutputLines::feed(QByteArrayView chunk)
{
    const QString text = m_decoder.decode(chunk);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            m_afterCarriageReturn = false;
            continue;
        }
        const bool secondHalfOfCrLf = c == u'\n' && m_afterCarriageReturn;
        m_afterCarriageReturn = c == u'\r';
        if (!secondHalfOfCrLf) {
            m_partial.append(QStringView(text).sliced(start, i - start));
            lines.append(std::exchange(m_partial, QString()));
        }
        start = i + 1;
    }
    m_partial.append(QStringView(text).sliced(start));
    return lines;
}

QStringList OutputLines::finish()
{
    m_partial += m_decoder.decode(QByteArrayView());
    m_afterCarriageReturn = false;
    if (m_partial.isEmpty())
        return {};
    return {std::exchange(m_partial, QString())};
}

ProcessOutputLines::ProcessOutputLines(QProcess &process, Handler handler)
    : m_handler(std::move(handler))
{
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &m_connections,
                     [this, &process] { m_handler(m_standardOutput.feed(process.readAllStandardOutput())); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &m_connections,
                     [this, &process] { m_handler(m_standardError.feed(process.readAllStandardError())); });
}

void ProcessOutputLines::finish()
{
    for (OutputLines *stream : {&m_standardOutput, &m_standardError})
        m_handler(stream->finish());
}
