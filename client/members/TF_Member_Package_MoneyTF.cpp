/*
 * Takes a member's refundable package items into a local dataset, lets the operator tick rows and
 * set how many uses come back, and books the refund through one server call. setItems fills
 * CDS_Tcxx, which the grid, the total and the call all share. Grid edits arrive through
 * gridEdited, which leads to tickItem or recalculate, and both end in a new label and a new
 * proposed amount. save then checks the rows and the amount, takes the tender, sends header and
 * items, and closes the window once the call succeeds. setPackageMember has to come before save,
 * because the tender and the balance lookup use the member it stores.
 */
#include "client/members/TF_Member_Package_MoneyTF.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MemberPackages.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MoneyEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kPackageRefundCaption = u"系统信息"_s;
// Grid column positions as laid out in the constructor. gridEdited and the read-only loop depend
// on them, so inserting or moving a column means changing these numbers too.
constexpr int kTickColumn = 0;
constexpr int kReturnedColumn = 6;

} // namespace

TF_Member_Package_MoneyTF::TF_Member_Package_MoneyTF(QWidget* parent)
    : CardMoneyDialog(u"会员套餐退费"_s, u"退款(F5)"_s, Receipt::Package_T, parent),
      Label_Tfzz(makeControl<QLabel>("Label_Tfzz", u"退费总值0.00元"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), AdvEdit12(makeControl<zd::MoneyEdit>("AdvEdit12")),
      AdvEdit3(makeControl<QLineEdit>("AdvEdit3")), CDS_Tcxx(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(u"F_Member_Package_MoneyTF"_s);
    setValueCaption(Label_Xfje, u"会员类型："_s);
    definePackageHeader(*CDS_DJ);
    // save puts the five characters "套餐退费;" in front of the remark, so 95 typed characters make
    // 100 in the header.
    AdvEdit3->setMaxLength(100 - 5);
    AdvEdit12->setValue(0);

    auto* items = new QGroupBox(u"所有可用的套餐(请在下面列表中选择要退的项目并输入退回次数)"_s);
    auto* form = new QFormLayout;
    form->addRow(u"退费金额："_s, AdvEdit12);
    form->addRow(u"退费备注："_s, AdvEdit3);
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(Label_Tfzz);
    itemsLayout->addWidget(DBGridEh1, 1);
    itemsLayout->addLayout(form);
    layOut(items);
    resize(640, 427);

    DBGridEh1->setDataSet(CDS_Tcxx.get());
    zd::GridColumn tick = titledColumn(u"xzzt"_s, u"选择"_s, 40);
    tick.checkBox = true;
    zd::GridColumn first = titledColumn(u"S_ID"_s, u"项目编号"_s, 80);
    first.footerKind = zd::FooterKind::Text;
    first.footerText = u"记录数："_s;
    zd::GridColumn name = titledColumn(u"S_Name"_s, u"项目名称"_s, 120);
    name.footerKind = zd::FooterKind::Count;
    zd::GridColumn left = titledColumn(u"Package_SYCS"_s, u"可用次数/数量"_s, 90);
    left.footerKind = zd::FooterKind::Sum;
    zd::GridColumn returned = titledColumn(u"Package_TFCS"_s, u"退回次数/数量"_s, 90);
    returned.footerKind = zd::FooterKind::Sum;
    QList<zd::GridColumn> columns{tick,
                                  first,
                                  name,
                                  titledColumn(u"S_Price"_s, u"原价"_s, 70),
                                  titledColumn(u"Package_DJ"_s, u"优惠价"_s, 70),
                                  left,
                                  returned,
                                  titledColumn(u"BZ"_s, u"备注"_s, 100)};
    // Starts at 1 so the tick column keeps its default. Of the rest, column 6 alone stays
    // editable: for i = 5 readOnly becomes true, for i = 6 false.
    for (int i = 1; i < columns.size(); ++i)
        columns[i].readOnly = i != kReturnedColumn;
    DBGridEh1->setColumns(columns);
    DBGridEh1->setTag(1);
    SetDBGrid(this);

    // Queued, so the handler runs from the event loop after the grid has finished its own edit,
    // since tickItem moves the current record and posts to the same dataset. The handler looks at
    // the top left cell of the changed range.
    connect(
        DBGridEh1->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft) { gridEdited(topLeft.row(), topLeft.column()); },
        Qt::QueuedConnection);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Package_MoneyTF::save);
    setWindowKeys(this, {AdvEdit12, AdvEdit3}, [this] { save(); });
}

TF_Member_Package_MoneyTF::~TF_Member_Package_MoneyTF() = default;

