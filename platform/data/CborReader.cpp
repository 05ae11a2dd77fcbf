#include "platform/data/CborReader.h"

#include <QtEndian>
#include <cstring>
#include <limits>

namespace zd {

quint64 CborReader::argument(int major)
{
    need(1);
    if ((*m_at >> 5) != major)
        throw Unsupported();
    const int minor = *m_at & 0x1f;
    ++m_at;
    if (minor < 24)
        return quint64(minor);
    switch (minor) {
    case 24:
        need(1);
        return *m_at++;
    case 25: {
        need(2);
        const quint16 v = qFromBigEndian<quint16>(m_at);
        m_at += 2;
        return v;
    }
    case 26: {
        need(4);
        const quint32 v = qFromBigEndian<quint32>(m_at);
        m_at += 4;
        return v;
    }
    case 27: {
        need(8);
        const quint64 v = qFromBigEndian<quint64>(m_at);
        m_at += 8;
        return v;
    }
    default:
        throw Unsupported(); // indefinite lengths and reserved forms
    }
}

quint64 CborReader::counted(int major)
{
    const quint64 n = argument(major);
    // Every element takes a byte at least: a count beyond the bytes left is false.
    if (n > quint64(m_end - m_at))
        throw Unsupported();
    return n;
}

qint64 CborReader::integer()
{
    need(1);
    const bool negative = (*m_at >> 5) == 1;
    const quint64 v = argument(negative ? 1 : 0);
    if (v > quint64(std::numeric_limits<qint64>::max()))
        throw Unsupported();
    return negative ? -1 - qint64(v) : qint64(v);
}

double CborReader::real()
{
    need(9);
    if (*m_at != 0xfb)
        throw Unsupported();
    const quint64 bits = qFromBigEndian<quint64>(m_at + 1);
    m_at += 9;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool CborReader::boolean()
{
    need(1);
    if (*m_at != 0xf4 && *m_at != 0xf5)
        throw Unsupported();
    return *m_at++ == 0xf5;
}

void CborReader::null()
{
    need(1);
    if (*m_at != 0xf6)
        throw Unsupported();
    ++m_at;
}

QByteArrayView CborReader::chunk(int major)
{
    const quint64 n = argument(major);
    need(qsizetype(std::min<quint64>(n, quint64(std::numeric_limits<qsizetype>::max()))));
    const QByteArrayView data(reinterpret_cast<const char*>(m_at), qsizetype(n));
    m_at += n;
    return data;
}

QByteArrayView CborReader::textBytes()
{
    const QByteArrayView text = chunk(3);
    if (!isPlainUtf8(text))
        throw Unsupported();
    return text;
}

QString CborReader::text()
{
    return plainUtf8ToString(chunk(3));
}

QByteArrayView CborReader::bytes()
{
    return chunk(2);
}

void CborReader::skip()
{
    // The same forms as the readers above take, in one tight loop: finding where a large value
    // ends is a pass over all of it. Containers by counting what is still owed, so that nesting
    // costs no stack.
    const uchar* at = m_at;
    quint64 owed = 1;
    while (owed > 0) {
        --owed;
        if (at == m_end)
            throw Unsupported();
        const uchar head = *at++;
        const int minor = head & 0x1f;
        quint64 n = quint64(minor);
        if (minor >= 24) {
            if (minor > 27)
                throw Unsupported(); // indefinite lengths and reserved forms
            const int width = 1 << (minor - 24);
            if (m_end - at < width)
                throw Unsupported();
            n = 0;
            for (int k = 0; k < width; ++k)
                n = (n << 8) | at[k];
            at += width;
        }
        const quint64 left = quint64(m_end - at);
        switch (head >> 5) {
        case 0:
        case 1:
            if (n > quint64(std::numeric_limits<qint64>::max()))
                throw Unsupported();
            break;
        case 2:
        case 3: // texts unchecked: whoever reads the text checks it then
            if (n > left)
                throw Unsupported();
            at += n;
            break;
        case 4:
            if (n > left)
                throw Unsupported();
            owed += n;
            break;
        case 5:
            if (n > left)
                throw Unsupported();
            owed += 2 * n;
            break;
        case 6:
            throw Unsupported();
        default: // eight-byte floating point (read above as its argument), false, true, null
            if (head != 0xfb && head != 0xf4 && head != 0xf5 && head != 0xf6)
                throw Unsupported();
            break;
        }
    }
    m_at = at;
}

namespace {

// Walks valid UTF-8 without a leading byte order mark, handing each character to `put` (ASCII
// runs as they are, others as code points); false at the first byte that is not.
template <typename Ascii, typename Put> bool walkPlainUtf8(QByteArrayView text, Ascii ascii, Put put)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    if (n >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        return false;
    for (qsizetype i = 0; i < n;) {
        // Eight characters at a time while they are ASCII, as most are.
        quint64 word = 0;
        if (n - i >= 8) {
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                ascii(p + i, 8);
                i += 8;
                continue;
            }
        }
        const uchar c = p[i];
        if (c < 0x80) {
            ascii(p + i, 1);
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        put(code);
        i += length;
    }
    return true;
}

} // namespace

bool isPlainUtf8(QByteArrayView text)
{
    return walkPlainUtf8(
        text, [](const uchar*, int) {}, [](char32_t) {});
}

QString plainUtf8ToString(QByteArrayView text)
{
    if (text.isEmpty())
        return QString::fromUtf8(text.data(), 0);
    // Never more UTF-16 units than bytes; the rest is given back by the resize below.
    QString out(text.size(), Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(out.data());
    const bool plain = walkPlainUtf8(
        text,
        [&at](const uchar* ascii, int n) {
            for (int k = 0; k < n; ++k)
                *at++ = ascii[k];
        },
        [&at](char32_t code) {
            if (code < 0x10000) {
                *at++ = char16_t(code);
            } else {
                *at++ = QChar::highSurrogate(code);
                *at++ = QChar::lowSurrogate(code);
            }
        });
    if (!plain)
        throw CborReader::Unsupported();
    out.resize(at - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

} // namespace zd
