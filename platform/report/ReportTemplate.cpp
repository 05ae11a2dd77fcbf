/*
 * Turns report templates into JSON text and back, and loads and saves them as files. For writing,
 * toJson() builds a tree of Node values and pretty() lays it out as text; Node is used because
 * QJsonObject would sort the keys. For reading, fromJson() checks the format and version, then
 * lets a Reader fill the structs. The Reader puts fallbacks in place of bad values and carries on,
 * so its error must be checked before the result is used. The file functions wrap these two and
 * report failures as a status or a message.
 */
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>

namespace zd {

namespace {

// No template comes near this; a bigger file is not one of ours.
constexpr qint64 kMaxTemplateBytes = 8 * 1024 * 1024;

// These words are part of the file format and must match the list in Reader::page(). The return
// after the switch covers a value outside the enum.
const char* paperName(ReportPage::Paper paper)
{
    switch (paper) {
    case ReportPage::Paper::Roll76:
        return "roll76";
    case ReportPage::Paper::Bill:
        return "bill";
    case ReportPage::Paper::A4:
        return "a4";
    case ReportPage::Paper::Custom:
        return "custom";
    }
    return "custom";
}

// The words must match the list in Reader::band(); a word missing there would make a saved
// template fail to load.
const char* testName(ReportCondition::Test test)
{
    switch (test) {
    case ReportCondition::Test::Always:
        return "always";
    case ReportCondition::Test::NotEmpty:
        return "notEmpty";
    case ReportCondition::Test::NotZero:
        return "notZero";
    case ReportCondition::Test::Equal:
        return "equal";
    case ReportCondition::Test::NotEqual:
        return "notEqual";
    }
    return "always";
}

// Paired with the "align" list in Reader::item().
const char* alignName(ReportItem::HAlign a)
{
    switch (a) {
    case ReportItem::HAlign::Left:
        return "left";
    case ReportItem::HAlign::Center:
        return "center";
    case ReportItem::HAlign::Right:
        return "right";
    }
    return "left";
}

// Paired with the "valign" list in Reader::item().
const char* valignName(ReportItem::VAlign a)
{
    switch (a) {
    case ReportItem::VAlign::Top:
        return "top";
    case ReportItem::VAlign::Middle:
        return "middle";
    case ReportItem::VAlign::Bottom:
        return "bottom";
    }
    return "middle";
}

// ---- writing: JSON with keys in a fixed order, short objects on one line ----

struct Node
{
    // Used when both flags are false. An object uses members and an array uses elements.
    QJsonValue scalar;
    // A list of pairs keeps the order of the add() calls. Keys are not checked for duplicates, so
    // a key added twice would be written twice.
    QList<std::pair<QString, Node>> members;
    QList<Node> elements;
    bool isObject = false;
    bool isArray = false;

