// Writes the default report templates of the receipts and the statistics into a folder:
//   gen_report_templates <folder>
// The layouts are built from a short description of each receipt, so the three papers of a kind
// show the same things. The shop edits the files afterwards; the program never regenerates them.

#include "platform/report/ReportTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <cstdio>

using namespace zd;

namespace {

// Builds report templates in memory and saves each one as an .rmf file in the folder named on the
// command line. Plain data comes first: receipts() and the statistics set up in main() list
// labels, bracketed placeholders, tables and display rules without any positions. Two families of
// layout functions turn that data into bands of items, one for narrow rolls and one for bills and
// A4 sheets, so a change to the data reaches every paper. Values stay as placeholders throughout;
// nothing here fills them in. Before saving, write() passes the finished template through tidy(),
// which rounds its measures.
const QString kShop = QStringLiteral("Quilora美容院");
const QString kThanks = QStringLiteral("谢谢惠顾，欢迎再次光临！");

// ---- what a receipt shows ----

enum class Show
{
    // Rolls turn these into print conditions through rollCondition(). Forms look only at IfMember,
    // in formCells(), so there an empty or zero line still keeps its cell.
    Always,
    IfNotEmpty, // left out on rolls when empty
    IfNotZero,  // left out on rolls when zero
    IfMember    // left out for a walk-in customer, on every paper
};

// One label with its value expression, the unit all layouts share. The value may mix placeholders
// with fixed text, such as "[rq1] 至 [rq2]" or "[卡内金额]元".
struct Line
{
    QString label;
    QString value;
    Show show = Show::Always;
};

// A table column. The weight is relative: each layout divides it by the sum of the weights it
// places, so the weights need not add up to any particular total.
struct Column
{
    QString title;
    QString value;
    double weight = 1;
    ReportItem::HAlign align = ReportItem::HAlign::Left;
    QString sum; // the footer cell of forms
};

// A repeated list bound to one dataset. The columns must not be empty, because both layouts take
// the first one without checking.
struct Table
{
    QString dataset;
    QString title;
    // The order matters. Rolls print the first column on its own line and ignore its weight, while
    // forms put the row count under it and let it wrap.
    QList<Column> columns; // the first is the name, on a line of its own on rolls
    // Used by rolls only. Forms build their footer from the sum of each column, so a new total has
    // to be entered in both places.
    QString footer;
    bool printWhenEmpty = false;
};

// The whole content of one receipt, independent of paper. It is filled by position in receipts(),
// so a new or moved field means changing every initializer there.
struct Receipt
{
    QString file;
    QString title;
    QList<Line> member;
    QList<Table> tables;
    // The first amount is printed larger and bold on rolls, so the main figure belongs at the
    // front.
    QList<Line> amounts;
    QList<Line> tenders; // left out on rolls when zero
    // Forms treat the remark line in here separately and recognise it by its exact value, see
    // formReceipt().
    QList<Line> closing;
};

struct Group
{
    QString title;
    QList<Line> figures;
};

struct Statistics
{
    // Becomes the file name, with the digit of the paper added behind it.
    QString file;
    QString title;
    QList<Line> heading;
    QList<Group> groups;
    ReportCondition when;     // of the groups
    // Stays empty where no past shift is shown; the layout loops then add no bands for it.
    QList<Group> otherGroups; // the summary of one past shift, in the same A4 template
    ReportCondition otherWhen;
};

// ---- building blocks ----

ReportItem bold(ReportItem item, double size = 0)
{
    // The item is taken by value, so the caller's copy stays as it was. A size of 0 leaves the
    // font size alone and only sets the weight.
    item.font.bold = true;
    if (size > 0)
        item.font.size = size;
    return item;
}

ReportItem sized(ReportItem item, double size)
{
    item.font.size = size;
    return item;
}

ReportItem boxed(ReportItem item)
{
    // Cells drawn side by side with this border form the grid of the form tables and of the
    // statistics figures.
    item.border = true;
    item.lineWidth = 0.2;
    return item;
}

ReportItem rule(double y, double w, bool dashed)
{
    // Dashed rules separate parts inside a roll, the slightly thicker solid ones close off a title
    // or a form's tables.
    ReportItem item = reportLine(0, y, w);
    item.dashed = dashed;
    item.lineWidth = dashed ? 0.2 : 0.3;
    return item;
}

// A walk-in customer is recognised by the card number holding the text "无". Whatever fills the
// reports has to use that same text, or the member lines show up for walk-in customers too.
const ReportCondition kIsMember =
    reportCondition(ReportCondition::Test::NotEqual, QStringLiteral("[会员卡号]"), QStringLiteral("无"));

ReportCondition rollCondition(const Line& line)
{
    // Tests the line's whole value expression, so a line marked IfNotZero or IfNotEmpty should
    // hold just its placeholder: a fixed unit behind it would be part of what is tested.
    switch (line.show) {
    case Show::Always:
        return {};
    case Show::IfNotEmpty:
        return reportCondition(ReportCondition::Test::NotEmpty, line.value);
    case Show::IfNotZero:
        return reportCondition(ReportCondition::Test::NotZero, line.value);
    case Show::IfMember:
        return kIsMember;
    }
    return {};
}

QString labelled(const Line& line)
{
    // The separator is the full-width colon, which is part of the text and not of the label, so
    // labels are written without it.
    return line.label + QStringLiteral("：") + line.value;
}

// ---- continuous rolls ----

struct Roll
{
    // All measures except the font size are in millimetres. The 76 mm roll leaves 76 - 2 * 4 = 68
    // mm of content, the 58 mm roll 58 - 2 * 2.5 = 53 mm.
    double width;  // of the paper
    double margin; // left and right
    double font;   // body size
    double lineH;
    double content() const { return width - 2 * margin; }
};

ReportTemplate rollPage(const Roll& r, const QString& name)
{
    ReportTemplate t;
    t.name = name;
    // Only the 76 mm roll has a ready-made page. Any other width is set up by hand as a custom
    // paper, with height 0 because a roll has no fixed length.
    if (r.width == 76) {
        t.page = ReportPage::of(ReportPage::Paper::Roll76);
    } else {
        t.page.paper = ReportPage::Paper::Custom;
        t.page.width = r.width;
        t.page.height = 0;
        t.page.marginTop = 3;
        t.page.marginBottom = 6;
    }
    // Set after the page has been chosen, so that it replaces the side margins of the ready-made
    // page as well. The layouts compute with r.content(), which must agree with the page.
    t.page.marginLeft = t.page.marginRight = r.margin;
    t.font.size = r.font;
    return t;
}

QList<ReportBand> rollTitle(const Roll& r, const QString& title)
{
    const double w = r.content();
    // Item positions are relative to their own band, which is why each of these starts at or near
    // 0. The three bands stack to 8 + 7 + 3 = 18 mm.
    return {reportBand(8, {bold(reportText(0, 0, w, 8, kShop, ReportItem::HAlign::Center), r.font + 5)}),
            reportBand(7, {bold(reportText(0, 0, w, 7, title, ReportItem::HAlign::Center), r.font + 2)}),
            reportBand(3, {rule(1.5, w, false)})};
}

ReportBand rollRule(const Roll& r)
{
    return reportBand(3, {rule(1.5, r.content(), true)});
}

// "label：value" on one line, wrapping when long.
ReportBand rollLine(const Roll& r, const Line& line)
{
    // The condition sits on the band and not on the item, so a line that is left out takes its
    // whole band with it and leaves no gap.
    ReportItem item = reportText(0, 0, r.content(), r.lineH, labelled(line));
    item.wrap = true;
    return reportBand(r.lineH, {item}, rollCondition(line));
}

// The page, the shop and the receipt's title, and the heading lines under them.
ReportTemplate rollStart(const Roll& r, const QString& title, const QString& paperName,
                         const QList<Line>& heading)
{
    // The template's name carries the paper in full-width brackets, for example "会员消费（76毫米）",
    // while the printed title stays without it.
    ReportTemplate t = rollPage(r, title + QStringLiteral("（") + paperName + QStringLiteral("）"));
    t.title = rollTitle(r, title);
    for (const Line& line : heading)
        t.title.append(rollLine(r, line));
    return t;
}

// The label at the left, the amount at the right.
ReportBand rollAmount(const Roll& r, const Line& line, bool strong = false)
{
    // The two boxes overlap on purpose of space: on 68 mm the label runs from 0 to 34 and the
    // value from 27.2 to 68. As one is set left and the other right, a short label leaves room for
    // a long amount.
    const double w = r.content();
    ReportItem label = reportText(0, 0, w * 0.5, r.lineH, line.label + QStringLiteral("："));
    ReportItem value = reportText(w * 0.4, 0, w * 0.6, r.lineH, line.value, ReportItem::HAlign::Right);
    if (strong) {
        label = bold(label, r.font + 1);
        value = bold(value, r.font + 1);
    }
    // The stronger line gets 1 mm more height for its larger font.
    return reportBand(r.lineH + (strong ? 1 : 0), {label, value}, rollCondition(line));
}

// The other columns of a table line, side by side by their weights.
QList<ReportItem> rollColumns(const Roll& r, const QList<Column>& columns, double y, bool titles)
{
    // Counting starts at 1 because the first column has its own line. With a single column both
    // loops are skipped, so the division by a total of 0 is never reached.
    double total = 0;
    for (qsizetype i = 1; i < columns.size(); ++i)
        total += columns[i].weight;
    QList<ReportItem> items;
    double x = 0;
    for (qsizetype i = 1; i < columns.size(); ++i) {
        // For the package table the weights 1, 1.3 and 1.4 add up to 3.7, so 68 mm is split into
        // about 18.4, 23.9 and 25.7.
        const double w = r.content() * columns[i].weight / total;
        // The box is 1 mm narrower than its share while x moves on by the full share, which keeps
        // a right-aligned number apart from the left-aligned text that may follow it.
        ReportItem item =
            reportText(x, y, w - 1, r.lineH, titles ? columns[i].title : columns[i].value, columns[i].align);
        items.append(titles ? bold(item) : item);
        x += w;
    }
    return items;
}

ReportDataBand rollTable(const Roll& r, const Table& table)
{
    const double w = r.content();
    const double h = r.lineH;
    ReportDataBand d;
    d.dataset = table.dataset;
    d.printWhenEmpty = table.printWhenEmpty;
    // The header has the shape of a row: the name on a line of its own, the other columns below.
    const double gap = 1.5;
    // With a line height of 4.6 the title sits at 1.5, the name's caption at 6.1, the other
    // captions at 10.7 and the rule at 16.3, in a band of 17.3 mm. Another line here means moving
    // everything below it and raising the band height too.
    QList<ReportItem> head{
        bold(reportText(0, gap, w, h, QStringLiteral("【") + table.title + QStringLiteral("】"),
                        ReportItem::HAlign::Center)),
        bold(reportText(0, gap + h, w, h, table.columns.first().title))};
    head += rollColumns(r, table.columns, gap + 2 * h, true);
    head.append(rule(gap + 3 * h + 1, w, true));
    d.header = reportBand(gap + 3 * h + 2, head);
    ReportItem name = reportText(0, 0, w, h, table.columns.first().value);
    name.wrap = true;
    // Two lines per row: the name at 0 and the other columns at h, at the same x positions as
    // their captions because both come from rollColumns().
    d.band = reportBand(2 * h + 0.5, QList<ReportItem>{name} + rollColumns(r, table.columns, h, false));
    ReportItem footer = reportText(0, 2, w, h, table.footer);
    footer.wrap = true;
    d.footer = reportBand(h + 3, {rule(1, w, true), footer});
    return d;
}

ReportTemplate rollReceipt(const Roll& r, const Receipt& receipt, const QString& paperName)
{
    // Fills the template from top to bottom: member lines go into the title, tables into the data
    // bands, and all the rest into the summary, where the order of the appends is the order on
    // paper.
    ReportTemplate t = rollStart(r, receipt.title, paperName, receipt.member);
    for (const Table& table : receipt.tables)
        t.data.append(rollTable(r, table));
    t.summary.append(rollRule(r));
    for (qsizetype i = 0; i < receipt.amounts.size(); ++i)
        t.summary.append(rollAmount(r, receipt.amounts[i], i == 0));
    // Works on a copy of each line, because the zero rule holds for rolls only. The receipt itself
    // keeps its own setting, which the forms use afterwards.
    for (Line line : receipt.tenders) {
        line.show = Show::IfNotZero;
        t.summary.append(rollAmount(r, line));
    }
    t.summary.append(rollRule(r));
    for (const Line& line : receipt.closing)
        t.summary.append(rollLine(r, line));
    t.summary.append(rollRule(r));
    t.summary.append(reportBand(
        r.lineH + 1, {reportText(0, 0, r.content(), r.lineH + 1, kThanks, ReportItem::HAlign::Center)}));
    return t;
}

// ---- forms: 21 x 9.5 cm bills and A4 ----

struct Form
{
    // Paper and sizes of one sheet format. The page dimensions come from the paper's ready-made
    // page, so the usable width is known only once formPage() has built the template.
    ReportPage::Paper paper;
    int cells;   // label-value cells across
    double font; // body size
    double rowH;
    double titleSize;
};

double formWidth(const ReportTemplate& t)
{
    // Forms read the width back from the page, so their layout follows the margins of the paper
    // instead of repeating them.
    return t.page.width - t.page.marginLeft - t.page.marginRight;
}

ReportTemplate formPage(const Form& f, const QString& name)
{
    ReportTemplate t;
    t.name = name;
    t.page = ReportPage::of(f.paper);
    t.font.size = f.font;
    const double w = formWidth(t);
    // Page numbers appear on forms only, set 2 points smaller than the body, so 7 on the bill and
    // 9 on A4.
    t.pageFooter = reportBand(5, {sized(reportText(0, 1, w, 4, QStringLiteral("第[#PAGE]页/共[#PAGES]页"),
                                                   ReportItem::HAlign::Right),
                                        f.font - 2)});
    return t;
}

QList<ReportBand> formTitle(const Form& f, double w, const QString& title)
{
    // Turns the font size in points into a band height in millimetres with some room to spare: 14
    // gives 6.3 mm and 20 gives 9 mm.
    const double shopH = f.titleSize * 0.45;
    return {
        reportBand(shopH, {bold(reportText(0, 0, w, shopH, kShop, ReportItem::HAlign::Center), f.titleSize)}),
        reportBand(f.rowH + 1,
                   {bold(reportText(0, 0, w, f.rowH + 1, title, ReportItem::HAlign::Center), f.font + 3)}),
        reportBand(2, {rule(1, w, false)})};
}

// Lines packed into rows of label-value cells; a walk-in customer's rows are left out.
QList<ReportBand> formCells(const Form& f, double w, const QList<Line>& lines, int across = 0)
{
    QList<ReportBand> bands;
    QList<ReportItem> row;
    bool memberOnly = false;
    // An `across` of 0, the default, means the form's own number of cells.
    const int cells = across > 0 ? across : f.cells;
    const double cell = w / cells;
    // Closes the row being collected and starts an empty one. Because an empty row is skipped, an
    // empty list yields no bands at all and the last call after the loop does no harm.
    const auto flush = [&] {
        if (!row.isEmpty())
            bands.append(reportBand(f.rowH, row, memberOnly ? kIsMember : ReportCondition()));
        row.clear();
    };
    for (const Line& line : lines) {
        const bool lineMemberOnly = line.show == Show::IfMember;
        // A condition applies to a whole band, so member lines and ordinary lines may not share a
        // row. The consumption receipt has five ordinary lines followed by two member lines: with
        // three cells across they become rows of 3, 2 and 2, and only the last depends on the
        // customer.
        if (row.size() == cells || (!row.isEmpty() && lineMemberOnly != memberOnly))
            flush();
        // Must come after the flush, which still needs the setting of the row it closes.
        memberOnly = lineMemberOnly;
        // The x position counts the cells already in the row, so it has to be computed before the
        // append. The 2 mm taken off keep neighbouring cells apart.
        ReportItem item = reportText(cell * row.size(), 0, cell - 2, f.rowH, labelled(line));
        item.wrap = true;
        row.append(item);
    }
    flush();
    return bands;
}

// The page, the titles and the heading cells, `across` to a row.
ReportTemplate formStart(const Form& f, const QString& title, const QString& paperName,
                         const QList<Line>& heading, int across)
{
    // Everything above the tables ends up in the title bands. Callers ask formWidth() again for
    // their own parts, which gives the same width because the page does not change after this.
    ReportTemplate t = formPage(f, title + QStringLiteral("（") + paperName + QStringLiteral("）"));
    const double w = formWidth(t);
    t.title = formTitle(f, w, title);
    t.title += formCells(f, w, heading, across);
    return t;
}

ReportDataBand formTable(const Form& f, double w, const Table& table)
{
    // Forms get a running number in front, which the tables do not list themselves. The table's
    // own first column therefore moves to index 1, and the lines below count on that.
    QList<Column> columns{{QStringLiteral("序号"), QStringLiteral("[#ROW]"), 0.5, ReportItem::HAlign::Center,
                           QStringLiteral("合计")}};
    columns += table.columns;
    // Replaces any sum the first column had with the number of rows, for example
    // "共[#COUNT(DS1)]项".
    columns[1].sum = QStringLiteral("共[#COUNT(") + table.dataset + QStringLiteral(")]项");
    double total = 0;
    for (const Column& c : columns)
        total += c.weight;
    QList<ReportItem> head{bold(reportText(0, 0, w, f.rowH, table.title))};
    QList<ReportItem> row;
    QList<ReportItem> foot;
    double x = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // The total includes the number column. For the package table it is 0.5 + 3 + 1 + 1.3 +
        // 1.4 = 7.2, so the number takes about 7 percent of the width and the name about 42.
        const double cw = w * c.weight / total;
        head.append(boxed(bold(reportText(x, f.rowH, cw, f.rowH, c.title, ReportItem::HAlign::Center))));
        ReportItem cell = boxed(reportText(x, 0, cw, f.rowH, c.value, c.align));
        // Long names wrap; the other cells of the row grow with them.
        cell.wrap = i == 1;
        row.append(cell);
        // Header, row and footer cells are made in one pass with the same x and width, so the grid
        // lines meet from band to band.
        foot.append(boxed(bold(reportText(x, 0, cw, f.rowH, c.sum, c.align))));
        x += cw;
    }
    ReportDataBand d;
    d.dataset = table.dataset;
    d.printWhenEmpty = table.printWhenEmpty;
    // One row height for the table's title and one for the captions below it.
    d.header = reportBand(2 * f.rowH, head);
    d.band = reportBand(f.rowH, row);
    d.footer = reportBand(f.rowH + 1, foot);
    return d;
}

