#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "选择关注公众号用户": the followers of the shop's official account, for binding one to a member.
// OK means the current row of Cds_WeChat is the chosen follower (nickname, OpenID).
class TF_SelectWeChatUser : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SelectWeChatUser(QWidget* parent = nullptr);

    zd::ClientDataSet* Cds_WeChat;
    QLineEdit* Edit1;     // 输入查询条件：
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 选中
    QPushButton* BitBtn3; // 更新会员
    QPushButton* BitBtn4; // 退出
    zd::DataGrid* DBGridEh1;

    // Every follower, narrowed to those whose nickname, remark or nickname initials contain the
    // trimmed search text. A failed query keeps the rows.
    bool query();
    // OK when a row is current.
    void choose();
    // "更新会员": after the question, the server refreshes the followers and the list runs again.
    void updateFans();

    // The grid layout is saved to "Grid.ini" whichever way the window ends.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
