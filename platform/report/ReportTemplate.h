#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace zd {

// A report template: a page, fonts and bands of positioned items, kept as readable JSON text.
// Measures are millimetres, font sizes points. The file format:
//
//   {"format": "marovi-zaduva-report", "version": 1, "name": "...", "printer": "",
//    "page": {"paper": "roll76" | "bill" | "a4" | "custom", "width": mm, "height": mm,
//             "margins": [left, top, right, bottom]},
//    "font": {"family": "...", "size": 9, "bold": false, "italic": false, "underline": false},
//    "title": [band...], "data": [{"dataset": "DS1", "header": band, "band": band,
//                                  "footer": band, "printWhenEmpty": false}...],
//    "summary": [band...], "pageFooter": band}
//   band: {"height": mm, "printWhen": condition, "items": [item...]}
//   item: {"type": "text", "x", "y", "w", "h", "text": "...", "align": "left" | "center" | "right",
//          "valign": "top" | "middle" | "bottom", "wrap": false, "border": false, "font": {...}}
//       | {"type": "line", "x", "y", "w", "h", "width": 0.2, "style": "solid" | "dash"}
//   condition: {"value": "[name]", "test": "notEmpty" | "notZero" | "equal" | "notEqual",
//               "operand": "..."}
//
// Texts hold fixed text and references in brackets, filled in when the report runs (see ReportText):
// [variable], [DS1.field], [DS1.field:0.00], [#SUM(DS1.field)], [#SUM(DS1.field):0.00],
// [#COUNT(DS1)], [#ROW], [#PAGE], [#PAGES], [#NOW], [#DATE], [#TIME]; "[[" is a bracket.
// Custom paper with height 0, and the 76 mm roll, is continuous: one page as long as its content.

inline constexpr char kReportFormatName[] = "marovi-zaduva-report";
inline constexpr int kReportFormatVersion = 1;

struct ReportFont
{
    QString family;  // empty: the template's font, then the printing font
    double size = 0; // 0: the template's size
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;

    bool operator==(const ReportFont&) const = default;
    // This font with what it leaves open taken from `base`.
    ReportFont over(const ReportFont& base) const;
};

struct ReportCondition
{
    enum class Test
    {
        Always,
        NotEmpty, // the value is not empty
        NotZero,  // not empty, and not a number equal to 0 (a unit after the number is ignored)
        Equal,
        NotEqual
    };
    Test test = Test::Always;
    QString value; // a text with references
    QString operand;

    bool operator==(const ReportCondition&) const = default;
};

struct ReportItem
{
    enum class Kind
    {
        Text,
        Line
    };
    enum class HAlign
    {
        Left,
        Center,
        Right
    };
    enum class VAlign
    {
        Top,
        Middle,
        Bottom
    };
    Kind kind = Kind::Text;
    // Position in the band; a line runs from (x, y) to (x + w, y + h).
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    QString text;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;   // long text wraps, and the band grows to hold it
    bool border = false; // a frame around the text item
    ReportFont font;
    double lineWidth = 0.2; // lines and frames
    bool dashed = false;

    bool operator==(const ReportItem&) const = default;
};

struct ReportBand
{
    double height = 0;
    ReportCondition printWhen;
    QList<ReportItem> items;

    bool operator==(const ReportBand&) const = default;
};

// One band per row of a bound dataset, with a header before the rows and a footer after them.
struct ReportDataBand
{
    QString dataset;
    std::optional<ReportBand> header;
    ReportBand band;
    std::optional<ReportBand> footer;
    bool printWhenEmpty = false; // header and footer also for a dataset without rows

    bool operator==(const ReportDataBand&) const = default;
};

struct ReportPage
{
    enum class Paper
    {
        Roll76, // 76 mm continuous paper
        Bill,   // 21 x 9.5 cm
        A4,
        Custom
    };
    Paper paper = Paper::A4;
    double width = 210;
    double height = 297; // 0: continuous
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    bool continuous() const { return height <= 0; }
    // The page of a paper with its usual margins.
    static ReportPage of(Paper paper);

    bool operator==(const ReportPage&) const = default;
};

struct ReportTemplate
{
    QString name;
    QString printer; // empty: the default printer
    ReportPage page;
    ReportFont font;
    QList<ReportBand> title;
    QList<ReportDataBand> data;
    QList<ReportBand> summary;
    std::optional<ReportBand> pageFooter;

    bool operator==(const ReportTemplate&) const = default;

    QByteArray toJson() const;
    // Nothing, with the reason in `error`, when the text is not a template of this format and version.
    static std::optional<ReportTemplate> fromJson(const QByteArray& json, QString* error = nullptr);
};

// Building templates in code: a text item, a line from (x, y) to (x + w, y + h), a band, a test.
ReportItem reportText(double x, double y, double w, double h, const QString& text,
                      ReportItem::HAlign align = ReportItem::HAlign::Left);
ReportItem reportLine(double x, double y, double w, double h = 0);
ReportBand reportBand(double height, QList<ReportItem> items, ReportCondition printWhen = {});
ReportCondition reportCondition(ReportCondition::Test test, const QString& value,
                                const QString& operand = {});

// Reading a template file. The message names the file, so it can be shown as it is.
struct TemplateLoad
{
    enum class Status
    {
        Ok,
        Missing,
        Unreadable,
        Foreign // not our format, or a version this program does not know
    };
    Status status = Status::Missing;
    ReportTemplate report;
    QString message;

    bool ok() const { return status == Status::Ok; }
};
TemplateLoad loadTemplateFile(const QString& path);
// False with the reason when the file could not be written.
bool saveTemplateFile(const ReportTemplate& report, const QString& path, QString* error = nullptr);

} // namespace zd
