#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The consumption-password prompt "请输入会员密码". The server checks the typed password; OK
// means it matched. Neither the stored password nor the typed one is kept by the window.
class TF_M_Pass : public QDialog
{
    Q_OBJECT
public:
    explicit TF_M_Pass(const QString& memberId, QWidget* parent = nullptr);

    QLineEdit* Edit1;     // 会员密码：
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

    const QString& memberId() const { return m_memberId; }

    // "确定": the trimmed text checked on the server. A match ends with OK; otherwise the
    // message, and the field keeps the focus with its text selected.
    void confirm();

    // The field is emptied whichever way the prompt ends.
    void done(int result) override;

private:
    QString m_memberId;
};

// Before a bill or package items of a member: true when he has no password (passFlag, the
// Member_Pass column of Str_Member, is empty) or the prompt ended with OK.
bool confirmMemberPassword(const QString& memberId, const QString& passFlag, QWidget* parent);
