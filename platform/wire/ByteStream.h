#pragma once

#include <QtGlobal>
#include <chrono>

namespace zd {

using Deadline = std::chrono::steady_clock::time_point;

// A connected, blocking byte stream with time limits. The transport speaks only to this,
// so an encrypting stream can sit between it and the socket. Closed by its destructor.
class ByteStream
{
public:
    virtual ~ByteStream() = default;
    // Sends every byte before the deadline, or raises WireError.
    virtual void writeAll(const char* data, qsizetype size, Deadline deadline) = 0;
    // Receives 1 to size bytes before the deadline; 0 when the peer closed the stream.
    // Raises WireError on a failure or when the deadline passes.
    virtual qsizetype readSome(char* data, qsizetype size, Deadline deadline) = 0;
};

} // namespace zd
