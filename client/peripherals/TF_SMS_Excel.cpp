/*
 * Fills an editable list of phone numbers from one column of a workbook and hands the text back to
 * the caller. Choosing a file opens it in m_book, which stays open after a successful load, so a
 * change of column rereads the same workbook without asking for the file again. Each completed
 * read replaces the memo's whole text, hand edits included, and numbers() returns whatever the
 * memo holds when it is called.
 */
#include "client/peripherals/TF_SMS_Excel.h"

#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TF_SMS_Excel::TF_SMS_Excel(QWidget* parent)
    : QDialog(parent), Button_File(makeControl<QPushButton>("Button_File", QStringLiteral("选择文件"))),
      SpinEdit1(makeControl<QSpinBox>("SpinEdit1")), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      Label_Count(makeControl<QLabel>("Label_Count", smsNumberCountText(QString()))),
      Button_Ok(makeControl<QPushButton>("Button_Ok", QStringLiteral("确定"))),
      Button_Exit(makeControl<QPushButton>("Button_Exit", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_SMS_Excel"));
    setWindowTitle(QStringLiteral("导入手机号"));
    // Zero is selectable and means that no column is read. Range and value are set before the
    // signal is connected below, so neither triggers a read.
    SpinEdit1->setRange(0, 16384);
    SpinEdit1->setValue(1);
    Memo1->setTabChangesFocus(true);

    auto* column = new QHBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("选择的EXCEL文件中第")));
    column->addWidget(SpinEdit1);
    column->addWidget(new QLabel(QStringLiteral("列为要导入的手机号")));
    column->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Button_File);
    top->addStretch();
    top->addWidget(Label_Count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(column);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttonRow({Button_Ok, Button_Exit}));
    resize(420, 460);

    connect(Button_File, &QPushButton::clicked, this, &TF_SMS_Excel::chooseFile);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TF_SMS_Excel::readNumbers);
    connect(Memo1, &QPlainTextEdit::textChanged, this,
            [this] { Label_Count->setText(smsNumberCountText(Memo1->toPlainText())); });
    connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TF_SMS_Excel::loadFile(const QString& path)
{
    bool opened = false;
    {
        // The inner block ends the guard's life before the message box below can open.
        zd::HourglassGuard hourglass;
        opened = m_book.open(path);
    }
    if (!opened) {
        zd::MessageBox::show(QStringLiteral("系统提示"),
                             QStringLiteral("打开EXCEL失败,错误信息:") + m_book.errorString());
        m_book.close();
        return false;
    }
    readNumbers();
    return true;
}

void TF_SMS_Excel::readNumbers()
{
    const int column = SpinEdit1->value();
    // The spin box counts columns from 1 and cellText() from 0: column 3 reads index 2, and 0
    // would become -1.
    if (column == 0 || !m_book.isOpen())
        return;
    QStringList lines;
    for (int row = 0; row < kMaxRows; ++row) {
        const QString cell = m_book.cellText(row, column - 1).trimmed();
        // A cell holding only spaces also ends the list, and rows below it are not looked at. If
        // the first cell is blank, the memo is emptied.
        if (cell.isEmpty())
            break;
        lines << cell;
    }
    Memo1->setPlainText(lines.join(u'\n'));
}

QString TF_SMS_Excel::numbers() const
{
    // Only the outer whitespace goes; blank lines between numbers stay for the caller to handle.
    return Memo1->toPlainText().trimmed();
}

void TF_SMS_Excel::chooseFile()
{
    const QString path = chooseFileToOpen(this, QStringLiteral("*.xls *.xlsx"));
    if (!path.isEmpty())
        loadFile(path);
}
