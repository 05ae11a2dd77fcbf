#pragma once

#include <QByteArray>
#include <QList>

namespace zd {

// Bytes kept as pieces one after another and sent in order without being joined: an answer whose
// rows were written on several threads stays where each thread wrote its share.
class ByteChain
{
public:
    ByteChain() = default;
    // A single piece: most answers are one.
    ByteChain(QByteArray bytes) { append(std::move(bytes)); }

    void append(QByteArray bytes)
    {
        if (bytes.isEmpty())
            return;
        size_ += bytes.size();
        pieces_.append(std::move(bytes));
    }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const QList<QByteArray>& pieces() const { return pieces_; }
    // The first and the last piece, to write a frame's start and end around the bytes; the chain
    // must not be empty, and grew() tells it by how much they changed.
    QByteArray& first() { return pieces_.first(); }
    QByteArray& last() { return pieces_.last(); }
    void grew(qsizetype n) { size_ += n; }

    // Drops the first n bytes: whole pieces go, and a piece cut in two only moves its start.
    void removeFront(qsizetype n)
    {
        size_ -= n;
        qsizetype whole = 0;
        while (whole < pieces_.size() && pieces_[whole].size() <= n)
            n -= pieces_[whole++].size();
        pieces_.remove(0, whole);
        if (n > 0)
            pieces_.first().remove(0, n);
    }

    QByteArray joined() const
    {
        if (pieces_.size() == 1)
            return pieces_.first();
        QByteArray all;
        all.reserve(size_);
        for (const QByteArray& piece : pieces_)
            all.append(piece);
        return all;
    }

private:
    QList<QByteArray> pieces_;
    qsizetype size_ = 0;
};

// Sends what the sender takes of the chain, piece after piece, and drops it from the chain: the
// bytes sent, or -1 when the sender failed. sendSome(data, size) sends some of the bytes or none
// (-1 on failure), as a non-blocking socket does.
template <typename Send> qsizetype sendFromChain(ByteChain& chain, Send&& sendSome)
{
    qsizetype sent = 0;
    for (const QByteArray& piece : chain.pieces()) {
        const qsizetype n = sendSome(piece.constData(), piece.size());
        if (n < 0)
            return -1;
        sent += n;
        if (n < piece.size())
            break;
    }
    chain.removeFront(sent);
    return sent;
}

} // namespace zd
