/*
 * Sells a package to a member: the item rows are gathered in CDS_Tcxx, the price stands in
 * AdvEdit12, and save takes the payment and sends the purchase. Choosing a package loads its rows
 * and its own price, while adding, changing or deleting a row leads to itemsChanged, which
 * replaces the price with the sum of the rows. save checks rows and price before it asks for a
 * tender, then sends header, staff rows and items together. The receipt and the payment notice
 * come only after a successful send.
 */
#include "client/members/TF_Member_Package_Money.h"

#include "client/core/ClientHooks.h"
#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/Loaders.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/CommissionPanel.h"
#include "client/members/MemberPackages.h"
#include "client/members/PaymentNotice.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MoneyEdit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"系统提示"_s;
constexpr int kHeight = 427;
constexpr int kGrownHeight = 585;
constexpr int kShift = 120;

QString shortest(zd::Currency amount)
{
    return amount.toString();
}

// Adds the stored ZJE of the rows and does not recompute it from count and unit price, so whoever
// edits a row has to keep ZJE up to date. No rows give zero.
zd::Currency itemsTotal(const zd::ClientDataSet& rows)
{
    zd::Currency sum;
    for (int i = 0; i < rows.recordCount(); ++i)
        sum += rows.record(i).asCurrency(u"ZJE");
    return sum;
}

} // namespace

