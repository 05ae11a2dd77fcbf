#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The staff category dialog "员工类别设置": the categories in an editable grid; "保存" sends the
// dataset with its change log to Update_Staff_Lb and ends with OK; "退出" drops what was not
// saved.
class TF_B_Staff_lb : public QDialog
{
    Q_OBJECT
public:
    explicit TF_B_Staff_lb(QWidget* parent = nullptr);

    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QPushButton* BitBtn1; // 添加
    QPushButton* BitBtn2; // 修改
    QPushButton* BitBtn3; // 删除
    QPushButton* BitBtn4; // 保存
    QPushButton* BitBtn5; // 退出

    static QString categoriesSql();

    bool load();
    void addCategory();
    void editCategory();
    // Refused while an employee has the category under the name it was loaded with.
    bool deleteCategory();
    bool save();

protected:
    void reject() override;

private:
    void postPending();

    // The names as loaded, by id: a delete checks these, not an unsaved edit.
    QHash<qint64, QString> m_loadedNames;
};
