/*
 * Edits one supplier and writes it to ProvideBasic, as a new row or as a change to an existing
 * one. Which of the two it is rests on whether the number field is enabled: the constructor leaves
 * it enabled with a proposed number, and a caller that wants to change a supplier fills the fields
 * and disables it. save() checks the input, runs the statement, and then either closes as Accepted
 * or empties the fields for the next supplier.
 */
#include "client/stock_reports/TF_Set_ProvideAdd.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/PYIndexUnit.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Serves as the settings section and as the window's object name, so a new value here also loses
// the remembered state of CheckBox3.
const QString kSection = u"F_Set_ProvideAdd"_s;

QString settingsPath()
{
    return zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup));
}

} // namespace

TF_Set_ProvideAdd::TF_Set_ProvideAdd(QWidget* parent)
    : QDialog(parent), AdvEdit1(makeControl<QLineEdit>("AdvEdit1")),
      AdvEdit2(makeControl<QLineEdit>("AdvEdit2")), AdvEdit3(makeControl<QLineEdit>("AdvEdit3")),
      AdvEdit4(makeControl<QLineEdit>("AdvEdit4")), AdvEdit5(makeControl<QLineEdit>("AdvEdit5")),
      AdvEdit6(makeControl<QLineEdit>("AdvEdit6")),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"是否禁用该供货商"_s)),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", u"保存后继续添加"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存(F5)"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s))
{
    setObjectName(kSection);
    setWindowTitle(u"添加供货商"_s);
    AdvEdit1->setMaxLength(20);
    AdvEdit2->setMaxLength(100);
    auto* form = new QFormLayout;
    form->addRow(u"供货商编号："_s, AdvEdit1);
    form->addRow(u"供货商名称："_s, AdvEdit2);
    form->addRow(u"联系人："_s, AdvEdit3);
    form->addRow(u"联系电话："_s, AdvEdit4);
    form->addRow(u"联系地址："_s, AdvEdit5);
    form->addRow(u"备    注："_s, AdvEdit6);
    form->addRow(QString(), CheckBox1);
    form->addRow(QString(), CheckBox3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    proposeNumber();
    // A missing entry reads as true, so the switch starts on. The connection below listens to
    // clicked, which setChecked() does not emit, so only the operator's own click writes the
    // setting.
    CheckBox3->setChecked(zd::IniFile(settingsPath()).readBool(kSection, u"CheckBox3"_s, true));
    connect(CheckBox3, &QCheckBox::clicked, this,
            [](bool on) { zd::IniFile(settingsPath()).writeBool(kSection, u"CheckBox3"_s, on); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Set_ProvideAdd::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6}, [this] { save(); });
}

// The number is only a proposal: the field stays open to editing, and save() checks whatever it
// holds before the insert.
void TF_Set_ProvideAdd::proposeNumber()
{
    AdvEdit1->setText(AutoID(u"ProvideBasic"_s, u"Provide_id"_s));
}

// Each early return leaves the dialog open with the input in place, so the operator can correct it
// and save again. Number and name are trimmed before the tests, so spaces alone count as empty.
void TF_Set_ProvideAdd::save()
{
    const QString number = AdvEdit1->text().trimmed();
    const QString name = AdvEdit2->text().trimmed();
    if (number.isEmpty()) {
        informationBox(u"供货商编号不能为空，请重新输入！"_s);
        AdvEdit1->setFocus();
        return;
    }
    if (name.isEmpty()) {
        informationBox(u"供货商名称不能为空，请重新输入！"_s);
        AdvEdit2->setFocus();
        return;
    }
    const bool adding = AdvEdit1->isEnabled();
    QString sql;
    if (adding) {
        // Only a new row is checked: when a supplier is being changed, its own row would make the
        // count 1 and block the save. No value means there is no count to judge by, and nothing is
        // written.
        const std::optional<qint64> taken =
            queryInteger(u"select count(*) from ProvideBasic where Provide_id="_s + QuotedStr(number));
        if (!taken)
            return;
        if (*taken > 0) {
            informationBox(u"该供货商编号已经存在，请重新输入！"_s);
            return;
        }
        // The values must keep the order of the column list. The 0 after the address is
        // Provide_Money and the last 0 is Provide_Qcje, so a new supplier starts with both at
        // zero.
        sql = u"insert into ProvideBasic (Provide_id,Provide_Name,Provide_NameShort,Provide_Linkman,"
              "Provide_Tel,Provide_Address,Provide_Money,Provide_BZ,Provide_Stop,Provide_Qcje) values ("_s +
              QuotedStr(number) + u',' + QuotedStr(name) + u',' + QuotedStr(GetStrPYIndex(name)) + u',' +
              QuotedStr(AdvEdit3->text()) + u',' + QuotedStr(AdvEdit4->text()) + u',' +
              QuotedStr(AdvEdit5->text()) + u",0,"_s + QuotedStr(AdvEdit6->text()) + u',' +
              boolSql(CheckBox1->isChecked()) + u",0)"_s;
    } else {
        // Provide_Money and Provide_Qcje are not in the list, so changing a supplier keeps the
        // stored amounts. The short name is derived again so that it follows a changed name.
        sql = u"update ProvideBasic set Provide_Name="_s + QuotedStr(name) + u",Provide_NameShort="_s +
              QuotedStr(GetStrPYIndex(name)) + u",Provide_Linkman="_s + QuotedStr(AdvEdit3->text()) +
              u",Provide_Tel="_s + QuotedStr(AdvEdit4->text()) + u",Provide_Address="_s +
              QuotedStr(AdvEdit5->text()) + u",Provide_BZ="_s + QuotedStr(AdvEdit6->text()) +
              u",Provide_Stop="_s + boolSql(CheckBox1->isChecked()) + u" where Provide_id="_s +
              QuotedStr(number);
    }
    if (!Exec_SQL(sql))
        return;
    // isHidden() reports an explicit hide() and not whether the window is on the screen, so it
    // reflects what the caller chose.
    if (!CheckBox3->isHidden() && CheckBox3->isChecked()) {
        // Comes after the successful insert, so that the row just written can count towards the
        // next proposal.
        proposeNumber();
        for (QLineEdit* e : {AdvEdit2, AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6})
            e->clear();
        CheckBox1->setChecked(false);
        AdvEdit1->setFocus();
        return;
    }
    accept();
}
