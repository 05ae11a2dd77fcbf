/*
 * Provides the steps a card money dialog puts together: show the member, take a tender, fill the
 * one-row header, call the server and build receipt records. The member labels double as storage,
 * so setMember() must come before anything that uses memberId(). A tender's scans stay in
 * m_heldScans across a refused save, are offered to the next tender, and are linked and dropped
 * once send() succeeds. The constructor only creates the shared controls; a derived dialog has to
 * call layOut() to place them.
 */
#include "client/payments/CardMoneyDialog.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/payments/PayAttemptLog.h"
#include "client/payments/TF_sf.h"
#include "client/payments/TF_xfsf.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Creates the controls and the field definitions of the header, but neither the layout nor a row.
// The member group has no parent here and passes to the dialog when layOut() adds it.
CardMoneyDialog::CardMoneyDialog(const QString& title, const QString& saveText, int receiptKind,
                                 QWidget* parent)
    : QDialog(parent), Label_Kh(makeControl<QLabel>("Label_Kh")),
      Label_Name(makeControl<QLabel>("Label_Name")),
      Label_Xfje(makeControl<QLabel>("Label_Xfje", QStringLiteral("0.00"))),
      Label_Knje(makeControl<QLabel>("Label_Knje", QStringLiteral("0.00"))),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("保存后打印小票"))),
      BitBtn1(makeControl<QPushButton>("BitBtn1", saveText)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)"))),
      CDS_DJ(std::make_unique<zd::ClientDataSet>()), m_memberGroup(new QGroupBox(QStringLiteral("会员信息")))
{
    setWindowTitle(title);
    auto* form = new QFormLayout(m_memberGroup);
    form->addRow(QStringLiteral("会员卡号："), Label_Kh);
    form->addRow(QStringLiteral("会员姓名："), Label_Name);
    form->addRow(QStringLiteral("累计消费："), Label_Xfje);
    form->addRow(QStringLiteral("卡内余额："), Label_Knje);
    CheckBox1->setChecked(true);
    // The box is ticked even when it is hidden, which is why receiptWanted() tests both states.
    CheckBox1->setVisible(receiptSwitch(receiptKind));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Each entry holds a field name, its type and its size, with 0 for the numeric ones. These are
    // definitions only; fillHeader() creates the data set from them.
    const QList<std::pair<const char*, std::pair<zd::FieldType, int>>> fields = {
        {"Member_ID", {zd::FieldType::String, 20}}, {"ys", {zd::FieldType::Float, 0}},
        {"ss", {zd::FieldType::Float, 0}},          {"yh", {zd::FieldType::Float, 0}},
        {"bz", {zd::FieldType::String, 100}},       {"U_Name", {zd::FieldType::String, 20}},
        {"Chain_ID", {zd::FieldType::String, 20}},  {"Chain_Name", {zd::FieldType::String, 100}},
        {"Czk_Sj", {zd::FieldType::Float, 0}},      {"Member_Money", {zd::FieldType::Float, 0}},
        {"ssxj", {zd::FieldType::Float, 0}},        {"CZK", {zd::FieldType::Float, 0}},
        {"DJQ", {zd::FieldType::Float, 0}},         {"XYK", {zd::FieldType::Float, 0}},
        {"NR", {zd::FieldType::String, 100}},       {"hylx", {zd::FieldType::String, 50}}};
    for (const auto& [name, type] : fields)
        CDS_DJ->addFieldDef(QString::fromLatin1(name), type.first, type.second);
}

// Defined here because the header only declares zd::ClientDataSet, and unique_ptr needs the
// complete type to delete it.
CardMoneyDialog::~CardMoneyDialog() = default;

void CardMoneyDialog::setMember(const QString& memberId, const QString& name, zd::Currency consumed,
                                zd::Currency balance)
{
    // This label is the only place the card number is kept: memberId() reads it back for the
    // header and the receipts.
    Label_Kh->setText(memberId);
    Label_Name->setText(name);
    Label_Xfje->setText(QString::number(consumed.toDouble(), 'f', 2));
    Label_Knje->setText(QString::number(balance.toDouble(), 'f', 2));
}