TF_Member_Package_Money::TF_Member_Package_Money(QWidget* parent)
    : CardMoneyDialog(u"会员套餐交费"_s, u"收款(F5)"_s, Receipt::Package, parent),
      AdvComboBox5(makeControl<QComboBox>("AdvComboBox5")),
      BitBtn_Add(makeControl<QPushButton>("BitBtn_Add", u"添加"_s)),
      BitBtn_Modify(makeControl<QPushButton>("BitBtn_Modify", u"修改"_s)),
      BitBtn_Delete(makeControl<QPushButton>("BitBtn_Delete", u"删除"_s)),
      Label_Tczz(makeControl<QLabel>("Label_Tczz", u"套餐总值0.00元"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), AdvEdit12(makeControl<zd::MoneyEdit>("AdvEdit12")),
      AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"员工提成设置"_s)),
      Panel1(new CommissionPanel(this, u"在下列表格中输入员工的提成比例或金额"_s)),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", u"显示本会员已存在的服务项目"_s)),
      GroupBox3(makeControl<QGroupBox>("GroupBox3", u"该会员已存在的服务项目"_s)),
      DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")), CDS_Tcxx(std::make_unique<zd::ClientDataSet>()),
      CDS_Member(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(u"F_Member_Package_Money"_s);
    setValueCaption(Label_Xfje, u"会员类型："_s);
    // save puts the five characters "套餐交费;" before the remark, so 95 typed characters make at most
    // 100.
    AdvEdit3->setMaxLength(100 - 5);
    AdvEdit12->setValue(0);

    auto* choose = new QGroupBox(u"选择交费套餐"_s);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"选择套餐："_s));
    top->addWidget(AdvComboBox5, 1);
    top->addWidget(BitBtn_Add);
    top->addWidget(BitBtn_Modify);
    top->addWidget(BitBtn_Delete);
    top->addWidget(Label_Tczz);
    auto* bottom = new QFormLayout;
    bottom->addRow(u"套餐售价："_s, AdvEdit12);
    bottom->addRow(u"交费备注："_s, AdvEdit3);
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->addLayout(top);
    chooseLayout->addWidget(DBGridEh1, 1);
    chooseLayout->addLayout(bottom);
    chooseLayout->addWidget(CheckBox2);
    auto* memberItems = new QVBoxLayout(GroupBox3);
    memberItems->addWidget(DBGridEh2);
    chooseLayout->addWidget(GroupBox3);
    GroupBox3->hide();
    layOut(choose, BitBtn3);
    resize(640, kHeight);

    definePackageHeader(*CDS_DJ);
    definePurchaseItems(*CDS_Tcxx);
    DBGridEh1->setDataSet(CDS_Tcxx.get());
    DBGridEh1->setColumns(purchaseItemColumns());
    // Cells cannot be edited in place; rows change through the item editor or deleteItem, and both
    // lead to itemsChanged.
    DBGridEh1->setOption(zd::DataGrid::Editing, false);
    DBGridEh2->setDataSet(CDS_Member.get());
    DBGridEh2->setColumns(
        {titledColumn(u"S_id"_s, u"项目编号"_s, 80), titledColumn(u"s_name"_s, u"项目名称"_s, 120),
         titledColumn(u"s_price"_s, u"原价"_s, 70), titledColumn(u"Package_SYCS"_s, u"可用次数/数量"_s, 90),
         titledColumn(u"Package_dj"_s, u"优惠价"_s, 70), titledColumn(u"zje"_s, u"合计"_s, 80),
         titledColumn(u"lx"_s, u"类型"_s, 50), titledColumn(u"bz"_s, u"备注"_s, 100)});
    SetDBGrid(this);

    // The box and Package_id are read with the same index, so both get an extra entry at the
    // front. Entry 0 is the custom package with an empty id, and the first loaded package moves to
    // index 1 in both.
    Load_Package(AdvComboBox5, Package_id);
    AdvComboBox5->insertItem(0, u"自定义"_s);
    Package_id.prepend(QString());
    AdvComboBox5->setCurrentIndex(0);

    // The hook is looked up once for the buttons and the menu, so it must be installed before the
    // dialog is built. Deleting needs no editor and stays available without it.
    const bool editor = bool(clientHooks().editPackageItem);
    BitBtn_Add->setEnabled(editor);
    BitBtn_Modify->setEnabled(editor);
    // activated fires on the user's choice only, so setting the index in code does not load a
    // package. It also fires when the same entry is chosen again, which reloads that package.
    connect(AdvComboBox5, &QComboBox::activated, this, &TF_Member_Package_Money::packageChosen);
    connect(BitBtn_Add, &QPushButton::clicked, this, &TF_Member_Package_Money::addItem);
    connect(BitBtn_Modify, &QPushButton::clicked, this, &TF_Member_Package_Money::modifyItem);
    connect(BitBtn_Delete, &QPushButton::clicked, this, &TF_Member_Package_Money::deleteItem);
    connect(BitBtn3, &QPushButton::clicked, Panel1, &CommissionPanel::showPanel);
    connect(CheckBox2, &QCheckBox::toggled, this, &TF_Member_Package_Money::showMemberItems);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Package_Money::save);
    auto* menu = new QMenu(this);
    menu->addAction(u"添加"_s, this, &TF_Member_Package_Money::addItem)->setEnabled(editor);
    menu->addAction(u"修改"_s, this, &TF_Member_Package_Money::modifyItem)->setEnabled(editor);
    menu->addAction(u"删除"_s, this, &TF_Member_Package_Money::deleteItem);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(DBGridEh1->view()->mapToGlobal(at)); });
    connect(DBGridEh1->view(), &QAbstractItemView::doubleClicked, this, [this, editor] {
        if (editor)
            modifyItem();
    });
    setWindowKeys(this, {AdvComboBox5, AdvEdit12, AdvEdit3}, [this] { save(); });
    AdvComboBox5->setFocus();
}

TF_Member_Package_Money::~TF_Member_Package_Money() = default;

// The card type is written to Label_Xfje after setMember has run, so it is the text that stays.
// knje is the balance save passes to the tender, so this call has to come before save.
void TF_Member_Package_Money::setPackageMember(const QString& memberId, const QString& name,
                                               const QString& cardType, zd::Currency balance)
{
    setMember(memberId, name, zd::Currency(), balance);
    Label_Xfje->setText(cardType);
    hylx = cardType;
    knje = balance;
}

