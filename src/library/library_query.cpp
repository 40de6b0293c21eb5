#include "library_query.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString authorPrefix = u"author:"_s;

// A term of only punctuation or symbols has no word for the index to look up; it would match nothing
// and take every other term down with it.
bool hasWord(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString quoted(QString text)
{
    text.replace(u'"', u"\"\""_s);
    return u'"' + text + u'"';
}

} // namespace

LibraryQuery LibraryQuery::parse(const QString &typed)
{
    LibraryQuery query;
    const qsizetype n = typed.size();
    qsizetype i = 0;
    while (i < n) {
        if (typed[i].isSpace()) {
            ++i;
            continue;
        }
        Term term;
        if (QStringView(typed).mid(i, authorPrefix.size()).compare(authorPrefix, Qt::CaseInsensitive) == 0) {
            term.author = true;
            i += authorPrefix.size();
            if (i == n || typed[i].isSpace())
                continue;
        }
        if (typed[i] == u'"') {
            qsizetype close = typed.indexOf(u'"', i + 1);
            if (close < 0)
                close = n;
            term.text = typed.mid(i + 1, close - i - 1);
            i = std::min(close + 1, n);
            while (i < n && typed[i] == u'*') {
                term.prefix = true;
                ++i;
            }
        } else {
            qsizetype end = i;
            while (end < n && !typed[end].isSpace())
                ++end;
            term.text = typed.mid(i, end - i);
            i = end;
            while (term.text.endsWith(u'*')) {
                term.prefix = true;
                term.text.chop(1);
            }
        }
        if (hasWord(term.text))
            query.m_terms.append(term);
    }
    return query;
}

QString LibraryQuery::matchExpression() const
{
    QStringList parts;
    for (const Term &term : m_terms)
        parts.append((term.author ? u"author : "_s : u"text : "_s) + quoted(term.text) + (term.prefix ? u" *"_s : u""_s));
    return parts.join(u" AND "_s);
}
