#pragma once

#include "client/checkout/BillCheckout.h"
#include "platform/data/Currency.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class PricedLineDialog;
class StaffCommission;
namespace zd {
class ClientDataSet;
class DataGrid;
class MoneyEdit;
} // namespace zd

// How a bill form that ended with OK ended: what the desk brings its panel up to date with.
struct BillOutcome
{
    bool suspended = false; // "临时保存": nothing booked
    QString billId;         // the bill number the server answered
    zd::Currency ys, yh, czk;
    int points = 0; // the bill's points, whole
    // A save went out and did not answer success: when the answer was lost it may be booked.
    bool unsettled = false;
};

// The bill form "会员消费" ("散客消费" for a walk-in): service and product lines, the member's
// package items with the uses taken on this bill, the staff commission rows, totals and points.
// Operator and branch are the session's (U_Name, Chain_ID, Chain_Name).
class TF_Consumption_Hyxf : public QDialog
{
    Q_OBJECT
public:
    // `packages` is the desk's CDS_Tcxx_Xf, made by createPackageItems and filled with the
    // member's items that have uses left; it must outlive the form.
    TF_Consumption_Hyxf(const BillCustomer& customer, zd::ClientDataSet* packages, QWidget* parent = nullptr);
    ~TF_Consumption_Hyxf() override;

    // The fields of CDS_Tcxx_Xf, empty.
    static void createPackageItems(zd::ClientDataSet& packages);
    // The fields of the bill's service and product lines, commission rows and header, empty:
    // the packets of a bill save.
    static void createBillDataSets(zd::ClientDataSet& services, zd::ClientDataSet& products,
                                   zd::ClientDataSet& staff, zd::ClientDataSet& header);

    const BillCustomer& customer() const { return m_checkout.customer(); }
    // Valid once the form ended with OK.
    const BillOutcome& outcome() const { return m_outcome; }

    zd::ClientDataSet* CDS_Services_Xf;
    zd::ClientDataSet* CDS_Product_Xf;
    zd::ClientDataSet* CDS_Tcxx_Xf;
    zd::ClientDataSet* CDS_Ygtc;
    zd::ClientDataSet* CDS_Dj;
    zd::ClientDataSet* CDS_Services;
    zd::ClientDataSet* CDS_Product;

    QLabel* Label_Hyzh; // 会员卡号：
    QLabel* Label_Hyxm; // 会员姓名：
    QLabel* Label_Hylx; // 会员类型：
    QLabel* Label_Knye; // 卡内余额：
    QLabel* Label_Hlhj; // 护理合计：
    QLabel* Label_Cphj; // 产品合计：
    QLabel* Label_Tchj; // 套餐合计：
    QLabel* Label_Hjje; // 合计金额：
    QTabWidget* PageControl1;
    QLineEdit* AdvEdit2; // service search
    QToolButton* SpeedButton2;
    QPushButton* SpeedButton1; // 修改
    QPushButton* SpeedButton3; // 删除
    zd::DataGrid* DBGridEh1;   // 单项护理
    QMenu* PopupMenu1;         // DBGridEh1: 修改, 删除
    QWidget* Panel2;
    zd::DataGrid* DBGridEh5;
    QPushButton* TransparentButton1; // 选中
    QPushButton* TransparentButton2; // 取消
    QLineEdit* AdvEdit1;             // product search
    QToolButton* SpeedButton4;
    QPushButton* SpeedButton5; // 修改
    QPushButton* SpeedButton6; // 删除
    zd::DataGrid* DBGridEh2;   // 产品消费
    QMenu* PopupMenu2;         // DBGridEh2: 修改, 删除
    QWidget* Panel4;
    zd::DataGrid* DBGridEh6;
    QPushButton* SpeedButton7; // 选中
    QPushButton* SpeedButton8; // 取消
    zd::DataGrid* DBGridEh4;   // 套餐消费
    QLineEdit* Edit_Gkxm;      // 顾客姓名：
    QLineEdit* Edit_Lxdh;      // 联系电话：
    QLineEdit* Edit_Lxdz;      // 联系地址：
    QLineEdit* Edit_Bzxx;      // 备注信息：
    QCheckBox* CheckBox_Yxhy;  // 保存为意向会员
    zd::MoneyEdit* AdvEdit10;  // 本单费用合计
    zd::MoneyEdit* AdvEdit3;   // 本单消费积分
    QLineEdit* AdvEdit4;       // 消费备注：
    QList<QRadioButton*> PayModes;
    QCheckBox* CheckBox1; // 保存后打印小票
    QPushButton* Button1; // 结账(F5)
    QPushButton* Button2; // 取消(Esc)

    // The customer display is in use ([KX] COM_KX above 0).
    bool KX_Com = false;

    void searchServices();
    void searchProducts();
    void pickService();
    void pickProduct();
    void changeService();
    void changeProduct();
    void deleteService();
    void deleteProduct();
    // The current package item ticked or unticked, as the check box writes it.
    void tickPackage(bool ticked);
    // A double-click on the current package item.
    void changePackage();
    // Totals, the shown bill amount and the points from the lines.
    void recalculate();
    // The points the bill books.
    int billPoints() const;
    // "结账(F5)": the zero and stored-value checks, the payment mode's tender dialog, the save
    // with its five packets, then the receipt and the consumption notice; ends with OK. Any
    // refusal or cancel leaves the bill as it was, and F5 may be pressed again.
    void checkout();

    // The payment modes, in the order of PayModes.
    using PayMode = BillCheckout::PayMode;
    using enum BillCheckout::PayMode;
    PayMode payMode() const;

    // What tells service lines from product lines.
    struct LineKind;

    // Resuming a suspended bill: `lines` are its service (zt 1) and product
    // (zt 2) rows with the item's current list price and points rule, `uses` its package rows
    // (zt 3 service, 4 product) with their counts. The lines come at their saved prices with new
    // keys and no staff; the package rows with that code and kind are ticked with those uses.
    void resumeSuspended(const zd::ClientDataSet& lines, const zd::ClientDataSet& uses);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void pickLine(const LineKind& kind);
    void changeLine(const LineKind& kind);
    void deleteLine(const LineKind& kind);
    void writeLine(const LineKind& kind, const PricedLineDialog& dialog, qint64 key, const QString& code);
    // The bill's commission rows of a line into a dialog's staff list.
    void loadStaffRows(StaffCommission& commission, qint64 key, int zt) const;
    qint64 newKey() const;
    zd::Currency otherProductQuantity(const QString& code, qint64 exceptKey) const;
    void hidePanels();
    // Hides a result panel the focus has left for another control of the form.
    void leavePanels(QWidget* old, QWidget* now);
    // The form's groups and pages, built in the order of its focus chain.
    void buildLayout();
    QGroupBox* buildMemberGroup();
    QGroupBox* buildUsageGroup();
    QWidget* buildServicePage();
    QWidget* buildProductPage();
    QWidget* buildPackagePage();
    QWidget* buildWalkInPage();
    QGroupBox* buildPayGroup();
    // Event filters, pop-up menus and the signals of the controls.
    void connectControls();

    BillCheckout m_checkout;
    BillOutcome m_outcome;
    bool m_ticking = false;
    QMetaObject::Connection m_focusWatch;
    // Package rows whose tick the form has handled.
    QSet<qint64> m_tickedKeys;
};
