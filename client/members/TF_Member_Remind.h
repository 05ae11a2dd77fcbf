#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace zd {
class ClientDataSet;
class DataGrid;
class NumberEdit;
} // namespace zd

// "会员提醒": the members due within a number of days for each kind ("提醒查询"), and the custom
// reminders of a chosen member ("提醒设置").
class TF_Member_Remind : public QDialog
{
    Q_OBJECT
public:
    enum Kind
    {
        Birthday,
        Expiry,
        ReturnVisit,
        Nursing,
        Custom
    };

    explicit TF_Member_Remind(QWidget* parent = nullptr);

    // Shows the kind's input and grid, with the result emptied.
    void chooseKind(int kind);
    // "查询" of page 提醒查询.
    bool query();
    void print();
    void exportList();
    // Page 提醒设置: the usable members by card type and number, name or initials.
    bool searchMembers();
    // The current member's reminders.
    bool loadReminders();
    void addReminder();
    void modifyReminder();
    void deleteReminder();

    QTabWidget* PageControl1;
    QList<QRadioButton*> kindButtons;
    QList<zd::NumberEdit*> dayEdits; // birthday, expiry, return visit, nursing
    QLabel* DaysBefore;
    QLabel* DaysAfter;
    QComboBox* ComboBox1; // custom kinds
    QPushButton* BitBtn_Query;
    QPushButton* BitBtn_Print;
    QPushButton* BitBtn_Export;
    QPushButton* BitBtn_Exit;
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS_Query;

    QComboBox* ComboBox2; // card types
    QLineEdit* Edit1;
    QPushButton* BitBtn_Search;
    zd::DataGrid* DBGridEh2;
    zd::ClientDataSet* CDS_Member;
    zd::DataGrid* DBGridEh3;
    zd::ClientDataSet* CDS_Remind;
    QPushButton* Button1; // 添加提醒
    QPushButton* Button2; // 修改提醒
    QPushButton* Button3; // 删除提醒

private:
    int m_kind = Birthday;
};
