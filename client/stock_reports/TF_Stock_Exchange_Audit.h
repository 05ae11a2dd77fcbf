#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class RetryRequest;

// "调拔审核": confirms the audit of one transfer record; ends with OK only when the server
// accepted it.
class TF_Stock_Exchange_Audit : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Stock_Exchange_Audit(QWidget* parent = nullptr);
    ~TF_Stock_Exchange_Audit() override;

    QLabel* Label1;       // 出货分店
    QLabel* Label2;       // 调入分店
    QLabel* Label3;       // 产品编号
    QLabel* Label4;       // 产品名称
    QLabel* Label5;       // 调拔数量
    QLabel* Label6;       // 调拔日期
    QPushButton* BitBtn1; // 确认审核
    QPushButton* BitBtn2; // 退出(Esc)

    qint64 recordId = 0;

    // "确认审核".
    void audit();

private:
    RetryRequest* m_request;
};
