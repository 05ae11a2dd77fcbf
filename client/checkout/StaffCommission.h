#pragma once

#include "platform/data/Currency.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
class MoneyEdit;
} // namespace zd

// The commission programs of a staff category for an item (Deduct_Type, Deduct_Proportion,
// Deduct_Money, Deduct_bz of Deduct_Program) into the dataset; zt 1 service, 2 product.
bool Select_Stafftc_Hyxf(zd::ClientDataSet& CDS, const QString& Staff_Lb, const QString& T_id, int zt);

// The group "员工提成" of the line dialogs: finding staff, their commission for the item by their
// category's program, and the dialog's own staff list CDS_Ygtc1 (Staff_Name, bz, tcbl, tcje, tclx).
class StaffCommission : public QWidget
{
    Q_OBJECT
public:
    // `kind` reads the programs (1 service, 2 product); `unitPrice` is the dialog's unit price,
    // the base of a percentage. With `percentageKeepsRate` a percentage row stores its rate and
    // an amount of 0 (package services).
    StaffCommission(int kind, std::function<zd::Currency()> unitPrice, bool percentageKeepsRate,
                    QWidget* parent = nullptr);

    void setItemCode(const QString& code) { m_itemCode = code; }

    QLineEdit* AdvEditBtn1;      // 服务员工：
    QToolButton* SpeedButton1;   // the search box's button
    QLabel* Label_Tc;            // 提成金额： / 提成比例：
    zd::MoneyEdit* AdvEdit_Tcje; // the amount or percentage
    QLabel* Label_Unit;          // 元 / %
    QLabel* Label_Wtc;           // 该员工没有提成
    QPushButton* BitBtn1;        // 添加
    zd::DataGrid* DBGridEh1;     // the staff list
    QMenu* PopupMenu1;           // the staff list's "删除"
    QWidget* Panel1;             // the search result panel
    zd::DataGrid* DBGridEh2;
    QPushButton* TransparentButton1; // 选中
    QPushButton* TransparentButton2; // 取消
    zd::ClientDataSet* CDS_Ygtc1;
    zd::ClientDataSet* CDS_Ygxx;

    // Staff of the operator's branch in service whose number, name or name code begins with it.
    void search(const QString& text);
    // The current result into the box with its program (or the note when there is none).
    void pickStaff();
    // "添加": the checks and one row in the staff list.
    void addStaff();
    // Removes the current staff row after the question.
    void removeStaff();
    // A row as the bill's commission rows hold it, for changing a line.
    void appendRow(const QString& name, const QString& bz, zd::Currency tcbl, zd::Currency tcje, int tclx);
    // The names of the list, each followed by ";".
    QString staffNames() const;
    // Enter in each of the dialog's fields moves the focus to the next, from the last one to the
    // staff search box.
    void leadEnterHere(const QList<QWidget*>& fields);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResults(bool focusGrid);
    void hideResults();

    int m_kind;
    std::function<zd::Currency()> m_unitPrice;
    bool m_percentageKeepsRate;
    QString m_itemCode;
    bool m_settingName = false;
    QList<QWidget*> m_enterFields;
};

// A line dialog's layout: its two groups side by side, the staff group below, then its buttons.
void layOutLineDialog(QWidget* dialog, QWidget* left, QWidget* right, StaffCommission* staff, QPushButton* ok,
                      QPushButton* cancel);

// The staff rows of a line dialog (Staff_Name, tclx, tcbl, tcje, bz) appended to the bill's
// commission rows for the line with that key and item code; zt 1 service, 2 product, 3 package.
void appendCommissionRows(const zd::ClientDataSet& staffRows, zd::ClientDataSet& commission, qint64 key,
                          const QString& code, int zt);
