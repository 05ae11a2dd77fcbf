#pragma once

#include "platform/data/DataPacket.h"
#include "platform/report/ReportTemplate.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace zd {

class ClientDataSet;
class RecordRef;

// One thing drawn on a laid-out page, in millimetres from the paper's top left corner.
struct PageElement
{
    enum class Kind
    {
        Text,
        Line, // from rect.topLeft() to rect.bottomRight()
        Frame
    };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    QFont font;
    int flags = 0; // Qt alignment and text flags
    double lineWidth = 0.2;
    bool dashed = false;
};

struct LaidOutPage
{
    QList<PageElement> elements;
};

struct ReportLayout
{
    QSizeF pageSize; // millimetres; every page has it, a continuous page is as long as its content
    QList<LaidOutPage> pages;
};

// A template with the values of one run: named variables and bound datasets. Values are plain
// text and are printed as they are. A report is a value: copies share nothing with the caller's
// datasets, so a preview can outlive them.
//
// Layout: the title bands on the first page, then for each data band its header, one band per row
// and its footer (all left out for a dataset without rows unless printWhenEmpty), then the summary
// bands; a band whose printWhen test fails is left out. A band that does not fit starts a new page,
// where the header of the data band being printed is repeated; a header that would end a page
// without its first row starts the next one instead. The page footer ends every page.
// A wrapping text item grows as its text needs, and the items below it in its band move down;
// framed items that reach the bottom of their band grow with the band.
class Report
{
public:
    using RowFilter = std::function<bool(const RecordRef&)>;

    Report() = default;
    explicit Report(ReportTemplate reportTemplate, QString sourcePath = QString());

    const ReportTemplate& reportTemplate() const { return m_template; }
    // The file the template came from; empty when it was built in code.
    const QString& sourcePath() const { return m_sourcePath; }

    void setVariable(const QString& name, const QString& value) { m_variables.insert(name, value); }
    // Empty when not set.
    QString variable(const QString& name) const { return m_variables.value(name); }
    bool hasVariable(const QString& name) const { return m_variables.contains(name); }
    const QMap<QString, QString>& variables() const { return m_variables; }

    // A copy of the dataset's rows as it shows them (its filter and index order), without the
    // rows `keep` refuses. Names are matched without regard to case.
    void bindDataSet(const QString& name, const ClientDataSet& dataSet, const RowFilter& keep = {});
    void bindDataSet(const QString& name, DataPacket rows);
    // Nothing when no dataset of that name is bound.
    const DataPacket* dataSet(const QString& name) const;
    QStringList dataSetNames() const { return m_dataSets.keys(); }

    // The time [#NOW], [#DATE] and [#TIME] print; the current time (Clock::now) when not set.
    void setPrintTime(const QDateTime& time) { m_printTime = time; }
    QDateTime printTime() const { return m_printTime; }

    ReportLayout layout() const;
    // False with the reason when the file could not be written.
    bool writePdf(const QString& path, QString* error = nullptr) const;
    // Prints every page on that printer at the template's paper size.
    bool printTo(QPrinter& printer, QString* error = nullptr) const;
    // Prints on the printer the template names, else on the default printer.
    bool print(QString* error = nullptr) const;
    // The preview window, run through execModal; it keeps its own copy of the report.
    int preview(QWidget* parent = nullptr) const;

private:
    ReportTemplate m_template;
    QString m_sourcePath;
    QMap<QString, QString> m_variables;
    QMap<QString, DataPacket> m_dataSets; // by upper-case name
    QDateTime m_printTime;
};

// The font an item prints in, with what it leaves open taken from the template's font.
QFont reportFont(const ReportFont& item, const ReportFont& base);
// The item's alignment and wrapping as Qt text flags.
int reportTextFlags(const ReportItem& item);
// Draws one laid-out page at this resolution, the paper's corner at the painter's origin.
void paintReportPage(QPainter& painter, const LaidOutPage& page, double dotsPerMm);
// One page as a white picture at this resolution.
QImage renderReportPage(const ReportLayout& layout, int page, double dpi);
// The printer to use: `wanted` when it is installed, else the default, else any installed one;
// empty when there is none.
QString choosePrinter(const QString& wanted, const QStringList& installed, const QString& defaultPrinter);

} // namespace zd
