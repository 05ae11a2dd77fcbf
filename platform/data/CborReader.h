#pragma once

#include <QByteArrayView>
#include <QString>
#include <exception>
#include <functional>

namespace zd {

// Reads CBOR values in place, one after another, for the large values this system sends
// itself (result packets). It takes the plain forms only: definite lengths, integers that fit
// 64 bits signed, eight-byte floating-point numbers, false, true and null, text in valid UTF-8
// without a leading byte order mark. Anything else, and bytes that end too early, raise
// Unsupported: the caller then reads the value the general way (QCborValue), which accepts or
// refuses it with its own reasons.
class CborReader
{
public:
    struct Unsupported : std::exception
    {
        const char* what() const noexcept override { return "not a plain CBOR value"; }
    };

    enum class Kind
    {
        Unsigned,
        Negative,
        Bytes,
        Text,
        Array,
        Map,
        Tag,
        Simple
    };

    explicit CborReader(QByteArrayView bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.data())), m_end(m_at + bytes.size()), m_start(m_at)
    {
    }
    // Positioned at `offset` into bytes.
    CborReader(QByteArrayView bytes, qsizetype offset) : CborReader(bytes) { m_at += offset; }

    bool atEnd() const { return m_at == m_end; }
    // All the bytes the reader was made on, also those already read.
    QByteArrayView whole() const { return QByteArrayView(m_start, m_end - m_start); }
    qsizetype offset() const { return m_at - m_start; }
    // The kind of the next value, without reading it.
    Kind next() const
    {
        need(1);
        return Kind(*m_at >> 5);
    }
    bool nextIsNull() const { return m_at < m_end && *m_at == 0xf6; }

    quint64 arrayLength() { return counted(4); }
    quint64 mapLength() { return counted(5); }
    qint64 integer();
    double real();
    bool boolean();
    void null();
    QByteArrayView textBytes();
    QString text();
    QByteArrayView bytes();
    // Passes over one whole value, its texts unchecked. With more than one thread, a long array
    // in it is passed over in parts at once (where it ends is the same).
    void skip(unsigned threads = 1);

private:
    // Passes over `count` consecutive values in parts, each part from a guessed start.
    void skipInParts(quint64 count, unsigned threads);
    void need(qsizetype n) const
    {
        if (m_end - m_at < n)
            throw Unsupported();
    }
    quint64 argument(int major);
    quint64 counted(int major);
    // The bytes of a byte or text string, passed over.
    QByteArrayView chunk(int major);

    const uchar* m_at;
    const uchar* m_end;
    const uchar* m_start;
};

// Where one of many consecutive values probably starts: the first position in [from, limit)
// that begins with `head` and where `probe`, reading from there, raises no Unsupported; -1 if
// there is none. Whoever guesses with it must prove the guess (the part before ends there).
qsizetype findLikelyStart(QByteArrayView bytes, qsizetype from, qsizetype limit, QByteArrayView head,
                          const std::function<void(CborReader&)>& probe);

// How many threads a large value is read or passed over on at most: the cores, but no more than
// eight, past which threads only add their start-up cost. Asks the system (reads a file).
unsigned partThreads();

// part(0) to part(parts - 1), each but the last on a thread of its own, the last on this one;
// without threads to be had, one after another here. The parts must not throw.
void runParts(unsigned parts, const std::function<void(unsigned)>& part);

// Valid UTF-8 without a leading byte order mark: text that reads into a QString and back
// unchanged.
bool isPlainUtf8(QByteArrayView text);
// The text of plain UTF-8 (isPlainUtf8); raises CborReader::Unsupported for anything else.
QString plainUtf8ToString(QByteArrayView text);

} // namespace zd
