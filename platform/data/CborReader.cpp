#include "platform/data/CborReader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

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

namespace {

// An array this long is passed over in parts when there are threads to share it.
constexpr quint64 kElementsPerPart = 8192;
constexpr int kProbeValues = 4;

} // namespace

qsizetype findLikelyStart(QByteArrayView bytes, qsizetype from, qsizetype limit, QByteArrayView head,
                          const std::function<void(CborReader&)>& probe)
{
    for (qsizetype at = from; at < limit; ++at) {
        const void* found = std::memchr(bytes.data() + at, head.front(), size_t(limit - at));
        if (!found)
            return -1;
        at = static_cast<const char*>(found) - bytes.data();
        if (!bytes.sliced(at).startsWith(head))
            continue;
        try {
            CborReader r(bytes, at);
            probe(r);
            return at;
        } catch (const CborReader::Unsupported&) {
        }
    }
    return -1;
}

unsigned partThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void runParts(unsigned parts, const std::function<void(unsigned)>& part)
{
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    try {
        for (unsigned k = 0; k + 1 < parts; ++k)
            threads.emplace_back(part, k);
    } catch (...) {
        // No thread to be had: the rest is done here.
        for (unsigned k = unsigned(threads.size()); k + 1 < parts; ++k)
            part(k);
    }
    part(parts - 1);
    for (std::thread& t : threads)
        t.join();
}

void CborReader::skipInParts(quint64 count, unsigned threads)
{
    const QByteArrayView bytes = whole();
    const qsizetype begin = offset();
    // The values are alike (rows of a packet): a part starts where one begins with the first's head.
    CborReader first = *this;
    first.argument(int(first.next()));
    const QByteArrayView head = bytes.sliced(begin, first.offset() - begin);
    const auto alike = [&head](CborReader& r) {
        for (int i = 0; i < kProbeValues && !r.atEnd(); ++i) {
            if (!r.whole().sliced(r.offset()).startsWith(head))
                throw Unsupported();
            r.skip();
        }
    };
    const unsigned parts = unsigned(std::min<quint64>(count / kElementsPerPart, threads));
    // Part k starts at the first value at or past guess[k], and passes over values up to the first
    // at or past guess[k + 1]; the last one as far as it can, noting where each value ends, since
    // how many it owes is known only when the others are done.
    std::vector<qsizetype> guess(parts + 1);
    for (unsigned k = 0; k <= parts; ++k)
        guess[k] = begin + (bytes.size() - begin) * qsizetype(k) / qsizetype(parts);
    struct Part
    {
        qsizetype from = -1;
        qsizetype until = 0;
        quint64 values = 0;
        std::vector<qsizetype> ends;
    };
    std::vector<Part> out(parts);
    const auto pass = [&](unsigned k) {
        Part& part = out[k];
        CborReader r(bytes, begin);
        try {
            part.from = k == 0 ? begin : findLikelyStart(bytes, guess[k], guess[k + 1], head, alike);
            if (part.from < 0)
                return;
            r = CborReader(bytes, part.from);
            if (k + 1 < parts) {
                for (; r.offset() < guess[k + 1]; ++part.values)
                    r.skip();
            } else {
                part.ends.reserve(size_t(count / parts + count / parts / 8));
                while (!r.atEnd() && part.ends.size() < count) {
                    r.skip();
                    part.ends.push_back(r.offset());
                }
            }
        } catch (const Unsupported&) {
            part.values = count + 1; // a part that stops early cannot join its neighbour
        } catch (...) {
            part.from = -1; // no memory for the last part's notes: read again below
        }
        part.until = r.offset();
    };
    runParts(parts, pass);
    quint64 before = 0;
    bool joined = true;
    for (unsigned k = 0; k + 1 < parts && joined; ++k) {
        joined = out[k].from >= 0 && out[k].until == out[k + 1].from && out[k].values <= count;
        before += out[k].values;
    }
    const Part& last = out[parts - 1];
    if (joined && before <= count && count - before <= last.ends.size()) {
        m_at = m_start + (count == before ? last.from : last.ends[size_t(count - before - 1)]);
        return;
    }
    // A guess was wrong, or a value is not one of the plain forms: one value after another.
    for (quint64 i = 0; i < count; ++i)
        skip();
}

void CborReader::skip(unsigned threads)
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
            if (threads > 1 && n >= 2 * kElementsPerPart) {
                m_at = at;
                skipInParts(n, threads);
                at = m_at;
            } else {
                owed += n;
            }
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

// True when no byte has its high bit set. Words read may overlap; none is read past the end.
bool isAscii(const char* p, qsizetype n)
{
    quint64 any = 0;
    if (n >= 8) {
        quint64 word = 0;
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            any |= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        any |= word;
    } else if (n >= 4) {
        quint32 head = 0;
        quint32 tail = 0;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        any = head | tail;
    } else {
        for (qsizetype i = 0; i < n; ++i)
            any |= uchar(p[i]);
    }
    return (any & 0x8080808080808080ULL) == 0;
}

} // namespace

bool isPlainUtf8(QByteArrayView text)
{
    // Most texts are all ASCII, which is plain UTF-8 (a byte order mark is not): one pass without
    // branches decides those.
    if (isAscii(text.data(), text.size()))
        return true;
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
