#pragma once

#include "platform/wire/Frame.h"
#include "platform/wire/Messages.h"
#include "server/methods/SqlRunner.h"
#include "server/net/CallContext.h"

#include <functional>
#include <optional>

namespace zd::server {

// One parameter of an answer sent while it is still being made, as a frame in pieces: the
// answer's start as it would be at begin() goes with the value's first bytes, the value's later
// bytes follow as they come, and the answer's end once the method has returned. The caller checks
// that the answer's start is still the one sent; if not, or if the value failed, the frame is
// voided and the answer follows whole.
class StreamedAnswer : public PacketSink
{
public:
    // start: the answer around the value, as it would be now; limit: the most bytes of the body.
    StreamedAnswer(AnswerStream& stream, qint64 limit, std::function<AnswerAround()> start)
        : stream_(stream), limit_(limit), start_(std::move(start))
    {
    }

    void begin(QByteArray first, qsizetype countAt) override;
    void more(QByteArray bytes) override;
    void end(quint64 rows, qint64 size) override;

    bool begun() const { return begun_; }
    // The value is whole: every byte sent, its count and length known.
    bool ended() const { return ended_; }
    const QByteArray& startSent() const { return around_.start; }
    // finish() has given the frame's rest: nothing of it is to be voided.
    bool finished() const { return finished_; }
    // The frame's rest after the value: the answer's end, then the end of the pieces; nothing
    // when the body would be over the limit.
    std::optional<ByteChain> finish(QByteArray end);

private:
    // Raises when `more` bytes of the value would leave no room for the answer's end.
    void checkRoom(qint64 more) const;
    void send(ByteChain bytes);

    AnswerStream& stream_;
    qint64 limit_;
    std::function<AnswerAround()> start_;
    AnswerAround around_;
    PiecesWriter pieces_;
    qint64 countAt_ = 0; // in the body
    bool begun_ = false;
    bool ended_ = false;
    bool finished_ = false;
};

} // namespace zd::server
