/*
 * Turns a filled report into pages of positioned frames, lines and texts, and paints such a page
 * onto any painter or into an image. A layout pass goes down the bands in order; a band's texts
 * are expanded and measured before it is placed, because wrapped text can make it taller and push
 * it to the next page. The current row, the current dataset and the vertical position are shared
 * state that decides what a field reads and where a band lands. Positions stay in millimetres
 * until painting, which multiplies them by the dots per millimetre of the target. Fonts and text
 * flags come from the same helpers for measuring and for output.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/report/PrintFont.h"
#include "platform/report/PrintUnits.h"
#include "platform/report/Report.h"
#include "platform/report/ReportText.h"
#include "platform/ui/Clock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <limits>
#include <stdexcept>

namespace zd {

namespace {

// Taken by reportFont when the merged font has no size above zero.
constexpr double kDefaultFontSize = 9;
constexpr double kMeasureDpi = 600;

// A picture to measure text on at a fixed resolution; painting at another one scales with it.
const QImage& measureDevice()
{
    // Built once, on first use. With 25.4 mm to the inch, 600 dpi gives 23622 dots per metre after
    // the cut to int.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(kMeasureDpi / kMmPerInch * 1000);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// Gives nullopt for whatever has no amount: an invalid value, a boolean, a blob, text that does
// not parse, or a conversion that throws. Callers then skip the value or fall back to its plain
// text.
std::optional<Currency> amountOf(const FieldDef& def, const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    try {
        switch (def.type) {
        case FieldType::Currency:
            return v.value<Currency>();
        case FieldType::Integer:
            return Currency(v.toLongLong());
        case FieldType::Float:
            return Currency::fromDouble(v.toDouble());
        case FieldType::String:
        case FieldType::Memo:
            return Currency::parse(v.toString());
        case FieldType::Boolean:
        case FieldType::Blob:
            return std::nullopt;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Negative decimals mean that the reference asked for no fixed number of places.
QString amountText(Currency c, int decimals)
{
    return decimals < 0 ? c.toString() : c.format(decimals);
}

// "12.50元" and "3分" are numbers too: a unit after the number is not part of it.
bool isZeroAmount(const QString& text)
{
    // Trailing characters go until a digit or a point is last, so "0.00元" becomes "0.00" and
    // counts as zero. Text that does not parse is not zero.
    QString t = text.trimmed();
    while (!t.isEmpty() && !t.back().isDigit() && t.back() != QLatin1Char('.'))
        t.chop(1);
    const std::optional<Currency> c = Currency::parse(t);
    return c && c->isZero();
}

// One layout pass over one report. The output and the position are not reset, so an object is good
// for a single run(). Pass 0 as pages while the total is still unknown.
class Layouter
{
public:
    Layouter(const Report& report, QDateTime now, int pages)
        : m_report(report), m_t(report.reportTemplate()), m_now(std::move(now)), m_pages(pages)
    {
        const ReportPage& page = m_t.page;
        m_footerHeight = m_t.pageFooter ? m_t.pageFooter->height : 0;
        // Continuous paper has no bottom, so with an infinite height the page break tests do not
        // fire. On other paper the footer's height is taken off beforehand, even if its condition
        // later keeps it from printing.
        m_contentHeight = page.continuous()
                              ? std::numeric_limits<double>::infinity()
                              : page.height - page.marginTop - page.marginBottom - m_footerHeight;
    }

    ReportLayout run()
    {
        // The first page has to exist before any text is expanded: the page number is the length
        // of this list, and output() writes to its last entry.
        m_out.pages.append(LaidOutPage());
        for (const ReportBand& band : m_t.title)
            place(band);
        for (const ReportDataBand& data : m_t.data) {
            // A dataset the report does not have is treated like one with no rows: the band is
            // skipped unless printWhenEmpty lets its header and footer through.
            const DataPacket* rows = m_report.dataSet(data.dataset);
            const int count = rows ? int(rows->rows.size()) : 0;
            if (count == 0 && !data.printWhenEmpty)
                continue;
            // rowFor() compares names exactly, so a reference counts as the band's own only when
            // its dataset name is in upper case.
            m_dataset = data.dataset.toUpper();
            m_row = -1;
            if (data.header) {
                // A header never ends a page alone: it goes with the first row.
                if (count > 0 && passes(data.header->printWhen)) {
                    // The trial uses a scratch list and outputs nothing. With 250 mm of content
                    // height, a position of 240, a header of 8 and a first row of 6, the sum is
                    // 254 and both move to a new page.
                    QList<Placed> scratch;
                    const double header = measure(*data.header, scratch);
                    // Row 0 is set just for this trial, so that the first row's condition and
                    // texts are the ones measured. It goes back to -1 before the header is placed.
                    m_row = 0;
                    scratch.clear();
                    const double first = passes(data.band.printWhen) ? measure(data.band, scratch) : 0;
                    m_row = -1;
                    if (m_y > 0 && m_y + header + first > m_contentHeight + 1e-6)
                        newPage();
                }
                place(*data.header);
            }
            // The header is handed along so that place() can repeat it when a row starts a new
            // page.
            for (int r = 0; r < count; ++r) {
                m_row = r;
                place(data.band, data.header ? &*data.header : nullptr);
            }
            // Back outside the rows: in the footer a row number is empty and a plain field reads
            // the first row, while sums still cover the whole dataset.
            m_row = -1;
            if (data.footer)
                place(*data.footer);
            m_dataset.clear();
        }
        for (const ReportBand& band : m_t.summary)
            place(band);
        // newPage() finishes the pages before the last one; the last has no successor and is
        // finished here.
        finishPage();
        const ReportPage& page = m_t.page;
        // Continuous paper is as long as its content: margins, used height and footer added up.
        const double height =
            page.continuous() ? page.marginTop + m_y + m_footerHeight + page.marginBottom : page.height;
        m_out.pageSize = QSizeF(page.width, height);
        return m_out;
    }

    int pageNumber() const { return int(m_out.pages.size()); }

private:
    QString expand(const QString& text) const
    {
        QString out;
        for (const TextPart& part : parseReportText(text))
            out += partText(part);
        return out;
    }

    // The row a field reference reads: the band's own row, else the first row of its dataset.
    int rowFor(const QString& dataset) const { return dataset == m_dataset && m_row >= 0 ? m_row : 0; }

    QString partText(const TextPart& part) const
    {
        using K = TextPart::Kind;
        switch (part.kind) {
        case K::Literal:
            return part.text;
        case K::Variable:
            return m_report.variable(part.text);
        case K::Field: {
            const DataPacket* p = m_report.dataSet(part.dataset);
            const int row = rowFor(part.dataset);
            // A missing dataset leaves col at -1, so the test below returns before p is used.
            const int col = p ? p->fieldIndex(part.field) : -1;
            if (col < 0 || row >= p->rows.size())
                return {};
            const FieldDef& def = p->fields[col];
            const QVariant& v = p->rows[row][col];
            // Fixed decimals apply only to values that are amounts; others fall through to the
            // field's normal text.
            if (part.decimals >= 0) {
                if (const std::optional<Currency> c = amountOf(def, v))
                    return amountText(*c, part.decimals);
            }
            return fieldconv::toString(def, v);
        }
        case K::Sum: {
            const DataPacket* p = m_report.dataSet(part.dataset);
            const int col = p ? p->fieldIndex(part.field) : -1;
            if (col < 0)
                return {};
            // Values that are no amounts are left out of the sum. If adding or formatting throws,
            // the text is empty instead of a partial total.
            try {
                Currency sum;
                for (const PacketRow& row : p->rows) {
                    if (const std::optional<Currency> c = amountOf(p->fields[col], row[col]))
                        sum += *c;
                }
                return amountText(sum, part.decimals);
            } catch (const std::exception&) {
                return {};
            }
        }
        case K::Count: {
            const DataPacket* p = m_report.dataSet(part.dataset);
            return QString::number(p ? p->rows.size() : 0);
        }
        case K::Row:
            return m_row >= 0 ? QString::number(m_row + 1) : QString();
        case K::Page:
            return QString::number(pageNumber());
        case K::Pages:
            // In the first pass the total is 0 and the current page number stands in for it.
            return QString::number(m_pages > 0 ? m_pages : pageNumber());
        case K::Now:
            return m_now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case K::Date:
            return m_now.toString(QStringLiteral("yyyy-MM-dd"));
        case K::Time:
            return m_now.toString(QStringLiteral("HH:mm:ss"));
        }
        return {};
    }

    // Conditions work on expanded text, so the result depends on the current row and page. Equal
    // and NotEqual compare exact strings without trimming: "1.0" is not equal to "1".
    bool passes(const ReportCondition& c) const
    {
        using T = ReportCondition::Test;
        if (c.test == T::Always)
            return true;
        const QString value = expand(c.value);
        switch (c.test) {
        case T::Always:
            return true;
        case T::NotEmpty:
            return !value.trimmed().isEmpty();
        case T::NotZero:
            return !value.trimmed().isEmpty() && !isZeroAmount(value);
        case T::Equal:
            return value == c.operand;
        case T::NotEqual:
            return value != c.operand;
        }
        return true;
    }

    // An item of a band with its expanded text. The pointer refers into the template, which must
    // stay unchanged while the list is in use.
    struct Placed
    {
        const ReportItem* item;
        QString text;
        QFont font;
        double growth = 0; // millimetres beyond the item's own height
    };

    // The band's items with their texts, and the band's height once wrapped texts have grown.
    double measure(const ReportBand& band, QList<Placed>& placed) const
    {
        const double dpmm = kMeasureDpi / kMmPerInch;
        for (const ReportItem& item : band.items) {
            Placed p{&item, {}, {}, 0};
            if (item.kind == ReportItem::Kind::Text) {
                p.text = expand(item.text);
                p.font = reportFont(item.font, m_t.font);
                if (item.wrap && !p.text.isEmpty()) {
                    const QFontMetricsF fm(p.font, &measureDevice());
                    // The width is the item's and the height is practically unlimited, so the
                    // rectangle shows the full wrapped height. At about 23.62 dots per mm, 236
                    // dots are 10 mm; an item 6 mm high then grows by 4. Shorter text does not
                    // shrink it.
                    const QRectF need =
                        fm.boundingRect(QRectF(0, 0, item.w * dpmm, 1e7), reportTextFlags(item), p.text);
                    p.growth = qMax(0.0, need.height() / dpmm - item.h);
                }
            }
            placed.append(p);
        }
        double height = band.height;
        // The lowest bottom edge decides. In a band of 10 mm, an item from 0 to 5 that grows by 3
        // pushes the item from 5 to 10 down to 13, and the band becomes 13 high.
        for (Placed& p : placed) {
            const double shift = shiftOf(p, placed);
            height = qMax(height, p.item->y + p.item->h + p.growth + shift);
        }
        // Framed cells that reach the band's bottom grow with it, so a row of cells stays even.
        for (Placed& p : placed) {
            const double bottom = p.item->y + p.item->h;
            // With cells from 0 to 6 in a band grown from 6 to 10, the shorter cell also gets 4
            // more. A shifted cell is left out, since its shift would carry the added height past
            // the band's bottom.
            if (p.item->border && bottom >= band.height - 1e-6 && shiftOf(p, placed) == 0)
                p.growth = qMax(p.growth, height - bottom);
        }
        return height;
    }

    // How far an item moves down: the growth of the items that end above it.
    static double shiftOf(const Placed& p, const QList<Placed>& all)
    {
        // The largest growth counts, not the sum: neighbours growing by 3 and 5 push what is below
        // them by 5. The item must be an element of the list, because it is told from the others
        // by address.
        double shift = 0;
        for (const Placed& other : all) {
            if (&other != &p && other.growth > 0 && other.item->y + other.item->h <= p.item->y + 1e-6)
                shift = qMax(shift, other.growth);
        }
        return shift;
    }

    void place(const ReportBand& band, const ReportBand* repeatHeader = nullptr)
    {
        // A band that fails its condition takes up no height.
        if (!passes(band.printWhen))
            return;
        QList<Placed> placed;
        double height = measure(band, placed);
        // A band at the top of a page is placed even if it is too tall; otherwise it would break
        // again and again. The small tolerance keeps rounding in the added heights from forcing a
        // break.
        if (m_y > 0 && m_y + height > m_contentHeight + 1e-6) {
            newPage();
            if (repeatHeader) {
                // The repeated header is laid out as outside the rows, like the first one, and
                // then the row is restored for the band itself. No header is passed on, so the
                // call does not repeat another.
                const int row = m_row;
                m_row = -1;
                place(*repeatHeader);
                m_row = row;
            }
            // Page numbers and the like in this band belong to the new page.
            placed.clear();
            height = measure(band, placed);
        }
        output(placed, m_y);
        m_y += height;
    }

    void newPage()
    {
        // The footer must go out before the new page is appended, or it would land on the new page
        // with that page's number.
        finishPage();
        m_out.pages.append(LaidOutPage());
        m_y = 0;
    }

    void output(const QList<Placed>& placed, double bandTop)
    {
        const ReportPage& page = m_t.page;
        LaidOutPage& out = m_out.pages.last();
        for (const Placed& p : placed) {
            const ReportItem& item = *p.item;
            // bandTop counts from the top margin. With a margin of 10, a band at 50 and an item at
            // 2, the element is at 62 mm on the paper, plus any shift.
            const double top = page.marginTop + bandTop + item.y + shiftOf(p, placed);
            const double left = page.marginLeft + item.x;
            PageElement e;
            if (item.kind == ReportItem::Kind::Line) {
                e.kind = PageElement::Kind::Line;
                // For a line, width and height are the offset to its end point, so a height of 0
                // is a horizontal line.
                e.rect = QRectF(QPointF(left, top), QPointF(left + item.w, top + item.h));
                e.lineWidth = item.lineWidth;
                e.dashed = item.dashed;
                out.elements.append(e);
                continue;
            }
            e.rect = QRectF(left, top, item.w, item.h + p.growth);
            // The frame is an element of its own, added before the text, so an empty cell still
            // shows its border.
            if (item.border) {
                PageElement frame;
                frame.kind = PageElement::Kind::Frame;
                frame.rect = e.rect;
                frame.lineWidth = item.lineWidth;
                out.elements.append(frame);
            }
            if (p.text.isEmpty())
                continue;
            e.kind = PageElement::Kind::Text;
            e.text = p.text;
            e.font = p.font;
            e.flags = reportTextFlags(item);
            // A framed cell keeps its text off the frame.
            if (item.border)
                e.rect = e.rect.adjusted(0.8, 0, -0.8, 0);
            out.elements.append(e);
        }
    }

    void finishPage()
    {
        if (!m_t.pageFooter)
            return;
        // The footer sits right below the content area on fixed paper and right below the last
        // band on continuous paper. The position m_y is not advanced; run() adds the footer's
        // height itself.
        const double top = m_t.page.continuous() ? m_y : m_contentHeight;
        const int row = m_row;
        // A page can end in the middle of the rows. The footer must not read that row, and the
        // caller needs it back afterwards.
        m_row = -1;
        QList<Placed> placed;
        if (passes(m_t.pageFooter->printWhen)) {
            measure(*m_t.pageFooter, placed);
            output(placed, top);
        }
        m_row = row;
    }

    const Report& m_report;
    const ReportTemplate& m_t;
    QDateTime m_now;
    int m_pages;
    ReportLayout m_out;
    // Millimetres available to bands below the top margin, footer excluded.
    double m_contentHeight = 0;
    double m_footerHeight = 0;
    // Top of the next band, in millimetres below the top margin.
    double m_y = 0;
    QString m_dataset;
    // Index of the data row being laid out, or -1 outside the rows.
    int m_row = -1;
};

} // namespace

// Settings still unset after merging the item's font with the base mean not bold, not italic and
// not underlined.
QFont reportFont(const ReportFont& item, const ReportFont& base)
{
    const ReportFont f = item.over(base);
    QFont font = printFont(f.size > 0 ? f.size : kDefaultFontSize, f.bold.value_or(false), f.family);
    font.setItalic(f.italic.value_or(false));
    font.setUnderline(f.underline.value_or(false));
    return font;
}

// measure() and output() both use these flags, so text is painted with the same wrapping mode it
// was measured with.
int reportTextFlags(const ReportItem& item)
{
    int flags = 0;
    switch (item.align) {
    case ReportItem::HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case ReportItem::HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case ReportItem::HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (item.valign) {
    case ReportItem::VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case ReportItem::VAlign::Middle:
        flags |= Qt::AlignVCenter;
        break;
    case ReportItem::VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags | (item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// A value as an amount of money, when it is a number.
ReportLayout Report::layout() const
{
    // The time is read once, so both passes expand the same date and time texts.
    const QDateTime now = m_printTime.isValid() ? m_printTime : Clock::now();
    // Twice: [#PAGES] is known once the pages are.
    const int pages = int(Layouter(*this, now, 0).run().pages.size());
    // A fresh Layouter, since the first one has used up its state. For three pages the first pass
    // showed 1, 2 and 3 as the total; this one shows 3 on all of them.
    return Layouter(*this, now, pages).run();
}

void paintReportPage(QPainter& painter, const LaidOutPage& page, double dotsPerMm)
{
    // Only rectangles and line widths are scaled here. Fonts are set as they are, so the
    // resolution of the painter's device has to match dotsPerMm.
    const auto px = [dotsPerMm](const QRectF& r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    for (const PageElement& e : page.elements) {
        switch (e.kind) {
        case PageElement::Kind::Text:
            painter.setFont(e.font);
            painter.setPen(Qt::black);
            painter.drawText(px(e.rect), e.flags, e.text);
            break;
        case PageElement::Kind::Line:
        case PageElement::Kind::Frame: {
            // At least one dot wide: a 0.1 mm line at 96 dpi would be about 0.38 dots.
            QPen pen(Qt::black, qMax(1.0, e.lineWidth * dotsPerMm));
            pen.setStyle(e.dashed ? Qt::DashLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QRectF r = px(e.rect);
            if (e.kind == PageElement::Kind::Line)
                painter.drawLine(r.topLeft(), r.bottomRight());
            else
                painter.drawRect(r);
            break;
        }
        }
    }
}

QImage renderReportPage(const ReportLayout& layout, int page, double dpi)
{
    const double dpmm = dpi / kMmPerInch;
    // A side of zero would make a null image, hence at least one pixel. A width of 210 mm at 96
    // dpi gives 794.
    QImage image(qMax(1, qRound(layout.pageSize.width() * dpmm)),
                 qMax(1, qRound(layout.pageSize.height() * dpmm)), QImage::Format_RGB32);
    // The image must carry its resolution before the painter opens on it, because fonts sized in
    // physical units follow the device's resolution.
    image.setDotsPerMeterX(qRound(dpmm * 1000));
    image.setDotsPerMeterY(qRound(dpmm * 1000));
    image.fill(Qt::white);
    // A page index out of range gives a blank white image of the page's size. The inner block also
    // ends the painter before the image is returned.
    if (page >= 0 && page < layout.pages.size()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintReportPage(painter, layout.pages[page], dpmm);
    }
    return image;
}

} // namespace zd
