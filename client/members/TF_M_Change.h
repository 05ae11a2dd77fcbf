#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "会员换卡": moves a member to a new card number on the server, his records with him.
class TF_M_Change : public QDialog
{
    Q_OBJECT
public:
    explicit TF_M_Change(QWidget* parent = nullptr);

    // What the dialog shows of the member whose card is changed.
    void setMember(const QString& memberId, const QString& name, const QString& balanceText,
                   const QString& pointsText);
    // "确定": the trimmed new number, then the server; closes with OK once the member is found
    // under the new number, keeps the dialog open on a refusal.
    void save();
    // The new number as sent, for the list's row.
    QString newNumber() const;

    QLabel* Label_ID;     // 会员卡号：
    QLabel* Label_Old;    // 原卡号：
    QLabel* Label_Name;   // 会员姓名：
    QLabel* Label_Money;  // 卡内余额：
    QLabel* Label_Points; // 会员积分：
    QLineEdit* Edit1;     // 新卡号：
    QLineEdit* Edit2;     // 备  注：
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

private:
    QString m_memberId;
};
