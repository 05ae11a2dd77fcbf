/*
 * Holds a template with the values of one run and sends the result to a PDF, a printer or the
 * preview. The PDF and printer paths meet in paintAll(): layout() gives the pages in millimetres,
 * the device is set to the same paper without margins, and each page is drawn at the device's own
 * resolution. Each output call lays the report out as it stands at that moment, so variables and
 * datasets are bound first.
 */
#include "platform/report/Report.h"

#include "platform/data/ClientDataSet.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/ModalRun.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace zd {

namespace {

constexpr double kPdfDpi = 600;

QPageLayout pageLayoutOf(const ReportLayout& layout, const QString& name)
{
    // ExactMatch keeps the size the layout asks for, such as the length of a continuous page,
    // instead of snapping to a near standard paper.
    const QPageSize size(layout.pageSize, QPageSize::Millimeter, name, QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page; false when the device could not be painted on.
bool paintAll(QPagedPaintDevice& device, const ReportLayout& layout)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // At 600 dpi this is about 23.6 dots to the millimetre.
    const double dpmm = device.logicalDpiX() / 25.4;
    for (int i = 0; i < layout.pages.size(); ++i) {
        // begin() has already opened the first page, so a new one is asked for only between pages.
        if (i > 0)
            device.newPage();
        paintReportPage(painter, layout.pages[i], dpmm);
    }
    return painter.end();
}

} // namespace

Report::Report(ReportTemplate reportTemplate, QString sourcePath)
    : m_template(std::move(reportTemplate)), m_sourcePath(std::move(sourcePath))
{
}

void Report::bindDataSet(const QString& name, const ClientDataSet& dataSet, const RowFilter& keep)
{
    DataPacket copy;
    // An inactive dataset is still bound, with no fields and no rows, so dataSet() finds the name.
    if (dataSet.active()) {
        for (int i = 0; i < dataSet.fieldCount(); ++i)
            copy.fields.append(dataSet.field(i).def());
        for (int r = 0; r < dataSet.recordCount(); ++r) {
            const RecordRef record = dataSet.record(r);
            if (keep && !keep(record))
                continue;
            PacketRow row;
            row.reserve(copy.fields.size());
            for (int c = 0; c < copy.fields.size(); ++c)
                row.append(record.value(c));
            copy.rows.append(row);
        }
    }
    bindDataSet(name, std::move(copy));
}

void Report::bindDataSet(const QString& name, DataPacket rows)
{
    // The packet's changes are dropped and only its rows kept. Binding a name again, in whatever
    // case, replaces what it had.
    rows.changes.reset();
    m_dataSets.insert(name.toUpper(), std::move(rows));
}

const DataPacket* Report::dataSet(const QString& name) const
{
    // The pointer leads into the map, so it is good only while that entry stays there.
    const auto it = m_dataSets.constFind(name.toUpper());
    return it == m_dataSets.cend() ? nullptr : &*it;
}

bool Report::writePdf(const QString& path, QString* error) const
{
    const ReportLayout pages = layout();
    QPdfWriter writer(path);
    writer.setResolution(int(kPdfDpi));
    writer.setTitle(m_template.name);
    writer.setCreator(QStringLiteral("Marovi_Zaduva"));
    writer.setPageLayout(pageLayoutOf(pages, m_template.name));
    if (!paintAll(writer, pages)) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + path;
        return false;
    }
    return true;
}

bool Report::printTo(QPrinter& printer, QString* error) const
{
    const ReportLayout pages = layout();
    // Full page puts the painter's origin at the paper's corner, from which the positions in the
    // layout are counted, not at the printable area.
    printer.setFullPage(true);
    printer.setDocName(m_template.name);
    printer.setPageLayout(pageLayoutOf(pages, m_template.name));
    if (!paintAll(printer, pages)) {
        if (error)
            *error = QStringLiteral("打印机“") + printer.printerName() + QStringLiteral("”无法打印。");
        return false;
    }
    return true;
}

bool Report::print(QString* error) const
{
    const QString name = choosePrinter(m_template.printer, QPrinterInfo::availablePrinterNames(),
                                       QPrinterInfo::defaultPrinterName());
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有可用的打印机，报表未打印。");
        return false;
    }
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    return printTo(printer, error);
}

int Report::preview(QWidget* parent) const
{
    ReportPreview dialog(*this, parent);
    return execModal(dialog);
}

QString choosePrinter(const QString& wanted, const QStringList& installed, const QString& defaultPrinter)
{
    if (!wanted.isEmpty() && installed.contains(wanted))
        return wanted;
    if (!defaultPrinter.isEmpty() && installed.contains(defaultPrinter))
        return defaultPrinter;
    return installed.isEmpty() ? QString() : installed.first();
}

} // namespace zd
