/*
 * Enters a new member with card, package and payment, or edits an existing one. The constructor
 * builds the pages, loads the choices and then connects the signals; setUpModification() turns the
 * finished window into the editing form by disabling Edit1, and isNewMember() reads the mode from
 * that. save() checks the fields, takes the money if any is due, lets buildRecord() pack the
 * controls into the one row of CDS_Dj and sends it with the package rows of CDS_Tcxx in one server
 * call. Photos, receipts and the cleared form for the next member follow once that call has
 * succeeded.
 */
#include "client/members/TF_Member_Basic_Add.h"

#include "client/core/ClientHooks.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MemberEditorHooks.h"
#include "client/members/MemberPackages.h"
#include "client/members/MoneyText.h"
#include "client/members/TF_SelectWeChatUser.h"
#include "client/payments/TF_sf.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Gives one row of two values for nextMemberNumber(). zdh is NULL when no member has an all-digit
// number, and zs, the count of all members, then tells an empty table from one whose numbers
// contain other characters.
QString autoIdSql()
{
    // Only all-digit numbers count, compared as numbers: "99999" and "100000" give "100001".
    return QStringLiteral("select (select max(cast(Member_ID as bigint)) from Member where Member_ID<>'' and "
                          "Member_ID not like '%[^0-9]%') as zdh,(select count(*) from Member) as zs");
}

QString cardTypeSql(const QString& name)
{
    return QStringLiteral("select * from Card_Type where Card_Name=") + QuotedStr(name);
}

// Referrers are looked for among the usable members of every branch, as no branch condition is
// set. An empty text adds no condition, which is how the button lists them all.
QString referrerSql(const QString& text)
{
    QString sql = QStringLiteral("select Member_ID,Member_name,Member_Card_Type,Member_tel from Member where "
                                 "Member_zt=0");
    if (!text.isEmpty())
        sql += QStringLiteral(" and (") + containsSql(QStringLiteral("Member_ID"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("Member_Name"), text) +
               QStringLiteral(" or ") + containsSql(QStringLiteral("Member_Name_Code"), text) +
               QStringLiteral(")");
    return sql;
}

struct FieldSpec
{
    const char* name;
    zd::FieldType type;
    int size;
};

// An initializer list cannot be extended, so optional fields come as a second list. The data set
// is created once, after both, because its fields have to be known by then.
void defineFields(zd::ClientDataSet& ds, std::initializer_list<FieldSpec> fields,
                  std::initializer_list<FieldSpec> more = {})
{
    for (const FieldSpec& f : fields)
        ds.addFieldDef(QString::fromLatin1(f.name), f.type, f.size);
    for (const FieldSpec& f : more)
        ds.addFieldDef(QString::fromLatin1(f.name), f.type, f.size);
    ds.createDataSet();
}

using FT = zd::FieldType;

// The holder is returned without a parent: the layout it is put into hands it to its window, and
// the widgets passed in become its children. A result that is not placed anywhere would leak.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets)
        l->addWidget(x);
    return w;
}

} // namespace

TF_Member_Basic_Add::TF_Member_Basic_Add(QWidget* parent)
    : QDialog(parent), PageControl2(makeControl<QTabWidget>("PageControl2")),
      PageControl1(makeControl<QTabWidget>("PageControl1")), Edit1(makeControl<QLineEdit>("Edit1")),
      SpeedButton_ID(makeControl<QPushButton>("SpeedButton_ID", QStringLiteral("ID"))),
      Edit_ID(makeControl<QLineEdit>("Edit_ID")), Panel_ID(makeControl<QFrame>("Panel_ID", this)),
      Edit2(makeControl<QLineEdit>("Edit2")), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      ComboBox2(makeControl<QComboBox>("ComboBox2")),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("会员生日："))),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1")),
      Edit3(makeControl<zd::NumberEdit>("Edit3", 0)),
      RadioButton1(makeControl<QRadioButton>("RadioButton1", QStringLiteral("可用"))),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", QStringLiteral("禁用"))),
      RadioButton3(makeControl<QRadioButton>("RadioButton3", QStringLiteral("到期"))),
      Edit4(makeControl<QLineEdit>("Edit4")),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", QStringLiteral("到期日期"))),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2")), Edit5(makeControl<QLineEdit>("Edit5")),
      Edit6(makeControl<QLineEdit>("Edit6")), Edit7(makeControl<QLineEdit>("Edit7")),
      SpeedButton1(makeControl<QPushButton>("SpeedButton1", QStringLiteral("选择介绍人"))),
      Edit8(makeControl<zd::NumberEdit>("Edit8", 0)), Edit9(makeControl<zd::MoneyEdit>("Edit9")),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", QStringLiteral("绑定微信号"))),
      Edit10(makeControl<QLineEdit>("Edit10")), Edit11(makeControl<QLineEdit>("Edit11")),
      SpeedButton2(makeControl<QPushButton>("SpeedButton2", QStringLiteral("选择微信好友"))),
      Panel_Jsr(makeControl<QFrame>("Panel_Jsr", this)),
      DBGridEh_Jsr(makeControl<zd::DataGrid>("DBGridEh_Jsr")), ComboBox3(makeControl<QComboBox>("ComboBox3")),
      SpeedButton3(makeControl<QPushButton>("SpeedButton3", QStringLiteral("添加会员卡类型"))),
      ComboBox4(makeControl<QComboBox>("ComboBox4")),
      SpeedButton4(makeControl<QPushButton>("SpeedButton4", QStringLiteral("添加员工信息"))),
      Edit12(makeControl<zd::MoneyEdit>("Edit12")), Edit13(makeControl<zd::MoneyEdit>("Edit13")),
      Label_Fwzk(makeControl<QLabel>("Label_Fwzk")), Label_Cpzk(makeControl<QLabel>("Label_Cpzk")),
      Label_Bz(makeControl<QLabel>("Label_Bz")), ComboBox5(makeControl<QComboBox>("ComboBox5")),
      BitBtn_Add(makeControl<QPushButton>("BitBtn_Add", QStringLiteral("添加"))),
      BitBtn_Modify(makeControl<QPushButton>("BitBtn_Modify", QStringLiteral("修改"))),
      BitBtn_Delete(makeControl<QPushButton>("BitBtn_Delete", QStringLiteral("删除"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      Label_Tczz(makeControl<QLabel>("Label_Tczz", QStringLiteral("套餐总值0.00元"))),
      Edit14(makeControl<zd::MoneyEdit>("Edit14")), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      SpeedButton5(makeControl<QPushButton>("SpeedButton5", QStringLiteral("编辑皮肤状况"))),
      Memo2(makeControl<QPlainTextEdit>("Memo2")), Memo3(makeControl<QPlainTextEdit>("Memo3")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存(F5)"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"))),
      CheckBox4(makeControl<QCheckBox>("CheckBox4", QStringLiteral("保存后继续添加"))),
      CheckBox5(makeControl<QCheckBox>("CheckBox5", QStringLiteral("保存后打印小票"))),
      CDS_Dj(std::make_unique<zd::ClientDataSet>()), CDS_Tcxx(std::make_unique<zd::ClientDataSet>()),
      CDS_Jsr(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(QStringLiteral("F_Member_Basic_Add"));
    setWindowTitle(QStringLiteral("添加会员"));
    // The pages are built before loadChoices() gives the boxes their contents, and the signals are
    // connected last. Otherwise the starting dates would already count as input: a change of
    // DateTimePicker1 sets m_birthdayTouched.
    setUpEdits();
    buildBasicPage();
    buildCardPage();
    buildPackagePage();
    buildNotePages();
    buildWindowLayout();
    buildReferrerPanel();
    buildIdPanel();
    buildPackageGrid();
    defineRecord(*CDS_Dj, true);
    loadChoices();
    connectActions();
    // The card number first, its proposal selected so that a typed number replaces it.
    Edit1->setFocus();
    Edit1->selectAll();
}

// Widths, masks, choices and the starting values of the controls.
void TF_Member_Basic_Add::setUpEdits()
{
    // The edits carry the record's widths: a longer text cannot be typed, nothing is cut later.
    Edit1->setMaxLength(20);
    Edit_ID->setMaxLength(20);
    Edit2->setMaxLength(100);
    Edit4->setMaxLength(50);
    Edit5->setMaxLength(20);
    Edit6->setMaxLength(20);
    for (QLineEdit* e : {Edit5, Edit6}) {
        e->setEchoMode(QLineEdit::Password);
        // Masked with "*", whatever the style's own bullet.
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    Edit7->setMaxLength(50);
    Edit10->setMaxLength(50);
    Edit11->setMaxLength(50);
    ComboBox1->addItems({QStringLiteral("女"), QStringLiteral("男")});
    // The index is what is stored: buildRecord() sends 0 for the solar and 1 for the lunar
    // calendar, and setUpModification() reads it back the same way, so the order must not change.
    ComboBox2->addItems({QStringLiteral("公历"), QStringLiteral("农历")});
    for (QComboBox* box : {ComboBox3, ComboBox4, ComboBox5})
        box->setMinimumWidth(160);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2})
        d->setDisplayFormat(QLatin1String(kDateFormat));
    Edit3->setValue(0);
    Edit8->setValue(0);
    Edit9->setValue(0);
    Edit12->setValue(0);
    Edit13->setValue(0);
    Edit14->setValue(0);
    RadioButton1->setChecked(true);
    // The operator cannot choose the expired state. setUpModification() can still set it, since a
    // disabled button can be checked in code, and buildRecord() then sends 2 again unless another
    // state is picked.
    RadioButton3->setEnabled(false);
    CheckBox5->setChecked(true);
    // While the box is hidden no receipt is printed, whatever its tick, because save() asks for
    // both. The tick set above applies as soon as the box is shown.
    CheckBox5->hide();
}

