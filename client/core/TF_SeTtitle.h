#pragma once

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;
namespace zd {
class DataGrid;
}

// The column chooser "设置显示列": every column of the grid in display order, ticked when shown.
class TF_SeTtitle : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SeTtitle(zd::DataGrid* grid, QWidget* parent = nullptr);

    QListWidget* CheckListBox1;
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出

    // "保存": every column's visibility from its tick, and the window ends with OK.
    void save();

private:
    QPointer<zd::DataGrid> m_grid;
};

// The column chooser for a grid, after the right System 8; true when the operator saved.
bool SeTtitle(zd::DataGrid* grid);
