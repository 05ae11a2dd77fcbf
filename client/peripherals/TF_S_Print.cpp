/*
 * Edits the receipt and customer-display settings and tries the display out. The constructor
 * builds one row of controls for each receipt kind, and load and save move these to and from the
 * settings file under keys numbered by kind. The three lists run from 0 while kinds run from 1, so
 * code handling a kind has to shift by one. Choosing a port opens it at once on m_display, which
 * the test button then uses; the choice is stored only on save.
 */
#include "client/peripherals/TF_S_Print.h"

#include "client/core/U_Print.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/ReceiptDesigner.h"
#include "client/peripherals/TF_Print_Set.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kKinds = 6;
// The highest index of the port list, not its length: entry 0 stands for no display and entries 1
// to 10 for the ports, eleven in all.
constexpr int kPorts = 10;

const char* const kKindCaptions[kKinds] = {"添加会员小票",   "储值卡交费小票", "套餐交费小票",
                                           "储值卡退费小票", "套餐退费小票",   "会员消费小票"};

const QString kPrintSection = QStringLiteral("Print");
const QString kDisplaySection = QStringLiteral("KX");

// Joins a stem and a kind, such as "CheckBox" and 3 to "CheckBox3". The same result serves as
// object name and as settings key, so changing a stem also changes where load and save look.
QString key(const char* stem, int kind)
{
    return QString::fromLatin1(stem) + QString::number(kind);
}

} // namespace

