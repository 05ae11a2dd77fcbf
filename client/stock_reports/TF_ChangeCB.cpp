/*
 * Builds a small modal-style form that shows four product details and takes a new average cost. It
 * stores nothing itself: the caller fills the public labels, and after an accepted result reads
 * the number from Edit1.
 */
#include "client/stock_reports/TF_ChangeCB.h"

#include "client/core/WindowKit.h"
#include "platform/ui/NumberEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_ChangeCB::TF_ChangeCB(QWidget* parent)
    : QDialog(parent), Label5(makeControl<QLabel>("Label5")), Label6(makeControl<QLabel>("Label6")),
      Label7(makeControl<QLabel>("Label7")), Label8(makeControl<QLabel>("Label8")),
      Edit1(makeControl<zd::NumberEdit>("Edit1", 2)), BitBtn1(makeControl<QPushButton>("BitBtn1", u"确定"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"取消"_s))
{
    setObjectName(u"F_ChangeCB"_s);
    setWindowTitle(u"调整均价"_s);
    auto* box = new QGroupBox(u"产品信息"_s);
    auto* info = new QFormLayout(box);
    info->addRow(u"产品编码："_s, Label5);
    info->addRow(u"产品名称："_s, Label6);
    info->addRow(u"产品类别："_s, Label7);
    info->addRow(u"成本均价："_s, Label8);
    auto* price = new QFormLayout;
    price->addRow(u"输入新的成本均价："_s, Edit1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(price);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The key handling ends in the same accept as the confirm button, so the keyboard and the
    // mouse give the caller the same result.
    setWindowKeys(this, {Edit1}, [this] { accept(); });
    // The cost is the only input, so typing can start at once.
    Edit1->setFocus();
}