ReportTemplate formReceipt(const Form& f, const Receipt& receipt, const QString& paperName)
{
    ReportTemplate t = formStart(f, receipt.title, paperName, receipt.member, f.cells);
    const double w = formWidth(t);
    // An empty band, just 2 mm of space between the heading cells and the first table.
    t.title.append(reportBand(2, {}));
    for (const Table& table : receipt.tables)
        t.data.append(formTable(f, w, table));
    t.summary.append(reportBand(2, {rule(1, w, false)}));
    // A form shows every tender, zero or not.
    t.summary += formCells(f, w, receipt.amounts);
    t.summary += formCells(f, w, receipt.tenders);
    QList<Line> closing;
    for (const Line& line : receipt.closing) {
        // The remark may be long, so it gets a band of full width instead of a cell. It is added
        // during the loop and so stands before the other closing lines, wherever it was in the
        // list. The text compared here has to match the one in closingLines().
        if (line.value != QStringLiteral("[备注]")) {
            closing.append(line);
            continue;
        }
        ReportItem remark = reportText(0, 0, w, f.rowH, labelled(line));
        remark.wrap = true;
        t.summary.append(reportBand(f.rowH, {remark}));
    }
    // Only forms have a place to sign. Without a consultant line it completes a row of three with
    // the operator and the print time; with one it is the fourth cell and starts a second row.
    closing.append({QStringLiteral("顾客签字"), QStringLiteral("______________"), Show::Always});
    // Times and signatures need wider cells.
    t.summary += formCells(f, w, closing, 3);
    return t;
}

