/*
 * Turns a text file into a list of phone numbers, one per line, shown in a memo for checking.
 * Loading decodes the bytes, unifies the line ends, fills the memo and keeps a trimmed copy in
 * m_kept. Each separator choice rebuilds the memo from that copy, so choices replace one another
 * instead of adding up. The count label follows the memo by itself, and numbers() reads the memo,
 * so corrections by hand are part of the result.
 */
#include "client/peripherals/TF_SMS_Txt.h"

#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QVBoxLayout>

TF_SMS_Txt::TF_SMS_Txt(QWidget* parent)
    : QDialog(parent), Button_File(makeControl<QPushButton>("Button_File", QStringLiteral("选择文件"))),
      Memo1(makeControl<QPlainTextEdit>("Memo1")),
      RadioButton1(makeControl<QRadioButton>("RadioButton1", QStringLiteral("回车"))),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", QStringLiteral("逗号(,)"))),
      RadioButton3(makeControl<QRadioButton>("RadioButton3", QStringLiteral("分号(;)"))),
      RadioButton4(makeControl<QRadioButton>("RadioButton4", QStringLiteral("空格( )"))),
      RadioButton5(makeControl<QRadioButton>("RadioButton5", QStringLiteral("其它"))),
      Edit_Other(makeControl<QLineEdit>("Edit_Other")),
      Label_Count(makeControl<QLabel>("Label_Count", smsNumberCountText(QString()))),
      Button_Ok(makeControl<QPushButton>("Button_Ok", QStringLiteral("确定"))),
      Button_Exit(makeControl<QPushButton>("Button_Exit", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_SMS_Txt"));
    setWindowTitle(QStringLiteral("导入手机号"));
    // Line break is the starting choice and matches what the memo shows before a separator is
    // applied.
    RadioButton1->setChecked(true);
    Memo1->setTabChangesFocus(true);
    Edit_Other->setMaximumWidth(80);

    // The five radio buttons exclude one another because the grid makes them all children of this
    // group box; moving one elsewhere would break that.
    auto* separators = new QGroupBox(QStringLiteral("选择手机号之间的分隔符："));
    auto* grid = new QGridLayout(separators);
    grid->addWidget(RadioButton1, 0, 0);
    grid->addWidget(RadioButton2, 0, 1);
    grid->addWidget(RadioButton3, 0, 2);
    grid->addWidget(RadioButton4, 1, 0);
    grid->addWidget(RadioButton5, 1, 1);
    grid->addWidget(Edit_Other, 1, 2);
    auto* note =
        new QLabel(QStringLiteral("您导入的文本文件中手机号之间是什么分隔的，系统会自动转换成回车。"));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0, 1, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(Button_File);
    top->addStretch();
    top->addWidget(Label_Count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo1, 1);
    layout->addWidget(separators);
    layout->addLayout(buttonRow({Button_Ok, Button_Exit}));
    resize(420, 460);

    connect(Button_File, &QPushButton::clicked, this, &TF_SMS_Txt::chooseFile);
    // setPlainText raises this signal too, so loading a file and applying a separator both refresh
    // the count.
    connect(Memo1, &QPlainTextEdit::textChanged, this,
            [this] { Label_Count->setText(smsNumberCountText(Memo1->toPlainText())); });
    const std::pair<QRadioButton*, QString> choices[] = {
        {RadioButton1, QString()},
        {RadioButton2, QStringLiteral(",")},
        {RadioButton3, QStringLiteral(";")},
        {RadioButton4, QStringLiteral(" ")},
    };
    // Tied to clicked, which setChecked does not emit, so the reset of RadioButton1 in loadFile
    // does not run applySeparator a second time.
    for (const auto& [radio, separator] : choices)
        connect(radio, &QRadioButton::clicked, this, [this, separator] { applySeparator(separator); });
    // Choosing this one only moves the focus; the memo changes once the field is finished with
    // Enter or left. An empty field is skipped, since an empty separator would mean the text as
    // loaded.
    connect(RadioButton5, &QRadioButton::clicked, this, [this] { Edit_Other->setFocus(); });
    connect(Edit_Other, &QLineEdit::editingFinished, this, [this] {
        if (!Edit_Other->text().isEmpty())
            applySeparator(Edit_Other->text());
    });
    connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

QString TF_SMS_Txt::decodeText(const QByteArray& bytes)
{
    // A mark names its encoding; without one the file is in the shop's code page.
    if (std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        // The mark is removed only if the decoder left it as the first character, so that it does
        // not end up in front of the first number.
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return zd::fromGbk(bytes);
}

// A file that cannot be opened returns before anything is touched, so the memo and m_kept still
// hold the previous list.
bool TF_SMS_Txt::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        zd::MessageBox::showError(QStringLiteral("无法读取文件：") + path);
        return false;
    }
    QString text = decodeText(file.readAll());
    // Pairs go first: the other order would make two breaks of each "\r\n", and "138\r\n139" would
    // get an empty line in the middle.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    Memo1->setPlainText(text);
    m_kept = text.trimmed();
    RadioButton1->setChecked(true);
    return true;
}

// Works on a copy of m_kept, never on the memo, so what was typed there is replaced. With
// "138,139;137" kept, "," gives the lines "138" and "139;137"; choosing ";" next gives "138,139"
// and "137".
void TF_SMS_Txt::applySeparator(const QString& separator)
{
    Memo1->setPlainText(separator.isEmpty() ? m_kept
                                            : QString(m_kept).replace(separator, QStringLiteral("\n")));
}

QString TF_SMS_Txt::numbers() const
{
    return Memo1->toPlainText().trimmed();
}

void TF_SMS_Txt::chooseFile()
{
    const QString path = chooseFileToOpen(this, QStringLiteral("*.txt"));
    if (!path.isEmpty())
        loadFile(path);
}
