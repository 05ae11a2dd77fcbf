#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "会员信息": the member list. Members are searched, added, modified, deleted, printed, exported
// and imported, moved to a new card, reported lost and restored, given another card type, and
// their package items and photos looked at.
class TF_Member_Basic : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Basic(QWidget* parent = nullptr);

    // The base query without a WHERE clause; the query builder gets it too.
    static QString baseSql();

    // "查询": the usable members, narrowed by branch, card type and search text.
    bool query();
    // The status menu: -1 every member, else Member_zt 0, 1 or 2; the other conditions as for
    // query(). Adding and modifying run the last of the two again.
    bool queryStatus(int status);
    // "高级查询": the query builder over the base query into the list.
    void advancedQuery();
    void add();
    void modify();
    void remove();
    void print();
    void exportList();
    void importMembers();
    void importUses();
    // "会员换卡": on OK the row takes the new number without a re-query.
    void changeCard();
    // "会员挂失" and "会员解挂".
    void reportLoss();
    void reverseLoss();
    // "修改会员卡类型": on OK the row takes the new type.
    void changeCardType();
    // "显示套餐": shows or hides the package panel.
    void togglePackages();
    void showPhotos();
    // F12: a card read into the search field, then the query.
    void readCard();

    QComboBox* ComboBox1;      // 会员卡类型
    QLineEdit* Edit1;          // 会员卡号或姓名
    QPushButton* BitBtn1;      // 查询
    QCheckBox* CheckBox1;      // 显示所有店会员
    QPushButton* Label_Query;  // 高级查询
    QPushButton* SpeedButton1; // the status menu
    QMenu* PopupMenu_Status;
    QPushButton* ToolButton1; // 增加
    QPushButton* ToolButton2; // 修改
    QPushButton* ToolButton3; // 删除
    QPushButton* ToolButton4; // 打印
    QPushButton* ToolButton5; // 导出
    QPushButton* ToolButton6; // 导入
    QPushButton* ToolButton7; // 其它
    QPushButton* ToolButton8; // 退出
    QAction* N_ShowPackages;  // 显示套餐, ticked while the panel shows
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QFrame* Panel_Package;
    QLabel* Label_Package;
    QPushButton* SpeedButton_Close;
    zd::DataGrid* DBGridEh2;
    zd::ClientDataSet* CDS_Package;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    bool hasRow() const;
    bool runQuery(int status);
    void loadPackages();
    // The current row's Member_ID and Member_Name as the log lines name them.
    QString rowId() const;
    QString rowName() const;
    bool markLoss(bool lost);

    int m_lastStatus = 0;
};
