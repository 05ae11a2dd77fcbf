#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace zd {

class DataGrid;

// Prints a grid as it is shown: the title on the first page, the column titles on every page, the
// shown columns in display order scaled together to the page width, the footer row after the last
// row, and the page footer on every page. Measures in millimetres. The grid must outlive the printer.
class GridPrinter
{
public:
    // "&[Page]", "&[Pages]", "&[Date]" and "&[Time]" are filled in.
    static const QString kDefaultPageFooter;

    explicit GridPrinter(const DataGrid& grid);

    void setTitle(const QString& title) { m_title = title; }
    QString title() const { return m_title; }
    void setPageFooter(const QString& text) { m_pageFooter = text; }
    QString pageFooter() const { return m_pageFooter; }
    // The time printed in the page footer; the current time (Clock::now) when not set.
    void setPrintTime(const QDateTime& time) { m_time = time; }
    void setPageLayout(const QPageLayout& layout) { m_layout = layout; }
    QPageLayout pageLayout() const { return m_layout; }

    // The text of the page footer for a page: dates as yyyy-MM-dd, times as HH:mm:ss.
    static QString expandFooter(const QString& text, int page, int pages, const QDateTime& time);

    // Pages the grid takes on a device with this page layout.
    int pageCount(QPagedPaintDevice& device) const;
    // Rows of data on a full page after the first.
    int rowsPerPage(QPagedPaintDevice& device) const;
    // Paints every page on the device (its page layout is taken from the printer's own settings
    // for a QPrinter, else from pageLayout()); the number of pages.
    int print(QPagedPaintDevice& device) const;
    // False with a message when the file could not be written.
    bool writePdf(const QString& path, QString* error = nullptr) const;
    // The print preview, run through execModal; its result.
    int preview(QWidget* parent = nullptr) const;

private:
    struct Metrics;
    Metrics measure(QPagedPaintDevice& device, QPainter* painter) const;
    void paintPage(QPainter& p, const Metrics& m, int page, int pages, int firstRow, int rowCountOnPage,
                   bool withFooterRow) const;

    const DataGrid& m_grid;
    QString m_title;
    QString m_pageFooter = kDefaultPageFooter;
    QDateTime m_time;
    QPageLayout m_layout;
};

} // namespace zd
