#pragma once

#include <QDialog>
#include <QString>

class QDateEdit;
class QPushButton;
class QRadioButton;

// Data clearing "系统初始化": asks the server to delete one of four kinds of data.
class TF_Set_Initialization : public QDialog
{
public:
    explicit TF_Set_Initialization(QWidget* parent = nullptr);

    // What "确定" sends: the chosen kind and both pickers' days, whichever kind it is.
    struct Request
    {
        int zt = 1;
        QString rq1;
        QString rq2;
    };
    Request request() const;

    // "确定": the request in the call pattern; closes once the server has cleared.
    void confirm();

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1; // 确定
    QPushButton* Button2; // 退出

private:
    void updatePickers();
};
