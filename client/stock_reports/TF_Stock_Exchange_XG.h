#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
namespace zd {
class NumberEdit;
}

// The transfer's branch checks, in this order: a shipping branch, a receiving branch, not the
// same one twice; each refusal shown with the focus on the list concerned.
bool checkTransferBranches(QComboBox* shipping, QComboBox* receiving);

// "修改调拨信息": the branches and quantity of one transfer line or record.
class TF_Stock_Exchange_XG : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Stock_Exchange_XG(QWidget* parent = nullptr);

    QLabel* Label1;        // 产品编号
    QLabel* Label2;        // 产品名称
    QComboBox* ComboBox1;  // 出货分店
    QComboBox* ComboBox2;  // 调入分店
    QStringList C_List;    // branch ids beside both lists
    zd::NumberEdit* Edit1; // 调出数量
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 退出(Esc)

    // The record's id for records, 0 for lines.
    qint64 recordId = 0;

    // Both lists take the names (the ids follow them) and choose the line's branches; the
    // shipping list is enabled as the caller's is.
    void setBranches(const QComboBox* names, const QStringList& ids, const QString& shipping,
                     const QString& receiving);
    // The quantity as the field shows it: a whole number, halves to the even number.
    void setQuantity(double quantity);
    QString shippingId() const;
    QString receivingId() const;
    void save();
};
