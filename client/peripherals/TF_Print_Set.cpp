/*
 * Edits the 58 mm receipt settings in a dialog and keeps them in an ini file. The constructor
 * builds the controls, connects them, lists the printers and then calls load(), which needs that
 * list to find the stored printer. The two picture boxes switch their path fields and buttons
 * through pictureSwitched(). save() validates the controls, writes them under the same keys load()
 * reads, and closes the dialog only when the writes succeeded.
 */
#include "client/peripherals/TF_Print_Set.h"

#include "client/core/PrinterList.h"
#include "client/core/WindowKit.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Makes a new IniFile on each call; load() and save() each open their own, so a key added to one
// must be added to the other as well.
zd::IniFile receiptSettingsFile()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

namespace {

const QString kCaption = QStringLiteral("系统提示");
const QString kPrinterSection = QStringLiteral("Print58");

// Three characters still let 999 through, far above both limits, so save() has to check the range.
zd::NumberEdit* countEdit(const char* name, QWidget* parent)
{
    auto* edit = makeControl<zd::NumberEdit>(name, 0, parent);
    edit->setMaxLength(3);
    edit->setFixedWidth(50);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QPushButton* pictureButton(const char* name, QWidget* parent)
{
    auto* button = makeControl<QPushButton>(name, QStringLiteral("..."), parent);
    button->setFixedWidth(32);
    return button;
}

// Refuses the field with its message and the focus on it.
bool refuse(QWidget* field, const QString& text)
{
    zd::MessageBox::warning(kCaption, text);
    field->setFocus();
    return false;
}

} // namespace

TF_Print_Set::TF_Print_Set(int tag, QWidget* parent)
    : QDialog(parent), AdvComboBox1(makeControl<QComboBox>("AdvComboBox1", this)),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("打印小票时打开钱箱"), this)),
      AdvEdit1(makeControl<QLineEdit>("AdvEdit1", this)), AdvEdit2(makeControl<QLineEdit>("AdvEdit2", this)),
      AdvEdit3(makeControl<QLineEdit>("AdvEdit3", this)), AdvEdit4(makeControl<QLineEdit>("AdvEdit4", this)),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", QStringLiteral("小票开头打印公司图标"), this)),
      AdvEdit11(makeControl<QLineEdit>("AdvEdit11", this)), SpeedButton1(pictureButton("SpeedButton1", this)),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", QStringLiteral("小票结尾打印公司二维码"), this)),
      AdvEdit12(makeControl<QLineEdit>("AdvEdit12", this)), SpeedButton2(pictureButton("SpeedButton2", this)),
      AdvEdit5(countEdit("AdvEdit5", this)), AdvEdit6(countEdit("AdvEdit6", this)),
      CheckBox4(makeControl<QCheckBox>("CheckBox4", QStringLiteral("打印会员电话"), this)),
      SaveButton(makeControl<QPushButton>("SaveButton", QStringLiteral("保存"), this)),
      ExitButton(makeControl<QPushButton>("ExitButton", QStringLiteral("退出"), this)), m_tag(tag)
{
    setObjectName(QStringLiteral("TF_Print_Set"));
    setWindowTitle(QStringLiteral("设置打印小票"));

    auto* form = new QGridLayout;
    int row = 0;
    // Captions stand in column 0 and fields span columns 1 to 3. The row counter is captured by
    // reference, so the order of the calls is the order on screen.
    auto addRow = [&](const QString& caption, QWidget* field) {
        form->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        form->addWidget(field, row, 1, 1, 3);
        ++row;
    };
    addRow(QStringLiteral("选择打印机："), AdvComboBox1);
    form->addWidget(CheckBox1, row++, 1, 1, 3);
    addRow(QStringLiteral("标题一："), AdvEdit1);
    addRow(QStringLiteral("标题二："), AdvEdit2);
    addRow(QStringLiteral("脚注一："), AdvEdit3);
    addRow(QStringLiteral("脚注二："), AdvEdit4);
    // Takes two rows: the box, then the path over columns 1 and 2 with its button in column 3.
    auto addPicture = [&](QCheckBox* box, QLineEdit* path, QPushButton* button) {
        form->addWidget(box, row++, 1, 1, 3);
        form->addWidget(new QLabel(QStringLiteral("选择图片："), this), row, 0, Qt::AlignRight);
        form->addWidget(path, row, 1, 1, 2);
        form->addWidget(button, row, 3);
        ++row;
    };
    addPicture(CheckBox2, AdvEdit11, SpeedButton1);
    addPicture(CheckBox3, AdvEdit12, SpeedButton2);
    auto* note = new QLabel(QStringLiteral("图片像素不能超过500*500。二维码图片可由第三方软件生成。"), this);
    note->setWordWrap(true);
    form->addWidget(note, row++, 0, 1, 4);

    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("打印"), this));
    counts->addWidget(AdvEdit5);
    counts->addWidget(new QLabel(QStringLiteral("张小票"), this));
    counts->addSpacing(16);
    counts->addWidget(new QLabel(QStringLiteral("小票结尾留"), this));
    counts->addWidget(AdvEdit6);
    counts->addWidget(new QLabel(QStringLiteral("行空行"), this));
    counts->addStretch();
    form->addLayout(counts, row++, 0, 1, 4);
    form->addWidget(CheckBox4, row++, 1, 1, 3);
    // Column 1 takes the spare width, so the path and title fields grow with the window.
    form->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({SaveButton, ExitButton}));
    // Sized for about 24 characters instead of the longest entry, so a long printer name does not
    // widen the dialog.
    AdvComboBox1->setMinimumContentsLength(24);
    AdvComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    // Uses toggled rather than clicked, so the fields also follow when load() sets the boxes.
    connect(CheckBox2, &QCheckBox::toggled, this, &TF_Print_Set::pictureSwitched);
    connect(CheckBox3, &QCheckBox::toggled, this, &TF_Print_Set::pictureSwitched);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { choosePicture(AdvEdit11); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { choosePicture(AdvEdit12); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);

    {
        // Listing printers can take a while; the block ends the hourglass before the rest of the
        // setup.
        zd::HourglassGuard hourglass;
        AdvComboBox1->addItems(receiptPrinterNames());
    }
    if (AdvComboBox1->count() > 0)
        AdvComboBox1->setCurrentIndex(0);
    // Comes after addItems(), since the stored printer is looked up among the listed names.
    load();
}

