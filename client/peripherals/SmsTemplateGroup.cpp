/*
 * Edits one automatic notice: an on/off switch and a message template. load() fills both from
 * stored values; a click on the switch is written at once, while the template waits for save().
 * Both write the SMS_SYS column first and change the matching SmsValues member, picked through the
 * member pointers in m_notice, only after the statement succeeded.
 */
#include "client/peripherals/SmsTemplateGroup.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The column name goes into the statement unquoted, so it must be a fixed name from a Notice,
// never typed text.
QString switchSql(const QString& column, bool on)
{
    return QStringLiteral("update SMS_SYS set ") + column + u'=' + boolSql(on);
}

QString templateSql(const QString& column, const QString& text)
{
    return QStringLiteral("update SMS_SYS set ") + column + u'=' + QuotedStr(text);
}

} // namespace

SmsTemplateGroup::SmsTemplateGroup(const Notice& notice, const char* name, QWidget* parent)
    : QGroupBox(parent), CheckBox(makeControl<QCheckBox>("CheckBox", notice.switchCaption)),
      Memo(makeControl<QPlainTextEdit>("Memo")), Label_Count(makeControl<QLabel>("Label_Count")),
      Button_Save(makeControl<QPushButton>("Button_Save", QStringLiteral("保存"))),
      Button_Clear(makeControl<QPushButton>("Button_Clear", QStringLiteral("清空"))), m_notice(notice)
{
    setObjectName(QString::fromLatin1(name));
    Memo->setTabChangesFocus(true);
    Label_Count->setText(smsCounterText(QString()));
    auto* note = new QLabel(QStringLiteral(
        "<>中的内容为系统参数，发送时系统会替换成相应的内容；短信内容中不要存在# % & [ ]等字符。"));
    note->setWordWrap(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label_Count);
    bottom->addStretch();
    bottom->addWidget(Button_Save);
    bottom->addWidget(Button_Clear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox);
    layout->addWidget(Memo, 1);
    layout->addLayout(bottom);
    layout->addWidget(note);
    for (QPushButton* b : {Button_Save, Button_Clear})
        b->setAutoDefault(false);

    // Bound to clicked, not toggled: setChecked() in load() emits no clicked, so loading never
    // writes to the database.
    connect(CheckBox, &QCheckBox::clicked, this, &SmsTemplateGroup::switchClicked);
    connect(Memo, &QPlainTextEdit::textChanged, this,
            [this] { Label_Count->setText(smsCounterText(Memo->toPlainText())); });
    connect(Button_Save, &QPushButton::clicked, this, &SmsTemplateGroup::save);
    connect(Button_Clear, &QPushButton::clicked, this, &SmsTemplateGroup::clear);
}

void SmsTemplateGroup::load(bool on, const QString& text)
{
    CheckBox->setChecked(on);
    // Fires textChanged when the text is set, which brings the counter up to date.
    Memo->setPlainText(text);
}

void SmsTemplateGroup::switchClicked(bool on)
{
    if (!Exec_SQL(switchSql(m_notice.switchColumn, on))) {
        // Keeps toggled from reaching listeners while the box returns to the state the database
        // still has.
        const QSignalBlocker blocker(CheckBox);
        CheckBox->setChecked(!on);
        return;
    }
    updateSmsValues([&](SmsValues& v) { v.*m_notice.switchValue = on; });
}

bool SmsTemplateGroup::save()
{
    const QString text = Memo->toPlainText().trimmed();
    if (m_notice.checkCharacters) {
        // The untrimmed text is checked because the position must fit the memo. With two leading
        // blanks, a bad character at 3 would be reported at 1 in the trimmed text. A negative
        // position names no character, so the memo just gets the focus.
        if (const std::optional<SmsTextProblem> problem = checkSmsText(Memo->toPlainText())) {
            zd::MessageBox::showMessage(problem->message);
            if (problem->position >= 0)
                selectText(Memo, problem->position, 1);
            else
                Memo->setFocus();
            return false;
        }
    } else if (text.isEmpty()) {
        zd::MessageBox::showMessage(QStringLiteral("短信内容不能为空,请重新输入！"));
        Memo->setFocus();
        return false;
    }
    if (!Exec_SQL(templateSql(m_notice.templateColumn, text)))
        return false;
    updateSmsValues([&](SmsValues& v) { v.*m_notice.templateValue = text; });
    zd::MessageBox::showMessage(QStringLiteral("保存成功！"));
    return true;
}

void SmsTemplateGroup::clear()
{
    // Also drops the memo's undo history, but the stored template stays until save().
    Memo->clear();
}
