#pragma once

#include <QList>
#include <QString>

namespace zd {

// A template text cut into fixed text and references. The text is read once, when the template
// is; values are put in afterwards as they are, so a value that looks like a reference (a member
// called "[#PAGE]") is printed, never read again.
struct TextPart
{
    enum class Kind
    {
        Literal,  // text
        Variable, // [name]
        Field,    // [DS1.field] or [DS1.field:0.00]
        Sum,      // [#SUM(DS1.field)] or [#SUM(DS1.field):0.00]
        Count,    // [#COUNT(DS1)]
        Row,      // [#ROW]: the row number in its data band, from 1
        Page,     // [#PAGE]
        Pages,    // [#PAGES]
        Now,      // [#NOW]: the print time as yyyy-MM-dd HH:mm:ss
        Date,     // [#DATE]
        Time      // [#TIME]
    };
    Kind kind = Kind::Literal;
    QString text; // the fixed text, or the variable's name
    QString dataset;
    QString field;
    int decimals = -1; // -1: the value's own text

    bool operator==(const TextPart&) const = default;
};

// "[[" is a bracket; a "[" without its "]" and an unknown "#" name stay text as written.
QList<TextPart> parseReportText(const QString& text);

} // namespace zd