// ---- statistics ----

QList<ReportBand> rollGroups(const Roll& r, const QList<Group>& groups, const ReportCondition& when)
{
    QList<ReportBand> bands;
    for (const Group& g : groups) {
        ReportBand head =
            reportBand(r.lineH + 1,
                       {bold(reportText(0, 0.5, r.content(), r.lineH,
                                        QStringLiteral("【") + g.title + QStringLiteral("】")))},
                       when);
        bands.append(head);
        for (const Line& line : g.figures) {
            ReportBand b = rollAmount(r, line);
            // Replaces the condition rollAmount() derived from the line, so a group appears or
            // disappears as a whole and its zero figures stay visible.
            b.printWhen = when;
            bands.append(b);
        }
    }
    return bands;
}

ReportTemplate rollStatistics(const Roll& r, const Statistics& s, const QString& paperName)
{
    ReportTemplate t = rollStart(r, s.title, paperName, s.heading);
    // Both sets of groups go in one after the other, each under its own condition. The heading and
    // the print time have neither and remain in any case.
    t.summary = rollGroups(r, s.groups, s.when);
    t.summary += rollGroups(r, s.otherGroups, s.otherWhen);
    t.summary.append(rollRule(r));
    t.summary.append(rollLine(r, {QStringLiteral("打印时间"), QStringLiteral("[#NOW]")}));
    return t;
}

