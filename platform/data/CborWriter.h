#pragma once

#include <algorithm>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstring>

namespace zd {

// Writes CBOR values one after another at the end of a byte array, in the encoding
// QCborValue::toCbor() gives the same values: shortest heads, definite lengths, every
// floating-point number in eight bytes. Arrays and maps are opened with their element count;
// the caller writes that many values (twice as many for a map) after them.
//
// While the writer works the array may hold unwritten room at its end; finish(), or the
// destructor, cuts it to what was written. Read or change the array only after that.
class CborWriter
{
public:
    explicit CborWriter(QByteArray& out) : CborWriter(out, out.size()) {}
    // Writes from `used` on; the bytes after it are room to write into.
    CborWriter(QByteArray& out, qsizetype used) : m_out(out), m_used(used), m_data(out.data()) {}
    ~CborWriter()
    {
        if (!m_finished)
            finish();
    }
    CborWriter(const CborWriter&) = delete;
    CborWriter& operator=(const CborWriter&) = delete;

    void startArray(quint64 count) { head(4, count); }
    void startMap(quint64 count) { head(5, count); }
    void integer(qint64 v)
    {
        if (v >= 0)
            head(0, quint64(v));
        else
            head(1, quint64(-1 - v));
    }
    void real(double v);
    void boolean(bool v) { *room(1) = char(v ? 0xf5 : 0xf4); }
    void null() { *room(1) = char(0xf6); }
    // Text already in valid UTF-8.
    void utf8(QByteArrayView text)
    {
        head(3, quint64(text.size()));
        raw(text);
    }
    void latin1Key(const char* key) { utf8(QByteArrayView(key)); }
    void text(QStringView text);
    void bytes(QByteArrayView data)
    {
        head(2, quint64(data.size()));
        raw(data);
    }
    // The array grows past `bytes` only as far as one write needs: a writer that stops at a
    // bound does not double its room beyond it.
    void limitGrowth(qsizetype bytes) { m_most = bytes; }
    // One value encoded elsewhere.
    void encoded(QByteArrayView value) { raw(value); }
    // Room for n bytes to be filled through the pointer before anything else is written.
    char* extend(qsizetype n) { return room(n); }
    // Leaves n bytes to be filled later; their offset in the array.
    qsizetype skip(qsizetype n)
    {
        room(n);
        return m_used - n;
    }

    // Bytes in the array, written ones only.
    qsizetype size() const { return m_used; }
    // Drops what was written after the first `used` bytes.
    void rewind(qsizetype used) { m_used = std::min(m_used, used); }
    // Ends the writing; the array may be changed freely after it.
    void finish()
    {
        m_out.resize(m_used);
        m_finished = true;
    }

    // The length of the shortest head for that argument, and that head written at `at`.
    static qsizetype headSize(quint64 value)
    {
        return value < 24 ? 1 : value <= 0xff ? 2 : value <= 0xffff ? 3 : value <= 0xffffffffu ? 5 : 9;
    }
    static void writeHead(char* at, int major, quint64 value);

private:
    char* room(qsizetype n)
    {
        if (m_used + n > m_out.size())
            grow(n);
        char* at = m_data + m_used;
        m_used += n;
        return at;
    }
    void grow(qsizetype n);
    void head(int major, quint64 value)
    {
        if (value < 24) {
            *room(1) = char((major << 5) | int(value));
            return;
        }
        writeHead(room(headSize(value)), major, value);
    }
    void raw(QByteArrayView data)
    {
        if (!data.isEmpty())
            std::memcpy(room(data.size()), data.data(), size_t(data.size()));
    }

    QByteArray& m_out;
    qsizetype m_used;
    char* m_data;
    qsizetype m_most = 0; // 0: no bound
    bool m_finished = false;
};

} // namespace zd
