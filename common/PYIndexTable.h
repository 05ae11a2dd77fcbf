#pragma once

// The generated initials table behind PYIndexUnit; not for other callers.

constexpr char16_t kPYFirstCode = 0x4E00;
constexpr char16_t kPYLastCode = 0x9FA5;

// First initial of each code point from kPYFirstCode to kPYLastCode; a space where Unihan has no
// Mandarin reading.
extern const char gPYFirstInitials[kPYLastCode - kPYFirstCode + 2];

// Characters with more than one initial, ascending by code; initials in reading order, first one
// equal to gPYFirstInitials.
struct PYMoreInitials
{
    char16_t code;
    char initials[4];
};
extern const PYMoreInitials gPYMoreInitials[];
extern const int gPYMoreInitialsCount;