void TF_Print_Set::load()
{
    const zd::IniFile ini = receiptSettingsFile();
    // Kind 3, for example, reads [Print58_3].
    const QString kind = QStringLiteral("Print58_") + QString::number(m_tag);
    // findText() gives -1 when the stored printer is not in the list. The combo box then shows no
    // choice, and save() asks for one instead of quietly taking another printer.
    AdvComboBox1->setCurrentIndex(
        AdvComboBox1->findText(ini.readString(kPrinterSection, QStringLiteral("AdvComboBox1"))));
    CheckBox1->setChecked(ini.readBool(kind, QStringLiteral("CheckBox1"), false));
    AdvEdit1->setText(ini.readString(kind, QStringLiteral("AdvEdit1")));
    AdvEdit2->setText(ini.readString(kind, QStringLiteral("AdvEdit2")));
    AdvEdit3->setText(ini.readString(kind, QStringLiteral("AdvEdit3")));
    AdvEdit4->setText(ini.readString(kind, QStringLiteral("AdvEdit4")));
    // A kind never saved before starts with one copy, ten blank lines and its boxes off.
    AdvEdit5->setValue(ini.readInteger(kind, QStringLiteral("AdvEdit5"), 1));
    AdvEdit6->setValue(ini.readInteger(kind, QStringLiteral("AdvEdit6"), 10));
    CheckBox2->setChecked(ini.readBool(kind, QStringLiteral("CheckBox2"), false));
    CheckBox3->setChecked(ini.readBool(kind, QStringLiteral("CheckBox3"), false));
    AdvEdit11->setText(ini.readString(kind, QStringLiteral("AdvEdit11")));
    AdvEdit12->setText(ini.readString(kind, QStringLiteral("AdvEdit12")));
    CheckBox4->setChecked(ini.readBool(kind, QStringLiteral("CheckBox4"), false));
    // Called explicitly because setChecked() emits toggled only on a change. The boxes start
    // unticked, so a stored "off" would otherwise leave the path fields enabled.
    pictureSwitched();
}

