/*
 * Shows a laid-out report in a dialog, one page at a time, with zooming, printing and PDF export.
 * The constructor builds the layout, the toolbar and the shortcuts, then draws the first page.
 * Page and zoom requests end in showPage() or setZoom(), which clamp the value, return early when
 * nothing changes and otherwise redraw through render(). Printing and exporting start from
 * m_report, not from the image on screen, so the zoom has no effect on them.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/PrintUnits.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace zd {

namespace {

// From 1.0, six steps in reach about 3.81 and the seventh is cut to 4.0. Stepping out from there
// gives 3.2, so a clamped step is not undone exactly.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.25;

// Shared by all previews in the process and not stored anywhere, so it starts out empty on each
// run.
QString lastPdfFolder;

} // namespace

ReportPreview::ReportPreview(const Report& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    // Laid out once: the pages printed or exported from here are the pages shown.
    if (!m_report.printTime().isValid())
        m_report.setPrintTime(Clock::now());
    // The print time has to be set on m_report before this call. A report that arrives with a
    // valid time keeps it.
    m_layout = m_report.layout();
    setObjectName(QStringLiteral("ReportPreview"));
    const QString name = m_report.reportTemplate().name;
    setWindowTitle(name.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + name);
    resize(900, 760);

    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 4, 4, 4);
    connect(addButton(QStringLiteral("btnFirst"), QStringLiteral("首页")), &QToolButton::clicked, this,
            [this] { showPage(0); });
    connect(addButton(QStringLiteral("btnPrior"), QStringLiteral("上一页")), &QToolButton::clicked, this,
            &ReportPreview::priorPage);
    m_pageLabel = new QLabel(m_bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(m_pageLabel);
    connect(addButton(QStringLiteral("btnNext"), QStringLiteral("下一页")), &QToolButton::clicked, this,
            &ReportPreview::nextPage);
    connect(addButton(QStringLiteral("btnLast"), QStringLiteral("末页")), &QToolButton::clicked, this,
            [this] { showPage(pageCount() - 1); });
    bar->addSpacing(16);
    connect(addButton(QStringLiteral("btnZoomOut"), QStringLiteral("缩小")), &QToolButton::clicked, this,
            &ReportPreview::zoomOut);
    m_zoomLabel = new QLabel(m_bar);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    bar->addWidget(m_zoomLabel);
    connect(addButton(QStringLiteral("btnZoomIn"), QStringLiteral("放大")), &QToolButton::clicked, this,
            &ReportPreview::zoomIn);
    connect(addButton(QStringLiteral("btnFitWidth"), QStringLiteral("页宽")), &QToolButton::clicked, this,
            &ReportPreview::fitWidth);
    connect(addButton(QStringLiteral("btnActual"), QStringLiteral("原始大小")), &QToolButton::clicked, this,
            [this] { setZoom(1.0); });
    bar->addSpacing(16);
    connect(addButton(QStringLiteral("btnPrint"), QStringLiteral("打印")), &QToolButton::clicked, this,
            &ReportPreview::printReport);
    connect(addButton(QStringLiteral("btnPdf"), QStringLiteral("导出PDF")), &QToolButton::clicked, this,
            &ReportPreview::exportPdf);
    bar->addStretch();
    connect(addButton(QStringLiteral("btnClose"), QStringLiteral("关闭")), &QToolButton::clicked, this,
            &QDialog::reject);

    // Created without a parent because setWidget() below hands it to the scroll area. The scroll
    // area does not resize its widget by default, so the label keeps the size render() gives it.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_scroll, 1);

    // The dialog owns the shortcuts, and they run the same methods as the buttons, so both obey
    // the same limits.
    const auto key = [this](const QKeySequence& seq, auto slot) {
        connect(new QShortcut(seq, this), &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_PageDown), [this] { nextPage(); });
    key(QKeySequence(Qt::Key_PageUp), [this] { priorPage(); });
    key(QKeySequence(Qt::Key_Home), [this] { showPage(0); });
    key(QKeySequence(Qt::Key_End), [this] { showPage(pageCount() - 1); });
    key(QKeySequence::ZoomIn, [this] { zoomIn(); });
    key(QKeySequence::ZoomOut, [this] { zoomOut(); });
    key(QKeySequence::Print, [this] { printReport(); });

    // Must come last: render() uses the labels, the view and the page buttons made above.
    render();
}

// Appends to the toolbar's layout at once, so the order of calls in the constructor is the order
// on screen. m_bar must already have its layout.
QToolButton* ReportPreview::addButton(const QString& name, const QString& text)
{
    auto* b = new QToolButton(m_bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_bar->layout()->addWidget(b);
    return b;
}

void ReportPreview::showPage(int page)
{
    // The inner qMax keeps the range valid for a layout without pages, where the only index
    // allowed is 0. On the last of 3 pages nextPage() asks for 3, gets 2 and returns below,
    // leaving the scroll position alone.
    const int p = qBound(0, page, qMax(0, pageCount() - 1));
    if (p == m_page)
        return;
    m_page = p;
    render();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    const double z = qBound(kMinZoom, zoom, kMaxZoom);
    // The comparison is relative and would be useless near zero, but both values are at least
    // kMinZoom.
    if (qFuzzyCompare(z, m_zoom))
        return;
    m_zoom = z;
    render();
}

void ReportPreview::zoomIn()
{
    setZoom(m_zoom * kZoomStep);
}

void ReportPreview::zoomOut()
{
    setZoom(m_zoom / kZoomStep);
}

void ReportPreview::fitWidth()
{
    // Millimetres to pixels at zoom 1.0: at 96 dpi, A4 is 210 / 25.4 * 96, about 794 pixels. A
    // viewport 900 wide leaves 876, a zoom of about 1.10.
    const double paperPx = m_layout.pageSize.width() / 25.4 * kScreenDpi;
    const double room = m_scroll->viewport()->width() - 24;
    if (paperPx > 0 && room > 0)
        setZoom(room / paperPx);
}

void ReportPreview::render()
{
    // Draws in device pixels and shows in logical ones. At ratio 2 and zoom 1.25, 96 dpi becomes
    // 240; setting the ratio on the image and dividing the label's size by it bring the page back
    // to its intended size.
    const double ratio = devicePixelRatioF();
    QImage image = renderReportPage(m_layout, m_page, kScreenDpi * m_zoom * ratio);
    image.setDevicePixelRatio(ratio);
    m_view->setPixmap(QPixmap::fromImage(image));
    m_view->resize(image.size() / ratio);
    m_pageLabel->setText(
        QStringLiteral("第%1页/共%2页").arg(QString::number(m_page + 1), QString::number(pageCount())));
    m_zoomLabel->setText(QString::number(qRound(m_zoom * 100)) + QLatin1Char('%'));
    // The names must match those given to addButton(), as findChild() returns null for an unknown
    // one.
    findChild<QToolButton*>(QStringLiteral("btnFirst"))->setEnabled(m_page > 0);
    findChild<QToolButton*>(QStringLiteral("btnPrior"))->setEnabled(m_page > 0);
    findChild<QToolButton*>(QStringLiteral("btnNext"))->setEnabled(m_page + 1 < pageCount());
    findChild<QToolButton*>(QStringLiteral("btnLast"))->setEnabled(m_page + 1 < pageCount());
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    const QString name =
        choosePrinter(m_report.reportTemplate().printer, QPrinterInfo::availablePrinterNames(),
                      QPrinterInfo::defaultPrinterName());
    if (!name.isEmpty())
        printer.setPrinterName(name);
    // The dialog edits this same printer object, so printTo() below gets the user's choices.
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    if (execModal(dialog) != QDialog::Accepted)
        return;
    QString error;
    if (!m_report.printTo(printer, &error))
        MessageBox::showError(error);
}

void ReportPreview::exportPdf()
{
    const QString base =
        m_report.reportTemplate().name.isEmpty() ? QStringLiteral("report") : m_report.reportTemplate().name;
    const QString folder = lastPdfFolder.isEmpty() ? QDir::homePath() : lastPdfFolder;
    QFileDialog dialog(this, QStringLiteral("导出PDF"), QDir(folder).filePath(base + QStringLiteral(".pdf")),
                       QStringLiteral("*.pdf"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Remembered before writing, so the next export starts in this folder even if this one fails.
    lastPdfFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!m_report.writePdf(path, &error)) {
        MessageBox::showError(error);
        return;
    }
    MessageBox::showMessage(QStringLiteral("导出完成！"));
}

} // namespace zd