QList<ReportBand> formGroups(const Form& f, double w, const QList<Group>& groups, const ReportCondition& when)
{
    QList<ReportBand> bands;
    const int across = 3;
    // Each figure takes a third of the width, split into 60 percent for the label and 40 percent
    // for the value.
    const double cell = w / across;
    for (const Group& g : groups) {
        bands.append(reportBand(f.rowH + 2, {bold(reportText(0, 1, w, f.rowH, g.title))}, when));
        for (qsizetype i = 0; i < g.figures.size(); i += across) {
            QList<ReportItem> row;
            // The upper bound stops at the end of the list, so the last row may be short. Eight
            // figures give rows of 3, 3 and 2, and nothing is drawn in the empty place.
            for (qsizetype j = i; j < qMin(i + across, g.figures.size()); ++j) {
                const double x = cell * (j - i);
                row.append(
                    boxed(sized(reportText(x, 0, cell * 0.6, f.rowH, g.figures[j].label), f.font - 1)));
                row.append(boxed(reportText(x + cell * 0.6, 0, cell * 0.4, f.rowH, g.figures[j].value,
                                            ReportItem::HAlign::Right)));
            }
            bands.append(reportBand(f.rowH, row, when));
        }
    }
    return bands;
}

ReportTemplate formStatistics(const Form& f, const Statistics& s, const QString& paperName)
{
    // One heading cell per row, since the period from [rq1] to [rq2] needs the space.
    ReportTemplate t = formStart(f, s.title, paperName, s.heading, 1);
    const double w = formWidth(t);
    t.summary = formGroups(f, w, s.groups, s.when);
    t.summary += formGroups(f, w, s.otherGroups, s.otherWhen);
    // The texts start halfway down the band, which leaves 1.5 row heights of free space above
    // them, 11.25 mm on A4.
    t.summary.append(reportBand(
        f.rowH * 3,
        {reportText(0, f.rowH * 1.5, w * 0.5, f.rowH, QStringLiteral("打印时间：[#NOW]")),
         reportText(w * 0.55, f.rowH * 1.5, w * 0.45, f.rowH, QStringLiteral("审核：________________"))}));
    return t;
}