    static Node object()
    {
        Node n;
        n.isObject = true;
        return n;
    }
    static Node array()
    {
        Node n;
        n.isArray = true;
        return n;
    }
    Node& add(const QString& key, Node value)
    {
        members.append({key, std::move(value)});
        return *this;
    }
    // Wraps a plain value in a Node and passes it to the overload above. Both return the node
    // itself, so calls can be chained.
    Node& add(const QString& key, const QJsonValue& value)
    {
        Node n;
        n.scalar = value;
        return add(key, std::move(n));
    }
};

QString scalarText(const QJsonValue& v)
{
    // A one-element array is the shortest way to have Qt escape a single value.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    // Drops the brackets of the array: a text a"b comes back from Qt as ["a\"b"], and what stays
    // is "a\"b" with its quotes and escapes.
    return text.mid(1, text.size() - 2);
}

// Writes the node and everything below it on one line. pretty() uses this text both to measure a
// node and as its final form when it is not split.
QString compact(const Node& n)
{
    if (n.isObject) {
        QStringList parts;
        for (const auto& [key, value] : n.members)
            parts << scalarText(key) + QStringLiteral(": ") + compact(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (n.isArray) {
        QStringList parts;
        for (const Node& e : n.elements)
            parts << compact(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return scalarText(n.scalar);
}

// Looks for an array at any depth. An item with a font has none, while a band does because of its
// "items". Elements need no search, since an array already answers true.
bool holdsList(const Node& n)
{
    if (n.isArray)
        return true;
    for (const auto& member : n.members) {
        if (holdsList(member.second))
            return true;
    }
    return false;
}

// One line for what fits, and for every object without a list inside (an item, a font), so that
// a band reads as a table of its items.
QString pretty(const Node& n, int indent)
{
    const QString one = compact(n);
    // The length counts the indent and the value, not the key before it or the comma after it. At
    // indent 4, a band of 106 characters stays on one line and one of 107 is split.
    if ((!n.isObject && !n.isArray) || indent + one.size() <= 110 || !holdsList(n))
        return one;
    // Children get their padding here, because a nested pretty() call does not indent its own
    // first line; it indents only its children and its closing bracket.
    const QString pad(indent + 2, QLatin1Char(' '));
    QStringList parts;
    if (n.isObject) {
        for (const auto& [key, value] : n.members)
            parts << pad + scalarText(key) + QStringLiteral(": ") + pretty(value, indent + 2);
    } else {
        for (const Node& e : n.elements)
            parts << pad + pretty(e, indent + 2);
    }
    const QString close =
        QString(indent, QLatin1Char(' ')) + (n.isObject ? QLatin1Char('}') : QLatin1Char(']'));
    return (n.isObject ? QStringLiteral("{\n") : QStringLiteral("[\n")) + parts.join(QStringLiteral(",\n")) +
           QLatin1Char('\n') + close;
}

// Writes just the attributes that are set, so an empty font becomes {}. The three flags are
// optionals: an explicit false is written too, since it means "turn this off" and not "inherit".
Node fontNode(const ReportFont& f)
{
    Node n = Node::object();
    if (!f.family.isEmpty())
        n.add(QStringLiteral("family"), f.family);
    if (f.size > 0)
        n.add(QStringLiteral("size"), f.size);
    if (f.bold)
        n.add(QStringLiteral("bold"), *f.bold);
    if (f.italic)
        n.add(QStringLiteral("italic"), *f.italic);
    if (f.underline)
        n.add(QStringLiteral("underline"), *f.underline);
    return n;
}

Node itemNode(const ReportItem& item)
{
    Node n = Node::object();
    // A default item to compare with, so that alignments left at their defaults stay out of the
    // file. Reader::item() has its own fallbacks, left and middle; if the struct's defaults
    // change, those must change with them or omitted keys will read back differently.
    const ReportItem plain;
    n.add(QStringLiteral("type"), item.kind == ReportItem::Kind::Line ? "line" : "text");
    n.add(QStringLiteral("x"), item.x).add(QStringLiteral("y"), item.y);
    n.add(QStringLiteral("w"), item.w).add(QStringLiteral("h"), item.h);
    // A line ends here, without the text, alignment, border and font keys. Its width is written
    // even when it equals the default.
    if (item.kind == ReportItem::Kind::Line) {
        n.add(QStringLiteral("width"), item.lineWidth);
        if (item.dashed)
            n.add(QStringLiteral("style"), "dash");
        return n;
    }
    n.add(QStringLiteral("text"), item.text);
    if (item.align != plain.align)
        n.add(QStringLiteral("align"), alignName(item.align));
    if (item.valign != plain.valign)
        n.add(QStringLiteral("valign"), valignName(item.valign));
    if (item.wrap)
        n.add(QStringLiteral("wrap"), true);
    // For a text item the line width is written only along with a border. Without one it is
    // dropped, and reading gives the default width again.
    if (item.border) {
        n.add(QStringLiteral("border"), true);
        if (item.lineWidth != plain.lineWidth)
            n.add(QStringLiteral("width"), item.lineWidth);
    }
    if (item.font != ReportFont())
        n.add(QStringLiteral("font"), fontNode(item.font));
    return n;
}

Node bandNode(const ReportBand& band)
{
    Node n = Node::object();
    n.add(QStringLiteral("height"), band.height);
    // A band that always prints gets no "printWhen" key. When there is a condition, the operand is
    // written only for the two tests that compare against it.
    if (band.printWhen.test != ReportCondition::Test::Always) {
        Node c = Node::object();
        c.add(QStringLiteral("value"), band.printWhen.value);
        c.add(QStringLiteral("test"), testName(band.printWhen.test));
        if (band.printWhen.test == ReportCondition::Test::Equal ||
            band.printWhen.test == ReportCondition::Test::NotEqual)
            c.add(QStringLiteral("operand"), band.printWhen.operand);
        n.add(QStringLiteral("printWhen"), std::move(c));
    }
    Node items = Node::array();
    for (const ReportItem& item : band.items)
        items.elements.append(itemNode(item));
    // Written even when empty, as a list inside the band.
    n.add(QStringLiteral("items"), std::move(items));
    return n;
}

// Keeps the order of the bands; an empty list is written as [].
Node bandList(const QList<ReportBand>& bands)
{
    Node n = Node::array();
    for (const ReportBand& b : bands)
        n.elements.append(bandNode(b));
    return n;
}

// ---- reading ----

// The first error met while reading; reading goes on quietly so the code stays straight.
class Reader
{
public:
    QString error;

    // Later errors are dropped, because they are often just results of the first. The place is a
    // path into the file, such as data[0].band.items[2].x.
    void fail(const QString& where, const QString& what)
    {
        if (error.isEmpty())
            error = where + QStringLiteral(": ") + what;
    }

    // An absent or null key gives the fallback without an error, while a wrong type or a value out
    // of range gives the fallback and records one. Both limits are allowed: with min 0, 0 passes
    // and -1 fails. The fallback itself is not checked against the range.
    double number(const QJsonObject& o, const char* key, const QString& where, double fallback,
                  double min = -1e6)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isDouble()) {
            fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not a number"));
            return fallback;
        }
        const double d = v.toDouble();
        if (d < min || d > 1e6) {
            fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("out of range"));
            return fallback;
        }
        return d;
    }

    QString text(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isString())
            fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not a text"));
        // Gives an empty text for a value of another type, so the caller can go on after the
        // error.
        return v.toString();
    }

    // No value means absent, which is different from false. font() keeps that difference for
    // inheritance; other callers turn it into false with value_or().
    std::optional<bool> flag(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isBool()) {
            fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not true or false"));
            return std::nullopt;
        }
        return v.toBool();
    }