// The page "基本信息".
void TF_Member_Basic_Add::buildBasicPage()
{
    auto* basic = new QWidget;
    auto* g = new QGridLayout(basic);
    // r moves on in the last call of each grid row, so a cell added to a row has to come before
    // the call with r++.
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("会员卡号：")), r, 0);
    g->addWidget(row({Edit1, SpeedButton_ID}), r, 1);
    g->addWidget(new QLabel(QStringLiteral("会员姓名：")), r, 2);
    g->addWidget(Edit2, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("性    别：")), r, 0);
    g->addWidget(ComboBox1, r, 1);
    g->addWidget(row({ComboBox2, CheckBox1}), r, 2);
    g->addWidget(DateTimePicker1, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("会员积分：")), r, 0);
    g->addWidget(Edit3, r, 1);
    g->addWidget(new QLabel(QStringLiteral("会员状态：")), r, 2);
    g->addWidget(row({RadioButton1, RadioButton2, RadioButton3}), r++, 3);
    g->addWidget(new QLabel(QStringLiteral("联系电话：")), r, 0);
    g->addWidget(Edit4, r, 1);
    g->addWidget(CheckBox2, r, 2);
    g->addWidget(DateTimePicker2, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("消费密码：")), r, 0);
    g->addWidget(Edit5, r, 1);
    g->addWidget(new QLabel(QStringLiteral("确认密码：")), r, 2);
    g->addWidget(Edit6, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("介绍人：")), r, 0);
    g->addWidget(row({Edit7, SpeedButton1}), r, 1);
    g->addWidget(new QLabel(QStringLiteral("赠送积分：")), r, 2);
    g->addWidget(Edit8, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("赠送金额：")), r, 2);
    g->addWidget(Edit9, r++, 3);
    auto* hint = new QLabel(QStringLiteral("请选择该会员的介绍人，并输入赠送该介绍人的积分和金额。"));
    hint->setStyleSheet(QStringLiteral("color: blue"));
    g->addWidget(hint, r++, 0, 1, 4);
    g->addWidget(CheckBox3, r, 0);
    g->addWidget(row({new QLabel(QStringLiteral("微信呢称：")), Edit10}), r, 1);
    g->addWidget(row({new QLabel(QStringLiteral("OpenID：")), Edit11}), r, 2, 1, 1);
    g->addWidget(SpeedButton2, r++, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    PageControl2->addTab(basic, QStringLiteral("基本信息"));
}

// The page "会员卡类型".
void TF_Member_Basic_Add::buildCardPage()
{
    auto* card = new QWidget;
    auto* cf = new QFormLayout(card);
    cf->addRow(QStringLiteral("会员卡类型："), row({ComboBox3, SpeedButton3}));
    cf->addRow(QStringLiteral("美容顾问："), row({ComboBox4, SpeedButton4}));
    // What the card holds and what it costs are two amounts: Edit12 goes out as the member's
    // balance, Edit13 is charged by save(). A card sold at 500 may carry 600.
    cf->addRow(QStringLiteral("卡内金额："), Edit12);
    cf->addRow(QStringLiteral("销售价格："), Edit13);
    cf->addRow(QStringLiteral("服务折扣："), Label_Fwzk);
    cf->addRow(QStringLiteral("产品折扣："), Label_Cpzk);
    cf->addRow(QStringLiteral("备注信息："), Label_Bz);
    // The tabs are later addressed as PageCard, PagePackage and PageSkin, so the addTab calls for
    // PageControl1 must keep the order of those constants.
    PageControl1->addTab(card, QStringLiteral("会员卡类型"));
}

