/*
 * Cuts a template text into fixed text and bracketed references, without filling in any values.
 * parseReportText() walks the text once, gathers fixed characters in a buffer and passes the
 * inside of a bracket pair to reference(). A recognised reference first closes the buffered text
 * and then becomes a part of its own. A refused one goes back into the buffer with its brackets,
 * so malformed input ends up as text and not as an error.
 */
#include "platform/report/ReportText.h"

#include <QRegularExpression>
#include <optional>

namespace zd {

namespace {

// "0" to "0.0000": the number of decimals; -1 for anything else.
int decimalsOf(const QString& format)
{
    // The captured group is the zeros after the point: "0" captures none and gives 0, "0.00" gives
    // 2, and "0.00000" does not match.
    static const QRegularExpression shape(QStringLiteral("^0(?:\\.(0{1,4}))?$"));
    const auto m = shape.match(format);
    return m.hasMatch() ? int(m.capturedLength(1)) : -1;
}

// The reference inside the brackets, or nothing when it is not one.
std::optional<TextPart> reference(const QString& inner)
{
    using K = TextPart::Kind;
    TextPart part;
    QString body = inner;
    QString format;
    const int colon = inner.lastIndexOf(QLatin1Char(':'));
    static const QRegularExpression field(QStringLiteral("^(DS\\d+)\\.(\\w+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (inner.startsWith(QLatin1Char('#'))) {
        if (colon > 0) {
            body = inner.left(colon);
            format = inner.mid(colon + 1);
        }
        static const QRegularExpression sum(QStringLiteral("^#SUM\\((DS\\d+)\\.(\\w+)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression count(QStringLiteral("^#COUNT\\((DS\\d+)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (const auto m = sum.match(body); m.hasMatch()) {
            part.kind = K::Sum;
            // Upper case makes "ds1" and "DS1" the same dataset; the field keeps its spelling.
            part.dataset = m.captured(1).toUpper();
            part.field = m.captured(2);
            // Without a format decimals stays -1; a bad one, as in "[#SUM(DS1.qty):x]", refuses
            // the whole reference.
            if (colon > 0 && (part.decimals = decimalsOf(format)) < 0)
                return std::nullopt;
            return part;
        }
        // Among the "#" names only the sum takes a format, so "[#PAGE:0]" stays text.
        if (colon > 0)
            return std::nullopt;
        if (const auto m = count.match(body); m.hasMatch()) {
            part.kind = K::Count;
            part.dataset = m.captured(1).toUpper();
            return part;
        }
        static const QList<std::pair<QString, K>> names = {
            {QStringLiteral("#ROW"), K::Row},     {QStringLiteral("#PAGE"), K::Page},
            {QStringLiteral("#PAGES"), K::Pages}, {QStringLiteral("#NOW"), K::Now},
            {QStringLiteral("#DATE"), K::Date},   {QStringLiteral("#TIME"), K::Time}};
        for (const auto& [name, kind] : names) {
            if (body.compare(name, Qt::CaseInsensitive) == 0) {
                part.kind = kind;
                return part;
            }
        }
        return std::nullopt;
    }
    // A colon introduces a format only after a dataset field: "[DS1.qty:0.0]" gets one decimal and
    // "[DS1.qty:x]" is refused, but "[Total: net]" falls through to a variable with the colon in
    // its name.
    if (colon > 0) {
        if (const auto m = field.match(inner.left(colon)); m.hasMatch()) {
            part.decimals = decimalsOf(inner.mid(colon + 1));
            if (part.decimals < 0)
                return std::nullopt;
            part.kind = K::Field;
            part.dataset = m.captured(1).toUpper();
            part.field = m.captured(2);
            return part;
        }
    }
    if (const auto m = field.match(inner); m.hasMatch()) {
        part.kind = K::Field;
        part.dataset = m.captured(1).toUpper();
        part.field = m.captured(2);
        return part;
    }
    if (inner.isEmpty())
        return std::nullopt;
    part.kind = K::Variable;
    part.text = inner;
    return part;
}

} // namespace

QList<TextPart> parseReportText(const QString& text)
{
    QList<TextPart> parts;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            parts.append(TextPart{TextPart::Kind::Literal, literal, {}, {}, -1});
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Must come before the search for "]": "[[DS1.a]" has to give the text "[DS1.a]", not a
        // variable named "[DS1.a".
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        const QString inner = text.mid(i + 1, close - i - 1);
        if (const std::optional<TextPart> ref = reference(inner)) {
            flush();
            parts.append(*ref);
        } else {
            // Joins the surrounding fixed text, so "a[#X]b" comes out as one literal part.
            literal += text.mid(i, close - i + 1);
        }
        i = close + 1;
    }
    flush();
    return parts;
}

} // namespace zd