QString CardMoneyDialog::memberId() const
{
    return Label_Kh->text();
}

std::optional<TenderSplit> CardMoneyDialog::takeTender(zd::Currency amount, bool refund)
{
    TF_sf tender(this);
    tender.setRefund(refund);
    tender.setReceivableInCash(amount);
    return runTender(tender);
}

// Both kinds of tender pass through here, so held scans are handled alike for them. The caller
// must have set amount and mode first, because the dialog runs before this returns.
std::optional<TenderSplit> CardMoneyDialog::runTender(TenderDialog& tender)
{
    // A code the customer paid for an attempt whose save was refused is not charged again.
    tender.holdScans(m_heldScans);
    if (zd::execModal(tender) != QDialog::Accepted) {
        if (!tender.scans().isEmpty())
            m_heldScans.clear();
        return std::nullopt;
    }
    // Replaces the held scans rather than adding to them, as the accepted tender is the one the
    // next save books.
    m_heldScans = tender.scans();
    return tender.split();
}

std::optional<TenderSplit> CardMoneyDialog::takeCombinedTender(zd::Currency amount, zd::Currency balance,
                                                               bool refund)
{
    TF_xfsf tender(this);
    tender.setRefund(refund);
    tender.setReceivableInCash(amount);
    tender.czkje = balance;
    // Stored value and refund mode are set before runTender() shows the dialog; Tag is 1 for a
    // refund and 0 for a payment.
    tender.Tag = refund ? 1 : 0;
    return runTender(tender);
}

void CardMoneyDialog::setValueCaption(QLabel* value, const QString& caption)
{
    // addRow() with a text creates the caption label, and the form finds it again through its
    // value widget. A widget that is not in this form changes nothing.
    if (auto* form = qobject_cast<QFormLayout*>(m_memberGroup->layout()))
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(value)))
            label->setText(caption);
}

// Starts a fresh row on each call, so a second attempt does not add to the first. Czk_Sj,
// Member_Money, CZK and NR are not set here and are left to the caller.
void CardMoneyDialog::fillHeader(const TenderSplit& split, const QString& bz, const QString& wxField,
                                 const QString& zfbField)
{
    const QString& wx = wxField;
    const QString& zfb = zfbField;
    const auto& defs = CDS_DJ->fieldDefs();
    // The names of these two amounts differ by caller, so they are defined on first use. They are
    // added as a pair, which is why looking for one is enough, and a repeated call with the same
    // names adds nothing. This must precede createDataSet(), which builds the columns from the
    // definitions.
    if (std::none_of(defs.begin(), defs.end(), [&](const zd::FieldDef& d) { return d.name == wx; })) {
        CDS_DJ->addFieldDef(wx, zd::FieldType::Currency);
        CDS_DJ->addFieldDef(zfb, zd::FieldType::Currency);
    }
    CDS_DJ->close();
    CDS_DJ->createDataSet();
    CDS_DJ->append();
    CDS_DJ->fieldByName(u"Member_ID").setAsString(memberId());
    CDS_DJ->fieldByName(u"ys").setAsFloat(split.ys.toDouble());
    CDS_DJ->fieldByName(u"ss").setAsFloat(split.ss.toDouble());
    CDS_DJ->fieldByName(u"yh").setAsFloat(split.yh.toDouble());
    // Cut to the size this field was defined with in the constructor; a longer definition needs
    // both numbers changed.
    CDS_DJ->fieldByName(u"bz").setAsString(fitText(bz, 100));
    CDS_DJ->fieldByName(u"U_Name").setAsString(U_Name);
    CDS_DJ->fieldByName(u"Chain_ID").setAsString(Chain_ID);
    CDS_DJ->fieldByName(u"Chain_Name").setAsString(Chain_Name);
    CDS_DJ->fieldByName(u"ssxj").setAsFloat(split.ssxj.toDouble());
    CDS_DJ->fieldByName(u"DJQ").setAsFloat(split.djq.toDouble());
    CDS_DJ->fieldByName(u"XYK").setAsFloat(split.xyk.toDouble());
    if (zd::Field* type = CDS_DJ->findField(u"hylx"))
        type->setAsString(hylx);
    CDS_DJ->fieldByName(wx).setAsCurrency(split.wx);
    CDS_DJ->fieldByName(zfb).setAsCurrency(split.zfb);
}

