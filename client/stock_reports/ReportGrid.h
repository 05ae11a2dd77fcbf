#pragma once

#include "platform/ui/DataGridModel.h"

#include <QString>
#include <functional>

class QDialog;
class QPushButton;

// A titled column with its footer: a sum, a count or a fixed text, and a number pattern.
zd::GridColumn footedColumn(const QString& fieldName, const QString& title, int width, zd::FooterKind footer,
                            const QString& format = {}, const QString& footerText = {});

// The product sale rows: day, product, category, unit, price, pieces and amount (summed), with
// cost and profit when asked, and the operator.
QList<zd::GridColumn> productSaleColumns(const QString& dayTitle, bool withCost);

// The report windows' keys: F5 prints, F6 exports (Esc closes every dialog), with the buttons'
// hints "快捷键是：…"; no button takes Enter, which belongs to the fields.
void setReportKeys(QDialog* window, QPushButton* print, QPushButton* exportButton, QPushButton* quit,
                   std::function<void()> onPrint, std::function<void()> onExport);
