#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "发送短信": the owner's summary as the general statistics made it, sent to the numbers in the
// window without a content check, then logged.
class TF_yybb_sms : public QDialog
{
    Q_OBJECT
public:
    explicit TF_yybb_sms(QWidget* parent = nullptr);

    // The summary text and the numbers, one per line.
    void fill(const QString& text, const QString& numbers);
    // "发送": send, tell the outcome, log, close.
    void send();

    QPlainTextEdit* Memo_Text; // 发送短信内容
    QPlainTextEdit* Memo_Tel;  // 发送手机号
    QPushButton* Button_Send;
    QPushButton* Button_Exit;
};
