#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "查看预约": the reservations to come of one member, the first one's time, technician and bed
// above, every reserved item below.
class TF_Consumption_Ckyy : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Consumption_Ckyy(QWidget* parent = nullptr);

    // The member's reservations not before `fromMinute` ("yyyy-mm-dd hh:mm") into CDS_Ckyy, and
    // the first one's time, technician and bed into their labels.
    bool query(const QString& memberId, const QString& fromMinute);

    QLabel* Labelbh; // 会员卡号：
    QLabel* Label8;  // 会员姓名：
    QLabel* Label10; // 会员类型：
    QLabel* Label12; // 预约时间：
    QLabel* Label2;  // 预约技师：
    QLabel* Label5;  // 预约床位：
    zd::DataGrid* DBGridEh1;
    QPushButton* BitBtn1; // 退出(Esc)
    zd::ClientDataSet* CDS_Ckyy;
};
