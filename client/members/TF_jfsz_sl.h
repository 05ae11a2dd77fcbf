#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "按数量积分设置": the active services and products with their points per piece, each set in
// "积分设置" (TF_jfsz_set). Empty until the first query.
class TF_jfsz_sl : public QDialog
{
    Q_OBJECT
public:
    explicit TF_jfsz_sl(QWidget* parent = nullptr);
    ~TF_jfsz_sl() override;

    bool query();
    // "设置" on the current row; the row takes what was saved.
    void setPoints();

    QComboBox* ComboBox1; // 所有, 服务项目, 产品
    QLineEdit* Edit1;
    QPushButton* BitBtn_Query;
    QPushButton* BitBtn1; // 设置
    QPushButton* BitBtn2; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QStatusBar* StatusBar1;
};
