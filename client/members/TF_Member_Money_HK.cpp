/*
 * Shows a member's debt rows, lets some be ticked, and collects and sends the repayment for them.
 * setDebts copies the opener's rows into CDS_Hyhk_jl, and a tick made in the grid, by tickDebt or
 * by tickAll leads to recalculate, which puts the ticked sum into hjje. save takes a tender for
 * hjje, writes it as one row of CDS_DJ and sends that row together with the debt rows. The opener
 * is expected to call setDebtMember and setDebts before save can do anything useful.
 */
#include "client/members/TF_Member_Money_HK.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using FT = zd::FieldType;

// The column comes in by value, so the caller's own copy is not changed and the result can go
// straight into the column list.
zd::GridColumn summed(zd::GridColumn c)
{
    c.footerKind = zd::FooterKind::Sum;
    c.displayFormat = u"0.00"_s;
    return c;
}

} // namespace

TF_Member_Money_HK::TF_Member_Money_HK(QWidget* parent)
    : CardMoneyDialog(u"会员还款"_s, u"收款(F5)"_s, 0, parent),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", u"全部选中"_s)),
      Label_Hjje(makeControl<QLabel>("Label_Hjje", u"0.00元"_s)),
      CDS_Hyhk_jl(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(u"F_Member_Money_HK"_s);
    // Two labels of the base dialog are reused here for the phone number and the debt text, so
    // only their captions are replaced.
    setValueCaption(Label_Xfje, u"联系电话："_s);
    setValueCaption(Label_Knje, u"欠款金额："_s);
    Label_Xfje->clear();
    Label_Knje->setText(u"0.00元"_s);
    // Hiding a check box does not change its state, so it is unticked first and code that reads it
    // gets false.
    CheckBox1->setChecked(false);
    CheckBox1->hide();

    auto* debts = new QGroupBox(u"会员欠款记录(在下面表格中选择要还款的记录)"_s);
    auto* total = new QHBoxLayout;
    total->addWidget(CheckBox2);
    total->addStretch();
    total->addWidget(new QLabel(u"还款金额合计："_s));
    total->addWidget(Label_Hjje);
    auto* debtsLayout = new QVBoxLayout(debts);
    debtsLayout->addWidget(DBGridEh1, 1);
    debtsLayout->addLayout(total);
    layOut(debts);
    resize(600, 420);

    // Only the field definitions are set up here, after dropping earlier ones. The dataset itself
    // is created in save, once per attempt.
    CDS_DJ->close();
    CDS_DJ->clearFieldDefs();
    for (const auto& [name, type, size] :
         {std::tuple{"Member_ID", FT::String, 20}, std::tuple{"U_Name", FT::String, 50},
          std::tuple{"Chain_ID", FT::String, 20}, std::tuple{"Chain_Name", FT::String, 200},
          std::tuple{"ys", FT::Float, 0}, std::tuple{"ss", FT::Float, 0}, std::tuple{"yh", FT::Float, 0},
          std::tuple{"xj", FT::Float, 0}, std::tuple{"czk", FT::Float, 0}, std::tuple{"djq", FT::Float, 0},
          std::tuple{"xyk", FT::Float, 0}, std::tuple{"wx", FT::Currency, 0},
          std::tuple{"zfb", FT::Currency, 0}})
        CDS_DJ->addFieldDef(QString::fromLatin1(name), type, size);

    DBGridEh1->setDataSet(CDS_Hyhk_jl.get());
    // The tick column must stay first: the read-only loop below starts at index 1 to leave it
    // editable, and the dataChanged handler reacts to column 0.
    zd::GridColumn tick = titledColumn(u"hkzt"_s, u"选择"_s, 40);
    tick.checkBox = true;
    zd::GridColumn when = titledColumn(u"Date_Time"_s, u"交费日期"_s, 130);
    when.footerKind = zd::FooterKind::Text;
    when.footerText = u"记录数："_s;
    zd::GridColumn note = titledColumn(u"BZ"_s, u"说明"_s, 140);
    note.footerKind = zd::FooterKind::Count;
    QList<zd::GridColumn> columns{tick,
                                  when,
                                  note,
                                  summed(titledColumn(u"YS"_s, u"应收"_s, 70)),
                                  summed(titledColumn(u"SS"_s, u"实收"_s, 70)),
                                  summed(titledColumn(u"YH"_s, u"优惠"_s, 70)),
                                  summed(titledColumn(u"QK"_s, u"欠款"_s, 70))};
    for (int i = 1; i < columns.size(); ++i)
        columns[i].readOnly = true;
    DBGridEh1->setColumns(columns);
    DBGridEh1->setTag(1);
    SetDBGrid(this);

    // The connection is queued, so the total is recomputed from the event loop, after the code
    // that changed the cell has returned.
    connect(
        DBGridEh1->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft) {
            if (!m_busy && topLeft.column() == 0)
                recalculate();
        },
        Qt::QueuedConnection);
    // clicked is used because tickAll itself calls setChecked, which emits toggled but not
    // clicked, so the slot does not call itself again.
    connect(CheckBox2, &QCheckBox::clicked, this, &TF_Member_Money_HK::tickAll);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Money_HK::save);
    setWindowKeys(this, {}, [this] { save(); });
}

TF_Member_Money_HK::~TF_Member_Money_HK() = default;

// Only labels change here. knje, which save hands to the tender, keeps its value.
void TF_Member_Money_HK::setDebtMember(const QString& memberId, const QString& name, const QString& phone,
                                       const QString& debtText)
{
    Label_Kh->setText(memberId);
    Label_Name->setText(name);
    Label_Xfje->setText(phone);
    Label_Knje->setText(debtText);
}

