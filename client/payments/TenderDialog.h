#pragma once

#include "client/payments/TenderModel.h"
#include "client/payments/TenderSplit.h"

#include <QDialog>
#include <QList>
#include <array>
#include <utility>

class QKeyEvent;
class QLayout;
class QPushButton;
namespace zd {
class MoneyEdit;
}

// What the four tender dialogs share: amount fields over one TenderModel, result fields that
// send the focus back to cash, the confirm steps (checks, the debt question, the scans) and an
// Esc that asks before dropping a collected scan. The window that opens a dialog presets it,
// runs it through zd::execModal and, when that gives QDialog::Accepted, takes split().
class TenderDialog : public QDialog
{
    Q_OBJECT
public:
    ~TenderDialog() override;

    // The receivable ("应收金额"; TF_gz: the bill total).
    virtual void setReceivable(zd::Currency amount);
    // A preset amount for a tender field or the discount, as the operator would type it.
    void setAmount(TenderField field, zd::Currency amount);
    // The receivable, and the same amount as cash: how the member-money windows open a dialog.
    void setReceivableInCash(zd::Currency amount);
    // Refund mode: the dialog pays money back, so a shortfall is refused instead of becoming the
    // member's debt, and no amount is collected by scanning.
    void setRefund(bool refund);

    // The confirm button: every check in order; ends with OK when all pass and every scan
    // that is due has collected its amount.
    void confirm();
    // Esc and the exit button. Asks first when a scan has charged the customer.
    void reject() override;

    // Codes collected for this payment by an earlier attempt whose save was refused: a scan due
    // on the same channel for the same amount takes the held code instead of charging again.
    void holdScans(const QList<CollectedScan>& held) { m_held = held; }
    const QList<CollectedScan>& scans() const { return m_model.scans(); }

    // What the caller takes after OK.
    virtual TenderSplit split() const;
    const TenderModel& model() const { return m_model; }
    // The field of a tender or the discount; null when the dialog has none.
    virtual zd::MoneyEdit* editFor(TenderField field) const;

    QPushButton* confirmButton = nullptr;
    QPushButton* exitButton = nullptr;

protected:
    TenderDialog(TenderKind kind, QWidget* parent);

    TenderModel& model() { return m_model; }
    // The fields now feed the model; every change recomputes the results.
    void bindInputs(const QList<std::pair<TenderField, zd::MoneyEdit*>>& inputs);
    // The read-only fields that show the receivable and the results (any may be null). Entering
    // one of them sends the focus to cash.
    void bindResults(zd::MoneyEdit* due, zd::MoneyEdit* received, zd::MoneyEdit* discount,
                     zd::MoneyEdit* debt, zd::MoneyEdit* change);
    // An amount field with its object name.
    zd::MoneyEdit* amountField(const char* objectName);
    // A framed column of captioned fields.
    static QWidget* fieldGroup(const QList<std::pair<QString, QWidget*>>& rows);
    // "应收金额", "实收金额", "优惠金额" and "欠款金额" with their bound fields.
    QList<std::pair<QString, QWidget*>> resultRows() const;
    // The inputs, and the results beside them at the top.
    static QLayout* columns(QWidget* inputs, QWidget* results);
    // The two buttons with the dialog's texts, right-aligned in a row.
    QLayout* buttonRow(const QString& confirmText, const QString& exitText);
    // Every focusable child passes its keys through handleKey first; call once all exist.
    void watchKeys();
    // Read-only, and shaded so that it does not look like a field to type in.
    static void lockField(zd::MoneyEdit* field);
    // Focus on the field with its text selected, so typing replaces it.
    void focusField(QWidget* field);
    void refresh();

    // An amount field changed; by default its amount goes to the model.
    virtual void amountChanged(TenderField field, zd::MoneyEdit* edit);
    // Just before the checks: read the caller's public fields into the model.
    virtual void beforeCheck() {}
    // Whether the operator may leave a debt.
    virtual bool mayLeaveDebt() const { return true; }
    // The focus to the field of that key, when the key has one; true then.
    bool jump(int key, const QList<std::pair<int, QWidget*>>& fields);
    // The focus to the next widget in order after watched; false when watched is not in order
    // or is its last.
    bool moveOn(QWidget* watched, const QList<QWidget*>& order);
    // A key pressed in a child of the dialog; true when the dialog handled it.
    virtual bool handleKey(QWidget* watched, QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool runScans();

    TenderModel m_model;
    QList<CollectedScan> m_held;
    std::array<zd::MoneyEdit*, TenderModel::kFieldCount> m_inputs{};
    zd::MoneyEdit* m_due = nullptr;
    zd::MoneyEdit* m_received = nullptr;
    zd::MoneyEdit* m_discount = nullptr;
    zd::MoneyEdit* m_debt = nullptr;
    zd::MoneyEdit* m_change = nullptr;
    QList<QWidget*> m_resultFields;
};

inline constexpr char kTenderCaption[] = "系统提示";
inline constexpr char kDropScansQuestion[] = "本单已有扫码收款，退出后这些收款不会记入本单，确定退出吗?";
