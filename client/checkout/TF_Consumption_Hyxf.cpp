/*
 * Lets a cashier build one bill and settle it. Service and product lines are searched, priced in a
 * modal dialog and kept in in-memory data sets, while a member's package uses are ticked in a data
 * set the caller supplies. Services and products share their code through LineKind, whose two
 * tables name the data sets and fields of each kind. The integer ID of a line or package row ties
 * it to its commission rows in CDS_Ygtc. Line changes end in recalculate, which refreshes totals
 * and points; checkout then takes the tender, fills the header and saves the data sets through
 * m_checkout.
 */
#include "client/checkout/TF_Consumption_Hyxf.h"

#include "client/checkout/BillPoints.h"
#include "client/checkout/LineEntry.h"
#include "client/checkout/StaffCommission.h"
#include "client/checkout/TF_Consumption_tccp.h"
#include "client/checkout/TF_Consumption_xfcp.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "client/checkout/TF_Consumption_xftc.h"
#include "client/core/COM_KX.h"
#include "client/core/GridRoutines.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

using zd::Currency;
using zd::FieldType;

namespace {

const QString kCaption = QStringLiteral("系统提示");

// Finds services with S_ZT 0 by number, name or name code; empty text lists them all. The category
// table is joined by equality, so a service whose Services_Lb matches no Child_Num is left out.
// The parentheses around the or-terms matter: "and" binds tighter, and without them a match on
// name alone would bypass both the join and the status condition.
QString serviceSearchSql(const QString& text)
{
    QString sql =
        QStringLiteral("select a.S_ID,a.S_Name,a.S_Name_Code,a.Services_Lb,a.S_ZT,a.S_Price,a.S_Time,"
                       "a.S_Bz,a.S_HF,a.S_Hlzq,a.S_Jfzt,a.S_Jf,b.NoteName from Services a,Services_Lb b "
                       "where a.Services_Lb=b.Child_Num and a.S_zt=0");
    if (!text.isEmpty())
        sql += QStringLiteral(" and (") + containsSql(QStringLiteral("a.S_ID"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("a.S_Name"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("a.S_Name_Code"), text) +
               QStringLiteral(")");
    return sql + QStringLiteral(" order by a.S_ID");
}

// Finds products with P_ZT 0 by number, name, name code or bar code, together with their stock.
// The left join keeps a product that has no stock row, and isnull turns its quantity, cost and the
// derived amounts into 0. For a stock row with P_SL 3, P_CBJ 20 and a P_S_Price of 35, zcb is 60
// and zje is 105.
QString productSearchSql(const QString& text)
{
    QString sql = QStringLiteral(
        "select "
        "a.P_ID,a.P_Name,a.P_Tm,a.Product_Lb,a.P_Unit,a.P_BZ,a.P_Jfzt,a.P_Jf,c.NoteName,a.P_Specification,"
        "a.P_P_Price,a.P_S_Price,isnull(b.P_SL,0) as P_SL,isnull(b.P_CBJ,0) as P_CBJ,b.Chain_Name,"
        "isnull(b.P_SL*b.P_CBJ,0) as zcb,isnull(b.P_SL*a.P_S_Price,0) as zje "
        "from Product a left join Stock b on a.P_ID=b.P_ID, Product_Lb c "
        "where a.Product_Lb=c.Child_Num and a.P_ZT=0");
    if (!text.isEmpty())
        sql += QStringLiteral(" and (") + containsSql(QStringLiteral("a.P_ID"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("a.P_Name"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("a.P_Name_Code"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("a.P_Tm"), text) + QStringLiteral(")");
    // This condition on the outer-joined table also drops products without a stock row for that
    // chain, since a null Chain_id never equals the value. With Chain_ID empty there is no such
    // limit, and a product is listed once for each of its stock rows.
    if (!Chain_ID.isEmpty())
        sql += QStringLiteral(" and b.Chain_id=") + QuotedStr(Chain_ID);
    return sql + QStringLiteral(" order by a.P_ID");
}

// Gives a line data set its fields and opens it. Both kinds share T_ID, ID, sl, dj, ZJE, tcbz, zjf
// and tje, which lets writeLine and sumOf treat them alike; name, list price and the two point
// fields differ by prefix and are reached through LineKind. The field definitions have to be
// complete before createDataSet, which builds the data set from them.
void defineLines(zd::ClientDataSet& ds, bool products)
{
    if (products) {
        ds.addFieldDef(QStringLiteral("ID"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("T_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("P_Name"), FieldType::String, 50);
        ds.addFieldDef(QStringLiteral("P_S_Price"), FieldType::Float);
    } else {
        ds.addFieldDef(QStringLiteral("T_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("S_Name"), FieldType::String, 100);
        ds.addFieldDef(QStringLiteral("S_Price"), FieldType::Float);
    }
    ds.addFieldDef(QStringLiteral("sl"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("dj"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("ZJE"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("tcbz"), FieldType::String, 200);
    ds.addFieldDef(QStringLiteral("zjf"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("tje"), FieldType::Float);
    if (products) {
        ds.addFieldDef(QStringLiteral("P_Jfzt"), FieldType::Boolean);
        ds.addFieldDef(QStringLiteral("p_Jf"), FieldType::Float);
    } else {
        ds.addFieldDef(QStringLiteral("ID"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("S_Jfzt"), FieldType::Boolean);
        ds.addFieldDef(QStringLiteral("S_Jf"), FieldType::Float);
    }
    ds.createDataSet();
}

zd::GridColumn footed(const QString& field, const QString& title, int width, zd::FooterKind kind)
{
    zd::GridColumn c = titledColumn(field, title, width);
    c.footerKind = kind;
    return c;
}

// Prices and amounts with two decimals, as the totals beside the grids show them.
zd::GridColumn money(zd::GridColumn c)
{
    c.displayFormat = QStringLiteral("0.00");
    return c;
}

// Carries a sum footer for a field the user doesn't see, used for zjf and tje. The field name
// doubles as title because the column is never displayed.
zd::GridColumn hidden(const QString& field)
{
    zd::GridColumn c = footed(field, field, 40, zd::FooterKind::Sum);
    c.visible = false;
    return c;
}

// Adds up one field by record index, so the current row of the data set, and with it the selection
// in a bound grid, stays where it is. An empty data set gives zero.
Currency sumOf(const zd::ClientDataSet& ds, const char* field)
{
    Currency sum;
    for (int r = 0; r < ds.recordCount(); ++r)
        sum += ds.record(r).asCurrency(QLatin1String(field));
    return sum;
}

// The three sums are matched to LinePointSums by position: the whole amount, then the amount of
// the lines flagged for points of their own, then the points those lines earn. Swapping two of
// them would still compile.
LinePointSums pointSums(const zd::ClientDataSet& ds)
{
    return {sumOf(ds, "ZJE"), sumOf(ds, "tje"), sumOf(ds, "zjf")};
}

// Formats with the number of decimals set by xsw: 0 gives none, 1 gives one, and every other value
// falls back to two.
QString amountText(Currency value)
{
    const int decimals = xsw == 0 ? 0 : xsw == 1 ? 1 : 2;
    return value.format(decimals);
}

} // namespace

// What tells service lines from product lines.
struct TF_Consumption_Hyxf::LineKind
{
    // 1 for services and 2 for products. The same number is stored in the zt field of the
    // commission rows, where 3 stands for package rows, and it also picks the line dialog.
    int zt;
    // Pointers to members rather than to data sets: one static table serves every open form, and
    // each form resolves them against itself with this->*.
    zd::ClientDataSet* TF_Consumption_Hyxf::*lines;
    zd::ClientDataSet* TF_Consumption_Hyxf::*results;
    // Field names in the search results, from which pickLine copies a new line.
    const char* codeResult;
    const char* nameResult;
    const char* priceResult;
    const char* jfztResult;
    const char* jfResult;
    // The matching field names in the line data set, as spelled in defineLines. They can differ
    // from those of the results, as P_Jf and p_Jf do.
    const char* nameField;
    const char* priceField;
    const char* jfztField;
    const char* jfField;
    // Chinese text held as UTF-8, so it has to go through QString::fromUtf8; the field names above
    // are plain ASCII and go through QLatin1String.
    const char* changeCaption;
    const char* deleteQuestion;
};

namespace {

// Declared ahead because the pick, change and delete methods use the tables before the place where
// they are defined.
const TF_Consumption_Hyxf::LineKind* serviceKind();
const TF_Consumption_Hyxf::LineKind* productKind();

} // namespace

// Defines the bill's data sets that checkout hands to m_checkout.save, apart from the packages,
// which createPackageItems defines. Each is left open and empty. The fields are added without
// clearing earlier definitions, so the arguments are expected to be fresh data sets.
void TF_Consumption_Hyxf::createBillDataSets(zd::ClientDataSet& services, zd::ClientDataSet& products,
                                             zd::ClientDataSet& staff, zd::ClientDataSet& header)
{
    defineLines(services, false);
    defineLines(products, true);
    // The key of the bill line or package row the commission belongs to. One line can have several
    // of these rows, one for each member of staff, and they are found again by this key.
    staff.addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    staff.addFieldDef(QStringLiteral("Staff_name"), FieldType::String, 50);
    staff.addFieldDef(QStringLiteral("tclx"), FieldType::Integer);
    staff.addFieldDef(QStringLiteral("tcbl"), FieldType::Float);
    staff.addFieldDef(QStringLiteral("tcje"), FieldType::Float);
    staff.addFieldDef(QStringLiteral("bz"), FieldType::String, 300);
    staff.addFieldDef(QStringLiteral("T_id"), FieldType::String, 20);
    staff.addFieldDef(QStringLiteral("zt"), FieldType::Integer);
    staff.createDataSet();
    const std::pair<const char*, FieldType> headerFields[] = {{"Member_ID", FieldType::String},
                                                              {"ys", FieldType::Float},
                                                              {"ss", FieldType::Float},
                                                              {"yh", FieldType::Float},
                                                              {"U_Name", FieldType::String},
                                                              {"Chain_ID", FieldType::String},
                                                              {"Chain_Name", FieldType::String},
                                                              {"ssxj", FieldType::Float},
                                                              {"CZK", FieldType::Float},
                                                              {"Xyk", FieldType::Float},
                                                              {"DJQ", FieldType::Float},
                                                              {"Wx", FieldType::Currency},
                                                              {"Zfb", FieldType::Currency},
                                                              {"NR", FieldType::String},
                                                              {"Consumption_Integral", FieldType::Integer},
                                                              {"Temp_M_Name", FieldType::String},
                                                              {"Temp_M_Tel", FieldType::String},
                                                              {"Temp_M_Add", FieldType::String},
                                                              {"Temp_M_Bz", FieldType::String}};
    // Only the string fields have a size. For the numeric ones the lookup below finds nothing and
    // value() returns 0, so a new string field in the header needs an entry here as well.
    const QHash<QString, int> sizes{{"Member_ID", 20},   {"U_Name", 20},      {"Chain_ID", 20},
                                    {"Chain_Name", 100}, {"NR", 100},         {"Temp_M_Name", 20},
                                    {"Temp_M_Tel", 50},  {"Temp_M_Add", 100}, {"Temp_M_Bz", 100}};
    for (const auto& [name, type] : headerFields)
        header.addFieldDef(QString::fromLatin1(name), type, sizes.value(QString::fromLatin1(name)));
    header.createDataSet();
}

// Takes the packages data set from the caller without becoming its parent, so it isn't deleted
// with the form; it must not be null, even for a walk-in. The order counts: the line data sets get
// their fields before buildLayout binds grids to them, and the rights and customer checks come
// after it because they act on controls that it creates.
TF_Consumption_Hyxf::TF_Consumption_Hyxf(const BillCustomer& customer, zd::ClientDataSet* packages,
                                         QWidget* parent)
    : QDialog(parent), CDS_Services_Xf(new zd::ClientDataSet(this)),
      CDS_Product_Xf(new zd::ClientDataSet(this)), CDS_Tcxx_Xf(packages),
      CDS_Ygtc(new zd::ClientDataSet(this)), CDS_Dj(new zd::ClientDataSet(this)),
      CDS_Services(new zd::ClientDataSet(this)), CDS_Product(new zd::ClientDataSet(this)),
      m_checkout(customer)
{
    Q_ASSERT(packages);
    setObjectName(QStringLiteral("F_Consumption_Hyxf"));
    setWindowTitle(customer.walkIn() ? QStringLiteral("散客消费") : QStringLiteral("会员消费"));
    CDS_Services_Xf->setObjectName(QStringLiteral("CDS_Services_Xf"));
    CDS_Product_Xf->setObjectName(QStringLiteral("CDS_Product_Xf"));
    CDS_Ygtc->setObjectName(QStringLiteral("CDS_Ygtc"));
    CDS_Dj->setObjectName(QStringLiteral("CDS_Dj"));
    createBillDataSets(*CDS_Services_Xf, *CDS_Product_Xf, *CDS_Ygtc, *CDS_Dj);

    buildLayout();

    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    // The setup file decides whether the receipt box is offered at all, with hidden as the
    // default. The box remains checked while hidden, which is why checkout asks for both states
    // before it prints.
    CheckBox1->setVisible(ini.readBool(QStringLiteral("Print"), QStringLiteral("CheckBox6"), false));
    // The customer display is used only when a port above 0 is configured. KX_Com is shared beyond
    // this form, and the total's handler and done() test it before they send anything.
    const int port = kxPort();
    if (port > 0) {
        KX_Com = true;
        COM_Open(port, 2400);
    }
    // Without this right the points field can't be typed in, but recalculate still writes the
    // computed points to it.
    if (!HasRight(Rights::M_Consume, 4))
        AdvEdit3->setReadOnly(true);
    if (!HasRight(Rights::M_Consume, 7))
        PayModes[PayOnAccount]->setEnabled(false);
    // Nobody could repay a walk-in's debt, and a walk-in has no card or account to keep a bill on.
    if (customer.walkIn())
        for (PayMode mode : {PayStoredValue, PayOnAccount, PaySuspend})
            PayModes[mode]->setEnabled(false);
    else if (customer.knje > Currency())
        PayModes[PayStoredValue]->setChecked(true);

    // Keeps the package total in step with each change of a row, so the code that writes
    // Package_XFCS needs no call of its own; recalculate leaves this label alone.
    connect(CDS_Tcxx_Xf, &zd::ClientDataSet::rowChanged, this, [this] {
        Label_Tchj->setText(sumOf(*CDS_Tcxx_Xf, "Package_XFCS").format(0) + QStringLiteral("次"));
    });
    // Reacts to typing as well as to the text recalculate sets, so the customer display follows
    // the total in both cases.
    connect(AdvEdit10, &QLineEdit::textChanged, this, [this] {
        if (KX_Com)
            COM_Data(2, AdvEdit10->value());
    });
    PageControl1->setCurrentIndex(0);
    AdvEdit2->setFocus();
}

TF_Consumption_Hyxf::~TF_Consumption_Hyxf()
{
    // The panels go with the children; no focus change on the way may reach them.
    disconnect(m_focusWatch);
}

// Defines the rows of the package list and opens it empty; the caller fills it. Clearing the old
// definitions first lets the same data set be prepared again. Package_SYCS holds the uses still
// available, Package_XFCS those taken on this bill, and Package_LX decides in changePackage which
// dialog a row opens.
void TF_Consumption_Hyxf::createPackageItems(zd::ClientDataSet& packages)
{
    packages.clearFieldDefs();
    packages.addFieldDef(QStringLiteral("xzzt"), FieldType::Boolean);
    packages.addFieldDef(QStringLiteral("S_ID"), FieldType::String, 20);
    packages.addFieldDef(QStringLiteral("S_Name"), FieldType::String, 100);
    packages.addFieldDef(QStringLiteral("S_Price"), FieldType::Float);
    packages.addFieldDef(QStringLiteral("Package_SYCS"), FieldType::Integer);
    packages.addFieldDef(QStringLiteral("Package_XFCS"), FieldType::Integer);
    packages.addFieldDef(QStringLiteral("Package_DJ"), FieldType::Float);
    packages.addFieldDef(QStringLiteral("ygtc"), FieldType::String, 200);
    packages.addFieldDef(QStringLiteral("Package_LX"), FieldType::Integer);
    packages.addFieldDef(QStringLiteral("Lx"), FieldType::String, 20);
    packages.addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    packages.createDataSet();
}

// Fills the customer's details once, at construction, since the customer doesn't change while the
// form is open. A walk-in gets fixed texts and an empty balance instead of the blank fields of a
// customer record.
QGroupBox* TF_Consumption_Hyxf::buildMemberGroup()
{
    Label_Hyzh = makeControl<QLabel>("Label_Hyzh");
    Label_Hyxm = makeControl<QLabel>("Label_Hyxm");
    Label_Hylx = makeControl<QLabel>("Label_Hylx");
    Label_Knye = makeControl<QLabel>("Label_Knye");
    const bool walkIn = customer().walkIn();
    Label_Hyzh->setText(walkIn ? QStringLiteral("无") : customer().memberId);
    Label_Hyxm->setText(walkIn ? QStringLiteral("散客") : customer().memberName);
    Label_Hylx->setText(walkIn ? QStringLiteral("无") : customer().cardType);
    Label_Knye->setText(walkIn ? QString() : customer().balanceText);
    auto* member = new QGroupBox(QStringLiteral("会员信息"));
    auto* memberRow = new QHBoxLayout(member);
    const std::pair<const char*, QLabel*> memberFields[] = {{"会员卡号：", Label_Hyzh},
                                                            {"会员姓名：", Label_Hyxm},
                                                            {"会员类型：", Label_Hylx},
                                                            {"卡内余额：", Label_Knye}};
    for (const auto& [caption, value] : memberFields) {
        memberRow->addWidget(new QLabel(QString::fromUtf8(caption)));
        memberRow->addWidget(value, 1);
    }
    return member;
}

// Builds the service tab: the search bar, the panel with the search results, and the grid of lines
// already on the bill. The panel sits in the same layout above the lines and takes a third of the
// height while it is shown.
QWidget* TF_Consumption_Hyxf::buildServicePage()
{
    AdvEdit2 = makeControl<QLineEdit>("AdvEdit2");
    AdvEdit2->setToolTip(QStringLiteral("可以输入项目编号、名称、名称简码查询"));
    SpeedButton2 = makeControl<QToolButton>("SpeedButton2");
    SpeedButton2->setText(QStringLiteral("查"));
    SpeedButton2->setToolTip(QStringLiteral("查找项目"));
    SpeedButton1 = makeControl<QPushButton>("SpeedButton1", QStringLiteral("修改"));
    SpeedButton3 = makeControl<QPushButton>("SpeedButton3", QStringLiteral("删除"));
    DBGridEh1 = makeControl<zd::DataGrid>("DBGridEh1");
    DBGridEh1->setDataSet(CDS_Services_Xf);
    DBGridEh1->setColumns({footed("T_ID", QStringLiteral("项目编号"), 80, zd::FooterKind::None),
                           footed("S_Name", QStringLiteral("项目名称"), 140, zd::FooterKind::Count),
                           money(titledColumn("S_Price", QStringLiteral("原价"), 70)),
                           footed("sl", QStringLiteral("消费次数"), 70, zd::FooterKind::Sum),
                           money(titledColumn("dj", QStringLiteral("优惠价"), 70)),
                           money(footed("ZJE", QStringLiteral("合计金额"), 80, zd::FooterKind::Sum)),
                           titledColumn("tcbz", QStringLiteral("服务员工"), 160), hidden("zjf"),
                           hidden("tje")});
    Panel2 = makeControl<QWidget>("Panel2");
    DBGridEh5 = makeControl<zd::DataGrid>("DBGridEh5");
    DBGridEh5->setDataSet(CDS_Services);
    DBGridEh5->setColumns({titledColumn("S_ID", QStringLiteral("项目编号"), 80),
                           titledColumn("S_Name", QStringLiteral("项目名称"), 140),
                           titledColumn("NoteName", QStringLiteral("所属类别"), 90),
                           money(titledColumn("S_Price", QStringLiteral("单价"), 70)),
                           titledColumn("S_Hlzq", QStringLiteral("护理周期"), 70)});
    TransparentButton1 = makeControl<QPushButton>("TransparentButton1", QStringLiteral("选中"));
    TransparentButton2 = makeControl<QPushButton>("TransparentButton2", QStringLiteral("取消"));
    auto* servicePanel = new QVBoxLayout(Panel2);
    servicePanel->setContentsMargins(0, 0, 0, 0);
    servicePanel->addWidget(DBGridEh5, 1);
    servicePanel->addLayout(buttonRow({TransparentButton1, TransparentButton2}));
    // Hidden until searchServices shows it; a pick, the cancel button, a change of tab or a focus
    // change within the form hides it again.
    Panel2->hide();
    auto* servicePage = new QWidget;
    auto* serviceBar = new QHBoxLayout;
    serviceBar->addWidget(new QLabel(QStringLiteral("项目编号或名称：")));
    serviceBar->addWidget(AdvEdit2, 1);
    serviceBar->addWidget(SpeedButton2);
    serviceBar->addWidget(SpeedButton1);
    serviceBar->addWidget(SpeedButton3);
    auto* serviceLayout = new QVBoxLayout(servicePage);
    serviceLayout->addLayout(serviceBar);
    serviceLayout->addWidget(Panel2, 1);
    serviceLayout->addWidget(DBGridEh1, 2);
    return servicePage;
}

// The product counterpart of the service tab, with the same arrangement of search bar, result
// panel and line grid. The results also show the stock quantity, which pickProduct checks before
// it sells.
QWidget* TF_Consumption_Hyxf::buildProductPage()
{
    AdvEdit1 = makeControl<QLineEdit>("AdvEdit1");
    AdvEdit1->setToolTip(QStringLiteral("可以输入产品编号、名称、条码、名称简码查询"));
    SpeedButton4 = makeControl<QToolButton>("SpeedButton4");
    SpeedButton4->setText(QStringLiteral("查"));
    SpeedButton4->setToolTip(QStringLiteral("查找产品"));
    SpeedButton5 = makeControl<QPushButton>("SpeedButton5", QStringLiteral("修改"));
    SpeedButton6 = makeControl<QPushButton>("SpeedButton6", QStringLiteral("删除"));
    DBGridEh2 = makeControl<zd::DataGrid>("DBGridEh2");
    DBGridEh2->setDataSet(CDS_Product_Xf);
    DBGridEh2->setColumns({footed("T_ID", QStringLiteral("产品编号"), 80, zd::FooterKind::None),
                           footed("P_Name", QStringLiteral("产品名称"), 140, zd::FooterKind::Count),
                           money(titledColumn("P_S_Price", QStringLiteral("原价"), 70)),
                           footed("sl", QStringLiteral("消费数量"), 70, zd::FooterKind::Sum),
                           money(titledColumn("dj", QStringLiteral("优惠价"), 70)),
                           money(footed("ZJE", QStringLiteral("合计金额"), 80, zd::FooterKind::Sum)),
                           titledColumn("tcbz", QStringLiteral("销售员工"), 160), hidden("zjf"),
                           hidden("tje")});
    Panel4 = makeControl<QWidget>("Panel4");
    DBGridEh6 = makeControl<zd::DataGrid>("DBGridEh6");
    DBGridEh6->setDataSet(CDS_Product);
    DBGridEh6->setColumns({titledColumn("P_ID", QStringLiteral("产品编号"), 80),
                           titledColumn("P_Name", QStringLiteral("产品名称"), 140),
                           titledColumn("NoteName", QStringLiteral("所属类别"), 90),
                           titledColumn("P_Unit", QStringLiteral("单位"), 50),
                           titledColumn("P_Specification", QStringLiteral("规格"), 60),
                           money(titledColumn("P_S_Price", QStringLiteral("单价"), 70)),
                           footed("P_SL", QStringLiteral("库存量"), 70, zd::FooterKind::Sum)});
    SpeedButton7 = makeControl<QPushButton>("SpeedButton7", QStringLiteral("选中"));
    SpeedButton8 = makeControl<QPushButton>("SpeedButton8", QStringLiteral("取消"));
    auto* productPanel = new QVBoxLayout(Panel4);
    productPanel->setContentsMargins(0, 0, 0, 0);
    productPanel->addWidget(DBGridEh6, 1);
    productPanel->addLayout(buttonRow({SpeedButton7, SpeedButton8}));
    Panel4->hide();
    auto* productPage = new QWidget;
    auto* productBar = new QHBoxLayout;
    productBar->addWidget(new QLabel(QStringLiteral("产品编号或名称：")));
    productBar->addWidget(AdvEdit1, 1);
    productBar->addWidget(SpeedButton4);
    productBar->addWidget(SpeedButton5);
    productBar->addWidget(SpeedButton6);
    auto* productLayout = new QVBoxLayout(productPage);
    productLayout->addLayout(productBar);
    productLayout->addWidget(Panel4, 1);
    productLayout->addWidget(DBGridEh2, 2);
    return productPage;
}

// Builds the list of packages the member can use. The tick has to stay the first column: the
// handler in connectControls recognises a tick by column 0.
QWidget* TF_Consumption_Hyxf::buildPackagePage()
{
    DBGridEh4 = makeControl<zd::DataGrid>("DBGridEh4");
    DBGridEh4->setDataSet(CDS_Tcxx_Xf);
    zd::GridColumn tick = titledColumn("xzzt", QStringLiteral("选择"), 40);
    tick.checkBox = true;
    QList<zd::GridColumn> packageColumns{tick,
                                         titledColumn("S_ID", QStringLiteral("编号"), 70),
                                         titledColumn("S_Name", QStringLiteral("名称"), 130),
                                         titledColumn("Lx", QStringLiteral("类型"), 50),
                                         money(titledColumn("S_Price", QStringLiteral("原价"), 70)),
                                         money(titledColumn("Package_DJ", QStringLiteral("优惠单价"), 70)),
                                         titledColumn("Package_SYCS", QStringLiteral("可用次数"), 70),
                                         titledColumn("Package_XFCS", QStringLiteral("消费次数"), 70),
                                         titledColumn("ygtc", QStringLiteral("服务员工"), 140)};
    // Starts at 1 so that only the tick can be edited in the grid. Counts and staff change through
    // changePackage, which keeps the commission rows in step with them.
    for (int i = 1; i < packageColumns.size(); ++i)
        packageColumns[i].readOnly = true;
    DBGridEh4->setColumns(packageColumns);
    DBGridEh4->setTag(1);
    auto* packagePage = new QWidget;
    auto* packageLayout = new QVBoxLayout(packagePage);
    packageLayout->addWidget(new QLabel(
        QStringLiteral("下面列表中显示的是该会员所有可用的服务，请选中表格左边的复选框进行消费服务")));
    packageLayout->addWidget(DBGridEh4, 1);
    return packagePage;
}

// Contact fields for a customer without a card. The controls are needed for members too, because
// checkout reads them for every bill that it settles.
QWidget* TF_Consumption_Hyxf::buildWalkInPage()
{
    Edit_Gkxm = makeControl<QLineEdit>("Edit_Gkxm");
    Edit_Lxdh = makeControl<QLineEdit>("Edit_Lxdh");
    Edit_Lxdz = makeControl<QLineEdit>("Edit_Lxdz");
    Edit_Bzxx = makeControl<QLineEdit>("Edit_Bzxx");
    CheckBox_Yxhy = makeControl<QCheckBox>("CheckBox_Yxhy", QStringLiteral("保存为意向会员"));
    CheckBox_Yxhy->setChecked(true);
    auto* walkInPage = new QWidget;
    auto* walkInForm = new QFormLayout(walkInPage);
    walkInForm->addRow(QStringLiteral("顾客姓名："), Edit_Gkxm);
    walkInForm->addRow(QStringLiteral("联系电话："), Edit_Lxdh);
    walkInForm->addRow(QStringLiteral("联系地址："), Edit_Lxdz);
    walkInForm->addRow(QStringLiteral("备注信息："), Edit_Bzxx);
    walkInForm->addRow(QString(), CheckBox_Yxhy);
    return walkInPage;
}

// Builds the totals and the tabs. Both package and walk-in pages are created whatever the customer
// is, so other methods can use their controls without asking; only the fitting one becomes the
// third tab.
QGroupBox* TF_Consumption_Hyxf::buildUsageGroup()
{
    Label_Hlhj = makeControl<QLabel>("Label_Hlhj");
    Label_Cphj = makeControl<QLabel>("Label_Cphj");
    Label_Tchj = makeControl<QLabel>("Label_Tchj");
    Label_Hjje = makeControl<QLabel>("Label_Hjje");
    for (QLabel* total : {Label_Hlhj, Label_Cphj, Label_Hjje})
        total->setText(QStringLiteral("0.00元"));
    Label_Tchj->setText(QStringLiteral("0次"));

    QWidget* servicePage = buildServicePage();
    QWidget* productPage = buildProductPage();
    QWidget* packagePage = buildPackagePage();
    QWidget* walkInPage = buildWalkInPage();
    const bool walkIn = customer().walkIn();
    PageControl1 = makeControl<QTabWidget>("PageControl1");
    PageControl1->addTab(servicePage, QStringLiteral("单项护理"));
    PageControl1->addTab(productPage, QStringLiteral("产品消费"));
    if (walkIn)
        PageControl1->addTab(walkInPage, QStringLiteral("散客信息登记"));
    else
        PageControl1->addTab(packagePage, QStringLiteral("套餐消费"));
    // The other page is never shown, but its controls are the form's and go with it.
    QWidget* unused = walkIn ? packagePage : walkInPage;
    // A widget without a parent would be neither laid out nor deleted with the form. Giving it the
    // form as parent settles the ownership, and hiding it keeps it from appearing on top of the
    // other controls.
    unused->setParent(this);
    unused->hide();

    auto* usage = new QGroupBox(QStringLiteral("会员消费情况"));
    auto* usageLayout = new QVBoxLayout(usage);
    auto* totals = new QHBoxLayout;
    const std::pair<const char*, QLabel*> totalFields[] = {{"护理合计：", Label_Hlhj},
                                                           {"产品合计：", Label_Cphj},
                                                           {"套餐合计：", Label_Tchj},
                                                           {"合计金额：", Label_Hjje}};
    for (const auto& [caption, value] : totalFields) {
        totals->addWidget(new QLabel(QString::fromUtf8(caption)));
        totals->addWidget(value, 1);
    }
    usageLayout->addLayout(totals);
    usageLayout->addWidget(PageControl1, 1);
    return usage;
}

// Builds the amount, the points, the remark and the payment choices. The captions must stand in
// the order of the PayMode values: the buttons are appended to PayModes in this order, the
// constructor indexes them by mode, and payMode turns a position back into a mode.
QGroupBox* TF_Consumption_Hyxf::buildPayGroup()
{
    AdvEdit10 = makeControl<zd::MoneyEdit>("AdvEdit10");
    AdvEdit3 = makeControl<zd::MoneyEdit>("AdvEdit3");
    AdvEdit4 = makeControl<QLineEdit>("AdvEdit4");
    CheckBox1 = makeControl<QCheckBox>("CheckBox1", QStringLiteral("保存后打印小票"));
    CheckBox1->setChecked(true);
    Button1 = makeControl<QPushButton>("Button1", QStringLiteral("结账(F5)"));
    Button2 = makeControl<QPushButton>("Button2", QStringLiteral("取消(Esc)"));
    const std::pair<const char*, const char*> modes[] = {{"现金", "使用现金结账"},
                                                         {"储值卡", "使用储值卡结账"},
                                                         {"信用卡", "使用信用卡结账"},
                                                         {"代金券", "使用代金券结账"},
                                                         {"联合结账", "使用多种方式联合结账"},
                                                         {"挂账", "本单欠款"},
                                                         {"临时保存", "本单临时保存，不影响任何账务"},
                                                         {"微信", "使用微信结账"},
                                                         {"支付宝", "使用支付宝结账"}};
    auto* pay = new QGroupBox(QStringLiteral("会员交费"));
    auto* payLayout = new QGridLayout(pay);
    payLayout->addWidget(new QLabel(QStringLiteral("本单费用合计 ")), 0, 0);
    payLayout->addWidget(AdvEdit10, 0, 1);
    payLayout->addWidget(new QLabel(QStringLiteral("本单消费积分 ")), 0, 2);
    payLayout->addWidget(AdvEdit3, 0, 3);
    payLayout->addWidget(new QLabel(QStringLiteral("消费备注：")), 0, 4);
    payLayout->addWidget(AdvEdit4, 0, 5, 1, 4);
    // Serves as grid column and, plus one, as number in the object name: the first button is
    // RadioButton1 in column 0, the last RadioButton9 in column 8. The remark field and the bottom
    // row span the same nine columns.
    int column = 0;
    for (const auto& [caption, hint] : modes) {
        auto* mode = makeControl<QRadioButton>("RadioButton", QString::fromUtf8(caption));
        mode->setObjectName(QStringLiteral("RadioButton") + QString::number(column + 1));
        mode->setToolTip(QString::fromUtf8(hint));
        payLayout->addWidget(mode, 1, column++);
        PayModes << mode;
    }
    // One button is checked from the start, and radio buttons with the same parent exclude each
    // other, so a choice is in force from then on.
    PayModes[0]->setChecked(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    payLayout->addLayout(bottom, 2, 0, 1, 9);
    return pay;
}

// Wires the controls up once they all exist, which is why buildLayout calls it last. Searching and
// picking can be reached by button, by Enter and, in the result grids, by double click, and each
// way leads to the same method.
void TF_Consumption_Hyxf::connectControls()
{
    // Enter belongs to the fields and the grids: none of these is pressed by an Enter typed elsewhere.
    for (QPushButton* b : {SpeedButton1, SpeedButton3, SpeedButton5, SpeedButton6, Button1, Button2})
        b->setAutoDefault(false);
    // Enter in these searches or picks, and reaches no button.
    onEnter({AdvEdit2}, [this] { searchServices(); });
    onEnter({AdvEdit1}, [this] { searchProducts(); });
    onEnter({DBGridEh5->view()}, [this] { pickService(); });
    onEnter({DBGridEh6->view()}, [this] { pickProduct(); });
    onEnter({AdvEdit10}, [this] { Button1->setFocus(); });
    // This signal comes from the application and reports focus changes in other windows too. The
    // connection is kept so the destructor can cut it before the panels are destroyed.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TF_Consumption_Hyxf::leavePanels);
    // Makes the context menu of a line grid. Its two actions call the same methods as the buttons,
    // so the grid's current row is the one that gets changed or deleted.
    auto lineMenu = [this](const char* name, zd::DataGrid* grid, void (TF_Consumption_Hyxf::*change)(),
                           void (TF_Consumption_Hyxf::*remove)()) {
        auto* menu = makeControl<QMenu>(name, this);
        menu->addAction(QStringLiteral("修改"), this, change);
        menu->addAction(QStringLiteral("删除"), this, remove);
        QTableView* view = grid->view();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a table view the requested position is in viewport coordinates, so it is mapped from
        // the viewport. Mapping it from the view would shift the menu by the size of the headers.
        connect(view, &QWidget::customContextMenuRequested, menu,
                [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
        return menu;
    };
    PopupMenu1 = lineMenu("PopupMenu1", DBGridEh1, &TF_Consumption_Hyxf::changeService,
                          &TF_Consumption_Hyxf::deleteService);
    PopupMenu2 = lineMenu("PopupMenu2", DBGridEh2, &TF_Consumption_Hyxf::changeProduct,
                          &TF_Consumption_Hyxf::deleteProduct);

    connect(SpeedButton2, &QToolButton::clicked, this, &TF_Consumption_Hyxf::searchServices);
    connect(TransparentButton1, &QPushButton::clicked, this, &TF_Consumption_Hyxf::pickService);
    connect(DBGridEh5, &zd::DataGrid::cellDoubleClicked, this, [this] { pickService(); });
    connect(TransparentButton2, &QPushButton::clicked, this, [this] {
        Panel2->hide();
        AdvEdit2->setFocus();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Consumption_Hyxf::changeService);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { changeService(); });
    connect(SpeedButton3, &QPushButton::clicked, this, &TF_Consumption_Hyxf::deleteService);
    connect(SpeedButton4, &QToolButton::clicked, this, &TF_Consumption_Hyxf::searchProducts);
    connect(SpeedButton7, &QPushButton::clicked, this, &TF_Consumption_Hyxf::pickProduct);
    connect(DBGridEh6, &zd::DataGrid::cellDoubleClicked, this, [this] { pickProduct(); });
    connect(SpeedButton8, &QPushButton::clicked, this, [this] {
        Panel4->hide();
        AdvEdit1->setFocus();
    });
    connect(SpeedButton5, &QPushButton::clicked, this, &TF_Consumption_Hyxf::changeProduct);
    connect(DBGridEh2, &zd::DataGrid::cellDoubleClicked, this, [this] { changeProduct(); });
    connect(SpeedButton6, &QPushButton::clicked, this, &TF_Consumption_Hyxf::deleteProduct);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TF_Consumption_Hyxf::hidePanels);
    connect(DBGridEh4, &zd::DataGrid::cellDoubleClicked, this, [this] { changePackage(); });
    // Only a tick the form has not handled yet opens a dialog; its own writes come back here too.
    connect(
        DBGridEh4->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft) {
            // The call is queued, so it runs after the grid has finished its edit, and rows may
            // have gone in the meantime; hence the check against the record count before the row
            // is read.
            if (m_ticking || topLeft.column() != 0 || topLeft.row() >= CDS_Tcxx_Xf->recordCount())
                return;
            const zd::RecordRef row = CDS_Tcxx_Xf->record(topLeft.row());
            const bool ticked = row.asBoolean(u"xzzt");
            // Our own writes usually arrive after m_ticking is false again, so the flag alone
            // can't filter them. tickPackage and resumeSuspended record the key before they post,
            // so for their writes the stored tick and m_tickedKeys agree and nothing happens.
            // After a click by the user the two differ, once.
            if (ticked == m_tickedKeys.contains(row.asInteger(u"ID")))
                return;
            // record() counts from 0 and setRecNo from 1. tickPackage works on the current row, so
            // the ticked row has to be made current first.
            CDS_Tcxx_Xf->setRecNo(topLeft.row() + 1);
            tickPackage(ticked);
        },
        Qt::QueuedConnection);
    connect(Button1, &QPushButton::clicked, this, &TF_Consumption_Hyxf::checkout);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The three groups must be built before connectControls, which uses controls from each of them.
// The usage group takes all spare height.
void TF_Consumption_Hyxf::buildLayout()
{
    QGroupBox* member = buildMemberGroup();
    QGroupBox* usage = buildUsageGroup();
    QGroupBox* pay = buildPayGroup();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(usage, 1);
    layout->addWidget(pay);
    setFixedSize(900, 640);
    SetDBGrid(this);
    connectControls();
}

void TF_Consumption_Hyxf::hidePanels()
{
    Panel2->hide();
    Panel4->hide();
}

// Hides a result panel when the focus moves from inside it to another control of this form. Going
// from the result grid to the remark field closes the panel; going from the grid to the panel's
// own pick button doesn't, as both lie inside it. Either widget can be null when the application
// gains or loses the focus.
void TF_Consumption_Hyxf::leavePanels(QWidget* old, QWidget* now)
{
    // Another window taking the focus (a message, a line dialog) leaves the panel as it is.
    if (!old || !now || now->window() != this)
        return;
    for (QWidget* panel : {Panel2, Panel4})
        if (panel->isVisible() && panel->isAncestorOf(old) && !panel->isAncestorOf(now))
            panel->hide();
}

// Handles the keys no control has consumed. F5 acts like the checkout button, and Escape reaches
// QDialog, which rejects the form.
void TF_Consumption_Hyxf::keyPressEvent(QKeyEvent* event)
{
    // Enter from a field presses no button; a focused button was pressed before it got here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    if (event->key() == Qt::Key_F5) {
        if (Button1->isEnabled())
            Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both accept() and reject() end here, so the customer display is cleared however the form is
// closed.
void TF_Consumption_Hyxf::done(int result)
{
    if (KX_Com)
        COM_Clear();
    QDialog::done(result);
}

// Opens the result panel whatever the search brings. With no rows pickLine does nothing, and the
// cancel button leads back to the search field.
void TF_Consumption_Hyxf::searchServices()
{
    Select_SQL(serviceSearchSql(AdvEdit2->text().trimmed()), *CDS_Services);
    Panel2->show();
    DBGridEh5->view()->setFocus();
}

// Has three outcomes: no match gives a message and a fresh search field, one match goes straight
// on to the sale, and several open the panel for a choice. A scanned bar code that matches one row
// thus leads directly to the line dialog.
void TF_Consumption_Hyxf::searchProducts()
{
    if (!Select_SQL(productSearchSql(AdvEdit1->text().trimmed()), *CDS_Product))
        return;
    if (CDS_Product->isEmpty()) {
        zd::MessageBox::information(kCaption, QStringLiteral("查询的产品不存在，请重新输入！"));
        AdvEdit1->clear();
        AdvEdit1->setFocus();
        return;
    }
    if (CDS_Product->recordCount() == 1) {
        pickProduct();
        // pickLine already clears the field, but pickProduct can refuse for lack of stock before
        // it gets that far, and the field must be ready for the next code then too.
        AdvEdit1->clear();
        AdvEdit1->setFocus();
        return;
    }
    Panel4->show();
    DBGridEh6->view()->setFocus();
}

// Makes a key that no service line, product line or package row of this bill uses. It has to be
// unique across the three because Delete_Temp_Ygtc gets only the key and not the kind: with a
// shared key, deleting a service would also remove a product's commission rows. A data set that
// isn't open is skipped.
qint64 TF_Consumption_Hyxf::newKey() const
{
    QSet<qint64> taken;
    for (const zd::ClientDataSet* ds : {CDS_Services_Xf, CDS_Product_Xf, CDS_Tcxx_Xf})
        for (int r = 0; ds->active() && r < ds->recordCount(); ++r)
            taken.insert(ds->record(r).asInteger(u"ID"));
    // The packets carry line keys as 32-bit integers: the tick count wraps well inside that range,
    // leaving room for the few steps newLineKey may add.
    constexpr qint64 kKeyRange = std::numeric_limits<qint32>::max() - 100000;
    // The modulus is 2147383647 milliseconds, a little under 25 days, so keys start again from 0
    // after that time. They tell lines apart but say nothing reliable about their order.
    return newLineKey(zd::Clock::now().toMSecsSinceEpoch() % kKeyRange, taken);
}

// Sums what the other lines of the bill already take of one product, so the product dialog can
// count it in. With lines of 2 and 3 pieces of the same code, changing the second passes its key
// and gets 2, while a new line passes -1, which no generated key equals, and gets 5.
Currency TF_Consumption_Hyxf::otherProductQuantity(const QString& code, qint64 exceptKey) const
{
    Currency sum;
    for (int r = 0; r < CDS_Product_Xf->recordCount(); ++r) {
        const zd::RecordRef line = CDS_Product_Xf->record(r);
        if (line.asString(u"T_ID") == code && line.asInteger(u"ID") != exceptKey)
            sum += line.asCurrency(u"sl");
    }
    return sum;
}

// Copies the dialog's result into the current line, posts it and refreshes the totals. The caller
// must have the data set in append or edit state, with the two point fields already filled,
// because they are read back here. At price 88, quantity 3 and 5 points a piece, ZJE is 264, zjf
// 15 and tje 264; without the per-piece flag zjf and tje are zero.
void TF_Consumption_Hyxf::writeLine(const LineKind& kind, const PricedLineDialog& dialog, qint64 key,
                                    const QString& code)
{
    zd::ClientDataSet& lines = *(this->*kind.lines);
    const Currency sl = dialog.quantity();
    const Currency dj = dialog.price();
    const Currency zje = dj * sl.toDouble();
    const bool perPiece = lines.fieldByName(QLatin1String(kind.jfztField)).asBoolean();
    const Currency jf = lines.fieldByName(QLatin1String(kind.jfField)).asCurrency();
    lines.fieldByName(u"ID").setAsInteger(key);
    lines.fieldByName(u"T_ID").setAsString(code);
    lines.fieldByName(u"tcbz").setAsString(dialog.Staff->staffNames());
    lines.fieldByName(u"sl").setAsCurrency(sl);
    lines.fieldByName(u"dj").setAsCurrency(dj);
    lines.fieldByName(u"ZJE").setAsCurrency(zje);
    lines.fieldByName(u"zjf").setAsCurrency(perPiece ? jf * sl.toDouble() : Currency());
    lines.fieldByName(u"tje").setAsCurrency(perPiece ? zje : Currency());
    lines.post();
    recalculate();
}

// Copies the commission rows of one line into a dialog for editing. CDS_Ygtc keeps its rows, so
// cancelling the dialog loses nothing; the caller replaces them only after it is accepted.
void TF_Consumption_Hyxf::loadStaffRows(StaffCommission& commission, qint64 key, int zt) const
{
    for (int r = 0; r < CDS_Ygtc->recordCount(); ++r) {
        const zd::RecordRef row = CDS_Ygtc->record(r);
        if (row.asInteger(u"zt") == zt && row.asInteger(u"ID") == key)
            commission.appendRow(row.asString(u"Staff_name"), row.asString(u"bz"), row.asCurrency(u"tcbl"),
                                 row.asCurrency(u"tcje"), int(row.asInteger(u"tclx")));
    }
}

// Turns the current search result into a bill line by way of the dialog of its kind. Nothing is
// written until the dialog is accepted, and with no results the method returns without touching
// the panel or the search field.
void TF_Consumption_Hyxf::pickLine(const LineKind& kind)
{
    zd::ClientDataSet& results = *(this->*kind.results);
    if (!results.active() || results.isEmpty())
        return;
    const QString code = results.fieldByName(QLatin1String(kind.codeResult)).asString();
    const Currency list = results.fieldByName(QLatin1String(kind.priceResult)).asCurrency();
    std::unique_ptr<PricedLineDialog> dialog;
    {
        // The inner block ends the wait cursor before the dialog opens; otherwise the user would
        // work in the dialog under an hourglass.
        zd::HourglassGuard hourglass;
        if (kind.zt == 1)
            dialog = std::make_unique<TF_Consumption_xfhl>(this);
        else
            dialog = std::make_unique<TF_Consumption_xfcp>(this);
        dialog->setItem(code, results.fieldByName(QLatin1String(kind.nameResult)).asString(), list);
        // The cast relies on the choice just above: kind 2 has always created a
        // TF_Consumption_xfcp.
        if (kind.zt == 2)
            static_cast<TF_Consumption_xfcp&>(*dialog).otherLines = otherProductQuantity(code, -1);
        priceNewLine(*dialog, customer().walkIn(), customer().cardType, kind.zt);
    }
    if (zd::execModal(*dialog) == QDialog::Accepted) {
        zd::ClientDataSet& lines = *(this->*kind.lines);
        const qint64 key = newKey();
        // Name, list price and point fields are set before writeLine, which reads the point fields
        // to compute zjf and tje and then posts the record. The list price is stored unchanged
        // beside dj, the price agreed in the dialog.
        lines.append();
        lines.fieldByName(QLatin1String(kind.nameField)).setAsString(dialog->AdvEdit2->text());
        lines.fieldByName(QLatin1String(kind.priceField)).setAsCurrency(list);
        lines.fieldByName(QLatin1String(kind.jfztField))
            .setAsBoolean(results.fieldByName(QLatin1String(kind.jfztResult)).asBoolean());
        lines.fieldByName(QLatin1String(kind.jfField))
            .setAsCurrency(results.fieldByName(QLatin1String(kind.jfResult)).asCurrency());
        writeLine(kind, *dialog, key, code);
        // The rows the user entered in the dialog are copied under the new line's key, which is
        // how a later change or deletion finds them.
        appendCommissionRows(*dialog->Staff->CDS_Ygtc1, *CDS_Ygtc, key, code, kind.zt);
    }
    // Reached after a cancelled dialog as well, so either way the user is back at an empty search
    // field.
    hidePanels();
    QLineEdit* search = kind.zt == 1 ? AdvEdit2 : AdvEdit1;
    search->clear();
    search->setFocus();
}

void TF_Consumption_Hyxf::pickService()
{
    pickLine(*serviceKind());
}

// Guards the stock before pickLine runs. With Fkcxs off, a product whose quantity is 0 or less is
// refused, and the result panel stays as it is so that another row can be chosen.
void TF_Consumption_Hyxf::pickProduct()
{
    if (!CDS_Product->active() || CDS_Product->isEmpty())
        return;
    if (!Fkcxs && CDS_Product->fieldByName(u"P_SL").asCurrency() <= Currency()) {
        zd::MessageBox::information(kCaption, QStringLiteral("库存数量不足，不能销售！"));
        return;
    }
    pickLine(*productKind());
}

// Edits the current line in the same dialog that made it. Price and quantity come from the line
// itself and not from priceNewLine, so an agreed price survives the change. On cancel, line and
// commission rows stay as they were.
void TF_Consumption_Hyxf::changeLine(const LineKind& kind)
{
    zd::ClientDataSet& lines = *(this->*kind.lines);
    if (lines.isEmpty())
        return;
    const qint64 key = lines.fieldByName(u"ID").asInteger();
    const QString code = lines.fieldByName(u"T_ID").asString();
    std::unique_ptr<PricedLineDialog> dialog;
    if (kind.zt == 1)
        dialog = std::make_unique<TF_Consumption_xfhl>(this);
    else
        dialog = std::make_unique<TF_Consumption_xfcp>(this);
    dialog->setWindowTitle(QString::fromUtf8(kind.changeCaption));
    dialog->setItem(code, lines.fieldByName(QLatin1String(kind.nameField)).asString(),
                    lines.fieldByName(QLatin1String(kind.priceField)).asCurrency());
    dialog->AdvEdit6->setValue(lines.fieldByName(u"dj").asCurrency());
    dialog->AdvEdit7->setValue(lines.fieldByName(u"sl").asCurrency());
    if (kind.zt == 2)
        static_cast<TF_Consumption_xfcp&>(*dialog).otherLines = otherProductQuantity(code, key);
    loadStaffRows(*dialog->Staff, key, kind.zt);
    if (zd::execModal(*dialog) != QDialog::Accepted)
        return;
    // edit() acts on the current record, so the line is looked up again by its key after the
    // dialog has been open.
    lines.locate(u"ID", key);
    lines.edit();
    writeLine(kind, *dialog, key, code);
    // The old commission rows go before the new ones are added. They share one key, so the other
    // order would delete the new rows too.
    Delete_Temp_Ygtc(*CDS_Ygtc, key);
    appendCommissionRows(*dialog->Staff->CDS_Ygtc1, *CDS_Ygtc, key, code, kind.zt);
}

void TF_Consumption_Hyxf::changeService()
{
    changeLine(*serviceKind());
}

void TF_Consumption_Hyxf::changeProduct()
{
    changeLine(*productKind());
}

// Removes the current line and its commission rows after a confirmation. The key is read while the
// line still exists, and the rows go with it: left behind, they would be saved with the bill
// without a line to belong to.
void TF_Consumption_Hyxf::deleteLine(const LineKind& kind)
{
    zd::ClientDataSet& lines = *(this->*kind.lines);
    if (lines.isEmpty())
        return;
    if (!zd::MessageBox::confirm(kCaption, QString::fromUtf8(kind.deleteQuestion)))
        return;
    const qint64 key = lines.fieldByName(u"ID").asInteger();
    Delete_Temp_Ygtc(*CDS_Ygtc, key);
    lines.locate(u"ID", key);
    lines.del();
    recalculate();
}

void TF_Consumption_Hyxf::deleteService()
{
    deleteLine(*serviceKind());
}

void TF_Consumption_Hyxf::deleteProduct()
{
    deleteLine(*productKind());
}

// Brings the current package row in line with a tick. Unticking also sets its uses to 0, clears
// the staff names and deletes its commission rows, so the row adds nothing to the bill; ticking
// goes on to ask for count and staff.
void TF_Consumption_Hyxf::tickPackage(bool ticked)
{
    if (CDS_Tcxx_Xf->isEmpty())
        return;
    m_ticking = true;
    const qint64 key = CDS_Tcxx_Xf->fieldByName(u"ID").asInteger();
    // Recorded before the row is posted, so that the queued change notice finds tick and key set
    // in agreement.
    if (ticked)
        m_tickedKeys.insert(key);
    else
        m_tickedKeys.remove(key);
    CDS_Tcxx_Xf->edit();
    CDS_Tcxx_Xf->fieldByName(u"xzzt").setAsBoolean(ticked);
    CDS_Tcxx_Xf->post();
    if (!ticked) {
        CDS_Tcxx_Xf->edit();
        CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").setAsInteger(0);
        CDS_Tcxx_Xf->fieldByName(u"ygtc").setAsString(QString());
        CDS_Tcxx_Xf->post();
        Delete_Temp_Ygtc(*CDS_Ygtc, key);
        CDS_Tcxx_Xf->locate(u"ID", key);
    }
    m_ticking = false;
    // The flag is released first because changePackage raises and lowers it itself.
    if (ticked)
        changePackage();
}

// Asks how many uses of a ticked package row go on this bill; an unticked row is ignored, which
// also covers a double click on it. Rows with Package_LX 1 get a dialog with a count alone, the
// others one that also records staff. Cancelling writes nothing.
void TF_Consumption_Hyxf::changePackage()
{
    if (CDS_Tcxx_Xf->isEmpty() || !CDS_Tcxx_Xf->fieldByName(u"xzzt").asBoolean())
        return;
    const qint64 key = CDS_Tcxx_Xf->fieldByName(u"ID").asInteger();
    const QString code = CDS_Tcxx_Xf->fieldByName(u"S_ID").asString();
    const QString name = CDS_Tcxx_Xf->fieldByName(u"S_Name").asString();
    const QString price =
        CDS_Tcxx_Xf->fieldByName(u"Package_DJ").asCurrency().format2() + QStringLiteral("元");
    const int remaining = int(CDS_Tcxx_Xf->fieldByName(u"Package_SYCS").asInteger());
    const int current = int(CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").asInteger());
    // Suggests one use for a row that has none yet and otherwise repeats its count: 0 becomes 1,
    // and 4 stays 4.
    const int proposed = current > 0 ? current : 1;
    m_ticking = true;
    if (CDS_Tcxx_Xf->fieldByName(u"Package_LX").asInteger() == 1) {
        TF_Consumption_tccp dialog(this);
        dialog.setItem(code, name, price, remaining, proposed);
        if (zd::execModal(dialog) == QDialog::Accepted) {
            CDS_Tcxx_Xf->locate(u"ID", key);
            CDS_Tcxx_Xf->edit();
            CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").setAsInteger(dialog.count());
            CDS_Tcxx_Xf->post();
        }
    } else {
        TF_Consumption_xftc dialog(this);
        dialog.setItem(code, name, price, remaining, proposed);
        // Kind 3 marks the commission rows of packages. Reading and writing must use the same
        // number, or the staff entered earlier wouldn't show up in the dialog.
        loadStaffRows(*dialog.Staff, key, 3);
        if (zd::execModal(dialog) == QDialog::Accepted) {
            Delete_Temp_Ygtc(*CDS_Ygtc, key);
            CDS_Tcxx_Xf->locate(u"ID", key);
            CDS_Tcxx_Xf->edit();
            CDS_Tcxx_Xf->fieldByName(u"ygtc").setAsString(dialog.Staff->staffNames());
            CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").setAsInteger(dialog.count());
            CDS_Tcxx_Xf->post();
            appendCommissionRows(*dialog.Staff->CDS_Ygtc1, *CDS_Ygtc, key, code, 3);
        }
    }
    m_ticking = false;
}

// Recomputes totals and points from the line data sets, so it can be called after any change to
// them. A total typed into AdvEdit10 is overwritten. Package uses are counted in times and don't
// enter the amount. The labels show two decimals, but the amount to pay follows xsw.
void TF_Consumption_Hyxf::recalculate()
{
    const Currency services = sumOf(*CDS_Services_Xf, "ZJE");
    const Currency products = sumOf(*CDS_Product_Xf, "ZJE");
    Label_Hlhj->setText(services.format2() + QStringLiteral("元"));
    Label_Cphj->setText(products.format2() + QStringLiteral("元"));
    Label_Hjje->setText((services + products).format2() + QStringLiteral("元"));
    AdvEdit10->setText(amountText(services + products));
    const PointsMember member{customer().walkIn(), customer().birthday, customer().srzt};
    // The leading :: is needed because the member function billPoints hides the free function of
    // that name.
    const std::optional<Currency> points =
        ::billPoints(pointSums(*CDS_Services_Xf), pointSums(*CDS_Product_Xf),
                     {Services_Jf, Product_Jf, Double_Jf, Member_Birthday}, member, zd::Clock::now().date());
    // Without a result the points field keeps what it holds, including a value typed by hand.
    if (points)
        AdvEdit3->setValue(*points);
}

// Reads the field rather than computing again, so points corrected by hand are the ones booked.
int TF_Consumption_Hyxf::billPoints() const
{
    return bookedPoints(AdvEdit3->value());
}

namespace {

// The initialisers follow the member order of LineKind, and the string members would accept any
// mix-up silently. For services the result and line fields carry the same names. The table is
// built on the first call and then shared.
const TF_Consumption_Hyxf::LineKind* serviceKind()
{
    static const TF_Consumption_Hyxf::LineKind kind{1,
                                                    &TF_Consumption_Hyxf::CDS_Services_Xf,
                                                    &TF_Consumption_Hyxf::CDS_Services,
                                                    "S_ID",
                                                    "S_Name",
                                                    "S_Price",
                                                    "S_Jfzt",
                                                    "S_Jf",
                                                    "S_Name",
                                                    "S_Price",
                                                    "S_Jfzt",
                                                    "S_Jf",
                                                    "修改护理消费",
                                                    "是否要删除该护理信息吗?"};
    return &kind;
}

// The product table in the same order. The last point field is p_Jf here, as defineLines spells
// it, while the search result calls it P_Jf.
const TF_Consumption_Hyxf::LineKind* productKind()
{
    static const TF_Consumption_Hyxf::LineKind kind{2,
                                                    &TF_Consumption_Hyxf::CDS_Product_Xf,
                                                    &TF_Consumption_Hyxf::CDS_Product,
                                                    "P_ID",
                                                    "P_Name",
                                                    "P_S_Price",
                                                    "P_Jfzt",
                                                    "P_Jf",
                                                    "P_Name",
                                                    "P_S_Price",
                                                    "P_Jfzt",
                                                    "p_Jf",
                                                    "修改产品消费",
                                                    "是否要删除该产品信息吗?"};
    return &kind;
}

} // namespace

// The position of the checked button is the mode. Cash is the answer should none be checked.
TF_Consumption_Hyxf::PayMode TF_Consumption_Hyxf::payMode() const
{
    for (int i = 0; i < PayModes.size(); ++i)
        if (PayModes[i]->isChecked())
            return PayMode(i);
    return PayCash;
}

// Settles or suspends the bill and closes the form only on success; each early return leaves the
// form open with its lines intact. The cheap checks and questions come first, then the tender,
// then the save, so nothing is stored before the payment has been entered.
void TF_Consumption_Hyxf::checkout()
{
    // An emptied field gets a value first, because both are read as amounts below.
    AdvEdit3->fillEmpty();
    AdvEdit10->fillEmpty();
    const Currency total = AdvEdit10->value();
    const PayMode mode = payMode();
    // Compared with the full total: a balance of 100 doesn't pay a bill of 120 in this mode, while
    // a balance of exactly 120 does.
    if (mode == PayStoredValue && customer().knje < total) {
        zd::MessageBox::information(kCaption, QStringLiteral("卡内金额不足，请选择其它付款方式！"));
        AdvEdit10->setFocus();
        return;
    }
    if (total.isZero() && !zd::MessageBox::confirm(kCaption, QStringLiteral("本单消费为0元，确定要保存吗?")))
        return;
    // A suspended bill takes no tender and books no points; the lines and package uses are stored
    // for resumeSuspended. Commission rows aren't handed over.
    if (mode == PaySuspend) {
        if (!zd::MessageBox::confirm(kCaption, QStringLiteral("是否确定要临时保存本单据吗?")))
            return;
        if (!m_checkout.suspend(*CDS_Services_Xf, *CDS_Product_Xf, *CDS_Tcxx_Xf))
            return;
        m_outcome = BillOutcome{};
        m_outcome.suspended = true;
        accept();
        return;
    }
    if (!m_checkout.takeTender(mode, total, this))
        return;
    // Points, remark and guest data go into m_checkout before fillHeader and save, neither of
    // which receives them as an argument.
    m_checkout.points = billPoints();
    m_checkout.remark = AdvEdit4->text();
    m_checkout.guest = {Edit_Gkxm->text(), Edit_Lxdh->text(), Edit_Lxdz->text(), Edit_Bzxx->text(),
                        CheckBox_Yxhy->isChecked()};
    m_checkout.fillHeader(*CDS_Dj);
    // The mode counts as content: another mode is another attempt even with the same packets.
    const QString billId = m_checkout.save(QByteArray::number(int(mode)), *CDS_Services_Xf, *CDS_Product_Xf,
                                           *CDS_Tcxx_Xf, *CDS_Dj, *CDS_Ygtc);
    // Taken over before the test for failure, so the caller learns of it even if the user gives up
    // after a failed save. A successful save replaces the whole outcome below.
    m_outcome.unsettled = m_checkout.unsettled();
    // An empty number means the bill wasn't saved. The form stays open and the user can try again.
    if (billId.isEmpty())
        return;
    const TenderSplit& paid = m_checkout.tender();
    m_outcome = BillOutcome{false, billId, paid.ys, paid.yh, paid.czk, m_checkout.points};
    // isHidden reports only that the constructor hid the box itself, whereas isVisible would also
    // depend on the windows around it. Printing and the notice come after the save because they
    // describe a stored bill, and their outcome no longer keeps the form from closing.
    if (!CheckBox1->isHidden() && CheckBox1->isChecked())
        m_checkout.printReceipt(billId);
    if (smsValues().hyxf_SMS)
        m_checkout.sendNotice(*CDS_Tcxx_Xf, *CDS_Services_Xf);
    accept();
}

// Puts a suspended bill back into the form. The rows are added to those already there, and the
// package list must be loaded beforehand, since uses are matched against it. Staff and commission
// aren't part of what is restored, so they have to be entered again through the change dialogs.
void TF_Consumption_Hyxf::resumeSuspended(const zd::ClientDataSet& lines, const zd::ClientDataSet& uses)
{
    for (int r = 0; r < lines.recordCount(); ++r) {
        const zd::RecordRef line = lines.record(r);
        // Kind 1 goes to the services and every other value to the products, so the caller should
        // pass package uses in the second argument only.
        const bool service = line.asInteger(u"zt") == 1;
        zd::ClientDataSet& target = service ? *CDS_Services_Xf : *CDS_Product_Xf;
        const zd::Currency sl = line.asCurrency(u"sl");
        const zd::Currency dj = line.asCurrency(u"dj");
        // The amount, and below it the points, are worked out again from quantity and price by the
        // same rule as in writeLine. Changing one of the two places means changing the other.
        const zd::Currency zje = dj * sl.toDouble();
        const bool perPiece = line.asBoolean(u"jfzt");
        const zd::Currency jf = line.asCurrency(u"jf");
        // Each line gets a new key. The line before it is already posted, so newKey sees its key
        // as taken even within the same millisecond.
        const qint64 key = newKey();
        target.append();
        target.fieldByName(u"ID").setAsInteger(key);
        target.fieldByName(u"T_ID").setAsString(line.asString(u"T_ID"));
        target.fieldByName(service ? u"S_Name" : u"P_Name").setAsString(line.asString(u"name"));
        target.fieldByName(service ? u"S_Price" : u"P_S_Price").setAsCurrency(line.asCurrency(u"price"));
        target.fieldByName(service ? u"S_Jfzt" : u"P_Jfzt").setAsBoolean(perPiece);
        target.fieldByName(service ? u"S_Jf" : u"p_Jf").setAsCurrency(jf);
        target.fieldByName(u"sl").setAsCurrency(sl);
        target.fieldByName(u"dj").setAsCurrency(dj);
        target.fieldByName(u"ZJE").setAsCurrency(zje);
        target.fieldByName(u"tcbz").setAsString(QString());
        target.fieldByName(u"zjf").setAsCurrency(perPiece ? jf * sl.toDouble() : zd::Currency());
        target.fieldByName(u"tje").setAsCurrency(perPiece ? zje : zd::Currency());
        target.post();
    }
    m_ticking = true;
    for (int r = 0; r < uses.recordCount(); ++r) {
        const zd::RecordRef use = uses.record(r);
        // A use stores its kind as Package_LX plus 3, so kind 3 looks for type 0 and kind 4 for
        // type 1. Both fields are needed because the number alone could match a service and a
        // product.
        const QVariantList key{use.asString(u"T_ID"), use.asInteger(u"zt") - 3};
        // A package the member no longer has in the list is passed over. When found, locate has
        // made its row current, and the writes below go there.
        if (!CDS_Tcxx_Xf->locate(QStringList{QStringLiteral("S_ID"), QStringLiteral("Package_LX")}, key))
            continue;
        // Marks the tick as handled before it is written; otherwise the queued change notice would
        // open a dialog for each restored row.
        m_tickedKeys.insert(CDS_Tcxx_Xf->fieldByName(u"ID").asInteger());
        CDS_Tcxx_Xf->edit();
        CDS_Tcxx_Xf->fieldByName(u"xzzt").setAsBoolean(true);
        CDS_Tcxx_Xf->fieldByName(u"Package_XFCS").setAsInteger(qRound(use.asCurrency(u"sl").toDouble()));
        CDS_Tcxx_Xf->post();
    }
    m_ticking = false;
    // Appending and locating have moved the cursors, so the grids go back to their first rows. One
    // recalculation at the end covers the restored lines.
    CDS_Services_Xf->first();
    CDS_Product_Xf->first();
    CDS_Tcxx_Xf->first();
    recalculate();
}
