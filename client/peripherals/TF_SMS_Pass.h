#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "修改密码": the gateway password of the account logged in. Ends with OK once the gateway took
// the new password, which then is the one kept for later logins.
class TF_SMS_Pass : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SMS_Pass(QWidget* parent = nullptr);

    // "确认修改": the checks in order, each with its message, then the gateway's change.
    void confirm();

    QLineEdit* Edit1; // 原始密码
    QLineEdit* Edit2; // 新密码
    QLineEdit* Edit3; // 确认密码
    QPushButton* Button_Ok;
    QPushButton* Button_Exit;
};
