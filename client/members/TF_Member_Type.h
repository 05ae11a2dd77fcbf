#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// "修改会员卡类型": gives a member another card type; points, balance and packages stay.
class TF_Member_Type : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Type(QWidget* parent = nullptr);

    // The member and his current type, which the list selects when it is still active.
    void setMember(const QString& memberId, const QString& name, const QString& pointsText,
                   const QString& balanceText, const QString& cardType);
    // "保存": the statement and its log line, then OK. An empty choice is refused.
    void save();
    QString chosenType() const;

    QLabel* Label_ID;
    QLabel* Label_Name;
    QLabel* Label_Points;
    QLabel* Label_Money;
    QLabel* Label_Type;
    QComboBox* ComboBox1; // 新的会员卡类型：
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 退出
    QStringList Card_id;

private:
    QString m_memberId;
    QString m_oldType;
};
