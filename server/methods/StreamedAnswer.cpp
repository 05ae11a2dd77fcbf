#include "server/methods/StreamedAnswer.h"

#include "server/store/Connection.h"

namespace zd::server {

namespace {

// Room kept for the answer's end (the result and our keys) while the value goes.
constexpr qint64 kEndRoom = 4096;

} // namespace

void StreamedAnswer::begin(QByteArray first, qsizetype countAt)
{
    around_ = start_();
    // Nothing goes of an answer over the limit: the client would drop the connection for it.
    checkRoom(around_.start.size() + first.size());
    begun_ = true;
    ByteChain out(PiecesWriter::start());
    pieces_.piece(out, around_.start);
    // The count's eight bytes after its head byte.
    countAt_ = pieces_.bodySize() + countAt + 1;
    pieces_.piece(out, std::move(first));
    send(std::move(out));
}

void StreamedAnswer::more(QByteArray bytes)
{
    checkRoom(bytes.size());
    ByteChain out;
    pieces_.piece(out, std::move(bytes));
    send(std::move(out));
}

void StreamedAnswer::end(quint64 rows, qint64 size)
{
    pieces_.patch(countAt_, rows);
    pieces_.patch(around_.lengthAt, quint64(size));
    ended_ = true;
}

std::optional<ByteChain> StreamedAnswer::finish(QByteArray end)
{
    if (pieces_.bodySize() + end.size() > limit_)
        return std::nullopt;
    ByteChain out;
    pieces_.piece(out, std::move(end));
    out.append(pieces_.end());
    finished_ = true;
    return out;
}

void StreamedAnswer::checkRoom(qint64 more) const
{
    if (pieces_.bodySize() + more + kEndRoom > limit_)
        throw store::StoreError(overFrameLimitText(limit_));
}

void StreamedAnswer::send(ByteChain bytes)
{
    if (!stream_.send(std::move(bytes)))
        throw store::StoreError(QStringLiteral("the answer could not be sent to the client"));
}

} // namespace zd::server
