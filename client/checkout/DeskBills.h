#pragma once

#include "client/checkout/BillCheckout.h"

class TF_Consumption;
namespace zd {
class ClientDataSet;
}

// The bill actions of the member desk: bills opened for the member or a walk-in, the suspended
// bill dropped, bills voided and reprinted, payment records reprinted, and single package items
// used without a bill form. Refused rights and missing members end an action with their message.
class DeskBills
{
public:
    explicit DeskBills(TF_Consumption& desk);

    // "会员消费": the bill form for the member shown, with his package items and his suspended
    // bill; after OK the desk is brought up to date.
    void openMemberBill();
    // "散客消费": the bill form for a walk-in.
    void openWalkInBill();
    // "删除临时消费" on the history's suspended row.
    void dropSuspended();
    // "本单作废" / "补打小票" on the current bill of the history or of the walk-in list.
    void voidBill(zd::ClientDataSet& list, bool walkIn);
    void reprintBill(const zd::ClientDataSet& list, bool walkIn);
    // "补打小票" on the payments page.
    void reprintPayment();
    // "套餐消费": the current package item's uses through its dialog, then saved.
    void usePackage();
    // "保存消费": the ticked package item booked as a bill of amount 0, under a request id kept
    // while the same use is pressed again, then its receipt and notice.
    void savePackageUse();

private:
    void resetPackageUse();

    TF_Consumption& m_desk;
    // Kept between presses, so that its request id outlives a failed save.
    BillCheckout m_quickUse;
};