// ---- the receipts ----

Line L(const char* label, const char* value, Show show = Show::Always)
{
    // The narrow literals are read as UTF-8, so this source file has to stay in that encoding. The
    // same goes for C().
    return {QString::fromUtf8(label), QString::fromUtf8(value), show};
}

Column C(const char* title, const char* value, double weight,
         ReportItem::HAlign align = ReportItem::HAlign::Left, const char* sum = "")
{
    return {QString::fromUtf8(title), QString::fromUtf8(value), weight, align, QString::fromUtf8(sum)};
}

constexpr auto kRight = ReportItem::HAlign::Right;

QList<Line> closingLines(bool withRemark, bool withStaff)
{
    QList<Line> lines;
    // Both flags decide which lines exist in the template at all. The condition on the line then
    // decides on rolls whether an existing one is printed.
    if (withRemark)
        lines << L("备注", "[备注]", Show::IfNotEmpty);
    if (withStaff)
        lines << L("美容顾问", "[美容顾问]", Show::IfNotEmpty);
    lines << L("操作员", "[操作员]") << L("打印时间", "[#NOW]");
    return lines;
}

Table packageTable(const char* title)
{
    // Always bound to DS1, in the placeholders as well as in the name, so a receipt using this
    // table can't give that dataset another meaning.
    return {QStringLiteral("DS1"),
            QString::fromUtf8(title),
            {C("项目名称", "[DS1.S_Name]", 3),
             C("次数", "[DS1.Package_CS]", 1, kRight, "[#SUM(DS1.Package_CS)]"),
             C("优惠价", "[DS1.Package_DJ:0.00]", 1.3, kRight),
             C("合计", "[DS1.ZJE:0.00]", 1.4, kRight, "[#SUM(DS1.ZJE):0.00]")},
            QStringLiteral("共[#COUNT(DS1)]项  合计：[#SUM(DS1.ZJE):0.00]元"),
            false};
}

// The service or product lines of a bill.
Table billLines(const char* dataset, const char* title, const char* nameTitle, const char* nameField,
                const char* countTitle, const char* staffTitle)
{
    const QString ds = QString::fromUtf8(dataset);
    // Puts a field placeholder together, with the format inside the brackets: for DS1, ref("dj",
    // ":0.00") gives "[DS1.dj:0.00]" and ref("sl") gives "[DS1.sl]".
    const auto ref = [&](const char* field, const char* format = "") {
        return QLatin1Char('[') + ds + QLatin1Char('.') + QString::fromUtf8(field) +
               QString::fromUtf8(format) + QLatin1Char(']');
    };
    // Both totals are used twice, in the column sums for forms and in the footer text for rolls,
    // so the two kinds of paper show the same figures.
    const QString count = QStringLiteral("[#SUM(") + ds + QStringLiteral(".sl)]");
    const QString total = QStringLiteral("[#SUM(") + ds + QStringLiteral(".zje):0.00]");
    return {ds,
            QString::fromUtf8(title),
            {{QString::fromUtf8(nameTitle), ref(nameField), 3, ReportItem::HAlign::Left, {}},
             {QStringLiteral("单价"), ref("dj", ":0.00"), 1.3, kRight, {}},
             {QString::fromUtf8(countTitle), ref("sl"), 0.8, kRight, count},
             {QStringLiteral("金额"), ref("zje", ":0.00"), 1.4, kRight, total},
             {QString::fromUtf8(staffTitle), ref("tcbz"), 1.6, ReportItem::HAlign::Left, {}}},
            QStringLiteral("共[#COUNT(") + ds + QStringLiteral(")]项  ") + QString::fromUtf8(countTitle) +
                QStringLiteral("合计：") + count + QStringLiteral("  金额合计：") + total +
                QStringLiteral("元"),
            false};
}