// Rebuilds the list with the same fields in the same order as the source, so index f means the
// same field on both sides. The source must carry hkzt and QK, which the other methods look up by
// name. A second call replaces the earlier rows, and an empty source gives a total of zero.
void TF_Member_Money_HK::setDebts(const zd::ClientDataSet& debts)
{
    m_busy = true;
    CDS_Hyhk_jl->close();
    CDS_Hyhk_jl->clearFieldDefs();
    for (const zd::FieldDef& def : debts.fieldDefs())
        CDS_Hyhk_jl->addFieldDef(def.name, def.type, def.size);
    CDS_Hyhk_jl->createDataSet();
    for (int r = 0; r < debts.recordCount(); ++r) {
        CDS_Hyhk_jl->append();
        for (int f = 0; f < debts.fieldCount(); ++f)
            CDS_Hyhk_jl->field(f).setValue(debts.record(r).value(f));
        CDS_Hyhk_jl->post();
    }
    CDS_Hyhk_jl->first();
    m_busy = false;
    recalculate();
}

// row counts from 0 while setRecNo counts from 1, so row 2 is record number 3. A row outside the
// list is ignored, and the current row is put back afterwards.
void TF_Member_Money_HK::tickDebt(int row, bool ticked)
{
    if (row < 0 || row >= CDS_Hyhk_jl->recordCount())
        return;
    const int current = CDS_Hyhk_jl->recNo();
    m_busy = true;
    CDS_Hyhk_jl->setRecNo(row + 1);
    CDS_Hyhk_jl->edit();
    CDS_Hyhk_jl->fieldByName(u"hkzt").setAsBoolean(ticked);
    CDS_Hyhk_jl->post();
    CDS_Hyhk_jl->setRecNo(current);
    m_busy = false;
    recalculate();
}

void TF_Member_Money_HK::tickAll(bool ticked)
{
    // Keeps the box in step when tickAll is called from code and not by a click on it.
    CheckBox2->setChecked(ticked);
    const int current = CDS_Hyhk_jl->recNo();
    m_busy = true;
    for (int row = 0; row < CDS_Hyhk_jl->recordCount(); ++row) {
        CDS_Hyhk_jl->setRecNo(row + 1);
        CDS_Hyhk_jl->edit();
        CDS_Hyhk_jl->fieldByName(u"hkzt").setAsBoolean(ticked);
        CDS_Hyhk_jl->post();
    }
    CDS_Hyhk_jl->setRecNo(current);
    m_busy = false;
    recalculate();
}

// Adds up QK, the open debt, and not YS or SS. With ticked rows of 30 and 25 and an unticked one
// of 50, hjje becomes 55. Rows are read by index, so the grid's current row stays put.
void TF_Member_Money_HK::recalculate()
{
    zd::Currency total;
    for (int i = 0; i < CDS_Hyhk_jl->recordCount(); ++i) {
        const zd::RecordRef r = CDS_Hyhk_jl->record(i);
        if (r.asBoolean(u"hkzt"))
            total += r.asCurrency(u"QK");
    }
    hjje = total;
    Label_Hjje->setText(total.format2() + u'元');
}

void TF_Member_Money_HK::save()
{
    // A tick may still sit in an unposted edit; posting it puts it into the total and into the
    // rows that are sent. The active test skips a list that setDebts has not yet created.
    if (CDS_Hyhk_jl->active() && CDS_Hyhk_jl->state() != zd::ClientDataSet::State::Browse)
        CDS_Hyhk_jl->post();
    recalculate();
    // The test is on the sum and not on the number of ticks, so ticked rows of 20 and -20 also
    // stop here.
    if (hjje.isZero()) {
        zd::MessageBox::show(u"系统信息"_s, u"请选择要还款的记录！"_s, zd::MessageBox::Icon::Information);
        return;
    }
    const std::optional<TenderSplit> split = takeCombinedTender(hjje, knje, false);
    if (!split)
        return;
    // Creating the dataset afresh leaves exactly one header row, even when save runs again after a
    // failed send.
    CDS_DJ->close();
    CDS_DJ->createDataSet();
    CDS_DJ->append();
    CDS_DJ->fieldByName(u"Member_ID").setAsString(memberId());
    CDS_DJ->fieldByName(u"U_Name").setAsString(U_Name);
    CDS_DJ->fieldByName(u"Chain_ID").setAsString(Chain_ID);
    CDS_DJ->fieldByName(u"Chain_Name").setAsString(Chain_Name);
    CDS_DJ->fieldByName(u"ys").setAsFloat(split->ys.toDouble());
    CDS_DJ->fieldByName(u"ss").setAsFloat(split->ss.toDouble());
    CDS_DJ->fieldByName(u"yh").setAsFloat(split->yh.toDouble());
    CDS_DJ->fieldByName(u"xj").setAsFloat(split->ssxj.toDouble());
    CDS_DJ->fieldByName(u"czk").setAsFloat(split->czk.toDouble());
    CDS_DJ->fieldByName(u"djq").setAsFloat(split->djq.toDouble());
    CDS_DJ->fieldByName(u"xyk").setAsFloat(split->xyk.toDouble());
    CDS_DJ->fieldByName(u"wx").setAsCurrency(split->wx);
    CDS_DJ->fieldByName(u"zfb").setAsCurrency(split->zfb);
    CDS_DJ->post();
    const Variant header = datasetVariant(*CDS_DJ);
    // No rows are picked out here: unticked ones go along too, and hkzt tells them apart.
    const Variant debts = datasetVariant(*CDS_Hyhk_jl);
    // If send fails, accept is not reached, so the dialog stays open with its ticks and can be
    // saved again.
    if (!send(header.toCbor() + debts.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_HK(Result_Str, header, debts);
        }))
        return;
    accept();
}
