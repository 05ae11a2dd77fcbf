#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace zd {

// Writes CBOR values one after another into a byte array, in the encoding QCborValue::toCbor()
// gives the same values: shortest heads, definite lengths, every floating-point number in eight
// bytes. Arrays and maps are opened with their element count; the caller writes that many
// values (twice as many for a map) after them.
class CborWriter
{
public:
    explicit CborWriter(QByteArray& out) : m_out(out) {}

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
    void boolean(bool v) { m_out.append(char(v ? 0xf5 : 0xf4)); }
    void null() { m_out.append(char(0xf6)); }
    // Text already in valid UTF-8.
    void utf8(QByteArrayView text)
    {
        head(3, quint64(text.size()));
        m_out.append(text);
    }
    void latin1Key(const char* key) { utf8(QByteArrayView(key)); }
    void text(QStringView text);
    void bytes(QByteArrayView data)
    {
        head(2, quint64(data.size()));
        m_out.append(data);
    }
    // One value encoded elsewhere.
    void encoded(QByteArrayView value) { m_out.append(value); }

    qsizetype size() const { return m_out.size(); }

    // The length of the shortest head for that argument, and that head written at `at`.
    static qsizetype headSize(quint64 value)
    {
        return value < 24 ? 1 : value <= 0xff ? 2 : value <= 0xffff ? 3 : value <= 0xffffffffu ? 5 : 9;
    }
    static void writeHead(char* at, int major, quint64 value);

private:
    void head(int major, quint64 value)
    {
        char buffer[9];
        writeHead(buffer, major, value);
        m_out.append(buffer, headSize(value));
    }

    QByteArray& m_out;
};

} // namespace zd
