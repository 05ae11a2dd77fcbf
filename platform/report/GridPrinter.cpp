/*
 * Prints a data grid as a paged table to a PDF file, a printer or a preview. writePdf() and
 * preview() both go through print(), which has measure() work out fonts, column widths and row
 * capacities for the device, then calls paintPage() for each page. Pagination and painting rely on
 * the same Metrics, so a change to the height of the title, header row or page footer must be made
 * in both measure() and paintPage().
 */
#include "platform/report/GridPrinter.h"

#include "platform/report/PrintFont.h"
#include "platform/report/PrintUnits.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalRun.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>

namespace zd {

// The &[...] marks are filled in by expandFooter() for each page.
const QString GridPrinter::kDefaultPageFooter =
    QStringLiteral("第&[Page]页/共&[Pages]页     打印时间：&[Date] &[Time] ");

// The layout worked out for one device; lengths are in that device's pixels, so it cannot be
// reused for a device of another resolution.
struct GridPrinter::Metrics
{
    double width = 0; // device pixels
    double height = 0;
    double dpmm = 0; // device pixels per millimetre
    QFont titleFont;
    QFont bodyFont;
    QFont headFont;
    QFont pageFooterFont;
    double titleH = 0;
    double rowH = 0;
    double pageFooterH = 0;
    // Grid column numbers of the visible columns; widths[i] belongs to columns[i], not to grid
    // column i.
    QList<int> columns;
    QList<double> widths;
    bool footerRow = false;
    // Table rows that fit on the first page, which also carries the title, and on later pages. The
    // header row is already subtracted, while the grid's footer row takes one of these places.
    int rowsFirst = 1;
    int rowsOther = 1;
    int rows = 0;
};

// The default leaves 190 by 277 mm of the A4 sheet for printing.
GridPrinter::GridPrinter(const DataGrid& grid)
    : m_grid(grid), m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter)
{
}

QString GridPrinter::expandFooter(const QString& text, int page, int pages, const QDateTime& time)
{
    QString t = text;
    // The closing bracket is part of each mark, so replacing one cannot damage the other.
    t.replace(QStringLiteral("&[Pages]"), QString::number(pages));
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    t.replace(QStringLiteral("&[Date]"), time.toString(QStringLiteral("yyyy-MM-dd")));
    t.replace(QStringLiteral("&[Time]"), time.toString(QStringLiteral("HH:mm:ss")));
    return t;
}

// With a painter the fonts are measured on its device, without one on the given device; print()
// paints on the same device that pageCount() measures, so both must arrive at the same capacities.
GridPrinter::Metrics GridPrinter::measure(QPagedPaintDevice& device, QPainter* painter) const
{
    Metrics m;
    m.width = device.width();
    m.height = device.height();
    m.dpmm = device.logicalDpiX() / 25.4;
    m.columns = m_grid.visibleColumns();
    double natural = 0;
    for (int c : m.columns)
        natural += m_grid.columnWidth(c);
    const double naturalDevice = natural / kScreenDpi * 25.4 * m.dpmm;
    // Fits the columns to exactly the page width. A grid 380 mm wide on 190 mm gets scale 0.5 and
    // a 4.5 point body font; one 95 mm wide gets scale 2 and keeps 9 points. With no visible width
    // the scale is 1, which avoids dividing by zero.
    const double scale = naturalDevice > 0 ? m.width / naturalDevice : 1.0;
    for (int c : m.columns)
        m.widths.append(m_grid.columnWidth(c) / kScreenDpi * 25.4 * m.dpmm * scale);
    // Wider than the page: everything shrinks together; narrower: the columns widen, the text not.
    const double fontScale = qBound(0.4, scale, 1.0);
    m.titleFont = printFont(14, true);
    m.bodyFont = printFont(9 * fontScale);
    m.headFont = printFont(9 * fontScale, true);
    m.pageFooterFont = printFont(9);
    const auto metrics = [&](const QFont& f) {
        return painter ? QFontMetricsF(f, painter->device()) : QFontMetricsF(f, &device);
    };
    m.titleH = m_title.isEmpty() ? 0 : metrics(m.titleFont).height() * 2.0;
    m.rowH = std::ceil(metrics(m.bodyFont).height() * 1.5);
    m.pageFooterH = metrics(m.pageFooterFont).height() * 2.0;
    m.footerRow = m_grid.footerVisible();
    m.rows = m_grid.model()->rowCount();
    // At height 1000, title 100, rows 40 and page footer 60, the first page holds 800 / 40 = 20
    // rows and later ones 900 / 40 = 22. The minimum of 1 keeps pageCount() from dividing by zero
    // on a very low page.
    m.rowsFirst = qMax(1, int((m.height - m.titleH - m.rowH - m.pageFooterH) / m.rowH));
    m.rowsOther = qMax(1, int((m.height - m.rowH - m.pageFooterH) / m.rowH));
    return m;
}

int GridPrinter::rowsPerPage(QPagedPaintDevice& device) const
{
    return measure(device, nullptr).rowsOther;
}

int GridPrinter::pageCount(QPagedPaintDevice& device) const
{
    const Metrics m = measure(device, nullptr);
    const int needed = m.rows + (m.footerRow ? 1 : 0);
    if (needed <= m.rowsFirst)
        return 1;
    // Rounds up. With capacities 20 and 22, 42 rows and a footer row need 43 places: 23 remain
    // after the first page, and 1 + (23 + 21) / 22 = 3 pages. An empty grid still has one page.
    return 1 + (needed - m.rowsFirst + m.rowsOther - 1) / m.rowsOther;
}

