#pragma once

#include <QDialog>

class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The operator list "操作员设置": every operator with his branch; add, modify and delete
// through the operator editor. "admin" is neither modified nor deleted here.
class TF_User : public QDialog
{
    Q_OBJECT
public:
    explicit TF_User(QWidget* parent = nullptr);

    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QPushButton* BitBtn1; // 增加
    QPushButton* BitBtn2; // 修改
    QPushButton* BitBtn3; // 删除
    QPushButton* BitBtn4; // 退出

    // Every row of Users into CDS; false (the call layer has spoken) leaves CDS as it was.
    bool query();
    // "增加": the editor for a new operator; after OK the list again, on its last row.
    void add();
    // "修改": the editor on the current operator; after OK the list again, on the same id.
    void modify();
    // "删除": after the question, the current operator's row on the server and in the grid.
    void remove();
};
