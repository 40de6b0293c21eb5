#include "output_lines.h"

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