    // A value that is not an object yields an empty one, so later lookups on it see absent keys
    // and take their fallbacks. An undefined value is an error here too, which makes the object
    // required; callers that allow it to be absent test for that first.
    QJsonObject object(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject())
            fail(where, QStringLiteral("not an object"));
        return v.toObject();
    }

    // An absent list counts as an empty one. A wrong type is recorded and also gives an empty
    // list.
    QJsonArray array(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray())
            fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not a list"));
        return v.toArray();
    }

    // One of the names, by position; `fallback` when the key is absent.
    template <typename E>
    E choice(const QJsonObject& o, const char* key, const QString& where,
             std::initializer_list<const char*> names, std::initializer_list<E> values, E fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        // A value that is not a text becomes an empty string here, matches none of the names and
        // ends as an unknown value.
        const QString s = v.toString();
        auto value = values.begin();
        // Both lists are walked in step, so they need the same length and order: with left,
        // center, right, a match on the third name returns the third value.
        for (const char* name : names) {
            if (s == QLatin1String(name))
                return *value;
            ++value;
        }
        fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("unknown value \"") + s + '"');
        return fallback;
    }

    ReportFont font(const QJsonValue& v, const QString& where)
    {
        ReportFont f;
        if (v.isUndefined() || v.isNull())
            return f;
        const QJsonObject o = object(v, where);
        f.family = text(o, "family", where);
        // The fallback 0 means "not set": over() replaces it with the base size and fontNode()
        // leaves it out.
        f.size = number(o, "size", where, 0, 0);
        f.bold = flag(o, "bold", where);
        f.italic = flag(o, "italic", where);
        f.underline = flag(o, "underline", where);
        return f;
    }

    ReportItem item(const QJsonValue& v, const QString& where)
    {
        ReportItem item;
        const QJsonObject o = object(v, where);
        item.kind = choice(o, "type", where, {"text", "line"},
                           {ReportItem::Kind::Text, ReportItem::Kind::Line}, ReportItem::Kind::Text);
        item.x = number(o, "x", where, 0);
        item.y = number(o, "y", where, 0);
        item.w = number(o, "w", where, 0);
        item.h = number(o, "h", where, 0);
        // The fallback is the struct's own default, already in the item. The key serves lines and
        // the borders of text items alike, so it is read before the kinds part ways.
        item.lineWidth = number(o, "width", where, item.lineWidth, 0);
        item.dashed = choice(o, "style", where, {"solid", "dash"}, {false, true}, false);
        if (item.kind == ReportItem::Kind::Text) {
            item.text = text(o, "text", where);
            item.align =
                choice(o, "align", where, {"left", "center", "right"},
                       {ReportItem::HAlign::Left, ReportItem::HAlign::Center, ReportItem::HAlign::Right},
                       ReportItem::HAlign::Left);
            item.valign =
                choice(o, "valign", where, {"top", "middle", "bottom"},
                       {ReportItem::VAlign::Top, ReportItem::VAlign::Middle, ReportItem::VAlign::Bottom},
                       ReportItem::VAlign::Middle);
            item.wrap = flag(o, "wrap", where).value_or(false);
            item.border = flag(o, "border", where).value_or(false);
            item.font = font(o.value(QLatin1String("font")), where + QStringLiteral(".font"));
            // number() accepts negative measures, so text items need this extra test. A line may
            // have a negative width or height.
            if (item.w < 0 || item.h < 0)
                fail(where, QStringLiteral("a text item needs a width and height of 0 or more"));
        }
        return item;
    }

    ReportBand band(const QJsonValue& v, const QString& where)
    {
        ReportBand band;
        const QJsonObject o = object(v, where);
        band.height = number(o, "height", where, 0, 0);
        const QJsonValue when = o.value(QLatin1String("printWhen"));
        if (!when.isUndefined() && !when.isNull()) {
            const QString at = where + QStringLiteral(".printWhen");
            const QJsonObject c = object(when, at);
            using T = ReportCondition::Test;
            // A "printWhen" object without a "test" key means notEmpty, although a band without
            // "printWhen" keeps the default condition. The operand is read for any test and is
            // empty when absent.
            band.printWhen.test =
                choice(c, "test", at, {"always", "notEmpty", "notZero", "equal", "notEqual"},
                       {T::Always, T::NotEmpty, T::NotZero, T::Equal, T::NotEqual}, T::NotEmpty);
            band.printWhen.value = text(c, "value", at);
            band.printWhen.operand = text(c, "operand", at);
        }
        const QJsonArray items = array(o, "items", where);
        // The index goes into the path, so an error names the exact item, counted from 0.
        for (int i = 0; i < items.size(); ++i)
            band.items.append(item(items[i], where + QStringLiteral(".items[%1]").arg(i)));
        return band;
    }

    // Reads a list of bands at the top level of the file, where the key itself starts the path, as
    // in title[1].items[0].x.
    QList<ReportBand> bands(const QJsonObject& o, const char* key)
    {
        QList<ReportBand> out;
        const QJsonArray list = array(o, key, QString::fromLatin1(key));
        for (int i = 0; i < list.size(); ++i)
            out.append(band(list[i], QString::fromLatin1(key) + QStringLiteral("[%1]").arg(i)));
        return out;
    }

    // Tells a missing band from an empty one: an absent or null key gives no value, while {} gives
    // a band of height 0 without items.
    std::optional<ReportBand> optionalBand(const QJsonObject& o, const char* key, const QString& where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return band(v, where + QLatin1Char('.') + QLatin1String(key));
    }

    ReportPage page(const QJsonValue& v)
    {
        const QString where = QStringLiteral("page");
        if (v.isUndefined() || v.isNull())
            return ReportPage::of(ReportPage::Paper::A4);
        const QJsonObject o = object(v, where);
        using P = ReportPage::Paper;
        const P paper = choice(o, "paper", where, {"roll76", "bill", "a4", "custom"},
                               {P::Roll76, P::Bill, P::A4, P::Custom}, P::A4);
        ReportPage page = ReportPage::of(paper);
        // Only custom paper takes its size from the file. For the named papers the width and
        // height that toJson() writes are ignored and the sizes in ReportPage::of() count.
        if (paper == P::Custom) {
            page.width = number(o, "width", where, 0, 0);
            page.height = number(o, "height", where, 0, 0);
            // The height is not required: it may be absent and is then 0.
            if (page.width <= 0)
                fail(where, QStringLiteral("custom paper needs a width"));
        }
        const QJsonArray margins = array(o, "margins", where);
        // An absent or empty list keeps the margins that belong to the paper.
        if (!margins.isEmpty()) {
            double m[4] = {};
            if (margins.size() != 4)
                fail(where + QStringLiteral(".margins"), QStringLiteral("four numbers are needed"));
            // Bounded by both counts, so a list that is too short or too long, already recorded as
            // an error, is still read within the array's limits.
            for (int i = 0; i < 4 && i < margins.size(); ++i) {
                if (!margins[i].isDouble() || margins[i].toDouble() < 0)
                    fail(where + QStringLiteral(".margins"), QStringLiteral("not a measure"));
                m[i] = margins[i].toDouble();
            }
            // The order is left, top, right, bottom, the same as in toJson().
            page.marginLeft = m[0];
            page.marginTop = m[1];
            page.marginRight = m[2];
            page.marginBottom = m[3];
        }
        // Checked last, when the width and margins are final. On a width of 76, margins of 4 and 4
        // pass, while 40 and 36 add up to 76 and fail.
        if (page.marginLeft + page.marginRight >= page.width)
            fail(where, QStringLiteral("the margins leave no room"));
        return page;
    }
};

} // namespace

