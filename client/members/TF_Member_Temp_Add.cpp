/*
 * Edits one Member_Temp record and writes it as an insert or an update. Tag makes the choice: it
 * stays 0 for a new record, and setUpModification() must be called before the dialog runs to turn
 * it into a change. save() collects the fields into a ProspectValues, picks the statement builder
 * by Tag and closes the dialog with Accepted only when the statement succeeded, which is what a
 * caller can take as the sign to reload.
 */
#include "client/members/TF_Member_Temp_Add.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/PYIndexUnit.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ProspectValues
{
    QString name;
    QString phone;
    QString address;
    QString consultant;
    QString remark;
};

// Member_Name_Code is derived from the name here and is not a field of the form. The day and the
// branch are written only by this statement; updateSql() leaves both alone, so a changed record
// keeps its place in the date range and branch.
QString insertSql(const ProspectValues& v, const QString& today, const QString& branch)
{
    return QStringLiteral(
               "insert into Member_Temp (Member_Name,Member_Name_Code,Member_Tel,Member_Add,Staff_Name,"
               "bz,Member_JoinDate,Chain_ID) values (") +
           QuotedStr(v.name) + u',' + QuotedStr(GetStrPYIndex(v.name)) + u',' + QuotedStr(v.phone) + u',' +
           QuotedStr(v.address) + u',' + QuotedStr(v.consultant) + u',' + QuotedStr(v.remark) + u',' +
           QuotedStr(today) + u',' + QuotedStr(branch) + u')';
}

// The code is derived again with each change, because a renamed prospect would otherwise still be
// found under the code of the old name.
QString updateSql(const ProspectValues& v, qint64 id)
{
    return QStringLiteral("update Member_Temp set Member_Name=") + QuotedStr(v.name) +
           QStringLiteral(",Member_Name_Code=") + QuotedStr(GetStrPYIndex(v.name)) +
           QStringLiteral(",Member_Tel=") + QuotedStr(v.phone) + QStringLiteral(",Member_Add=") +
           QuotedStr(v.address) + QStringLiteral(",Staff_Name=") + QuotedStr(v.consultant) +
           QStringLiteral(",bz=") + QuotedStr(v.remark) + QStringLiteral(" where id=") + QString::number(id);
}

// Stands at index 0 of the consultant box and is stored as this text when nobody is chosen.
const QString kNoConsultant = QStringLiteral("无");

} // namespace

TF_Member_Temp_Add::TF_Member_Temp_Add(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")), Edit2(makeControl<QLineEdit>("Edit2")),
      Edit3(makeControl<QLineEdit>("Edit3")), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      Edit4(makeControl<QLineEdit>("Edit4")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("保存(F5)"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出(Esc)")))
{
    setObjectName(QStringLiteral("F_Member_Temp_Add"));
    setWindowTitle(QStringLiteral("意向会员添加"));
    // QLineEdit applies these limits to setText as well as to typing, so they also hold for values
    // loaded by setUpModification().
    Edit1->setMaxLength(100);
    Edit2->setMaxLength(50);
    Edit3->setMaxLength(200);
    Edit4->setMaxLength(200);
    Load_Staff(ComboBox1);
    ComboBox1->insertItem(0, kNoConsultant);
    // Inserting at the front does not move the selection to the new entry if the loader had
    // already selected one, so the choice is set explicitly.
    ComboBox1->setCurrentIndex(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员姓名："), Edit1);
    form->addRow(QStringLiteral("联系电话："), Edit2);
    form->addRow(QStringLiteral("联系地址："), Edit3);
    form->addRow(QStringLiteral("跟踪顾问："), ComboBox1);
    form->addRow(QStringLiteral("备注信息："), Edit4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(380, 220);

    setWindowKeys(this, {Edit1, Edit2, Edit3, ComboBox1, Edit4}, [this] { save(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Temp_Add::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

// The id must not be 0, since save() would then insert a second record instead of changing this
// one.
void TF_Member_Temp_Add::setUpModification(qint64 id, const QString& name, const QString& phone,
                                           const QString& address, const QString& consultant,
                                           const QString& remark)
{
    Tag = id;
    setWindowTitle(QStringLiteral("修改意向会员"));
    Edit1->setText(name);
    Edit2->setText(phone);
    Edit3->setText(address);
    Edit4->setText(remark);
    int at = ComboBox1->findText(consultant);
    // A consultant who has left is kept rather than lost with the next save.
    if (at < 0 && !consultant.isEmpty()) {
        ComboBox1->addItem(consultant);
        at = ComboBox1->count() - 1;
    }
    // An empty consultant that is not found leaves -1, which becomes 0, the "无" entry. With "无"
    // and two consultants in the box, an unknown name is appended at index 3 and selected.
    ComboBox1->setCurrentIndex(qMax(at, 0));
}

void TF_Member_Temp_Add::save()
{
    ProspectValues v;
    // Trimmed before the test, so a name of blanks alone is refused too. The phone is trimmed as
    // well, while address and remark are kept as typed.
    v.name = Edit1->text().trimmed();
    if (v.name.isEmpty()) {
        zd::MessageBox::error(QStringLiteral("错误"), QStringLiteral("会员姓名不能为空！"));
        Edit1->setFocus();
        return;
    }
    v.phone = Edit2->text().trimmed();
    v.address = Edit3->text();
    v.consultant = ComboBox1->currentText();
    v.remark = Edit4->text();
    const QString sql =
        Tag == 0 ? insertSql(v, zd::Clock::now().toString(QString::fromLatin1(kDateFormat)), Chain_ID)
                 : updateSql(v, Tag);
    bool saved = false;
    {
        // The inner block ends the guard's life before accept(), so the hourglass covers just the
        // statement.
        zd::HourglassGuard hourglass;
        saved = Exec_SQL(sql);
    }
    if (saved)
        accept();
}
