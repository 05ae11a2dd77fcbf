#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "每日提醒": every reminder due today with the system parameters' day windows, loaded when the
// window is made; its box decides whether the list opens at start.
class TF_Everyday : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Everyday(QWidget* parent = nullptr);

    bool load();

    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QCheckBox* CheckBox1; // 系统运行时显示每日提醒
    QPushButton* BitBtn1; // 退出
};