void CardMoneyDialog::focusFirst(QLineEdit* field)
{
    field->setFocus();
    field->selectAll();
}

bool CardMoneyDialog::receiptWanted() const
{
    // isHidden() reports only the box's own hidden state. isVisible() would also be false whenever
    // the dialog itself is not on screen.
    return !CheckBox1->isHidden() && CheckBox1->isChecked();
}

// On failure nothing is cleared, so the held scans remain for another try. On success the order
// matters: the request is marked as succeeded first, because linkCollectedScans() needs the id
// that lastSucceeded() then returns.
bool CardMoneyDialog::send(const QByteArray& content, const ServerCall& call)
{
    {
        // The inner block ends the request scope before the link calls below, which are therefore
        // not made under the id of this save.
        CallRequestScope request(m_request.idFor(content));
        if (!callServer(call))
            return false;
    }
    m_request.succeeded();
    // No number is passed, so the server gets an empty one along with the request id.
    linkCollectedScans(m_heldScans, m_request.lastSucceeded());
    m_heldScans.clear();
    return true;
}

// Takes member data from the labels and the time from this computer's clock. Of the tender only
// cash, card and voucher amounts (ssxj, xyk, djq) are copied; packageReceiptRecord() also carries
// czk, wx and zfb.
THycz CardMoneyDialog::receiptRecord(zd::Currency czje, zd::Currency sjcr, const TenderSplit& split,
                                     const QString& remark) const
{
    THycz record;
    record.hykh = memberId();
    record.hymx = Label_Name->text();
    record.hylx = hylx;
    record.lxdh = lxdh;
    record.czrq = QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat));
    record.czje = czje;
    record.sjcr = sjcr;
    record.xj = split.ssxj;
    record.xyk = split.xyk;
    record.djq = split.djq;
    record.bz = remark;
    record.u_name = U_Name;
    return record;
}

THycz_Tcjf CardMoneyDialog::packageReceiptRecord(zd::Currency tcje, zd::Currency jfje,
                                                 const TenderSplit& split, const QString& remark) const
{
    THycz_Tcjf record;
    record.hykh = memberId();
    record.hymx = Label_Name->text();
    record.hylx = hylx;
    record.lxdh = lxdh;
    record.czrq = QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat));
    // The points are looked up at this moment, so calling this before the save would put the old
    // figure on the receipt.
    record.hyjf = Get_Hyjf(memberId());
    record.tcje = tcje;
    record.jfje = jfje;
    record.xj = split.ssxj;
    record.czk = split.czk;
    record.xyk = split.xyk;
    record.djq = split.djq;
    record.wx = split.wx;
    record.zfb = split.zfb;
    record.bz = remark;
    record.u_name = U_Name;
    return record;
}

// Counts UTF-16 units, not bytes: with a width of 100, a text of 120 is cut to its first 100 and
// one of 80 stays whole.
QString fitText(const QString& text, int width)
{
    return text.left(width);
}

// Call it once from a derived dialog: a widget can hold only one top-level layout. Adding the
// widgets also makes the dialog their owner.
void CardMoneyDialog::layOut(QGroupBox* content, QWidget* extra)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memberGroup);
    layout->addWidget(content);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    if (extra)
        bottom->addWidget(extra);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);
}
