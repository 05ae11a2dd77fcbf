#pragma once

#include "client/payments/RetryRequest.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace zd {
class NumberEdit;
}

// What the points add and subtract dialogs share: the member's labels, the whole-number amount,
// the points left, the remark with its list in Sys_Parameter, and the one server call.
class ManualPoints : public QDialog
{
    Q_OBJECT
public:
    // The opener's values: the four labels and hyjf, which also fills "剩余积分：".
    void setMember(const QString& memberId, const QString& name, const QString& consumed,
                   const QString& pointsText, double points);
    QString memberId() const;
    // The amount typed, never negative.
    int amount() const;

    // "保存(F5)": OK once the server booked the change.
    bool save();
    // The remark panel's "保存": the list from the memo, stored trimmed.
    bool saveRemarks();

    double hyjf = 0; // the member's points when the dialog opened

    QLabel* Label_Kh;
    QLabel* Label_Name;
    QLabel* Label_Xfje;
    QLabel* Label_Jf;
    zd::NumberEdit* AdvEdit1; // the amount
    QLineEdit* AdvEdit2;      // points left
    QComboBox* ComboBox1;     // remark
    QPushButton* SpeedButton1;
    QFrame* Panel1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1; // panel 保存
    QPushButton* Button2; // panel 退出
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    // `subtract`: the amount is taken; `remarkColumn`: jfbz_add or jfbz_dec.
    ManualPoints(bool subtract, const QString& title, const QString& amountCaption,
                 const QString& remarkColumn, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadRemarks();
    void showLeft();

    bool m_subtract;
    QString m_remarkColumn;
    RetryRequest m_request;
};
