#pragma once

#include "client/members/MembersWindows.h"
#include "platform/data/Currency.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class QWidget;
class TF_Consumption;
namespace zd {
class ClientDataSet;
}

// The member panel's launchers of the desk.
// "添加会员": the member editor for a new member (right M_Consume 1); the saved member is opened.
void SpeedButton5Click(TF_Consumption& desk);
// "修改会员": the editor on the member shown (right M_Consume 2); without a member nothing
// happens. After a save the member is read again and opened.
void SpeedButton6Click(TF_Consumption& desk);

// What the desk hands the manual points windows.
struct PointsFacts
{
    QString memberId;
    QString name;
    QString consumedText; // the panel's cumulative consumption
    QString pointsText;   // the panel's points
    int points = 0;
};

// The member windows the desk opens that their areas supply. A launcher whose window is not set
// when the desk is created is disabled there. Each answers true when its window ended with OK.
struct DeskWindows
{
    // "查看照片": the member's photos; the window is not shown when he has none.
    std::function<void(QWidget* parent, const QString& memberId)> showPhotos;
    // "套餐续费"; `knjeAfter` gets the window's balance when it closes.
    std::function<bool(QWidget* parent, const PackageMoneyFacts& member, zd::Currency* knjeAfter)>
        buyPackages;
    // "套餐退费" with the member's refundable package rows.
    std::function<bool(QWidget* parent, const PackageMoneyFacts& member, const zd::ClientDataSet& packages,
                       zd::Currency* knjeAfter)>
        refundPackages;
    // "会员回款" with the member's debts.
    std::function<bool(QWidget* parent, const DebtFacts& member, const zd::ClientDataSet& debts)> repayDebt;
    // "添加提醒" / "修改提醒": the reminder editor "提醒设置" ("修改提醒" for an edit).
    std::function<bool(QWidget* parent, const ReminderFacts& reminder)> editReminder;
};
DeskWindows& deskWindows();

// The launchers of the history pages.
void SpeedButton7Click(TF_Consumption& desk);  // 查看照片
void Button10Click(TF_Consumption& desk);      // 储值交费
void Button11Click(TF_Consumption& desk);      // 储值退费
void Button12Click(TF_Consumption& desk);      // 套餐续费
void Button13Click(TF_Consumption& desk);      // 套餐退费
void SpeedButton11Click(TF_Consumption& desk); // 会员回款, page 会员消费
void SpeedButton16Click(TF_Consumption& desk); // 会员回款, page 会员交费
void Button14Click(TF_Consumption& desk);      // 积分增加
void Button15Click(TF_Consumption& desk);      // 积分减少
void Button19Click(TF_Consumption& desk);      // 添加提醒
void Button20Click(TF_Consumption& desk);      // 修改提醒
void Button21Click(TF_Consumption& desk);      // 删除提醒
void Button17Click(TF_Consumption& desk);      // 导出信息
void Button18Click(TF_Consumption& desk);      // 打印报表
void Button1Click(TF_Consumption& desk);       // 打开钱箱

// Registers every launcher with the desk.
void registerDeskLaunchers();
