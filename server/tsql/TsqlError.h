#pragma once

#include <QString>
#include <stdexcept>

namespace zd::tsql {

// A statement the translator refuses or cannot read. The message names the construct and,
// where there is one, its line and column in the client's text.
class TsqlError : public std::runtime_error
{
public:
    explicit TsqlError(const QString& message, int position = -1)
        : std::runtime_error(message.toStdString()), message_(message), position_(position)
    {
    }

    const QString& message() const { return message_; }
    // Offset in the statement text (UTF-16 units), -1 when the error has no place.
    int position() const { return position_; }

private:
    QString message_;
    int position_;
};

} // namespace zd::tsql