QList<Receipt> receipts()
{
    QList<Receipt> list;

    // Has no tenders, so forms add no rows for them and rolls go straight from the amounts to the
    // closing rule.
    Receipt member{QStringLiteral("Member"), QStringLiteral("会员信息"), {}, {}, {}, {}, {}};
    member.member = {L("会员卡号", "[会员卡号]"), L("会员姓名", "[会员姓名]"),
                     L("会员类型", "[会员类型]"), L("联系电话", "[联系电话]", Show::IfNotEmpty),
                     L("加入日期", "[加入日期]"), L("到期日期", "[到期日期]", Show::IfNotEmpty)};
    member.tables = {packageTable("套餐项目")};
    member.amounts = {L("卡内金额", "[卡内金额]元"), L("会员积分", "[会员积分]分")};
    member.closing = closingLines(false, true);
    list << member;

    Receipt card{QStringLiteral("Card"), QStringLiteral("会员交费"), {}, {}, {}, {}, {}};
    card.member = {L("会员卡号", "[会员卡号]"), L("会员姓名", "[会员姓名]"), L("会员类型", "[会员类型]"),
                   L("联系电话", "[联系电话]", Show::IfNotEmpty), L("交费时间", "[交费日期]")};
    card.amounts = {L("交费金额", "[交费金额]"), L("实际存入", "[实际存入]"), L("卡内余额", "[卡内金额]"),
                    L("会员积分", "[会员积分]")};
    card.tenders = {L("现金交费", "[现金交费]"), L("信用卡交费", "[信用卡交费]"),
                    L("代金券交费", "[代金券交费]"), L("微信交费", "[微信交费]"),
                    L("支付宝交费", "[支付宝交费]")};
    card.closing = closingLines(true, true);
    list << card;

    Receipt package{QStringLiteral("Package"), QStringLiteral("会员套餐交费"), {}, {}, {}, {}, {}};
    package.member = {L("会员卡号", "[会员卡号]"),
                      L("会员姓名", "[会员姓名]"),
                      L("联系电话", "[联系电话]", Show::IfNotEmpty),
                      L("加入日期", "[加入日期]", Show::IfNotEmpty),
                      L("交费时间", "[交费日期]"),
                      L("会员积分", "[会员积分]")};
    package.tables = {packageTable("套餐项目")};
    package.amounts = {L("交费金额", "[交费金额]"), L("套餐总值", "[套餐总值]")};
    package.tenders = {L("现金交费", "[现金交费]"),     L("储值卡交费", "[储值卡交费]"),
                       L("信用卡交费", "[信用卡交费]"), L("代金券交费", "[代金券交费]"),
                       L("微信交费", "[微信交费]"),     L("支付宝交费", "[支付宝交费]")};
    package.closing = closingLines(true, true);
    list << package;

    Receipt cardRefund{QStringLiteral("Card_T"), QStringLiteral("会员退费"), {}, {}, {}, {}, {}};
    cardRefund.member = {L("会员卡号", "[会员卡号]"), L("会员姓名", "[会员姓名]"),
                         L("会员类型", "[会员类型]"), L("联系电话", "[联系电话]", Show::IfNotEmpty),
                         L("退费时间", "[交费日期]")};
    // The labels speak of refunds, but some placeholders are those of the payment receipt, such as
    // [实际存入] here and [交费日期] above. Label and placeholder can't be derived from each other.
    cardRefund.amounts = {L("退费金额", "[退费金额]"), L("实际退费", "[实际存入]"),
                          L("卡内余额", "[卡内金额]"), L("会员积分", "[会员积分]")};
    cardRefund.tenders = {L("现金退费", "[现金退费]"), L("信用卡退费", "[信用卡退费]"),
                          L("代金券退费", "[代金券退费]")};
    cardRefund.closing = closingLines(true, true);
    list << cardRefund;

    Receipt packageRefund{QStringLiteral("Package_T"), QStringLiteral("会员套餐退费"), {}, {}, {}, {}, {}};
    packageRefund.member = {L("会员卡号", "[会员卡号]"), L("会员姓名", "[会员姓名]"),
                            L("退费时间", "[交费日期]"), L("会员积分", "[会员积分]")};
    // The one table with printWhenEmpty set, and its columns count sessions left and returned
    // instead of money per line.
    packageRefund.tables = {
        {QStringLiteral("DS1"),
         QStringLiteral("退回项目"),
         {C("项目名称", "[DS1.S_Name]", 3), C("剩余次数", "[DS1.Package_SYCS]", 1.2, kRight),
          C("退回次数", "[DS1.Package_TFCS]", 1.2, kRight, "[#SUM(DS1.Package_TFCS)]"),
          C("优惠价", "[DS1.Package_DJ:0.00]", 1.3, kRight)},
         QStringLiteral("共[#COUNT(DS1)]项  退回次数合计：[#SUM(DS1.Package_TFCS)]"),
         true}};
    packageRefund.amounts = {L("退费金额", "[退费金额]"), L("退费总值", "[退费总值]")};
    packageRefund.tenders = {L("现金退费", "[现金退费]"),     L("储值卡退费", "[储值卡退费]"),
                             L("信用卡退费", "[信用卡退费]"), L("代金券退费", "[代金券退费]"),
                             L("微信退费", "[微信退费]"),     L("支付宝退费", "[支付宝退费]")};
    packageRefund.closing = closingLines(true, true);
    list << packageRefund;

    Receipt consumption{QStringLiteral("Consumption"), QStringLiteral("会员消费"), {}, {}, {}, {}, {}};
    // The two member lines stand together at the end so that forms need just one conditional row
    // for them.
    consumption.member = {L("单号", "[单号]"),
                          L("会员卡号", "[会员卡号]"),
                          L("会员姓名", "[会员姓名]"),
                          L("会员类型", "[会员类型]"),
                          L("联系电话", "[联系电话]", Show::IfNotEmpty),
                          L("卡内余额", "[卡内余额]", Show::IfMember),
                          L("会员积分", "[会员积分]", Show::IfMember)};
    consumption.tables = {
        billLines("DS1", "单项服务消费", "服务名称", "S_Name", "次数", "服务员工"),
        billLines("DS2", "产品消费", "产品名称", "P_Name", "数量", "销售员工"),
        {QStringLiteral("DS3"),
         QStringLiteral("套餐消费"),
         {C("项目名称", "[DS3.S_Name]", 3), C("消费数", "[DS3.XFCS]", 1, kRight, "[#SUM(DS3.XFCS)]"),
          C("剩余数", "[DS3.SYCS]", 1, kRight), C("服务员工", "[DS3.tcbz]", 1.6)},
         QStringLiteral("消费合计：[#SUM(DS3.XFCS)]"),
         false}};
    // The points of this bill are for members only, so on forms they take a row of their own below
    // the total.
    consumption.amounts = {L("消费总额", "[消费总额]"), L("本次积分", "[本次积分]", Show::IfMember)};
    consumption.tenders = {L("现金交费", "[现金交费]"),     L("储值卡交费", "[储值卡交费]"),
                           L("信用卡交费", "[信用卡交费]"), L("代金券交费", "[代金券交费]"),
                           L("微信交费", "[微信交费]"),     L("支付宝交费", "[支付宝交费]"),
                           L("找零金额", "[找零金额]")};
    consumption.closing = closingLines(true, false);
    list << consumption;
    return list;
}

