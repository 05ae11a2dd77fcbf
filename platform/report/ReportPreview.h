#pragma once

#include "platform/report/Report.h"

#include <QDialog>

class QLabel;
class QScrollArea;
class QToolButton;

namespace zd {

// The preview of one report: a page at a time, zoom, page keys, print and export to PDF. It keeps
// its own copy of the report, laid out once when it opens, so its datasets live until it closes.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(const Report& report, QWidget* parent = nullptr);

    int pageCount() const { return int(m_layout.pages.size()); }
    // From 0.
    int currentPage() const { return m_page; }
    // 1.0 is the paper's own size on a 96 dpi screen.
    double zoom() const { return m_zoom; }
    const ReportLayout& pageLayout() const { return m_layout; }

    void showPage(int page);
    void nextPage() { showPage(m_page + 1); }
    void priorPage() { showPage(m_page - 1); }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // The zoom at which the page fills the width of the view.
    void fitWidth();
    // The print dialog, then every page on the printer chosen there.
    void printReport();
    // A file dialog, then the report as a PDF file.
    void exportPdf();

private:
    void render();
    QToolButton* addButton(const QString& name, const QString& text);

    Report m_report;
    ReportLayout m_layout;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QWidget* m_bar = nullptr;
};

} // namespace zd