// Sets all four controls from the boxes' present state, so it can be called at any time and from
// either box.
void TF_Print_Set::pictureSwitched()
{
    AdvEdit11->setEnabled(CheckBox2->isChecked());
    SpeedButton1->setEnabled(CheckBox2->isChecked());
    AdvEdit12->setEnabled(CheckBox3->isChecked());
    SpeedButton2->setEnabled(CheckBox3->isChecked());
}

void TF_Print_Set::choosePicture(QLineEdit* pathField)
{
    // Opens in the folder of the path already in the field. Qt separates filters with ";;", so the
    // string is one entry, and its last parentheses hold the patterns: *.bmp and *.jpg.
    QFileDialog dialog(this, QString(), QFileInfo(pathField->text()).absolutePath(),
                       QStringLiteral("Bitmaps (*.bmp);JPEG Image File (*.jpg) (*.bmp *.jpg)"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling leaves the path as it was.
    if (zd::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    pathField->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

bool TF_Print_Set::save()
{
    // An index below 0 means that nothing is chosen, as after load() did not find the stored
    // printer.
    if (AdvComboBox1->currentIndex() < 0)
        return refuse(AdvComboBox1, QStringLiteral("请选择打印机！"));
    // A path is demanded only while its box is ticked; the disabled field of an unticked box may
    // stay empty.
    if (CheckBox2->isChecked() && AdvEdit11->text().trimmed().isEmpty())
        return refuse(AdvEdit11, QStringLiteral("请选择要打印的图片！"));
    if (CheckBox3->isChecked() && AdvEdit12->text().trimmed().isEmpty())
        return refuse(AdvEdit12, QStringLiteral("请选择要打印的二维码图片！"));
    // A negative count would print nothing after the drawer pulse, a huge one would not end.
    const int copies = AdvEdit5->intValue();
    // Zero passes here and is replaced further down: 0 becomes 1, 9 stays, 10 is refused.
    if (copies < 0 || copies > kMaxCopies)
        return refuse(AdvEdit5, QStringLiteral("打印小票的张数必须在1到%1之间！").arg(kMaxCopies));
    const int blankLines = AdvEdit6->intValue();
    if (blankLines < 0 || blankLines > kMaxBlankLines)
        return refuse(AdvEdit6, QStringLiteral("小票结尾的空行数必须在1到%1之间！").arg(kMaxBlankLines));
    // Zero stands for the default of load(), 1 copy and 10 blank lines. The replacement waits
    // until both checks have passed, so a refusal leaves the typed values, and the writes below
    // read the fields again to get the new ones.
    if (copies == 0)
        AdvEdit5->setValue(1);
    if (blankLines == 0)
        AdvEdit6->setValue(10);

    zd::IniFile ini = receiptSettingsFile();
    const QString kind = QStringLiteral("Print58_") + QString::number(m_tag);
    // The && chain stops at the first write that fails, so errorString() is asked right after that
    // call. The path of an unticked picture is stored empty, so it is gone the next time the
    // dialog opens.
    const bool written =
        ini.writeString(kPrinterSection, QStringLiteral("AdvComboBox1"), AdvComboBox1->currentText()) &&
        ini.writeBool(kind, QStringLiteral("CheckBox1"), CheckBox1->isChecked()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit1"), AdvEdit1->text()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit2"), AdvEdit2->text()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit3"), AdvEdit3->text()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit4"), AdvEdit4->text()) &&
        ini.writeInteger(kind, QStringLiteral("AdvEdit5"), AdvEdit5->intValue()) &&
        ini.writeInteger(kind, QStringLiteral("AdvEdit6"), AdvEdit6->intValue()) &&
        ini.writeBool(kind, QStringLiteral("CheckBox2"), CheckBox2->isChecked()) &&
        ini.writeBool(kind, QStringLiteral("CheckBox3"), CheckBox3->isChecked()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit11"),
                        CheckBox2->isChecked() ? AdvEdit11->text() : QString()) &&
        ini.writeString(kind, QStringLiteral("AdvEdit12"),
                        CheckBox3->isChecked() ? AdvEdit12->text() : QString()) &&
        ini.writeBool(kind, QStringLiteral("CheckBox4"), CheckBox4->isChecked());
    // The dialog stays open with its values, so the operator can try again.
    if (!written) {
        zd::MessageBox::showError(QStringLiteral("设置未能保存：") + ini.errorString());
        return false;
    }
    accept();
    return true;
}