// Returns a copy in which attributes not set here are taken from the base; neither font is
// changed. A font with only size 12 over a bold one of size 9 gives size 12, bold, in the base's
// family.
ReportFont ReportFont::over(const ReportFont& base) const
{
    ReportFont f = *this;
    if (f.family.isEmpty())
        f.family = base.family;
    if (f.size <= 0)
        f.size = base.size;
    // Tests whether the optional holds a value, not what the value is. An explicit false therefore
    // stays and switches off a bold base.
    if (!f.bold)
        f.bold = base.bold;
    if (!f.italic)
        f.italic = base.italic;
    if (!f.underline)
        f.underline = base.underline;
    return f;
}

// The remaining fields, such as the font, wrapping and border, keep the struct's defaults and can
// be set on the returned item.
ReportItem reportText(double x, double y, double w, double h, const QString& text, ReportItem::HAlign align)
{
    ReportItem item;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.text = text;
    item.align = align;
    return item;
}

// The width and height are the extent of the line; its thickness is lineWidth, which stays at the
// default.
ReportItem reportLine(double x, double y, double w, double h)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    return item;
}

// The items and the condition are taken by value and moved in, so a caller passing temporaries
// pays for no copy.
ReportBand reportBand(double height, QList<ReportItem> items, ReportCondition printWhen)
{
    ReportBand band;
    band.height = height;
    band.items = std::move(items);
    band.printWhen = std::move(printWhen);
    return band;
}

