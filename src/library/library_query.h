#pragma once

#include <QList>
#include <QString>

// What a user typed into the search box, read as terms that all must match: words, "a phrase",
// author:name or author:"a name", and word* for words that start so. Everything else the text holds is
// searched for as written: no character of it ever acts as syntax of the index.
class LibraryQuery
{
public:
    struct Term
    {
        QString text;
        bool author = false; // matches the author's name instead of the message
        bool prefix = false; // the last word may go on
    };

    static LibraryQuery parse(const QString &typed);

    QList<Term> terms() const { return m_terms; }
    bool isEmpty() const { return m_terms.isEmpty(); }
    // The full-text MATCH expression: each term a quoted string (embedded quotes doubled), restricted to
    // its column. Empty when there is nothing to search for.
    QString matchExpression() const;

private:
    QList<Term> m_terms;
};
