/*
 * Turns short texts into hex digits and back under a repeating key, and separately flips one bit
 * per character for stored settings. In the keyed form each scrambled byte feeds the next step, so
 * both directions start a fresh key stream and walk the text from its beginning.
 */
#include "common/Scrambler.h"

#include <QRandomGenerator>

#include <algorithm>
#include <stdexcept>

namespace {

class KeyStream
{
public:
    explicit KeyStream(const QString& key)
        : key_(key.isEmpty() ? QString::fromUtf16(kDefaultScramblerKey) : key)
    {
    }
    // Only the low byte counts, so that every step stays within two hex digits.
    int next()
    {
        const int k = key_.at(pos_).unicode() & 0xFF;
        pos_ = (pos_ + 1) % key_.size();
        return k;
    }

private:
    QString key_;
    qsizetype pos_ = 0;
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    throw std::invalid_argument("scrambled text holds a character that is not a hexadecimal digit");
}

int pairAt(const QString& src, qsizetype pos)
{
    return hexDigit(src.at(pos)) * 16 + hexDigit(src.at(pos + 1));
}

void appendHex(QString& out, int value)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(QLatin1Char(digits[(value >> 4) & 0x0F]));
    out.append(QLatin1Char(digits[value & 0x0F]));
}

} // namespace

QString EncrypStr(const QString& Src, const QString& Key)
{
    return EncrypStr(Src, Key, quint8(QRandomGenerator::global()->bounded(256)));
}

QString EncrypStr(const QString& Src, const QString& Key, quint8 start)
{
    KeyStream key(Key);
    QString out;
    out.reserve(2 + 2 * Src.size());
    int r = start;
    appendHex(out, r);
    for (QChar c : Src) {
        // The remainder is at most 254 and the key at most 255, so r fits two digits. With r 10,
        // 'A' (65) and key 'w' (119): 75 ^ 119 = 60, written 3C.
        r = ((r + c.unicode()) % 255) ^ key.next();
        appendHex(out, r);
    }
    return out;
}

QString UncrypStr(const QString& Src, const QString& Key)
{
    if (Src.isEmpty())
        return {};
    if (Src.size() % 2 != 0)
        throw std::invalid_argument("scrambled text has an odd number of digits");
    KeyStream key(Key);
    int r = pairAt(Src, 0);
    QString out;
    out.reserve(Src.size() / 2 - 1);
    for (qsizetype pos = 2; pos < Src.size(); pos += 2) {
        const int v = pairAt(Src, pos);
        const int t = v ^ key.next();
        // Undoes the sum modulo 255: r 10 and t 75 give 65; r 250 and t 60 had wrapped and give 60
        // - 250 + 255 = 65.
        out.append(QChar(char16_t(r < t ? t - r : t - r + 255)));
        // The scrambled byte, not t, carries on, as r does in EncrypStr.
        r = v;
    }
    return out;
}

namespace {

bool cutAtEnd(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

} // namespace

QString jm(const QString& text)
{
    QString out(std::max(kPayScrambleWidth, text.size()), u' ');
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(char16_t(text[i].unicode() ^ kPayScrambleMask));
    qsizetype end = out.size();
    // U+00A0 scrambles to a space, so at the end of a text it is lost here.
    while (end > 0 && cutAtEnd(out[end - 1]))
        --end;
    out.truncate(end);
    return out;
}

bool jmKeeps(const QString& text)
{
    if (text.size() > kPayScrambleWidth)
        return false;
    const QString stored = jm(text);
    const auto hasControl = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    // A control character inside the text could pass the round trip, so it is tested apart. A
    // final space becomes U+00A0, which trimmed() drops, so "a " is refused.
    return !hasControl(text) && !hasControl(stored) && jm(stored.trimmed()) == text;
}
