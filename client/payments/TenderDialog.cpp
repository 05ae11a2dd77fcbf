/*
 * Runs a payment dialog over one TenderModel: input fields feed the model, refresh() writes its
 * figures to the result fields, and split() hands the outcome to the caller. A subclass
 * constructor binds its fields, builds the layout and calls watchKeys() last. Confirming fills
 * blank inputs, runs the model's checks, may ask about a debt and collects the due scans before
 * accepting. Collected scans are recorded in the model, which is where reject() looks for money
 * already taken.
 */
#include "client/payments/TenderDialog.h"

#include "client/core/WindowKit.h"
#include "client/payments/ScanToPay.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MoneyEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

using zd::Currency;
using zd::MessageBox;
using zd::MoneyEdit;

TenderDialog::TenderDialog(TenderKind kind, QWidget* parent) : QDialog(parent), m_model(kind)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Out of line, so that the dialog's code stays in this library and not in every caller's.
TenderDialog::~TenderDialog() = default;

void TenderDialog::bindInputs(const QList<std::pair<TenderField, MoneyEdit*>>& inputs)
{
    for (const auto& [field, edit] : inputs) {
        m_inputs[tenderSlot(field)] = edit;
        // Called once before connecting, so the model starts from what the field holds. The call
        // is virtual and runs from the subclass constructor's body, so TF_gz's override already
        // applies.
        amountChanged(field, edit);
        // The captures copy field and edit, since the bindings refer into a list that may be gone
        // when the signal fires. textChanged also reports changes made by code, so setAmount()
        // takes the same path as typing.
        connect(edit, &MoneyEdit::textChanged, this, [this, field = field, edit = edit] {
            amountChanged(field, edit);
            refresh();
        });
    }
}

void TenderDialog::amountChanged(TenderField field, MoneyEdit* edit)
{
    m_model.set(field, edit->value());
}

void TenderDialog::bindResults(MoneyEdit* due, MoneyEdit* received, MoneyEdit* discount, MoneyEdit* debt,
                               MoneyEdit* change)
{
    m_due = due;
    m_received = received;
    m_discount = discount;
    m_debt = debt;
    m_change = change;
    for (MoneyEdit* e : {due, received, discount, debt, change}) {
        if (!e)
            continue;
        lockField(e);
        e->installEventFilter(this);
        m_resultFields << e;
    }
    refresh();
}

MoneyEdit* TenderDialog::amountField(const char* objectName)
{
    return makeControl<MoneyEdit>(objectName, this);
}

QWidget* TenderDialog::fieldGroup(const QList<std::pair<QString, QWidget*>>& rows)
{
    auto* group = new QGroupBox;
    auto* form = new QFormLayout(group);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (const auto& [caption, field] : rows)
        form->addRow(caption, field);
    return group;
}

QList<std::pair<QString, QWidget*>> TenderDialog::resultRows() const
{
    return {{QStringLiteral("应收金额"), m_due},
            {QStringLiteral("实收金额"), m_received},
            {QStringLiteral("优惠金额"), m_discount},
            {QStringLiteral("欠款金额"), m_debt}};
}

QLayout* TenderDialog::columns(QWidget* inputs, QWidget* results)
{
    auto* row = new QHBoxLayout;
    row->addWidget(inputs);
    row->addWidget(results, 0, Qt::AlignTop);
    return row;
}

