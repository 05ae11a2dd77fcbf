#pragma once

#include "client/core/U_Public.h"
#include "client/core/U_Record.h"
#include "client/payments/RetryRequest.h"
#include "client/payments/TenderSplit.h"
#include "platform/data/Currency.h"

#include <QDialog>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TenderDialog;
namespace zd {
class ClientDataSet;
}

// What the recharge and the refund share: the member's four value labels, the receipt box, the
// tender dialog without stored value, the header packet and the call with its request id.
class CardMoneyDialog : public QDialog
{
    Q_OBJECT
public:
    // The opener's values, shown as the labels "会员卡号：", "会员姓名：", "累计消费：", "卡内余额：".
    void setMember(const QString& memberId, const QString& name, zd::Currency consumed, zd::Currency balance);
    QString memberId() const;

    QString hylx; // card type name
    QString lxdh; // phone

    QLabel* Label_Kh;
    QLabel* Label_Name;
    QLabel* Label_Xfje;
    QLabel* Label_Knje;
    QCheckBox* CheckBox1; // "保存后打印小票"
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The last header sent (kept after the call), for tests and the receipt.
    const zd::ClientDataSet& header() const { return *CDS_DJ; }

protected:
    // receiptKind: the [Print] switch that shows the receipt box.
    CardMoneyDialog(const QString& title, const QString& saveText, int receiptKind, QWidget* parent);
    ~CardMoneyDialog() override;

    QGroupBox* memberGroup() const { return m_memberGroup; }
    // The member, then `content`, then the receipt box and the buttons, `extra` first.
    void layOut(QGroupBox* content, QWidget* extra = nullptr);
    // The tender dialog for that amount; none when it was cancelled. Each dialog decides itself
    // when no tender is taken (all amounts 0).
    std::optional<TenderSplit> takeTender(zd::Currency amount, bool refund);
    // The combined-payment dialog with stored value for that amount, `balance` its czkje: checked
    // for a payment, not for a refund (which pays back and never scans).
    std::optional<TenderSplit> takeCombinedTender(zd::Currency amount, zd::Currency balance, bool refund);
    // The caption beside one of the four member value labels, for a dialog that shows other values.
    void setValueCaption(QLabel* value, const QString& caption);
    // The header with the tender's amounts, the remark after its kind prefix and the rest common
    // to both (hylx where the header has it); the caller sets the fields of its own kind.
    void fillHeader(const TenderSplit& split, const QString& bz, const QString& wxField,
                    const QString& zfbField);
    bool receiptWanted() const;
    // The amount the operator types first, with its "0.00" selected so that typing replaces it.
    static void focusFirst(QLineEdit* field);
    // The call in the shared pattern, under the request id of this content; true on success.
    bool send(const QByteArray& content, const ServerCall& call);
    // The receipt record of both kinds: `czje` and `sjcr` as the kind means them.
    THycz receiptRecord(zd::Currency czje, zd::Currency sjcr, const TenderSplit& split,
                        const QString& remark) const;

    // The package receipt's record: the member's points read after the save.
    THycz_Tcjf packageReceiptRecord(zd::Currency tcje, zd::Currency jfje, const TenderSplit& split,
                                    const QString& remark) const;

    std::unique_ptr<zd::ClientDataSet> CDS_DJ;
    RetryRequest m_request;
    // The scans of the last tender that ended with OK, until a save books them.
    QList<CollectedScan> m_heldScans;

private:
    std::optional<TenderSplit> runTender(TenderDialog& tender);

    QGroupBox* m_memberGroup;
};

// NR and the texts of the packets are cut to their field, as the dialogs always did.
QString fitText(const QString& text, int width);