// The figures of the shift window and the general statistics; money without unit.
QList<Group> shiftGroups(bool storedValueTotal)
{
    // Makes one line per way of paying, with the prefix in front of the name inside the brackets:
    // "会员消费" and "微信" give "[会员消费微信]元". The labels leave the prefix out, as the group's title
    // already says it.
    const auto tenders = [](const char* prefix, bool withCard) {
        const QString p = QString::fromUtf8(prefix);
        QList<Line> lines;
        for (const char* t : {"现金", "信用卡", "代金券", "储值卡", "微信", "支付宝"}) {
            const QString name = QString::fromUtf8(t);
            // Without the stored-value card five lines remain instead of six. The groups for new
            // members and refunds are built that way.
            if (name == QStringLiteral("储值卡") && !withCard)
                continue;
            lines.append({name, QLatin1Char('[') + p + name + QStringLiteral("]元"), Show::Always});
        }
        return lines;
    };
    QList<Group> groups;
    groups << Group{QStringLiteral("新增会员统计"),
                    QList<Line>{L("新增会员数", "[新增会员数]"), L("储值卡交费", "[新增会员储值卡交费]元"),
                                L("套餐交费", "[新增会员套餐交费]元"), L("实收", "[新增会员实收]元")} +
                        tenders("新增会员", false)};
    groups << Group{QStringLiteral("会员交费统计"),
                    QList<Line>{L("储值卡交费", "[会员交费储值卡交费]元"),
                                L("套餐交费", "[会员交费套餐交费]元"), L("实收", "[会员交费实收]元")} +
                        tenders("会员交费", true)};
    groups << Group{
        QStringLiteral("会员退费统计"),
        QList<Line>{L("储值卡退费", "[储值卡退费]元"), L("套餐退费", "[套餐退费]元"), L("实退", "[实退]元")} +
            tenders("会员退费", false)};
    groups << Group{QStringLiteral("会员消费统计"),
                    QList<Line>{L("单次护理", "[单次护理]元"), L("产品消费", "[产品消费]元"),
                                L("套餐消费", "[套餐消费]元"), L("实收金额", "[实收金额]元")} +
                        tenders("会员消费", true)};
    groups << Group{QStringLiteral("会员还款明细"),
                    QList<Line>{L("合计", "[会员还款合计]元")} + tenders("会员还款", true)};
    QList<Line> combined{L("营业总额", "[营业总额]元"),     L("现金收入", "[现金收入]元"),
                         L("信用卡收入", "[信用卡收入]元"), L("代金券收入", "[代金券收入]元"),
                         L("微信收入", "[微信收入]元"),     L("支付宝收入", "[支付宝收入]元")};
    // The general statistics ask for this line, the shift report does not.
    if (storedValueTotal)
        combined << L("储值卡消费", "[储值卡消费]元");
    groups << Group{QStringLiteral("综合数据"), combined};
    return groups;
}

