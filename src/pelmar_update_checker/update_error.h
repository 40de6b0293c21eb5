#pragma once

#include <QString>
#include <stdexcept>

// A failed check or update attempt. what() describes it in a plain sentence for the user, in UTF-8;
// detail() says what exactly happened, for the debug log.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &message, const QString &detail = QString())
        : std::runtime_error(message.toStdString())
        , m_detail(detail.isEmpty() ? message : detail)
    {
    }

    QString detail() const { return m_detail; }

private:
    QString m_detail;
};

// The user stopped the attempt: nothing failed, and nothing is to be said.
class UpdateCancelled : public std::runtime_error
{
public:
    UpdateCancelled()
        : std::runtime_error("cancelled")
    {
    }
};
