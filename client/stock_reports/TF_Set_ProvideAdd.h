#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "添加供货商" / "修改供货商": one supplier row. With the keep-adding switch on, a new supplier is
// saved and the editor empties itself for the next one.
class TF_Set_ProvideAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Set_ProvideAdd(QWidget* parent = nullptr);

    QLineEdit* AdvEdit1;  // 供货商编号; disabled when modifying
    QLineEdit* AdvEdit2;  // 供货商名称
    QLineEdit* AdvEdit3;  // 联系人
    QLineEdit* AdvEdit4;  // 联系电话
    QLineEdit* AdvEdit5;  // 联系地址
    QLineEdit* AdvEdit6;  // 备注
    QCheckBox* CheckBox1; // 是否禁用该供货商
    QCheckBox* CheckBox3; // 保存后继续添加
    QPushButton* BitBtn1; // 保存(F5)
    QPushButton* BitBtn2; // 退出(Esc)

    // "保存(F5)". A statement the server refuses keeps the editor open with its fields.
    void save();
    // The next number proposal into the number field.
    void proposeNumber();
};
