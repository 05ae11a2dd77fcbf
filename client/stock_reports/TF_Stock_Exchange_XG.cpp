/*
 * Edits the branches and quantity of one transfer and hands them back through its fields; it
 * stores nothing itself. setBranches() must run before shippingId() and receivingId(), which look
 * up the chosen row in C_List. save() checks the branches and then closes with Accepted, after
 * which the values can be read.
 */
#include "client/stock_reports/TF_Stock_Exchange_XG.h"

#include "client/core/WindowKit.h"
#include "platform/data/Currency.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

// Works on the names shown, not on ids, so two entries with the same name count as one branch.
bool checkTransferBranches(QComboBox* shipping, QComboBox* receiving)
{
    if (shipping->currentText().isEmpty()) {
        informationBox(u"请选择出货分店！"_s);
        shipping->setFocus();
        return false;
    }
    if (receiving->currentText().isEmpty()) {
        informationBox(u"请选择调入分店！"_s);
        receiving->setFocus();
        return false;
    }
    if (shipping->currentText() == receiving->currentText()) {
        informationBox(u"请选择出货分店与调入分店不能相同！"_s);
        receiving->setFocus();
        return false;
    }
    return true;
}

TF_Stock_Exchange_XG::TF_Stock_Exchange_XG(QWidget* parent)
    : QDialog(parent), Label1(makeControl<QLabel>("Label1")), Label2(makeControl<QLabel>("Label2")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      Edit1(makeControl<zd::NumberEdit>("Edit1", 0)), BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s))
{
    setObjectName(u"F_Stock_Exchange_XG"_s);
    setWindowTitle(u"修改调拨信息"_s);
    auto* form = new QFormLayout;
    form->addRow(u"产品编号："_s, Label1);
    form->addRow(u"产品名称："_s, Label2);
    form->addRow(u"出货分店："_s, ComboBox1);
    form->addRow(u"调入分店："_s, ComboBox2);
    form->addRow(u"调出数量："_s, Edit1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Stock_Exchange_XG::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {ComboBox1, ComboBox2, Edit1}, [this] { save(); });
}

void TF_Stock_Exchange_XG::setBranches(const QComboBox* names, const QStringList& ids,
                                       const QString& shipping, const QString& receiving)
{
    // Emptied first, so a second call replaces the names instead of adding to them.
    ComboBox1->clear();
    ComboBox2->clear();
    for (int i = 0; i < names->count(); ++i) {
        ComboBox1->addItem(names->itemText(i));
        ComboBox2->addItem(names->itemText(i));
    }
    C_List = ids;
    // findText gives -1 for a name that is not in the list. The box then has no selection and an
    // empty text, and save() refuses until a branch is chosen.
    ComboBox1->setCurrentIndex(ComboBox1->findText(shipping));
    ComboBox2->setCurrentIndex(ComboBox2->findText(receiving));
    ComboBox1->setEnabled(names->isEnabled());
}

void TF_Stock_Exchange_XG::setQuantity(double quantity)
{
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4, while std::round would turn
    // 2.5 into 3.
    Edit1->setValue(int(std::nearbyint(quantity)));
}

QString TF_Stock_Exchange_XG::shippingId() const
{
    const int i = ComboBox1->currentIndex();
    // The row number is the index into C_List, so names and ids must keep the same order. No
    // selection, or a row past the ids, gives an empty id.
    return i >= 0 && i < C_List.size() ? C_List.at(i) : QString();
}

QString TF_Stock_Exchange_XG::receivingId() const
{
    const int i = ComboBox2->currentIndex();
    return i >= 0 && i < C_List.size() ? C_List.at(i) : QString();
}

void TF_Stock_Exchange_XG::save()
{
    // An emptied quantity is taken as 1 rather than refused, and it stays 1 in the field if the
    // branch check then fails.
    if (Edit1->text().trimmed().isEmpty())
        Edit1->setValue(1);
    if (checkTransferBranches(ComboBox1, ComboBox2))
        accept();
}
