#pragma once

#include <QString>

// One character out per character in: a Chinese character from U+4E00 to U+9FA5 becomes the first
// initial of its pinyin, anything else (and a Chinese character without a reading) is copied.
QString GetStrPYIndex(const QString& text);

// Initials of the first character of ch: the first only when OnlyOne, else every reading's
// initial in order (up to three). When that character is outside the table, ch comes back
// unchanged; an empty argument gives an empty text.
QString GetPYIndex(const QString& ch, bool OnlyOne);