// The base receives a zero amount as its third value. Label_Xfje shows the card type instead,
// matching the caption set in the constructor. knje is later handed to the tender dialog as the
// balance.
void TF_Member_Package_MoneyTF::setPackageMember(const QString& memberId, const QString& name,
                                                 const QString& cardType, zd::Currency balance)
{
    setMember(memberId, name, zd::Currency(), balance);
    Label_Xfje->setText(cardType);
    hylx = cardType;
    knje = balance;
}

// Rebuilds CDS_Tcxx with the same field definitions in the same order, which is what lets the
// values be copied by field index. The result is a local copy, so ticks and counts don't touch the
// caller's dataset. m_ticked is emptied because its keys belong to the previous rows.
void TF_Member_Package_MoneyTF::setItems(const zd::ClientDataSet& items)
{
    m_busy = true;
    CDS_Tcxx->close();
    CDS_Tcxx->clearFieldDefs();
    for (const zd::FieldDef& def : items.fieldDefs())
        CDS_Tcxx->addFieldDef(def.name, def.type, def.size);
    CDS_Tcxx->createDataSet();
    for (int r = 0; r < items.recordCount(); ++r) {
        CDS_Tcxx->append();
        for (int f = 0; f < items.fieldCount(); ++f)
            CDS_Tcxx->field(f).setValue(items.record(r).value(f));
        CDS_Tcxx->post();
    }
    CDS_Tcxx->first();
    m_ticked.clear();
    m_busy = false;
}

// Turns a changed cell into a recalculation. Row and column are checked against the present
// dataset because a queued signal can arrive after the rows were replaced.
void TF_Member_Package_MoneyTF::gridEdited(int row, int column)
{
    if (m_busy || row < 0 || row >= CDS_Tcxx->recordCount())
        return;
    const zd::RecordRef r = CDS_Tcxx->record(row);
    if (column == kTickColumn) {
        const bool ticked = r.asBoolean(u"xzzt");
        // tickItem writes the tick field itself, so a change signal can come back for a tick
        // already handled. Comparing with m_ticked ends that loop: a row with ID 7 ticked and 7 in
        // the set needs nothing more. This relies on the ID being different in each row.
        if (ticked != m_ticked.contains(r.asInteger(u"ID")))
            tickItem(row, ticked);
    } else if (column == kReturnedColumn) {
        recalculate();
    }
}

void TF_Member_Package_MoneyTF::tickItem(int row, bool ticked)
{
    if (row < 0 || row >= CDS_Tcxx->recordCount())
        return;
    // Record numbers start at 1 and grid rows at 0, so row 0 is record 1. The current record is
    // remembered here and restored after the post.
    const int current = CDS_Tcxx->recNo();
    m_busy = true;
    CDS_Tcxx->setRecNo(row + 1);
    const qint64 key = CDS_Tcxx->fieldByName(u"ID").asInteger();
    // The set is updated before the row is posted, so a change signal from that post finds both in
    // agreement.
    if (ticked)
        m_ticked.insert(key);
    else
        m_ticked.remove(key);
    CDS_Tcxx->edit();
    CDS_Tcxx->fieldByName(u"xzzt").setAsBoolean(ticked);
    // With 5 uses left, a tick proposes returning 5 and an untick puts the count back to 0. A
    // count typed earlier is replaced either way.
    CDS_Tcxx->fieldByName(u"Package_TFCS")
        .setAsInteger(ticked ? CDS_Tcxx->fieldByName(u"Package_SYCS").asInteger() : 0);
    CDS_Tcxx->post();
    CDS_Tcxx->setRecNo(current);
    m_busy = false;
    recalculate();
}

// Stores the count without a range check and without ticking the row. save checks the range, and
// refundTotal ignores the row until it is ticked.
void TF_Member_Package_MoneyTF::setReturned(int row, int uses)
{
    if (row < 0 || row >= CDS_Tcxx->recordCount())
        return;
    const int current = CDS_Tcxx->recNo();
    m_busy = true;
    CDS_Tcxx->setRecNo(row + 1);
    CDS_Tcxx->edit();
    CDS_Tcxx->fieldByName(u"Package_TFCS").setAsInteger(uses);
    CDS_Tcxx->post();
    CDS_Tcxx->setRecNo(current);
    m_busy = false;
    recalculate();
}

// Sums discounted price times returned uses over the ticked rows. Three uses at 30.00 and two at
// 12.50 give 90.00 + 25.00 = 115.00; an unticked row adds nothing, whatever its count.
zd::Currency TF_Member_Package_MoneyTF::refundTotal() const
{
    zd::Currency total;
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef r = CDS_Tcxx->record(i);
        if (r.asBoolean(u"xzzt"))
            total += r.asCurrency(u"Package_DJ") * double(r.asInteger(u"Package_TFCS"));
    }
    return total;
}

