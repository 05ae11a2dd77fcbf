/*
 * Writes the larger pieces of the encoding: heads of every width, doubles, QString text and the
 * growth of the array. Each value asks room() for its bytes, which calls grow() when the array is
 * full, and then fills them big-endian.
 */
#include "platform/data/CborWriter.h"

#include "platform/data/Pages.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace zd {

// The first byte holds the major type in its top three bits and, below them, the value itself or
// 24 to 27 for 1, 2, 4 or 8 bytes that follow. Major 3 with 300 gives 79 01 2c.
void CborWriter::writeHead(char* at, int major, quint64 value)
{
    const char type = char(major << 5);
    if (value < 24) {
        at[0] = char(type | char(value));
    } else if (value <= 0xff) {
        at[0] = char(type | 24);
        at[1] = char(value);
    } else if (value <= 0xffff) {
        at[0] = char(type | 25);
        qToBigEndian<quint16>(quint16(value), at + 1);
    } else if (value <= 0xffffffffu) {
        at[0] = char(type | 26);
        qToBigEndian<quint32>(quint32(value), at + 1);
    } else {
        at[0] = char(type | 27);
        qToBigEndian<quint64>(value, at + 1);
    }
}

void CborWriter::real(double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char* at = room(9);
    at[0] = char(0xfb);
    qToBigEndian<quint64>(bits, at + 1);
}

void CborWriter::grow(qsizetype n)
{
    // Doubling keeps the copies of a growing packet to about its own size in all.
    qsizetype size = std::max(m_out.size() * 2, qsizetype(256));
    if (m_most > 0)
        size = std::min(size, m_most);
    const qsizetype before = m_out.size();
    // The write at hand wins over the bound, so room() can count on n bytes.
    m_out.resize(std::max(size, m_used + n));
    // Resizing may move the array, so the pointer is taken again.
    m_data = m_out.data();
    prefaultPages(m_data + before, m_out.size() - before);
}

void CborWriter::text(QStringView text)
{
    // Names and most short texts are ASCII: narrowed in place, without a UTF-8 copy.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= p[i];
    if (any >= 0x80) {
        utf8(text.toUtf8());
        return;
    }
    head(3, quint64(n));
    char* at = room(n);
    for (qsizetype i = 0; i < n; ++i)
        at[i] = char(p[i]);
}

} // namespace zd