// The operand matters for Equal and NotEqual; with other tests it is not written to the file.
ReportCondition reportCondition(ReportCondition::Test test, const QString& value, const QString& operand)
{
    ReportCondition c;
    c.test = test;
    c.value = value;
    c.operand = operand;
    return c;
}

// The one place that holds the sizes and default margins of the papers. A Roll76 has a height of 0
// instead of a fixed length.
ReportPage ReportPage::of(Paper paper)
{
    ReportPage p;
    p.paper = paper;
    switch (paper) {
    case Paper::Roll76:
        p.width = 76;
        p.height = 0;
        p.marginLeft = p.marginRight = 4;
        p.marginTop = 3;
        p.marginBottom = 6;
        break;
    case Paper::Bill:
        p.width = 210;
        p.height = 95;
        p.marginLeft = p.marginRight = 10;
        p.marginTop = p.marginBottom = 6;
        break;
    // Custom starts with the A4 values. Reader::page() then replaces width and height but keeps
    // these margins if the file gives none, so a custom width of 30 without margins is refused: 15
    // + 15 leaves no room.
    case Paper::A4:
    case Paper::Custom:
        p.width = 210;
        p.height = 297;
        p.marginLeft = p.marginRight = 15;
        p.marginTop = p.marginBottom = 12;
        break;
    }
    return p;
}

