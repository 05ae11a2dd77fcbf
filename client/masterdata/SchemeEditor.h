#pragma once

#include "client/masterdata/SchemeConfig.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// The item a scheme is set for, as the window's item grid has it.
struct SchemeItem
{
    int zt = 0;
    QString code;
    QString name;
    zd::Currency price;
    QString category; // the category code of a service or product
};

// The scheme editor ("促销方案设置", "提成方案设置"): one rule for every target or one per card
// type / staff category, the scope of the save and, for promotions, the validity dates. Sends
// the header and every per-target row to the scheme's server method.
class SchemeEditor : public QDialog
{
    Q_OBJECT
public:
    explicit SchemeEditor(const SchemeConfig& config, QWidget* parent = nullptr);

    QGroupBox* GroupBox1; // the item
    QLabel* Label1;       // 项目编号：
    QLineEdit* Edit1;
    QLabel* Label2; // 项目名称：
    QLineEdit* Edit2;
    QLineEdit* Edit3; // 售    价：
    QGroupBox* GroupBox2;
    QRadioButton* RadioButton1; // unified
    QRadioButton* RadioButton2; // per target
    QStackedWidget* PageControl1;
    QComboBox* ComboBox1; // the unified type
    zd::NumberEdit* Edit4;
    QLabel* Label_Unit;
    QLabel* Label_Hint;
    zd::DataGrid* DBGridEh1; // the per-target rows
    QPushButton* BitBtn3;    // 方案设置
    QComboBox* ComboBox2;    // 保存方式： (promotions)
    QCheckBox* CheckBox2;    // the scope box (commission)
    QCheckBox* CheckBox1;    // 促销方案有效期
    QDateEdit* DateEdit1;
    QDateEdit* DateEdit2;
    QPushButton* BitBtn1; // 保存(F5)
    QPushButton* BitBtn2; // 退出(Esc)
    zd::ClientDataSet* CDS_Dj;
    zd::ClientDataSet* CDS_Rows; // CDS_Yhfa / CDS_Tcfa

    // Captions, the item, the scope list, the dates and the choice of the first detail row, and
    // a copy of every detail row.
    void prepare(const SchemeItem& item, zd::ClientDataSet& details);
    // "方案设置": the row dialog for the current per-target row.
    void editRow();
    // "保存(F5)": the checks, the two packets and the call; OK when the server saved.
    bool save();

private:
    void unifiedTypeChanged(int type);
    void showChoice();

    const SchemeConfig& m_config;
    SchemeItem m_item;
};