// The page "套餐管理".
void TF_Member_Basic_Add::buildPackagePage()
{
    auto* package = new QWidget;
    auto* pv = new QVBoxLayout(package);
    pv->addWidget(
        row({new QLabel(QStringLiteral("选择套餐：")), ComboBox5, BitBtn_Add, BitBtn_Modify, BitBtn_Delete}));
    pv->addWidget(DBGridEh1, 1);
    // The label shows the worth of the items, the edit the price charged for them. The two are
    // independent, so a package worth 1000 can be sold at 800.
    pv->addWidget(row({Label_Tczz, new QLabel(QStringLiteral("套餐售价：")), Edit14}));
    PageControl1->addTab(package, QStringLiteral("套餐管理"));
}

// The pages "皮肤状况", "护理计划", "会员照片" and "备注信息".
void TF_Member_Basic_Add::buildNotePages()
{
    auto* skin = new QWidget;
    auto* sv = new QVBoxLayout(skin);
    sv->addWidget(Memo1, 1);
    sv->addWidget(
        row({new QLabel(QStringLiteral("提示：可以手动输入皮肤状况，也可以点击[编辑皮肤状况]进行选择。")),
             SpeedButton5}));
    PageControl1->addTab(skin, QStringLiteral("皮肤状况"));
    PageControl1->addTab(Memo2, QStringLiteral("护理计划"));
    // Without the hook a blank page stands in, so the tab positions stay the same and PhotoPage
    // still points to a widget that the other photo hooks can be given.
    PhotoPage = memberEditorHooks().photoPage ? memberEditorHooks().photoPage(this) : new QWidget;
    PageControl1->addTab(PhotoPage, QStringLiteral("会员照片"));
    PageControl1->addTab(Memo3, QStringLiteral("备注信息"));
}

// The two page controls and the button row.
void TF_Member_Basic_Add::buildWindowLayout()
{
    // The basic page stays in view above the pages that complete it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl2);
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox5);
    bottom->addWidget(CheckBox4);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);
    resize(780, 660);
}

// The referrer list over the form.
void TF_Member_Basic_Add::buildReferrerPanel()
{
    // The constructor makes this panel as a QFrame, so the cast holds. The panel lies over the
    // form outside the window's layout, and without a filled background the fields beneath would
    // show through.
    static_cast<QFrame*>(Panel_Jsr)->setFrameShape(QFrame::Box);
    Panel_Jsr->setAutoFillBackground(true);
    auto* pick = makeControl<QPushButton>("BitBtn_Jsr1", QStringLiteral("选中"));
    auto* cancelPick = makeControl<QPushButton>("BitBtn_Jsr2", QStringLiteral("取消"));
    auto* jv = new QVBoxLayout(Panel_Jsr);
    jv->addWidget(DBGridEh_Jsr, 1);
    jv->addLayout(buttonRow({pick, cancelPick}));
    Panel_Jsr->setGeometry(90, 250, 460, 220);
    Panel_Jsr->hide();
    defineFields(*CDS_Jsr, {{"Member_ID", FT::String, 20},
                            {"Member_name", FT::String, 100},
                            {"Member_Card_Type", FT::String, 50},
                            {"Member_tel", FT::String, 50}});
    DBGridEh_Jsr->setDataSet(CDS_Jsr.get());
    DBGridEh_Jsr->setColumns(
        {titledColumn(QStringLiteral("Member_ID"), QStringLiteral("会员卡号"), 90),
         titledColumn(QStringLiteral("Member_name"), QStringLiteral("会员姓名"), 100),
         titledColumn(QStringLiteral("Member_Card_Type"), QStringLiteral("会员卡类型"), 100),
         titledColumn(QStringLiteral("Member_tel"), QStringLiteral("联系电话"), 110)});

    connect(pick, &QPushButton::clicked, this, &TF_Member_Basic_Add::pickReferrer);
    connect(cancelPick, &QPushButton::clicked, Panel_Jsr, &QWidget::hide);
}

// The ID-number panel.
void TF_Member_Basic_Add::buildIdPanel()
{
    static_cast<QFrame*>(Panel_ID)->setFrameShape(QFrame::Box);
    Panel_ID->setAutoFillBackground(true);
    auto* idSave = makeControl<QPushButton>("BitBtn_ID1", QStringLiteral("保存"));
    auto* idCancel = makeControl<QPushButton>("BitBtn_ID2", QStringLiteral("取消"));
    auto* iv = new QVBoxLayout(Panel_ID);
    iv->addWidget(row({new QLabel(QStringLiteral("输入ID卡号：")), Edit_ID}));
    iv->addWidget(new QLabel(
        QStringLiteral("ID卡分为卡面号与卡内号，在“会员编号”\n后输入卡面号，“输入ID卡号”后输入卡\n内号。")));
    iv->addLayout(buttonRow({idSave, idCancel}));
    Panel_ID->setGeometry(90, 40, 320, 150);
    Panel_ID->hide();
    SpeedButton_ID->setToolTip(QStringLiteral("输入ID卡号"));
    SpeedButton_ID->setVisible(UseID);

    connect(SpeedButton_ID, &QPushButton::clicked, this, [this] {
        Panel_ID->raise();
        Panel_ID->show();
        Edit_ID->setFocus();
    });
    // Both ways of confirming just close the panel: nothing is saved here, because buildRecord()
    // reads Edit_ID itself when the member is saved.
    const auto idDone = [this] {
        Panel_ID->hide();
        Edit2->setFocus();
    };
    connect(idSave, &QPushButton::clicked, this, idDone);
    connect(Edit_ID, &QLineEdit::returnPressed, this, idDone);
    connect(idCancel, &QPushButton::clicked, Panel_ID, &QWidget::hide);
}

// The package rows and their grid.
void TF_Member_Basic_Add::buildPackageGrid()
{
    definePurchaseItems(*CDS_Tcxx);
    DBGridEh1->setDataSet(CDS_Tcxx.get());
    DBGridEh1->setColumns(purchaseItemColumns());
}