TF_S_Print::TF_S_Print(QWidget* parent)
    : QDialog(parent), COM_KX(makeControl<QComboBox>("COM_KX", this)),
      AdvEdit1(makeControl<zd::MoneyEdit>("AdvEdit1", this)),
      TestButton(makeControl<QPushButton>("TestButton", QStringLiteral("测试"), this)),
      SaveButton(makeControl<QPushButton>("SaveButton", QStringLiteral("保存"), this)),
      ExitButton(makeControl<QPushButton>("ExitButton", QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("TF_S_Print"));
    setWindowTitle(QStringLiteral("打印设置"));

    auto* receipts = new QGroupBox(QStringLiteral("选择下列要打印的小票"), this);
    auto* grid = new QGridLayout(receipts);
    for (int i = 0; i < kKinds; ++i) {
        // Copied into the click handler below, so each link keeps the number of its own row.
        const int kind = i + 1;
        auto* box = new QCheckBox(QString::fromUtf8(kKindCaptions[i]), receipts);
        box->setObjectName(key("CheckBox", kind));
        auto* paper = new QComboBox(receipts);
        paper->setObjectName(key("AdvComboBox", kind));
        // The position in this list is what save stores and what designReport compares with the
        // Receipt constants. Reordering the entries would change the meaning of settings already
        // stored.
        paper->addItems({QStringLiteral("76毫米小票"), QStringLiteral("21X9.5厘米票据"),
                         QStringLiteral("A4 票据"), QStringLiteral("58毫米小票")});
        auto* link = new QPushButton(QStringLiteral("设计报表"), receipts);
        link->setObjectName(key("DesignLink", kind));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setProperty("link", true);
        grid->addWidget(box, i, 0);
        grid->addWidget(new QLabel(QStringLiteral("小票类型："), receipts), i, 1);
        grid->addWidget(paper, i, 2);
        grid->addWidget(link, i, 3);
        CheckBoxes << box;
        PaperBoxes << paper;
        DesignLinks << link;
        connect(link, &QPushButton::clicked, this, [this, kind] { designReport(kind); });
    }

    auto* displayGroup = new QGroupBox(QStringLiteral("客显设置"), this);
    auto* displayRow = new QHBoxLayout(displayGroup);
    COM_KX->addItem(QStringLiteral("不使用客显"));
    // Adds COM1 to COM9, so that the index equals the port number; the entry after the loop takes
    // index 10.
    for (int port = 1; port < kPorts; ++port)
        COM_KX->addItem(QStringLiteral("COM") + QString::number(port));
    COM_KX->addItem(QStringLiteral("CM10"));
    AdvEdit1->setText(QStringLiteral("0.00"));
    AdvEdit1->setFixedWidth(90);
    displayRow->addWidget(new QLabel(QStringLiteral("客显端口："), displayGroup));
    displayRow->addWidget(COM_KX);
    displayRow->addSpacing(16);
    displayRow->addWidget(new QLabel(QStringLiteral("总    计："), displayGroup));
    displayRow->addWidget(AdvEdit1);
    displayRow->addWidget(TestButton);
    displayRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(receipts);
    layout->addWidget(displayGroup);
    layout->addLayout(buttonRow({SaveButton, ExitButton}));

    // Keys go down the rows as they are shown, then to the display and the buttons.
    QList<QWidget*> order;
    // Each setTabOrder call links just two neighbours, so the full sequence is collected first and
    // then linked pair by pair.
    for (int i = 0; i < kKinds; ++i)
        order << CheckBoxes[i] << PaperBoxes[i] << DesignLinks[i];
    order << COM_KX << AdvEdit1 << TestButton << SaveButton << ExitButton;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    CheckBoxes[0]->setFocus();

    connect(TestButton, &QPushButton::clicked, this, &TF_S_Print::testDisplay);
    connect(SaveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Runs before the port list is connected; load opens the port itself, and the handler is
    // needed only for later changes.
    load();
    connect(COM_KX, &QComboBox::currentIndexChanged, this, &TF_S_Print::portChanged);
}

TF_S_Print::~TF_S_Print() = default;

void TF_S_Print::load()
{
    const zd::IniFile ini = receiptSettingsFile();
    for (int i = 0; i < kKinds; ++i) {
        CheckBoxes[i]->setChecked(ini.readBool(kPrintSection, key("CheckBox", i + 1), false));
        const int paper = ini.readInteger(kPrintSection, key("AdvComboBox", i + 1), 0);
        // A hand-edited paper beyond the list shows none; the receipt then prints nothing.
        PaperBoxes[i]->setCurrentIndex(paper >= 0 && paper < PaperBoxes[i]->count() ? paper : -1);
    }
    // Accepts 0 to 10; a stored 11 or -1 falls back to 0, no display.
    const int port = ini.readInteger(kDisplaySection, QStringLiteral("COM_KX"), 0);
    // With the signal blocked, the call to portChanged below opens the port exactly once. It is
    // also needed when the index stays the same, as the list then reports no change.
    const QSignalBlocker quiet(COM_KX);
    COM_KX->setCurrentIndex(port >= 0 && port <= kPorts ? port : 0);
    portChanged();
}

// Stops at the first write that fails, shows its error and leaves the window open with the choices
// intact. A paper list with nothing selected is written as -1, which load turns back into nothing
// selected.
bool TF_S_Print::save()
{
    zd::IniFile ini = receiptSettingsFile();
    bool written = true;
    for (int i = 0; i < kKinds && written; ++i) {
        written = ini.writeBool(kPrintSection, key("CheckBox", i + 1), CheckBoxes[i]->isChecked()) &&
                  ini.writeInteger(kPrintSection, key("AdvComboBox", i + 1), PaperBoxes[i]->currentIndex());
    }
    written = written && ini.writeInteger(kDisplaySection, QStringLiteral("COM_KX"), COM_KX->currentIndex());
    if (!written) {
        zd::MessageBox::showError(QStringLiteral("设置未能保存：") + ini.errorString());
        return false;
    }
    zd::MessageBox::showMessage(QStringLiteral("保存成功！"));
    accept();
    return true;
}

// Does nothing for a kind outside 1 to 6 or for a receipt whose box is not ticked. It goes by the
// controls as they stand, so a paper just chosen counts before it is saved.
void TF_S_Print::designReport(int kind)
{
    if (kind < 1 || kind > kKinds || !CheckBoxes[kind - 1]->isChecked())
        return;
    const int paper = PaperBoxes[kind - 1]->currentIndex();
    // The 58 mm roll has a settings window in place of the template designer that the other papers
    // use.
    if (paper == Receipt::Roll58) {
        TF_Print_Set settings(kind, this);
        zd::execModal(settings);
    } else if (paper >= Receipt::Roll76 && paper <= Receipt::A4) {
        ReceiptDesigner designer(kind, paper, this);
        // A designer that did not open is dropped here without being shown.
        if (designer.isOpen())
            zd::execModal(designer);
    }
}

void TF_S_Print::portChanged()
{
    // A port that does not open shows nothing here: "测试" tells why.
    m_display.open(COM_KX->currentIndex());
}

void TF_S_Print::testDisplay()
{
    // Covers both the first entry, no display, and an index of -1.
    if (COM_KX->currentIndex() <= 0)
        return;
    if (!m_display.showTotal(AdvEdit1->value()))
        zd::MessageBox::showError(QStringLiteral("客显测试失败：") + m_display.errorString());
}
