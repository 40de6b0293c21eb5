#pragma once

#include <QString>
#include <stdexcept>

// A failed check or update attempt; the message describes it in plain words.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};