// The layout of the row that Update_Hyxx receives. buildRecord() fills it by name and cuts NR and
// Account_Bz to their 100 characters, so a width changed here has to change there too, as do the
// edit limits in setUpEdits(). The two follower fields are added on request; this window asks for
// them, and buildRecord() relies on that.
void TF_Member_Basic_Add::defineRecord(zd::ClientDataSet& record, bool withFollower)
{
    defineFields(record,
                 {{"zt", FT::Integer, 0},
                  {"Member_id", FT::String, 20},
                  {"Staff_Name", FT::String, 20},
                  {"Card_id", FT::String, 20},
                  {"Card_Name", FT::String, 50},
                  {"Package_id", FT::String, 20},
                  {"Package_Name", FT::String, 50},
                  {"Czk_Sj", FT::Float, 0},
                  {"Package_Sj", FT::Float, 0},
                  {"ys", FT::Float, 0},
                  {"ss", FT::Float, 0},
                  {"hysr", FT::String, 20},
                  {"srzt", FT::Integer, 0},
                  {"Chain_ID", FT::String, 20},
                  {"Chain_Name", FT::String, 100},
                  {"U_Name", FT::String, 20},
                  {"Member_Name", FT::String, 100},
                  {"Member_XB", FT::String, 20},
                  {"Member_Integral", FT::Integer, 0},
                  {"Member_zt", FT::Integer, 0},
                  {"Member_Tel", FT::String, 50},
                  {"Member_EndDate", FT::String, 20},
                  {"Member_Money", FT::Float, 0},
                  {"Member_Skin", FT::String, 500},
                  {"Member_Nursing", FT::String, 500},
                  {"Member_bz", FT::String, 500},
                  {"Member_U_ID", FT::String, 20},
                  {"Member_Pass", FT::String, 20},
                  {"jsr_id", FT::String, 20},
                  {"jsr_name", FT::String, 50},
                  {"yh", FT::Float, 0},
                  {"Account_Bz", FT::String, 100},
                  {"ssxj", FT::Float, 0},
                  {"CZK", FT::Float, 0},
                  {"DJQ", FT::Float, 0},
                  {"XYK", FT::Float, 0},
                  {"NR", FT::String, 100},
                  {"jsr_jf", FT::Integer, 0},
                  {"jsr_je", FT::Float, 0},
                  {"wx", FT::Currency, 0},
                  {"zfb", FT::Currency, 0}},
                 withFollower ? std::initializer_list<FieldSpec>{{"OpenID", FT::String, 50},
                                                                 {"NickName", FT::String, 50}}
                              : std::initializer_list<FieldSpec>{});
}

// The creation steps, in order: lists, dates, proposal and the hooks' buttons.
void TF_Member_Basic_Add::loadChoices()
{
    SetDBGrid(this);
    PageControl1->setCurrentIndex(0);
    DateTimePicker2->setDate(QDate::currentDate().addDays(365));
    // Matches CheckBox2, which starts unticked; from then on its toggled signal switches the
    // picker. A member without the tick is sent with an empty end date.
    DateTimePicker2->setEnabled(false);
    Load_Card_Name(ComboBox3, Card_id);
    ComboBox3->setCurrentIndex(-1);
    Load_Staff(ComboBox4);
    ComboBox4->insertItem(0, QStringLiteral("无"));
    ComboBox4->setCurrentIndex(0);
    Load_Package(ComboBox5, Package_id);
    ComboBox5->insertItem(0, QStringLiteral("自定义"));
    // Package_id runs parallel to the box and needs an entry for the custom choice too. With
    // packages A and B loaded, the box holds custom, A, B and the list an empty id, a, b; without
    // this line choosing A would give the id of B.
    Package_id.prepend(QString());
    ComboBox5->setCurrentIndex(0);
    DateTimePicker1->setDate(QDate(1980, 1, 1));
    bindWeChat(false);
    autoId();

    // addCardType(), addStaff() and editPackageRow() call their hooks without testing them, so a
    // disabled control is what keeps an unset hook from being called. A new way into one of these
    // methods needs the same test, as the double-click on the package grid has it.
    SpeedButton3->setEnabled(bool(clientHooks().addCardType));
    SpeedButton4->setEnabled(bool(clientHooks().addStaff));
    BitBtn_Add->setEnabled(bool(clientHooks().editPackageItem));
    BitBtn_Modify->setEnabled(bool(clientHooks().editPackageItem));
    SpeedButton5->setEnabled(bool(memberEditorHooks().pickSkin));
}

// Buttons, edits, key handling and the package grid's menu.
void TF_Member_Basic_Add::connectActions()
{
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Basic_Add::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBox2, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    // A change of the date counts as input even when it is made in code; setUpModification()
    // therefore clears the flag after it has set the date.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { m_birthdayTouched = true; });
    // activated comes from a choice by the user and not from setCurrentIndex(), so code that sets
    // the index has to call cardTypeChosen() or packageChosen() itself.
    connect(ComboBox3, &QComboBox::activated, this, &TF_Member_Basic_Add::cardTypeChosen);
    connect(ComboBox5, &QComboBox::activated, this, &TF_Member_Basic_Add::packageChosen);
    connect(SpeedButton3, &QPushButton::clicked, this, &TF_Member_Basic_Add::addCardType);
    connect(SpeedButton4, &QPushButton::clicked, this, &TF_Member_Basic_Add::addStaff);
    connect(BitBtn_Add, &QPushButton::clicked, this, [this] { editPackageRow(false); });
    connect(BitBtn_Modify, &QPushButton::clicked, this, [this] { editPackageRow(true); });
    connect(BitBtn_Delete, &QPushButton::clicked, this, &TF_Member_Basic_Add::deletePackageRow);
    connect(CheckBox3, &QCheckBox::toggled, this, &TF_Member_Basic_Add::bindWeChat);
    connect(SpeedButton2, &QPushButton::clicked, this, &TF_Member_Basic_Add::chooseFollower);
    connect(SpeedButton5, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> text = memberEditorHooks().pickSkin(this))
            Memo1->setPlainText(*text);
    });
    // textEdited is sent for typing and not for setText(), so the name written by pickReferrer()
    // neither clears the number just picked nor opens the list again.
    connect(Edit7, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!Edit1->isEnabled())
            return;
        // A referrer is sent only while the text is the one picked.
        Jsr_kh.clear();
        searchReferrer(text);
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        if (Panel_Jsr->isHidden())
            searchReferrer(QString());
    });
    for (QWidget* w :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(ComboBox1),
          static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Edit5),
          static_cast<QWidget*>(Edit6), static_cast<QWidget*>(Edit7), static_cast<QWidget*>(Edit8),
          static_cast<QWidget*>(Edit9), static_cast<QWidget*>(Edit13), static_cast<QWidget*>(Edit12)})
        w->installEventFilter(this);
    DBGridEh_Jsr->view()->installEventFilter(this);
    // The package grid's pop-up menu and double-click.
    auto* packageMenu = new QMenu(this);
    packageMenu->addAction(QStringLiteral("添加"), this, [this] { editPackageRow(false); })
        ->setEnabled(bool(clientHooks().editPackageItem));
    packageMenu->addAction(QStringLiteral("修改"), this, [this] { editPackageRow(true); })
        ->setEnabled(bool(clientHooks().editPackageItem));
    packageMenu->addAction(QStringLiteral("删除"), this, &TF_Member_Basic_Add::deletePackageRow);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
        [this, packageMenu](const QPoint& at) { packageMenu->popup(DBGridEh1->view()->mapToGlobal(at)); });
    connect(DBGridEh1->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (clientHooks().editPackageItem)
            editPackageRow(true);
    });
    connect(DBGridEh_Jsr->view(), &QAbstractItemView::doubleClicked, this,
            &TF_Member_Basic_Add::pickReferrer);
}

