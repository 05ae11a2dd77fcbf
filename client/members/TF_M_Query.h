#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace zd {
class ClientDataSet;
}

// The member query builder "高级查询": the operator ticks conditions on member columns and
// "查询" runs the caller's base query with them into the caller's dataset.
class TF_M_Query : public QDialog
{
    Q_OBJECT
public:
    explicit TF_M_Query(QWidget* parent = nullptr);

    // Set by the caller before showing: the base member query without a WHERE clause, the
    // dataset that receives the result, and whether to keep to the operator's own branch.
    QString T_SQL_Str;
    zd::ClientDataSet* CDS = nullptr;
    bool OwnBranchOnly = false;

    // Card-type and branch numbers parallel to the two lists.
    QStringList Card_id;
    QStringList Chain_Str_id;

    // One tick box per condition, in the order the conditions are joined.
    QCheckBox* CheckBox1;  // 会员卡号
    QCheckBox* CheckBox2;  // 会员姓名
    QCheckBox* CheckBox3;  // 会员卡类型
    QCheckBox* CheckBox4;  // 联系电话
    QCheckBox* CheckBox5;  // 卡内余额
    QCheckBox* CheckBox6;  // 累计消费
    QCheckBox* CheckBox7;  // 会员积分
    QCheckBox* CheckBox8;  // 会员状态
    QCheckBox* CheckBox9;  // 会员生日
    QCheckBox* CheckBox10; // 到期日期
    QCheckBox* CheckBox11; // 加入日期
    QCheckBox* CheckBox12; // 美容顾问
    QCheckBox* CheckBox13; // 分店名称
    QCheckBox* CheckBox14; // 备注信息

    QLineEdit* Edit1;     // card number
    QLineEdit* Edit2;     // name
    QComboBox* ComboBox1; // card type
    QLineEdit* Edit3;     // phone
    QComboBox* ComboBox2; // balance: operator
    QLineEdit* Edit4;     // balance: amount
    QComboBox* ComboBox3; // consumption: operator
    QLineEdit* Edit5;     // consumption: amount
    QComboBox* ComboBox4; // points: operator
    QLineEdit* Edit6;     // points
    QComboBox* ComboBox5; // status
    QSpinBox* SpinBox1;   // birthday from: month
    QSpinBox* SpinBox2;   // birthday from: day
    QSpinBox* SpinBox3;   // birthday to: month
    QSpinBox* SpinBox4;   // birthday to: day
    QDateEdit* DateEdit1; // expiry from
    QDateEdit* DateEdit2; // expiry to
    QDateEdit* DateEdit3; // joining from
    QDateEdit* DateEdit4; // joining to
    QComboBox* ComboBox6; // consultant
    QComboBox* ComboBox7; // branch (text may be typed)
    QLineEdit* Edit7;     // remark
    QPushButton* BitBtn1; // 查询
    QPushButton* BitBtn2; // 退出

    // The day the four dates start at and the birthday check's current year; the machine's
    // date unless a test sets another before showing.
    void setToday(const QDate& today);

    // "查询": checks the birthday pairs, runs the query into CDS and closes (accepted when the
    // query succeeded). An invalid birthday pair shows its message and keeps the window open.
    void query();

private:
    void tie(QCheckBox* box, const QList<QWidget*>& inputs);
    void reset(QWidget* input);

    QDate m_today;
};
