#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "意向会员管理": the prospective members the operator's branch recorded in a range of days;
// add, change, delete, print, export, turn one into a member ("转正") and send them SMS.
class TF_Member_Temp : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Temp(QWidget* parent = nullptr);

    // "查询": the branch's rows recorded between the two dates, narrowed by the search text.
    bool query();
    // "增加": the record dialog; after OK the list again, on its last row.
    void add();
    // "修改": the record dialog on the current row; after OK the list again, on the same id.
    void modify();
    // "删除": after the question, the current row on the server and in the list.
    void remove();
    void print();
    void exportList();
    // "转正": the member editor for a new member prefilled from the current row; once the member
    // is registered the prospect goes.
    void convert();
    // "发短信": the SMS centre's custom page with every listed phone number.
    void sendSms();

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QToolButton* SpeedButton1; // the date-range menu
    QLineEdit* Edit1;
    QPushButton* BitBtn_Query;
    QPushButton* ToolButton1; // 增加
    QPushButton* ToolButton2; // 修改
    QPushButton* ToolButton3; // 删除
    QPushButton* ToolButton4; // 打印
    QPushButton* ToolButton5; // 导出
    QPushButton* ToolButton6; // 退出
    QPushButton* ToolButton7; // 转正
    QPushButton* ToolButton8; // 发短信
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;

private:
    bool hasRow() const;
};