TF_Member_Basic_Add::~TF_Member_Basic_Add() = default;

// The enabled state of Edit1 is the mode of the whole window: setUpModification() disables it, and
// the checks, the payment, the record and the card key depend on it. Disabling Edit1 for another
// reason would turn adding into modifying.
bool TF_Member_Basic_Add::isNewMember() const
{
    return Edit1->isEnabled();
}

// NULL for the largest number has two readings. With no members at all the numbering starts at
// 00001; with members but no all-digit number there is nothing to count on from, and the empty
// result leaves the number to the operator. Otherwise one is added and the result filled to five
// digits: 41 gives 00042, 99999 gives 100000.
QString TF_Member_Basic_Add::nextMemberNumber(const QVariant& largest, qint64 memberCount)
{
    if (largest.isNull() || !largest.isValid())
        return memberCount == 0 ? QStringLiteral("00001") : QString();
    return QStringLiteral("%1").arg(largest.toLongLong() + 1, 5, 10, QLatin1Char('0'));
}

void TF_Member_Basic_Add::autoId()
{
    zd::ClientDataSet ds;
    if (!Select_SQL(autoIdSql(), ds) || ds.isEmpty()) {
        Edit1->clear();
        return;
    }
    Edit1->setText(nextMemberNumber(ds.fieldByName(u"zdh").value(), ds.fieldByName(u"zs").asInteger()));
}

void TF_Member_Basic_Add::cardTypeChosen()
{
    zd::ClientDataSet ds;
    const bool found = Select_SQL(cardTypeSql(ComboBox3->currentText()), ds) && !ds.isEmpty();
    if (found) {
        Label_Fwzk->setText(ds.fieldByName(u"Services_DZL").asString() + QStringLiteral("折"));
        Label_Cpzk->setText(ds.fieldByName(u"Product_DZL").asString() + QStringLiteral("折"));
        Label_Bz->setText(ds.fieldByName(u"Card_BZ").asString());
        Edit12->setValue(ds.fieldByName(u"Card_Money").asCurrency());
        Edit13->setValue(ds.fieldByName(u"Card_Price").asCurrency());
    } else {
        // Values of a type chosen earlier must not remain, least of all the balance and the price,
        // which save() would send and charge.
        Label_Fwzk->setText(QStringLiteral("1折"));
        Label_Cpzk->setText(QStringLiteral("1折"));
        Label_Bz->clear();
        Edit12->setValue(0);
        Edit13->setValue(0);
    }
    // The price is what the operator may change next; typing replaces it.
    if (Edit13->isVisible())
        Edit13->setFocus(Qt::TabFocusReason);
}

// Adds up ZJE over the rows, an empty list giving zero. The label alone changes here; Edit14, the
// price charged, is not touched.
void TF_Member_Basic_Add::updatePackageTotal()
{
    zd::Currency sum;
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i)
        sum += CDS_Tcxx->record(i).asCurrency(u"ZJE");
    Label_Tczz->setText(QStringLiteral("套餐总值") + moneyText(sum) + QStringLiteral("元"));
}

// Starts from an empty list, so choosing a package drops rows added by hand. The index is checked
// against Package_id before use, and an empty id, that of the custom choice, ends with price and
// total at zero. For a stored package the label shows the value kept with the package, until a
// change to the rows makes updatePackageTotal() replace it by the sum of the items.
void TF_Member_Basic_Add::packageChosen()
{
    CDS_Tcxx->emptyDataSet();
    const int index = ComboBox5->currentIndex();
    const QString id = index >= 0 && index < Package_id.size() ? Package_id.at(index) : QString();
    if (id.isEmpty()) {
        Edit14->setValue(0);
        updatePackageTotal();
        return;
    }
    zd::ClientDataSet head;
    if (Select_SQL(packageHeadSql(id), head) && !head.isEmpty()) {
        Edit14->setValue(head.fieldByName(u"Package_Price").asCurrency());
        Label_Tczz->setText(QStringLiteral("套餐总值") +
                            moneyText(head.fieldByName(u"Package_Value").asCurrency()) +
                            QStringLiteral("元"));
    }
    appendPackageItems(id, *CDS_Tcxx);
}

void TF_Member_Basic_Add::editPackageRow(bool modify)
{
    if (modify && CDS_Tcxx->isEmpty())
        return;
    if (!clientHooks().editPackageItem(this, *CDS_Tcxx, modify))
        return;
    updatePackageTotal();
}

void TF_Member_Basic_Add::deletePackageRow()
{
    if (CDS_Tcxx->isEmpty())
        return;
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要删除该服务项目或产品?")))
        return;
    CDS_Tcxx->del();
    // An emptied list goes back to what the box gives: price and total zero for the custom choice,
    // the package's own items and price for a stored one.
    if (CDS_Tcxx->isEmpty())
        packageChosen();
    else
        updatePackageTotal();
}

void TF_Member_Basic_Add::addCardType()
{
    const QString name = clientHooks().addCardType(this).trimmed();
    if (name.isEmpty())
        return;
    zd::ClientDataSet ds;
    if (!Select_SQL(cardTypeSql(name), ds) || ds.isEmpty())
        return;
    ComboBox3->addItem(name);
    // Name and id are appended together, since buildRecord() looks the id up under the index of
    // the box.
    Card_id.append(ds.fieldByName(u"id").asString().trimmed());
    ComboBox3->setCurrentIndex(ComboBox3->count() - 1);
    cardTypeChosen();
}

void TF_Member_Basic_Add::addStaff()
{
    const QString name = clientHooks().addStaff(this).trimmed();
    if (name.isEmpty())
        return;
    ComboBox4->addItem(name);
    ComboBox4->setCurrentIndex(ComboBox4->count() - 1);
}

void TF_Member_Basic_Add::bindWeChat(bool on)
{
    // The fields are cleared on switching either way, so code that ticks CheckBox3 has to fill
    // them afterwards.
    Edit10->clear();
    Edit11->clear();
    Edit10->setEnabled(on);
    Edit11->setEnabled(on);
    SpeedButton2->setEnabled(on);
}

void TF_Member_Basic_Add::chooseFollower()
{
    TF_SelectWeChatUser picker(this);
    if (zd::execModal(picker) != QDialog::Accepted || picker.Cds_WeChat->isEmpty())
        return;
    Edit10->setText(picker.Cds_WeChat->fieldByName(u"nickname").asString());
    Edit11->setText(picker.Cds_WeChat->fieldByName(u"OpenID").asString());
}

