#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace zd {
class CheckTree;
class ClientDataSet;
} // namespace zd

// One rights group of the rights tree: its Users column, the group node's caption and the
// labels of its rights in position order.
struct RightsGroup
{
    QString column;
    QString caption;
    QStringList labels;
};

// The six groups in tree order (M_Consume, Member, Report, Stock, Basic_Settings, System).
const QList<RightsGroup>& rightsGroups();

// The operator editor "增加操作员" / "修改操作员": name, password twice, branch, and the rights
// tree behind "设置权限". Saves through Update_Users; the server hashes the password and makes
// the id of a new operator.
class TF_U_User : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 246;
    static constexpr int kHeightWithRights = 454;

    explicit TF_U_User(QWidget* parent = nullptr);

    QLineEdit* Edit1; // 操作员名称
    QLineEdit* Edit2; // 操作员密码
    QLineEdit* Edit3; // 请确认密码
    QComboBox* ComboBox1;
    QToolButton* BranchButton; // a new branch through the branch dialog
    QCheckBox* CheckBox1;      // 设置权限
    QGroupBox* GroupBox1;      // 操作员权限
    zd::CheckTree* CheckTree1;
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出
    // The one-row packet save() sends; its text sizes are the columns' and limit the edits.
    zd::ClientDataSet* CDS;

    // Chain_ID of each entry of ComboBox1.
    QStringList chainIds;
    // The operator's id when editing; empty for a new operator.
    QString id;

    // Editing an existing operator: the caption "修改操作员", his id and name, his branch chosen
    // by name (none when the list lacks it) and the tree loaded from his rights strings, in the
    // order of rightsGroups(). Both password fields stay empty: no password reaches the client,
    // and an empty one keeps the stored password.
    void setOperator(const QString& operatorId, const QString& name, const QString& chainName,
                     const std::array<QString, 6>& rights);

    // "设置权限": shows the group and grows the window, or hides both.
    void showRights(bool on);

    // The rights string of group g (0-based) as save() sends it: built from the children in
    // order, '1' checked and '0' not. A loaded group the operator has not changed keeps its
    // string as loaded, so rights written in another shape survive an edit.
    QString rightsString(int g) const;

    // "保存": the checks in order (branch, passwords, name), then Update_Users in the call
    // pattern. True, and the window ends with OK, when the server saved the operator; otherwise
    // the window stays as it was.
    bool save();

    // The branch button: the branch dialog and, when it ends with OK, its branch appended and
    // chosen; without a dialog, the notice that it is not provided yet.
    void addBranch();

    // The branch dialog, registered by the area that has it: true with the new branch's id and
    // name on OK.
    using BranchDialog = std::function<bool(QWidget* parent, QString& chainId, QString& chainName)>;
    static void setBranchDialog(BranchDialog dialog);

private:
    std::array<QString, 6> m_loaded;
    bool m_editing = false;
};