QLayout* TenderDialog::buttonRow(const QString& confirmText, const QString& exitText)
{
    confirmButton = makeControl<QPushButton>("confirmButton", confirmText, this);
    exitButton = makeControl<QPushButton>("exitButton", exitText, this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : {confirmButton, exitButton}) {
        // An auto-default button would let QDialog click it on an Enter that handleKey() left
        // unhandled, and so confirm or close by accident.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    connect(confirmButton, &QPushButton::clicked, this, &TenderDialog::confirm);
    connect(exitButton, &QPushButton::clicked, this, &TenderDialog::reject);
    return row;
}

void TenderDialog::watchKeys()
{
    // Finds just the widgets already parented to the dialog, hence the call after the layouts. A
    // result field had this filter installed before; Qt keeps a single entry, so its keys are
    // still handled once.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    }
}

MoneyEdit* TenderDialog::editFor(TenderField field) const
{
    return m_inputs[tenderSlot(field)];
}

void TenderDialog::setReceivable(Currency amount)
{
    m_model.setDue(amount);
    if (m_due)
        m_due->setValue(m_model.due());
    refresh();
}

void TenderDialog::setAmount(TenderField field, Currency amount)
{
    // A tender without a field in this dialog is skipped silently, and the model does not receive
    // the amount.
    if (MoneyEdit* edit = editFor(field))
        edit->setValue(amount);
}

void TenderDialog::setReceivableInCash(Currency amount)
{
    setReceivable(amount);
    setAmount(TenderField::Cash, amount);
}

void TenderDialog::setRefund(bool refund)
{
    m_model.setRefund(refund);
}

void TenderDialog::refresh()
{
    const TenderFigures f = m_model.figures();
    // The receivable is absent because setReceivable() writes it. Result fields are not connected
    // to the model, so these writes do not trigger another refresh.
    const std::pair<MoneyEdit*, Currency> shown[] = {
        {m_received, f.received}, {m_discount, f.discount}, {m_debt, f.debt}, {m_change, f.change}};
    for (const auto& [edit, amount] : shown) {
        if (edit)
            edit->setValue(amount);
    }
}

void TenderDialog::lockField(MoneyEdit* field)
{
    field->setReadOnly(true);
    // The style sheet shades read-only amounts; a property change needs a fresh polish.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

void TenderDialog::focusField(QWidget* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

void TenderDialog::confirm()
{
    for (MoneyEdit* edit : m_inputs) {
        if (edit)
            edit->fillEmpty();
    }
    // Runs after the blanks are filled and before check(), so the model sees the caller's latest
    // bill, balance and limit.
    beforeCheck();
    const TenderVerdict verdict = m_model.check(mayLeaveDebt());
    if (verdict.outcome == TenderVerdict::Refuse) {
        MessageBox::information(QString::fromUtf8(kTenderCaption), verdict.message);
        focusField(editFor(verdict.focus));
        return;
    }
    if (verdict.outcome == TenderVerdict::AskDebt &&
        !MessageBox::confirm(QString::fromUtf8(kTenderCaption), verdict.message)) {
        focusField(editFor(TenderField::Cash));
        return;
    }
    // Left until the checks and the debt question have passed, because a scan can charge the
    // customer. A failed scan keeps the dialog open.
    if (!runScans())
        return;
    accept();
}

bool TenderDialog::runScans()
{
    const QList<PayChannel> due =
        m_model.scansNeeded(scanSwitchedOn(PayChannel::WeChat), scanSwitchedOn(PayChannel::Alipay));
    for (PayChannel channel : due) {
        const TenderField field = TenderModel::fieldOf(channel);
        const zd::Currency amount = m_model.value(field);
        const qsizetype held = heldScanIndex(m_held, channel, amount);
        // takeAt() removes the held code, so it cannot pay twice. A held WeChat code for 50 serves
        // a due 50; for a due 60 it does not match and collect() runs.
        const std::optional<CollectedScan> scan =
            held >= 0 ? m_held.takeAt(held) : scanToPay().collect(channel, amount, this);
        if (!scan)
            return false;
        // Recorded and locked at once: if the next channel fails, this one stays in the model and
        // its amount can no longer be retyped away from what was collected.
        m_model.recordScan(*scan);
        lockField(editFor(field));
    }
    return true;
}

void TenderDialog::reject()
{
    const QList<CollectedScan>& scans = m_model.scans();
    // An order number marks a scan that charged the customer; scans without one are dropped
    // without a question.
    const bool charged =
        std::any_of(scans.begin(), scans.end(), [](const CollectedScan& s) { return !s.orderNo.isEmpty(); });
    if (charged &&
        !MessageBox::confirm(QString::fromUtf8(kTenderCaption), QString::fromUtf8(kDropScansQuestion)))
        return;
    QDialog::reject();
}

TenderSplit TenderDialog::split() const
{
    return m_model.split();
}

bool TenderDialog::jump(int key, const QList<std::pair<int, QWidget*>>& fields)
{
    for (const auto& [k, field] : fields) {
        if (k == key) {
            focusField(field);
            return true;
        }
    }
    return false;
}

bool TenderDialog::moveOn(QWidget* watched, const QList<QWidget*>& order)
{
    const qsizetype at = order.indexOf(watched);
    // With six widgets, index 2 moves to 3, while index 5 and an unlisted widget (-1) return false
    // and leave the key to the caller.
    if (at < 0 || at + 1 >= order.size())
        return false;
    focusField(order[at + 1]);
    return true;
}

bool TenderDialog::handleKey(QWidget*, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

bool TenderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && m_resultFields.contains(watched)) {
        focusField(editFor(TenderField::Cash));
        // The focus has moved, but the event still goes on to the result field so that it finishes
        // its own focus handling.
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once a key is handled, return without touching members, since the handler may have
        // closed the dialog.
        if (handleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TenderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusField(editFor(TenderField::Cash));
}