void TF_Member_Basic_Add::searchReferrer(const QString& text)
{
    // Just below the referrer field, over the fields it does not need.
    Panel_Jsr->move(Edit7->mapTo(this, QPoint(0, Edit7->height() + 2)));
    Panel_Jsr->raise();
    // Showing the panel leaves the focus in Edit7, so further typing narrows the list, and the
    // arrow keys reach it through eventFilter().
    Panel_Jsr->show();
    Select_SQL(referrerSql(text.trimmed()), *CDS_Jsr);
}

void TF_Member_Basic_Add::pickReferrer()
{
    if (CDS_Jsr->isEmpty())
        return;
    // Name and number go together: buildRecord() sends a referrer when both are set, and typing in
    // Edit7 later clears the number again.
    Edit7->setText(CDS_Jsr->fieldByName(u"Member_name").asString());
    Jsr_kh = CDS_Jsr->fieldByName(u"Member_ID").asString();
    Panel_Jsr->hide();
    Edit8->setFocus(Qt::TabFocusReason);
}

// Makes Enter walk through the fields and steers the referrer list from Edit7. Returning true
// means that the key is used up; the rest goes to the base class, and the field then gets it as
// usual.
bool TF_Member_Basic_Add::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == DBGridEh_Jsr->view() && enter) {
        pickReferrer();
        return true;
    }
    // While the list is open, Edit7 keeps the focus and the arrows move the current row of
    // CDS_Jsr. Enter takes a single match at once, moves into the grid when there are several,
    // where Enter then picks, and does nothing when there is none.
    if (watched == Edit7 && !Panel_Jsr->isHidden()) {
        if (key == Qt::Key_Down)
            CDS_Jsr->next();
        else if (key == Qt::Key_Up)
            CDS_Jsr->prior();
        else if (enter) {
            if (CDS_Jsr->recordCount() == 1)
                pickReferrer();
            else if (CDS_Jsr->recordCount() > 1)
                DBGridEh_Jsr->view()->setFocus();
            return true;
        } else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    if (!enter)
        return QDialog::eventFilter(watched, event);
    // ComboBox1 goes on to Edit4 when the points are disabled, and Edit6 ends the walk when the
    // referrer is. Edit7 with a closed list and Edit12 have no successor, so their Enter is left
    // to the base class.
    QWidget* next = nullptr;
    if (watched == Edit1)
        next = Edit2;
    else if (watched == Edit2)
        next = ComboBox1;
    else if (watched == ComboBox1)
        next = Edit3->isEnabled() ? static_cast<QWidget*>(Edit3) : Edit4;
    else if (watched == Edit3)
        next = Edit4;
    else if (watched == Edit4)
        next = Edit5;
    else if (watched == Edit5)
        next = Edit6;
    else if (watched == Edit6)
        next = Edit7->isEnabled() ? Edit7 : nullptr;
    else if (watched == Edit13)
        next = Edit12;
    else if (watched == Edit8)
        next = Edit9;
    else if (watched == Edit9)
        next = Edit4;
    if (!next)
        return QDialog::eventFilter(watched, event);
    // As Tab does: the field's text selected, so typing replaces the "0" it starts with.
    next->setFocus(Qt::TabFocusReason);
    return true;
}

void TF_Member_Basic_Add::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        save();
        return;
    }
    // A card is read for a new member alone, as the number of an existing one is fixed here.
    // Without a hook or on a modification the key goes on to QDialog; an empty number changes
    // nothing.
    if (event->key() == Qt::Key_F12 && isNewMember() && clientHooks().readMemberCard) {
        const QString number = clientHooks().readMemberCard();
        if (!number.isEmpty()) {
            Edit1->setText(number);
            Edit2->setFocus();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Member_Basic_Add::refuse(const QString& text, QWidget* field)
{
    // The message comes first, so that the focus ends on the field to correct. A field on another
    // tab needs its page brought to the front before this call, as check() does for the card type.
    zd::MessageBox::show(QStringLiteral("错误"), text, zd::MessageBox::Icon::Information);
    field->setFocus();
}

bool TF_Member_Basic_Add::check()
{
    // Two values are put right before the checks: empty points become 0, and without package rows
    // the package price becomes 0, so that save() does not charge for an empty package.
    if (Edit3->text().trimmed().isEmpty())
        Edit3->setValue(0);
    if (CDS_Tcxx->isEmpty())
        Edit14->setValue(0);
    if (Edit1->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("会员卡号不能为空！"), Edit1);
        return false;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("会员姓名不能为空！"), Edit2);
        return false;
    }
    if (Edit5->text().trimmed() != Edit6->text().trimmed()) {
        refuse(QStringLiteral("两次输入的消费密码不一致，请重新输入！"), Edit5);
        return false;
    }
    // A modification hides the card page and leaves the box without a choice, so the type is
    // demanded for a new member alone.
    if (isNewMember() && ComboBox3->currentIndex() < 0) {
        PageControl1->setCurrentIndex(PageCard);
        refuse(QStringLiteral("请选择会员卡类型！"), ComboBox3);
        return false;
    }
    return true;
}

