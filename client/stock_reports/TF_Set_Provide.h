#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// The suppliers: every one with the disabled shown, else the usable ones; a search text matches
// number, name, initials or telephone and, with the disabled shown, is the only condition.
QString provideQuerySql(bool showDisabled, const QString& search);

// "供货商设置": the supplier list.
class TF_Set_Provide : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Set_Provide(QWidget* parent = nullptr);

    QLineEdit* Edit1;     // 供货商编号或名称
    QCheckBox* CheckBox1; // 显示禁用供货商
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 添加
    QPushButton* BitBtn3; // 修改
    QPushButton* BitBtn4; // 删除
    QPushButton* BitBtn5; // 导出
    QPushButton* BitBtn6; // 打印
    QPushButton* BitBtn7; // 退出
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Provide;
    QStatusBar* StatusBar1;

    void query();
    void add();
    void modify();
    void remove();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The usable suppliers again, the list on that number.
    void reloadAt(const QString& number);
};
