#pragma once

#include <QString>
#include <stdexcept>

namespace zd {

// The link failed: refused opening, broken or closed connection, time-out, bad frame.
// The transport is closed when this is raised, so the caller may open it again.
class WireError : public std::runtime_error
{
public:
    explicit WireError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The server's certificate is not the trusted one: the operator must see why, not just that the
// server cannot be reached.
class TrustRefused : public WireError
{
public:
    using WireError::WireError;
};

// The server answered a call with {"error": text}; the connection stays usable.
class ServerError : public std::runtime_error
{
public:
    explicit ServerError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace zd