// The summary of one past shift: its values carry their unit already.
QList<Group> pastShiftGroups()
{
    // Some placeholders, [现金收入] among them, also occur in shiftGroups(), there with "元" behind
    // them. Both sets share the A4 shift template, so their conditions have to keep them apart.
    return {
        Group{QStringLiteral("交费"),
              {L("现金交费", "[现金交费]"), L("信用卡交费", "[信用卡交费]"), L("代金券交费", "[代金券交费]"),
               L("交费合计", "[交费合计]")}},
        Group{QStringLiteral("消费"),
              {L("现金消费", "[现金消费]"), L("信用卡消费", "[信用卡消费]"), L("代金券消费", "[代金券消费]"),
               L("储值卡消费", "[储值卡消费]"), L("消费合计", "[消费合计]")}},
        Group{QStringLiteral("欠款"),
              {L("充值或购买套餐欠款", "[充值或购买套餐欠款]"), L("消费欠款", "[消费欠款]"),
               L("欠款合计", "[欠款合计]")}},
        Group{
            QStringLiteral("收入"),
            {L("现金收入", "[现金收入]"), L("信用卡收入", "[信用卡收入]"), L("代金券收入", "[代金券收入]")}}};
}

double tidy(double mm)
{
    // Scales to hundredths, rounds to a whole number and scales back: 68 / 3.7 = 18.378... becomes
    // 18.38.
    return std::round(mm * 100) / 100;
}

void tidy(ReportBand& b)
{
    // Changes the band in place. Only the height and the items' positions and sizes are rounded;
    // fonts and line widths stay as set.
    b.height = tidy(b.height);
    for (ReportItem& item : b.items) {
        item.x = tidy(item.x);
        item.y = tidy(item.y);
        item.w = tidy(item.w);
        item.h = tidy(item.h);
    }
}

// Measures to a hundredth of a millimetre, so the files read well.
ReportTemplate tidy(ReportTemplate t)
{
    // Works on its own copy, so the caller's template keeps the exact values. Header, footer and
    // page footer may be absent and are checked before use, whereas a data band's row is always
    // there.
    for (ReportBand& b : t.title)
        tidy(b);
    for (ReportDataBand& d : t.data) {
        if (d.header)
            tidy(*d.header);
        tidy(d.band);
        if (d.footer)
            tidy(*d.footer);
    }
    for (ReportBand& b : t.summary)
        tidy(b);
    if (t.pageFooter)
        tidy(*t.pageFooter);
    return t;
}

// Saves one template and reports a failure on stderr with its path. The caller gets false and can
// carry on with the next file.
bool write(const QString& folder, const QString& file, const ReportTemplate& t)
{
    QString error;
    const QString path = QDir(folder).filePath(file + QStringLiteral(".rmf"));
    if (!saveTemplateFile(tidy(t), path, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for a wrong call, 1 if at least one file could not be written, 0 if all were.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_report_templates <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too, so the target need not exist beforehand.
    QDir().mkpath(folder);

    // In the order of the fields: width, side margin, font size, line height. The forms below give
    // paper, cells across, font size, row height and title size.
    const Roll roll76{76, 4, 9, 4.6};
    const Roll roll58{58, 2.5, 8, 4.2};
    const Form bill{ReportPage::Paper::Bill, 3, 9, 4.6, 14};
    const Form a4{ReportPage::Paper::A4, 3, 11, 7.5, 20};
    bool ok = true;
    // Receipt papers: 0 76 mm, 1 21 x 9.5 cm, 2 A4.
    for (const Receipt& r : receipts()) {
        // The &= evaluates its right side even when ok is already false, so one failed file does
        // not keep the others from being written.
        ok &= write(folder, r.file + QLatin1Char('0'), rollReceipt(roll76, r, QStringLiteral("76毫米")));
        ok &= write(folder, r.file + QLatin1Char('1'), formReceipt(bill, r, QStringLiteral("21X9.5厘米")));
        ok &= write(folder, r.file + QLatin1Char('2'), formReceipt(a4, r, QStringLiteral("A4")));
    }

    // Statistics papers: 0 76 mm, 1 A4, 2 58 mm.
    Statistics shift{QStringLiteral("U_Change"),
                     QStringLiteral("交班统计"),
                     {L("交班时间", "[rq1] 至 [rq2]"), L("操作员", "[操作员]")},
                     shiftGroups(false),
                     reportCondition(ReportCondition::Test::NotEmpty, QStringLiteral("[新增会员数]")),
                     {},
                     {}};
    // A copy, so that the past shift's groups reach the A4 paper only. The rolls keep using
    // `shift`, whose second set is empty.
    Statistics shiftWithPast = shift;
    shiftWithPast.otherGroups = pastShiftGroups();
    // Each set hangs on one value that marks it as filled: [新增会员数] for the current figures and
    // [交费合计] for the past shift.
    shiftWithPast.otherWhen = reportCondition(ReportCondition::Test::NotEmpty, QStringLiteral("[交费合计]"));
    ok &= write(folder, QStringLiteral("U_Change0"), rollStatistics(roll76, shift, QStringLiteral("76毫米")));
    ok &= write(folder, QStringLiteral("U_Change1"), formStatistics(a4, shiftWithPast, QStringLiteral("A4")));
    ok &= write(folder, QStringLiteral("U_Change2"), rollStatistics(roll58, shift, QStringLiteral("58毫米")));

    // No condition and no second set, so its groups are printed whatever the values are.
    Statistics general{QStringLiteral("zhtj"),
                       QStringLiteral("综合统计"),
                       {L("查询日期", "[rq1] 至 [rq2]"), L("分店", "[分店]")},
                       shiftGroups(true),
                       {},
                       {},
                       {}};
    ok &= write(folder, QStringLiteral("zhtj0"), rollStatistics(roll76, general, QStringLiteral("76毫米")));
    ok &= write(folder, QStringLiteral("zhtj1"), formStatistics(a4, general, QStringLiteral("A4")));
    ok &= write(folder, QStringLiteral("zhtj2"), rollStatistics(roll58, general, QStringLiteral("58毫米")));
    return ok ? 0 : 1;
}