void TF_Member_Package_MoneyTF::recalculate()
{
    const zd::Currency total = refundTotal();
    Label_Tfzz->setText(u"退费总值"_s + total.toString() + u"元"_s);
    // Overwrites the amount field, so an amount typed by hand lasts until the next tick or count
    // change.
    AdvEdit12->setValue(total);
}

// Builds the header's content text: the amount, then one count per ticked row in dataset order,
// each ended by a carriage return.
QString TF_Member_Package_MoneyTF::contentText(zd::Currency amount) const
{
    QString nr = u"退回金额："_s + amount.format2() + u'\r';
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef r = CDS_Tcxx->record(i);
        if (r.asBoolean(u"xzzt"))
            nr += u"退回次数："_s + r.asString(u"Package_TFCS") + u'\r';
    }
    return fitText(nr, 100);
}

void TF_Member_Package_MoneyTF::save()
{
    // Posts a row still being edited, so the checks below and the data sent include its latest
    // values.
    if (CDS_Tcxx->active() && CDS_Tcxx->state() != zd::ClientDataSet::State::Browse)
        CDS_Tcxx->post();
    bool anyTicked = false;
    for (int i = 0; i < CDS_Tcxx->recordCount(); ++i) {
        const zd::RecordRef r = CDS_Tcxx->record(i);
        if (!r.asBoolean(u"xzzt"))
            continue;
        // A ticked row counts as a selection if its item number isn't blank, but its uses are
        // checked regardless. With 5 uses left, 0 to 5 pass, while 6 or -1 stops the save.
        anyTicked = anyTicked || !r.asString(u"S_ID").trimmed().isEmpty();
        const qint64 uses = r.asInteger(u"Package_TFCS");
        if (uses < 0 || uses > r.asInteger(u"Package_SYCS")) {
            zd::MessageBox::show(kPackageRefundCaption,
                                 u"项目“"_s + r.asString(u"S_Name") +
                                     u"”的退回次数不能小于0或大于可用次数！"_s,
                                 zd::MessageBox::Icon::Information);
            return;
        }
    }
    if (!anyTicked) {
        zd::MessageBox::show(kPackageRefundCaption, u"请选择要退费的项目！"_s,
                             zd::MessageBox::Icon::Information);
        return;
    }
    if (AdvEdit12->text().trimmed().isEmpty())
        AdvEdit12->setValue(0);
    // The amount comes from the field and may differ from refundTotal, so the operator can pay out
    // less or more than the computed total.
    const zd::Currency amount = AdvEdit12->value();
    if (amount < zd::Currency()) {
        zd::MessageBox::show(kPackageRefundCaption, u"退费金额不能为负数！"_s,
                             zd::MessageBox::Icon::Information);
        AdvEdit12->setFocus();
        return;
    }
    // The balance stays as it is until the server has booked the refund.
    const std::optional<TenderSplit> split =
        amount.isZero() ? TenderSplit{} : takeCombinedTender(amount, knje, true);
    // A refund of zero skips the tender dialog and goes on with an empty split. Otherwise no split
    // means no refund, and the window stays open with its entries.
    if (!split)
        return;
    const QString remark = AdvEdit3->text();
    fillHeader(*split, u"套餐退费;"_s + remark, u"wx"_s, u"zfb"_s);
    CDS_DJ->fieldByName(u"CZK").setAsFloat(split->czk.toDouble());
    CDS_DJ->fieldByName(u"Package_Sj").setAsFloat(amount.toDouble());
    CDS_DJ->fieldByName(u"NR").setAsString(contentText(amount));
    CDS_DJ->fieldByName(u"srzt").setAsInteger(srzt);
    CDS_DJ->fieldByName(u"csrq").setAsString(fitText(csrq, 20));
    CDS_DJ->post();

    // Both datasets are turned into variants once, so the bytes given to send and the arguments of
    // the call come from the same data.
    const Variant header = datasetVariant(*CDS_DJ);
    const Variant items = datasetVariant(*CDS_Tcxx);
    if (!send(header.toCbor() + items.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_Package_Money_TF(Result_Str, header, items);
        }))
        return;
    knje = Get_knje(memberId());
    // The receipt gets the computed total and the amount paid as separate values, as they can
    // differ.
    if (receiptWanted() && !CDS_Tcxx->isEmpty()) {
        Print_hyjf_Tcjf_TF(packageReceiptRecord(refundTotal(), amount, *split, remark), *CDS_Tcxx);
    }
    accept();
}