// The rows are emptied first, so changes made by hand are lost on every choice. The custom entry
// then stops at an empty list with price and total at zero.
void TF_Member_Package_Money::packageChosen()
{
    CDS_Tcxx->emptyDataSet();
    const int index = AdvComboBox5->currentIndex();
    // An index outside the list, such as -1 for no selection, gives an empty id and is handled
    // like the custom entry.
    const QString id = index >= 0 && index < Package_id.size() ? Package_id.at(index) : QString();
    if (id.isEmpty()) {
        AdvEdit12->setValue(0);
        Label_Tczz->setText(u"套餐总值0.00元"_s);
        return;
    }
    zd::ClientDataSet head;
    // Value and price are separate figures of the package: one worth 500 may sell for 400, and
    // then the label shows 500 and the price field 400.
    if (Select_SQL(packageHeadSql(id), head) && !head.isEmpty()) {
        AdvEdit12->setValue(head.fieldByName(u"Package_Price").asCurrency());
        Label_Tczz->setText(u"套餐总值"_s + shortest(head.fieldByName(u"Package_Value").asCurrency()) +
                            u"元"_s);
    }
    appendPackageItems(id, *CDS_Tcxx);
}

// Sets both the total and the selling price, so a price typed earlier or taken from the package is
// overwritten. Rows with ZJE 120 and 80 give 200 in both places.
void TF_Member_Package_Money::itemsChanged()
{
    const zd::Currency sum = itemsTotal(*CDS_Tcxx);
    Label_Tczz->setText(u"套餐总值"_s + shortest(sum) + u"元"_s);
    AdvEdit12->setValue(sum);
}

// The last argument tells the editor whether to add (false) or to change the current row (true).
// The sums are refreshed only when it returns true.
void TF_Member_Package_Money::addItem()
{
    if (clientHooks().editPackageItem && clientHooks().editPackageItem(this, *CDS_Tcxx, false))
        itemsChanged();
}

void TF_Member_Package_Money::modifyItem()
{
    if (CDS_Tcxx->isEmpty() || !clientHooks().editPackageItem)
        return;
    if (clientHooks().editPackageItem(this, *CDS_Tcxx, true))
        itemsChanged();
}

void TF_Member_Package_Money::deleteItem()
{
    if (CDS_Tcxx->isEmpty())
        return;
    if (!zd::MessageBox::confirm(kCaption, u"是否要删除该服务项目或产品?"_s))
        return;
    CDS_Tcxx->del();
    // When the last row goes, the chosen entry is applied again: a stored package gets its rows
    // loaded anew, the custom one stays empty. itemsChanged still follows, so the price ends as
    // the sum of the rows.
    if (CDS_Tcxx->isEmpty())
        packageChosen();
    itemsChanged();
}

// The items are queried at each switch-on, for the member set at that moment. Both heights are
// fixed values, so a height the user dragged is dropped, while the width is kept.
void TF_Member_Package_Money::showMemberItems(bool on)
{
    if (on) {
        Select_SQL(memberItemsSql(memberId(), false), *CDS_Member);
        GroupBox3->show();
        setGeometry(x(), y() - kShift, width(), kGrownHeight);
    } else {
        GroupBox3->hide();
        setGeometry(x(), y() + kShift, width(), kHeight);
    }
}

// Builds one line for the package and price and one for each row, each ended by a carriage return.
// The limit of 100 applies to the whole text, not to each line.
QString TF_Member_Package_Money::contentText() const
{
    QString nr = u"套餐类型："_s + AdvComboBox5->currentText() + u";套餐售价："_s + AdvEdit12->text() + u'\r';
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef row = CDS_Tcxx->record(i);
        nr += u"护理次数："_s + row.asString(u"Package_CS") + u";合计金额："_s + row.asString(u"ZJE") +
              u"元"_s + u'\r';
    }
    return fitText(nr, 100);
}

