#include "client/stock_reports/StockReportsWindows.h"

#include "client/core/WindowTable.h"
#include "client/stock_reports/TF_jb.h"
#include "client/stock_reports/TF_jbjl.h"

void registerStockReportsWindows()
{
    registerWindow(QStringLiteral("AdvShapeButton2"), [](QWidget* parent) { return new TF_jb(parent); });
    registerWindow(QStringLiteral("N20"), [](QWidget* parent) { return new TF_jbjl(parent); });
}