QByteArray ReportTemplate::toJson() const
{
    Node root = Node::object();
    root.add(QStringLiteral("format"), QString::fromLatin1(kReportFormatName));
    // The current version is written whatever version the template was loaded from, so saving
    // brings an older file up to date.
    root.add(QStringLiteral("version"), kReportFormatVersion);
    root.add(QStringLiteral("name"), name);
    root.add(QStringLiteral("printer"), printer);
    Node pageNode = Node::object();
    pageNode.add(QStringLiteral("paper"), paperName(page.paper));
    pageNode.add(QStringLiteral("width"), page.width).add(QStringLiteral("height"), page.height);
    Node margins = Node::array();
    // Reader::page() assigns the four numbers by position, so this order is part of the format.
    for (double m : {page.marginLeft, page.marginTop, page.marginRight, page.marginBottom}) {
        Node e;
        e.scalar = m;
        margins.elements.append(e);
    }
    pageNode.add(QStringLiteral("margins"), std::move(margins));
    root.add(QStringLiteral("page"), std::move(pageNode));
    root.add(QStringLiteral("font"), fontNode(font));
    root.add(QStringLiteral("title"), bandList(title));
    Node dataNode = Node::array();
    for (const ReportDataBand& d : data) {
        Node n = Node::object();
        n.add(QStringLiteral("dataset"), d.dataset);
        // Left out when false, which is also what the reader assumes for an absent key. Header and
        // footer are likewise written only if present, but the band itself is always there, as
        // reading requires it.
        if (d.printWhenEmpty)
            n.add(QStringLiteral("printWhenEmpty"), true);
        if (d.header)
            n.add(QStringLiteral("header"), bandNode(*d.header));
        n.add(QStringLiteral("band"), bandNode(d.band));
        if (d.footer)
            n.add(QStringLiteral("footer"), bandNode(*d.footer));
        dataNode.elements.append(std::move(n));
    }
    root.add(QStringLiteral("data"), std::move(dataNode));
    root.add(QStringLiteral("summary"), bandList(summary));
    if (pageFooter)
        root.add(QStringLiteral("pageFooter"), bandNode(*pageFooter));
    // The text ends with a newline and is encoded as UTF-8, as JSON parsing in fromJson() expects.
    return (pretty(root, 0) + QLatin1Char('\n')).toUtf8();
}