int GridPrinter::print(QPagedPaintDevice& device) const
{
    // A QPrinter keeps its own layout, so a paper or orientation chosen in the preview is
    // respected. Other devices get theirs before measure() reads the page size.
    if (!dynamic_cast<QPrinter*>(&device))
        device.setPageLayout(m_layout);
    QPainter p;
    if (!p.begin(&device))
        return 0;
    const Metrics m = measure(device, &p);
    const int pages = pageCount(device);
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        // The first page exists once the painter has begun; calling newPage() for it too would
        // leave a blank sheet.
        if (page > 1)
            device.newPage();
        const int capacity = page == 1 ? m.rowsFirst : m.rowsOther;
        const int count = qMin(capacity, m.rows - row);
        // pageCount() reserved a place for the footer row, so the last page has one free. With 42
        // rows at capacities 20 and 22, the third page has no data rows and shows just the header
        // and this row.
        const bool footer = m.footerRow && page == pages && count < capacity;
        paintPage(p, m, page, pages, row, count, footer);
        row += count;
    }
    p.end();
    return pages;
}

void GridPrinter::paintPage(QPainter& p, const Metrics& m, int page, int pages, int firstRow,
                            int rowCountOnPage, bool withFooterRow) const
{
    const DataGridModel* model = m_grid.model();
    // At 600 dpi a 0.2 mm line is about 4.7 pixels; the minimum keeps it at least one pixel wide
    // on coarse devices.
    const QPen line(Qt::black, qMax(1.0, 0.2 * m.dpmm));
    const double pad = 0.8 * m.dpmm;
    double y = 0;
    if (page == 1 && !m_title.isEmpty()) {
        p.setFont(m.titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, m.width, m.titleH), Qt::AlignCenter, m_title);
        y = m.titleH;
    }

    // Draws one row of cells for the header, data and footer rows alike. textOf and alignOf
    // receive the grid column number, while the widths go by position. The fill is painted before
    // the border so that it does not cover it.
    const auto drawRow = [&](double top, const QFont& font, const QBrush& fill, auto textOf, auto alignOf) {
        double x = 0;
        p.setFont(font);
        for (int i = 0; i < m.columns.size(); ++i) {
            const QRectF cell(x, top, m.widths[i], m.rowH);
            if (fill.style() != Qt::NoBrush)
                p.fillRect(cell, fill);
            p.setPen(line);
            p.drawRect(cell);
            const QString text = textOf(m.columns[i]);
            if (!text.isEmpty()) {
                // save() and restore() confine the clip to this cell; otherwise it would cut off
                // the borders and text of the following ones.
                p.save();
                p.setClipRect(cell.adjusted(pad / 2, 0, -pad / 2, 0));
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(pad, 0, -pad, 0), int(alignOf(m.columns[i])) | Qt::TextSingleLine,
                           text);
                p.restore();
            }
            x += m.widths[i];
        }
    };

    drawRow(
        y, m.headFont, QColor(0xE0, 0xE0, 0xE0),
        [&](int c) { return model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); },
        [](int) { return Qt::AlignCenter; });
    y += m.rowH;
    for (int r = firstRow; r < firstRow + rowCountOnPage; ++r) {
        drawRow(
            y, m.bodyFont, Qt::NoBrush, [&](int c) { return model->displayText(r, c); },
            [&](int c) {
                // Check columns are centred whatever alignment the model gives for them.
                if (model->isCheckColumn(c))
                    return Qt::Alignment(Qt::AlignCenter);
                const QVariant a = model->data(model->index(r, c), Qt::TextAlignmentRole);
                return a.isValid() ? Qt::Alignment(a.toInt())
                                   : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            });
        y += m.rowH;
    }
    if (withFooterRow) {
        drawRow(
            y, m.headFont, QColor(0xF0, 0xF0, 0xF0), [&](int c) { return m_grid.footerText(c); },
            [&](int c) {
                const GridColumn& col = m_grid.column(c);
                // An alignment set on the column wins; without one, sums and counts go to the
                // right and other texts to the left.
                if (col.alignment)
                    return *col.alignment;
                return (col.footerKind == FooterKind::Sum || col.footerKind == FooterKind::Count)
                           ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                           : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            });
    }

    const QDateTime time = m_time.isValid() ? m_time : Clock::now();
    p.setFont(m.pageFooterFont);
    p.setPen(Qt::black);
    // Uses the strip at the bottom that measure() subtracted from the space for rows.
    p.drawText(QRectF(0, m.height - m.pageFooterH, m.width, m.pageFooterH), Qt::AlignCenter,
               expandFooter(m_pageFooter, page, pages, time));
}

bool GridPrinter::writePdf(const QString& path, QString* error) const
{
    QPdfWriter writer(path);
    // Set before print(), because measure() derives all lengths from the device's resolution.
    writer.setResolution(600);
    writer.setTitle(m_title);
    writer.setPageLayout(m_layout);
    // print() returns 0 only when painting could not begin, since even an empty grid has one page.
    if (print(writer) == 0) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    return true;
}

int GridPrinter::preview(QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_layout);
    printer.setDocName(m_title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("GridPrintPreview"));
    dialog.setWindowTitle(m_title.isEmpty() ? QStringLiteral("打印预览") : m_title);
    // The dialog asks for painting again when its page setup changes, and each time print()
    // measures and paginates anew for the printer it passes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* target) { print(*target); });
    return execModal(dialog);
}

} // namespace zd
