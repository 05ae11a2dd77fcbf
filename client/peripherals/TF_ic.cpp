/*
 * Edits the settings for members' IC cards: whether they are used, the card type, the reader port
 * and the password. The constructor fills the controls from the stored section and only then
 * connects them; save gathers them into one IcSettings and leaves the storing to saveIcSettings.
 * The note under the password follows the chosen card type.
 */
#include "client/peripherals/TF_ic.h"

#include "client/core/IcSettings.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/Read_IC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_ic::TF_ic(QWidget* parent)
    : QDialog(parent), CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("启用IC卡"))),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), ComboBox2(makeControl<QComboBox>("ComboBox2")),
      Edit1(makeControl<QLineEdit>("Edit1")), Label4(makeControl<QLabel>("Label4")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_ic"));
    setWindowTitle(QStringLiteral("会员IC卡设置"));
    // The index is what gets stored as the card type and what picks the password note, so the
    // order of these entries must stay.
    ComboBox1->addItems({QStringLiteral("4442卡"), QStringLiteral("M1卡")});
    ComboBox2->addItems(cardReaderPorts());
    Edit1->setEchoMode(QLineEdit::Password);

    auto* fields = new QGridLayout;
    fields->addWidget(CheckBox1, 0, 0, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("选择IC卡类型：")), 1, 0, Qt::AlignRight);
    fields->addWidget(ComboBox1, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("读卡器端口：")), 2, 0, Qt::AlignRight);
    fields->addWidget(ComboBox2, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("IC卡密码：")), 3, 0, Qt::AlignRight);
    fields->addWidget(Edit1, 3, 1);
    fields->addWidget(Label4, 4, 0, 1, 2);
    auto* readerNote = makeControl<QLabel>("Label5", QString::fromUtf8(kIcReaderNote));
    readerNote->setWordWrap(true);
    fields->addWidget(readerNote, 5, 0, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->addLayout(fields);
    layout->addSpacing(10);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(420, sizeHint().height());

    const IcSettings ic = readIcSection();
    CheckBox1->setChecked(ic.enabled);
    // A stored type or port outside its list falls back to the first entry; with two card types, a
    // stored 2 becomes 0.
    ComboBox1->setCurrentIndex(ic.cardType >= 0 && ic.cardType < ComboBox1->count() ? ic.cardType : 0);
    ComboBox2->setCurrentIndex(ic.port >= 0 && ic.port < ComboBox2->count() ? ic.port : 0);
    Edit1->setText(ic.password);
    // Kept from the moment of loading and handed to saveIcSettings along with the field, next to
    // the password now typed.
    m_storedPassword = icSectionScrambledPassword();
    // Called directly because the list is not connected yet, and setting an unchanged index would
    // give no signal anyway.
    showPasswordNote();

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TF_ic::showPasswordNote);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_ic::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {CheckBox1, ComboBox1, ComboBox2, Edit1}, [this] { save(); });
}

// Confirms only when saveIcSettings returns true. The window stays open either way, so the
// operator can go on changing values and leaves with the exit button.
void TF_ic::save()
{
    const IcSettings ic{CheckBox1->isChecked(), ComboBox1->currentIndex(), ComboBox2->currentIndex(),
                        Edit1->text()};
    if (saveIcSettings(ic, Edit1, m_storedPassword)) {
        informationBox(QStringLiteral("保存完成！"));
    }
}

void TF_ic::showPasswordNote()
{
    Label4->setText(icPasswordNote(ComboBox1->currentIndex()));
}