std::optional<ReportTemplate> ReportTemplate::fromJson(const QByteArray& json, QString* error)
{
    const auto failWith = [&](const QString& why) -> std::optional<ReportTemplate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull() || !doc.isObject())
        return failWith(QStringLiteral("不是本系统的报表模板（不是 JSON 文本）"));
    const QJsonObject root = doc.object();
    // Comes before the version test, so that some other JSON file is reported as not being a
    // template and not as having a bad version.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kReportFormatName))
        return failWith(QStringLiteral("不是本系统的报表模板"));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // toInt() returns 0 for a number with a fraction, so 1.5 differs from its integer and is
    // refused. A text such as "1" fails isDouble(), and 0 fails the lower limit.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()) || version.toInt() < 1)
        return failWith(QStringLiteral("模板没有有效的版本号"));
    // Newer versions are refused; version 1 up to the current one all go through the same reading
    // code below.
    if (version.toInt() > kReportFormatVersion)
        return failWith(QStringLiteral("模板的版本（%1）比本程序新").arg(version.toInt()));

    Reader r;
    ReportTemplate t;
    t.name = r.text(root, "name", QStringLiteral("template"));
    t.printer = r.text(root, "printer", QStringLiteral("template"));
    t.page = r.page(root.value(QStringLiteral("page")));
    t.font = r.font(root.value(QStringLiteral("font")), QStringLiteral("font"));
    t.title = r.bands(root, "title");
    const QJsonArray data = r.array(root, "data", QStringLiteral("template"));
    for (int i = 0; i < data.size(); ++i) {
        const QString where = QStringLiteral("data[%1]").arg(i);
        const QJsonObject o = r.object(data[i], where);
        ReportDataBand d;
        d.dataset = r.text(o, "dataset", where);
        // An entry without a dataset name is an error. If the entry is not an object at all, that
        // was recorded first and is what the user sees.
        if (d.dataset.isEmpty())
            r.fail(where, QStringLiteral("no dataset named"));
        d.printWhenEmpty = r.flag(o, "printWhenEmpty", where).value_or(false);
        d.header = r.optionalBand(o, "header", where);
        // Read with band() and not optionalBand(), so an entry without this key is an error,
        // unlike its header and footer.
        d.band = r.band(o.value(QStringLiteral("band")), where + QStringLiteral(".band"));
        d.footer = r.optionalBand(o, "footer", where);
        t.data.append(d);
    }
    t.summary = r.bands(root, "summary");
    t.pageFooter = r.optionalBand(root, "pageFooter", QStringLiteral("template"));
    // One error anywhere rejects the whole template, so callers never get one that is partly
    // filled with fallbacks.
    if (!r.error.isEmpty())
        return failWith(QStringLiteral("模板内容有误：") + r.error);
    return t;
}

TemplateLoad loadTemplateFile(const QString& path)
{
    TemplateLoad load;
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    // Tested before opening, so that a missing file gets its own status, apart from one that
    // exists but cannot be read.
    if (!info.exists()) {
        load.status = TemplateLoad::Status::Missing;
        load.message = QStringLiteral("报表模板文件不存在：") + shown;
        return load;
    }
    QFile file(path);
    // A directory is caught before open() is tried. There is then no error text from the file, so
    // the message leaves it out.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        load.status = TemplateLoad::Status::Unreadable;
        load.message = QStringLiteral("报表模板文件无法读取：") + shown +
                       (info.isDir() ? QString() : QLatin1Char('\n') + file.errorString());
        return load;
    }
    // The size is checked before readAll(), so a huge file is never pulled into memory. Exactly 8
    // MB still passes.
    if (file.size() > kMaxTemplateBytes) {
        load.status = TemplateLoad::Status::Foreign;
        load.message = QStringLiteral("报表模板文件格式不对，无法使用：") + shown +
                       QStringLiteral("\n文件太大，不是本系统的报表模板");
        return load;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got and does not signal a failure itself. Without this test, a
    // file cut short by a read error would be reported as having the wrong format.
    if (file.error() != QFileDevice::NoError) {
        load.status = TemplateLoad::Status::Unreadable;
        load.message =
            QStringLiteral("报表模板文件无法读取：") + shown + QLatin1Char('\n') + file.errorString();
        return load;
    }
    QString why;
    std::optional<ReportTemplate> t = ReportTemplate::fromJson(bytes, &why);
    if (!t) {
        load.status = TemplateLoad::Status::Foreign;
        load.message = QStringLiteral("报表模板文件格式不对，无法使用：") + shown + QLatin1Char('\n') + why;
        return load;
    }
    // The report is filled in only on this path; the earlier returns set a status and a message
    // instead.
    load.status = TemplateLoad::Status::Ok;
    load.report = std::move(*t);
    return load;
}

bool saveTemplateFile(const ReportTemplate& report, const QString& path, QString* error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // any of the three steps leaves an existing template as it was. The steps run in order and
    // stop at the first that fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(report.toJson()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace zd
