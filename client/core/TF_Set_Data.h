#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The server-address dialog of a failed start-up connection. Leaving it in any way but "保存"
// ends the process with exit code 0.
class TF_Set_Data : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Set_Data(QWidget* parent = nullptr);

    QLineEdit* Edit1; // server address
    QLineEdit* Edit2; // port
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

    // "测试": connects to the fields' endpoint; only a success enables "保存".
    void test();
    // "保存": writes the endpoint to "SysSetup.ini" [user] and closes with OK.
    void save();

    void done(int result) override;
};
