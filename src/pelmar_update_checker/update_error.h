#pragma once

#include <QString>
#include <stdexcept>

// A failed check or update attempt; what() describes it in plain words, in UTF-8.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