void TF_Member_Basic_Add::buildRecord(const TenderSplit& split)
{
    // A modification sends zt 1, with no card or package id and with zero for the card price, the
    // package price and the balance.
    const bool isNew = isNewMember();
    // Three cases: no tick sends no birthday; a date left alone sends the stored text; a changed
    // or new one sends the picker's date. A stored 05-12 is shown as 2000-05-12 and goes back as
    // 05-12 unless the operator changes the date.
    const QString birthday = !CheckBox1->isChecked() ? QString()
                             : (!m_birthdayTouched && !m_oldBirthday.isEmpty())
                                 ? m_oldBirthday
                                 : DateTimePicker1->date().toString(QLatin1String(kDateFormat));
    QString nr = QStringLiteral("会员卡交费：") + ComboBox3->currentText() + QStringLiteral(";卡内余额：") +
                 moneyText(Edit12->value()) + QStringLiteral("元;\r") + QStringLiteral("套餐类型：") +
                 ComboBox5->currentText() + QStringLiteral(";套餐售价：") + moneyText(Edit14->value()) +
                 QStringLiteral("\r");
    // Each row adds its uses and its amount. The text is cut to 100 characters when it is set
    // below, so with several rows the last ones may be missing from it.
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef item = CDS_Tcxx->record(i);
        nr += QStringLiteral("护理次数：") + item.asString(u"Package_CS") + QStringLiteral(";合计金额：") +
              item.asString(u"ZJE") + QStringLiteral("元\r");
    }
    const int cardIndex = ComboBox3->currentIndex();
    const int packageIndex = ComboBox5->currentIndex();
    // A name typed and not picked from the list has no number in Jsr_kh. It counts as no referrer:
    // name and number are sent empty, the gift points and amount as zero.
    const bool hasReferrer = !Edit7->text().trimmed().isEmpty() && !Jsr_kh.isEmpty();

    CDS_Dj->emptyDataSet();
    CDS_Dj->append();
    // srzt is 3 without a birthday, which setUpModification() reads as none, and otherwise the
    // index of the calendar box. Member_zt is 0 for usable, 1 for disabled and 2 for expired. The
    // follower fields are sent empty unless CheckBox3 is ticked.
    const auto set = [&](const char16_t* name) -> zd::Field& { return CDS_Dj->fieldByName(name); };
    set(u"zt").setAsInteger(isNew ? 0 : 1);
    set(u"Member_id").setAsString(Edit1->text().trimmed());
    set(u"Staff_Name").setAsString(ComboBox4->currentText());
    set(u"Card_id")
        .setAsString(isNew && cardIndex >= 0 && cardIndex < Card_id.size() ? Card_id.at(cardIndex)
                                                                           : QString());
    set(u"Card_Name").setAsString(ComboBox3->currentText());
    set(u"Package_id")
        .setAsString(isNew && packageIndex >= 0 && packageIndex < Package_id.size()
                         ? Package_id.at(packageIndex)
                         : QString());
    set(u"Package_Name").setAsString(ComboBox5->currentText());
    set(u"Czk_Sj").setAsFloat(isNew ? Edit13->value().toDouble() : 0);
    set(u"Package_Sj").setAsFloat(isNew ? Edit14->value().toDouble() : 0);
    set(u"ys").setAsFloat(split.ys.toDouble());
    set(u"ss").setAsFloat(split.ss.toDouble());
    set(u"hysr").setAsString(birthday);
    set(u"srzt").setAsInteger(birthday.isEmpty() ? 3 : ComboBox2->currentIndex());
    set(u"Chain_ID").setAsString(Chain_ID);
    set(u"Chain_Name").setAsString(Chain_Name);
    set(u"U_Name").setAsString(U_Name);
    set(u"Member_Name").setAsString(Edit2->text().trimmed());
    set(u"Member_XB").setAsString(ComboBox1->currentText());
    set(u"Member_Integral").setAsInteger(Edit3->intValue());
    set(u"Member_zt").setAsInteger(RadioButton2->isChecked() ? 1 : RadioButton3->isChecked() ? 2 : 0);
    set(u"Member_Tel").setAsString(Edit4->text());
    set(u"Member_EndDate")
        .setAsString(CheckBox2->isChecked() ? DateTimePicker2->date().toString(QLatin1String(kDateFormat))
                                            : QString());
    set(u"Member_Money").setAsFloat(isNew ? Edit12->value().toDouble() : 0);
    set(u"Member_Skin").setAsString(Memo1->toPlainText());
    set(u"Member_Nursing").setAsString(Memo2->toPlainText());
    set(u"Member_bz").setAsString(Memo3->toPlainText());
    set(u"Member_U_ID").setAsString(Edit_ID->text().trimmed());
    // Empty on a modification keeps the member's own password on the server.
    set(u"Member_Pass").setAsString(Edit5->text().trimmed());
    set(u"jsr_id").setAsString(hasReferrer ? Jsr_kh : QString());
    set(u"jsr_name").setAsString(hasReferrer ? Edit7->text().trimmed() : QString());
    set(u"yh").setAsFloat(split.yh.toDouble());
    set(u"Account_Bz").setAsString((QStringLiteral("添加会员时交费;") + split.bz).left(100));
    set(u"ssxj").setAsFloat(split.ssxj.toDouble());
    set(u"CZK").setAsFloat(0);
    set(u"DJQ").setAsFloat(split.djq.toDouble());
    set(u"XYK").setAsFloat(split.xyk.toDouble());
    set(u"NR").setAsString(nr.left(100));
    set(u"jsr_jf").setAsInteger(hasReferrer ? Edit8->intValue() : 0);
    set(u"jsr_je").setAsFloat(hasReferrer ? Edit9->value().toDouble() : 0);
    set(u"wx").setAsCurrency(split.wx);
    set(u"zfb").setAsCurrency(split.zfb);
    set(u"OpenID").setAsString(CheckBox3->isChecked() ? Edit11->text().trimmed() : QString());
    set(u"NickName").setAsString(CheckBox3->isChecked() ? Edit10->text() : QString());
    CDS_Dj->post();
}

void TF_Member_Basic_Add::save()
{
    if (!check())
        return;
    TenderSplit split;
    // The price of the card and that of the package are collected together: 500 and 300 give a
    // tender over 800. The balance in Edit12 has no part in it.
    const zd::Currency due = Edit13->value() + Edit14->value();
    if (isNewMember() && due > zd::Currency()) {
        TF_sf tender(this);
        tender.setReceivableInCash(due);
        // A code the customer paid for an attempt whose save was refused is not charged again.
        tender.holdScans(m_heldScans);
        if (zd::execModal(tender) != QDialog::Accepted)
            return;
        // Kept before the call to the server, so that after a refused save the next attempt finds
        // them and hands them to the new tender window.
        m_heldScans = tender.scans();
        split = tender.split();
    }
    buildRecord(split);
    const Variant record = datasetVariant(*CDS_Dj);
    // The package page is hidden on a modification, so an empty packet takes the place of the
    // rows; the call has both arguments in either case.
    const Variant rows = isNewMember() ? datasetVariant(*CDS_Tcxx) : Variant(zd::DataPacket{}.toCbor());
    {
        // The id is asked for with the very bytes of both arguments, so they are packed before
        // this. The braces end the scope with this one call, and a refusal leaves the window open
        // with its contents and the held scans.
        CallRequestScope request(m_request.idFor(record.toCbor() + rows.toCbor()));
        if (!callServer(&TServerMethods1Client::Update_Hyxx, record, rows))
            return;
    }
    // The order counts: succeeded() comes before lastSucceeded() is read, and the scans are
    // cleared after they have been linked, so that they do not pass to the next member.
    m_request.succeeded();
    linkCollectedScans(m_heldScans, m_request.lastSucceeded());
    m_heldScans.clear();
    const QString memberId = Edit1->text().trimmed();
    // Photos and receipts wait for the server's success, so a refused member leaves neither
    // behind. Both take their data from the controls and must come before clearForNext().
    if (memberEditorHooks().savePhotos)
        memberEditorHooks().savePhotos(PhotoPage, memberId);
    if (!CheckBox5->isHidden() && CheckBox5->isChecked())
        printReceipts();
    if (isNewMember() && CheckBox4->isChecked()) {
        clearForNext();
        return;
    }
    accept();
}

