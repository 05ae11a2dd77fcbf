/*
 * Ties entry names to the stock and report windows by handing the window table a function for each
 * name that makes the window under a given parent. Two names go in as section frames, the others
 * as windows. Some names share a window class, either opening it alike or on another page.
 */
#include "client/stock_reports/StockReportsWindows.h"

#include "client/core/WindowTable.h"
#include "client/stock_reports/TF_R_Hyxffx.h"
#include "client/stock_reports/TF_R_Hyxftj.h"
#include "client/stock_reports/TF_R_Ygtc.h"
#include "client/stock_reports/TF_R_Zhtj.h"
#include "client/stock_reports/TF_Report.h"
#include "client/stock_reports/TF_Set_Provide.h"
#include "client/stock_reports/TF_Spxstj.h"
#include "client/stock_reports/TF_Stock.h"
#include "client/stock_reports/TF_Stock_Beginning.h"
#include "client/stock_reports/TF_Stock_Exchange.h"
#include "client/stock_reports/TF_Stock_Select.h"
#include "client/stock_reports/TF_cgjhtj.h"
#include "client/stock_reports/TF_jb.h"
#include "client/stock_reports/TF_jbjl.h"
#include "client/stock_reports/TF_kcpd.h"
#include "client/stock_reports/TF_spxshz.h"
#include "client/stock_reports/TF_ygyj.h"
#include "client/stock_reports/TFjh.h"
#include "client/stock_reports/TFspChange.h"
#include "client/stock_reports/TFth.h"

namespace {

// The movement query's callers run its query before it shows.
QDialog* movementQuery(QWidget* parent)
{
    // The query runs on the finished window, before the caller gets it back, so its rows are
    // requested without a click.
    auto* window = new TFspChange(parent);
    window->query();
    return window;
}

} // namespace

// Has to run before an entry is looked up by name. The functions capture nothing, so they hold no
// reference to anything local here.
void registerStockReportsWindows()
{
    registerSectionFrame(QStringLiteral("TF_Stock"), [](QWidget* parent) { return new TF_Stock(parent); });
    registerSectionFrame(QStringLiteral("TF_Report"), [](QWidget* parent) { return new TF_Report(parent); });
    registerWindow(QStringLiteral("N21"), [](QWidget* parent) { return new TF_R_Zhtj(parent); });
    registerWindow(QStringLiteral("N9"), [](QWidget* parent) { return new TFjh(parent); });
    registerWindow(QStringLiteral("N10"), [](QWidget* parent) { return new TFth(parent); });
    // N13 and N14 open the same class; only the page passed to the constructor differs, entry here
    // and records for N14.
    registerWindow(QStringLiteral("N13"), [](QWidget* parent) {
        return new TF_Stock_Exchange(parent, TF_Stock_Exchange::EntryPage);
    });
    registerWindow(QStringLiteral("N14"), [](QWidget* parent) {
        return new TF_Stock_Exchange(parent, TF_Stock_Exchange::RecordPage);
    });
    registerWindow(QStringLiteral("N42"), [](QWidget* parent) { return new TF_cgjhtj(parent); });
    registerWindow(QStringLiteral("N49"), [](QWidget* parent) { return new TF_kcpd(parent); });
    registerWindow(QStringLiteral("AdvShapeButton2"), [](QWidget* parent) { return new TF_jb(parent); });
    registerWindow(QStringLiteral("N20"), [](QWidget* parent) { return new TF_jbjl(parent); });
    registerWindow(QStringLiteral("N16"), [](QWidget* parent) { return new TF_R_Hyxftj(parent); });
    registerWindow(QStringLiteral("N18"), [](QWidget* parent) { return new TF_R_Hyxffx(parent); });
    registerWindow(QStringLiteral("N7"), [](QWidget* parent) { return new TF_Set_Provide(parent); });
    registerWindow(QStringLiteral("N8"), [](QWidget* parent) { return new TF_Stock_Beginning(parent); });
    // Both names open the same stock query. The loop variable is a plain pointer, so the name is
    // converted with fromLatin1; QStringLiteral takes literals only.
    for (const char* entry : {"N11", "F_Report1.AdvShapeButton8"})
        registerWindow(QString::fromLatin1(entry),
                       [](QWidget* parent) { return new TF_Stock_Select(parent); });
    // Passes the named function instead of a bare constructor call, so that both entries get the
    // query run first.
    for (const char* entry : {"N12", "F_Report1.AdvShapeButton7"})
        registerWindow(QString::fromLatin1(entry), movementQuery);
    registerWindow(QStringLiteral("N19"), [](QWidget* parent) { return new TF_R_Ygtc(parent); });
    registerWindow(QStringLiteral("F_Report1.AdvShapeButton9"),
                   [](QWidget* parent) { return new TF_ygyj(parent); });
    registerWindow(QStringLiteral("N45"), [](QWidget* parent) { return new TF_spxshz(parent); });
    registerWindow(QStringLiteral("N44"), [](QWidget* parent) { return new TF_Spxstj(parent); });
}
