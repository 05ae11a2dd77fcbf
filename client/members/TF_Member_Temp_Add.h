#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The prospective-member record "意向会员添加" / "修改意向会员". Tag 0 adds a row, any other Tag
// changes the row of that id. Ends with OK once the row was saved.
class TF_Member_Temp_Add : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Temp_Add(QWidget* parent = nullptr);

    // For a change: the caption, the row's id as Tag and its values into the fields.
    void setUpModification(qint64 id, const QString& name, const QString& phone, const QString& address,
                           const QString& consultant, const QString& remark);

    // "保存(F5)": the name check, then the insert or update. A failed statement keeps the window
    // open with what was typed.
    void save();

    qint64 Tag = 0;

    QLineEdit* Edit1;     // 会员姓名
    QLineEdit* Edit2;     // 联系电话
    QLineEdit* Edit3;     // 联系地址
    QComboBox* ComboBox1; // 跟踪顾问
    QLineEdit* Edit4;     // 备注信息
    QPushButton* BitBtn1; // 保存(F5)
    QPushButton* BitBtn2; // 退出(Esc)
};