void TF_Member_Basic_Add::printReceipts()
{
    const QString now = QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat));
    Print_hyxx(Edit1->text().trimmed(), *CDS_Tcxx);
    // A card without a price gets no payment receipt. czje is the price paid and sjcr the amount
    // put on the card, which may differ, as with 500 paid for 600.
    if (!Edit13->value().isZero()) {
        THycz card;
        card.hykh = Edit1->text().trimmed();
        card.hymx = Edit2->text().trimmed();
        card.hylx = ComboBox3->currentText();
        card.lxdh = Edit4->text();
        card.czrq = now;
        card.czje = Edit13->value();
        card.sjcr = Edit12->value();
        card.xj = Edit13->value();
        card.yg = ComboBox4->currentText();
        card.bz = QStringLiteral("添加会员时交费");
        card.u_name = U_Name;
        Print_hyjf_Czk(card);
    }
    if (!CDS_Tcxx->isEmpty()) {
        THycz_Tcjf package;
        package.hykh = Edit1->text().trimmed();
        package.hymx = Edit2->text().trimmed();
        package.hylx = ComboBox3->currentText();
        package.lxdh = Edit4->text();
        package.czrq = now;
        package.jrrq = now;
        package.hyjf = Edit3->intValue();
        for (int i = 0; i < CDS_Tcxx->recordCount(); ++i)
            package.tcje += CDS_Tcxx->record(i).asCurrency(u"ZJE");
        package.jfje = Edit14->value();
        package.xj = Edit14->value();
        package.yg = ComboBox4->currentText();
        package.bz = QStringLiteral("添加会员时购买套餐");
        package.u_name = U_Name;
        Print_hyjf_Tcjf(package, *CDS_Tcxx);
    }
}

void TF_Member_Basic_Add::clearForNext()
{
    autoId();
    for (QLineEdit* e : {Edit2, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    Jsr_kh.clear();
    Memo1->clear();
    Memo2->clear();
    Memo3->clear();
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    // Unlike on opening, the first type is taken over, so check() does not stop for a missing
    // choice unless there are no types at all.
    ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
    ComboBox4->setCurrentIndex(0);
    ComboBox5->setCurrentIndex(0);
    // Setting an index does not send activated. These calls bring the discounts, the balance and
    // the prices in line with the boxes, and packageChosen() also empties the rows of the last
    // member.
    cardTypeChosen();
    packageChosen();
    Edit3->setValue(0);
    Edit8->setValue(0);
    Edit9->setValue(0);
    RadioButton1->setChecked(true);
    CheckBox1->setChecked(false);
    // The inner number and the binding belong to the member just saved.
    Edit_ID->clear();
    CheckBox3->setChecked(false);
    // Needed when the tick was off already, in which case toggled is not sent.
    bindWeChat(false);
    PageControl1->setCurrentIndex(0);
    if (memberEditorHooks().clearPhotos)
        memberEditorHooks().clearPhotos(PhotoPage);
    Edit1->setFocus();
}

// Expects a window just constructed and m standing on the member to edit, and fills the controls
// from that record. Afterwards the parts that belong to adding are locked or hidden: number,
// points, referrer, card and package.
void TF_Member_Basic_Add::setUpModification(const zd::ClientDataSet& m)
{
    setWindowTitle(QStringLiteral("修改会员"));
    Edit1->setText(m.fieldByName(u"Member_ID").asString());
    Edit2->setText(m.fieldByName(u"Member_Name").asString());
    ComboBox1->setCurrentIndex(qMax(0, ComboBox1->findText(m.fieldByName(u"Member_XB").asString())));
    const qint64 kind = m.fieldByName(u"Member_Birthday_zt").asInteger();
    ComboBox2->setCurrentIndex(kind == 1 ? 1 : 0);
    m_oldBirthday.clear();
    // Kind 3 is what buildRecord() sends for no birthday: the tick and the stored text stay empty,
    // and the picker keeps its starting date.
    if (kind != 3) {
        const QString text = m.fieldByName(u"Member_Birthday").asString().trimmed();
        CheckBox1->setChecked(!text.isEmpty());
        QDate date = QDate::fromString(text, QLatin1String(kDateFormat));
        // An imported birthday has no year: shown in 2000, sent back as it was unless changed.
        if (!date.isValid() && text.size() == 5)
            date = QDate::fromString(QStringLiteral("2000-") + text, QLatin1String(kDateFormat));
        if (date.isValid())
            DateTimePicker1->setDate(date);
        // Kept as stored, even where it could not be read as a date, so that an untouched birthday
        // goes back unchanged.
        m_oldBirthday = text;
    }
    // setDate() above may have sent dateChanged and set the flag; cleared here, it stands for
    // changes made by the operator.
    m_birthdayTouched = false;
    Edit_ID->setText(m.fieldByName(u"Member_U_ID").asString());
    Edit3->setValue(int(m.fieldByName(u"Member_Integral").asInteger()));
    const qint64 status = m.fieldByName(u"Member_zt").asInteger();
    (status == 1 ? RadioButton2 : status == 2 ? RadioButton3 : RadioButton1)->setChecked(true);
    Edit4->setText(m.fieldByName(u"Member_Tel").asString());
    const QString end = m.fieldByName(u"Member_EndDate").asString();
    CheckBox2->setChecked(!end.isEmpty());
    if (!end.isEmpty())
        DateTimePicker2->setDate(QDate::fromString(end, QLatin1String(kDateFormat)));
    Memo1->setPlainText(m.fieldByName(u"Member_Skin").asString());
    Memo2->setPlainText(m.fieldByName(u"Member_Nursing").asString());
    // The loss report's lines start with a line feed and a carriage return: one line break here.
    Memo3->setPlainText(
        m.fieldByName(u"Member_bz").asString().replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    const QString openId = m.fieldByName(u"OpenID").asString();
    // The tick comes first: it runs bindWeChat(), which clears both fields, so the stored name and
    // id are written after it.
    CheckBox3->setChecked(!openId.isEmpty());
    if (!openId.isEmpty()) {
        Edit10->setText(m.fieldByName(u"NickName").asString());
        Edit11->setText(openId);
    }
    Edit7->setText(m.fieldByName(u"jsr_name").asString());
    // Disabling Edit1 is the step that makes isNewMember() false; from here on save() takes no
    // money and sends no package rows.
    for (QWidget* w :
         {static_cast<QWidget*>(Edit7), static_cast<QWidget*>(Edit8), static_cast<QWidget*>(Edit9),
          static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(SpeedButton1)})
        w->setEnabled(false);
    PageControl1->setTabVisible(PageCard, false);
    PageControl1->setTabVisible(PagePackage, false);
    PageControl1->setCurrentIndex(PageSkin);
    CheckBox4->setChecked(false);
    CheckBox4->hide();
    // The password fields stay empty: the server keeps the current password when they do.
    Edit5->clear();
    Edit6->clear();
    // The number is fixed now: the name comes first.
    Edit2->setFocus();
    Edit2->selectAll();
}
