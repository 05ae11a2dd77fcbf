#pragma once

#include <QString>

// The program's own keyed scrambler for short texts such as the IC-card password; it hides a text
// from a casual look, it is not encryption. Only character codes 1 to 254 come back unchanged.

// An empty key means the default key "wumbot"; a key character counts by its low byte.
inline constexpr char16_t kDefaultScramblerKey[] = u"wumbot";

// Two upper-case hex digits of a random start value, then two per character of Src.
QString EncrypStr(const QString& Src, const QString& Key);
// The same with a given start value, so that the output can be reproduced.
QString EncrypStr(const QString& Src, const QString& Key, quint8 start);

// Reverses EncrypStr. An empty text or the two digits of a scrambled empty text give an empty
// text. Throws std::invalid_argument when Src is of odd length or holds a non-hex digit.
QString UncrypStr(const QString& Src, const QString& Key);

// The payment settings' scrambler, its own inverse: each UTF-16 unit XOR kPayScrambleMask in a
// field of kPayScrambleWidth spaces, trailing spaces and control characters cut off.
inline constexpr char16_t kPayScrambleMask = 0x80;
inline constexpr qsizetype kPayScrambleWidth = 60;
QString jm(const QString& text);
// Whether a value survives being scrambled, stored in a settings file and read back: at most
// kPayScrambleWidth units, no control character before or after scrambling, and nothing the cut
// or the file's trimming would take.
bool jmKeeps(const QString& text);