// Nothing is written to the header until the checks and the tender have passed, so each early
// return leaves the entered rows and price as they were.
void TF_Member_Package_Money::save()
{
    if (CDS_Tcxx->isEmpty()) {
        zd::MessageBox::show(kCaption, u"请选择要交费的套餐！"_s, zd::MessageBox::Icon::Information);
        AdvComboBox5->setFocus();
        return;
    }
    const zd::Currency price = AdvEdit12->value();
    // Zero is allowed, for a package given free of charge; only a price below zero is refused.
    if (price < zd::Currency()) {
        zd::MessageBox::show(kCaption, u"套餐售价不能为负数！"_s, zd::MessageBox::Icon::Information);
        AdvEdit12->setFocus();
        return;
    }
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef row = CDS_Tcxx->record(i);
        // A count of 1 at price 0 passes, while a count of 0 at price 50 stops the save. The first
        // bad row is named in the message and later ones are not looked at.
        if (row.asInteger(u"Package_CS") <= 0 || row.asCurrency(u"Package_DJ") < zd::Currency()) {
            zd::MessageBox::show(kCaption,
                                 u"项目“"_s + row.asString(u"S_Name") + u"”的次数或优惠价不正确！"_s,
                                 zd::MessageBox::Icon::Information);
            return;
        }
    }
    // The balance stays as it is until the server has booked the purchase.
    const std::optional<TenderSplit> split =
        price.isZero() ? TenderSplit{} : takeCombinedTender(price, knje, false);
    // A zero price skips the tender dialog and yields a default split, which still counts as a
    // value. Only a tender that returned nothing ends the save here.
    if (!split)
        return;
    // The id belongs to the chosen entry, even if its rows were changed by hand afterwards; the
    // rows themselves are sent separately as items.
    const int index = AdvComboBox5->currentIndex();
    const QString packageId = index >= 0 && index < Package_id.size() ? Package_id.at(index) : QString();
    const QString remark = AdvEdit3->text();
    // The field writes below and the single post rely on fillHeader leaving the header record open
    // for editing.
    fillHeader(*split, u"套餐交费;"_s + remark, u"wx"_s, u"zfb"_s);
    CDS_DJ->fieldByName(u"CZK").setAsFloat(split->czk.toDouble());
    CDS_DJ->fieldByName(u"Package_id").setAsString(packageId);
    CDS_DJ->fieldByName(u"Package_Name").setAsString(fitText(AdvComboBox5->currentText(), 100));
    CDS_DJ->fieldByName(u"Package_Sj").setAsFloat(price.toDouble());
    CDS_DJ->fieldByName(u"NR").setAsString(contentText());
    CDS_DJ->fieldByName(u"srzt").setAsInteger(srzt);
    CDS_DJ->fieldByName(u"csrq").setAsString(fitText(csrq, 20));
    CDS_DJ->post();

    const Variant header = datasetVariant(*CDS_DJ);
    // A filter on the staff rows is lifted while they are copied, so rows it hides are not left
    // out. It is restored before the call, so the panel keeps its view even if sending fails.
    zd::ClientDataSet& staffRows = Panel1->rowsForSending();
    const bool filtered = staffRows.filtered();
    staffRows.setFiltered(false);
    const Variant staff = datasetVariant(staffRows);
    staffRows.setFiltered(filtered);
    const Variant items = datasetVariant(*CDS_Tcxx);
    // On failure the dialog stays open with everything entered, and neither receipt nor notice is
    // produced.
    if (!send(header.toCbor() + staff.toCbor() + items.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_Package_Money(Result_Str, header, staff, items);
        }))
        return;
    // The balance is fetched again after the booking, not worked out from the tender, and this
    // happens before the receipt record is built.
    knje = Get_knje(memberId());
    if (receiptWanted()) {
        // The receipt gets the rows' total as well as the price paid, since the two differ when a
        // package sells below its value.
        Print_hyjf_Tcjf(packageReceiptRecord(itemsTotal(*CDS_Tcxx), price, *split, remark), *CDS_Tcxx);
    }
    sendPaymentNotice(memberId(), price, zd::Currency());
    accept();
}
