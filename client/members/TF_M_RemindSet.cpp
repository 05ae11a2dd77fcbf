/*
 * Edits one reminder and writes it to Member_Remind. setUp puts the member and any existing
 * reminder into the controls, and Remind_ZT then decides between insert and update. The index of
 * ComboBox1 is the kind everywhere: it selects the page, the time control in use and the stored
 * Remind_Type. save takes the stored and the readable time from moment, checks day and month, and
 * closes the window only after the statement succeeded. setUp has to come before save, because a
 * new row takes its member number from Label_Kh.
 */
#include "client/members/TF_M_RemindSet.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/MembersWindows.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString insertSql(const QString& memberId, const QString& when, const QString& shown, int type,
                  const QString& content)
{
    // The values must keep the order of the column list: "when" is the stored time, "shown" the
    // readable one.
    return u"insert into Member_Remind (Member_id,Remind_DateTime,Remind_bz,Remind_Type,Remind_Content) "
           u"values ("_s +
           QuotedStr(memberId) + u',' + QuotedStr(when) + u',' + QuotedStr(shown) + u',' +
           QString::number(type) + u',' + QuotedStr(content) + u')';
}

// The row is found by its id alone, and Member_id is not written, so a change cannot move a
// reminder to another member.
QString updateSql(qint64 id, const QString& when, const QString& shown, int type, const QString& content)
{
    return u"update Member_Remind set Remind_DateTime="_s + QuotedStr(when) + u",Remind_bz="_s +
           QuotedStr(shown) + u",Remind_Type="_s + QString::number(type) + u",Remind_Content="_s +
           QuotedStr(content) + u" where id="_s + QString::number(id);
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The box accepts typing, and NoInsert keeps typed text from becoming a list entry. Values outside
// the list are therefore possible, which is why save checks them with inRange.
QComboBox* remindNumberBox(const char* name, int last)
{
    auto* box = makeControl<QComboBox>(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(2);
    for (int i = 1; i <= last; ++i)
        box->addItem(twoDigits(i));
    return box;
}

QTimeEdit* timeEdit(const char* name)
{
    auto* edit = makeControl<QTimeEdit>(name, zd::Clock::now().time());
    edit->setDisplayFormat(u"HH:mm"_s);
    return edit;
}

// Empty becomes "01", a single character gets its leading "0".
void fillNumber(QComboBox* box)
{
    // "7" becomes "07". Two characters are left as they are, even if they are no number; inRange
    // turns those down.
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        box->setCurrentText(u"01"_s);
    else if (text.size() == 1)
        box->setCurrentText(u'0' + text);
}

// With a last value of 31, "31" passes, while "00", "32" and "ab" do not.
bool inRange(const QString& text, int last)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && text.size() == 2 && n >= 1 && n <= last;
}

} // namespace

TF_M_RemindSet::TF_M_RemindSet(QWidget* parent)
    : QDialog(parent), Label_Kh(makeControl<QLabel>("Label_Kh")),
      Label_Name(makeControl<QLabel>("Label_Name")), Label_Jf(makeControl<QLabel>("Label_Jf")),
      Label_Knje(makeControl<QLabel>("Label_Knje")), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      PageControl1(makeControl<QStackedWidget>("PageControl1")),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      TimeEdit1(timeEdit("TimeEdit1")), TimeEdit2(timeEdit("TimeEdit2")),
      ComboBox2(remindNumberBox("ComboBox2", 31)), TimeEdit3(timeEdit("TimeEdit3")),
      ComboBox3(remindNumberBox("ComboBox3", 12)), ComboBox4(remindNumberBox("ComboBox4", 31)),
      TimeEdit4(timeEdit("TimeEdit4")), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"确定"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"取消"_s))
{
    setObjectName(u"F_M_RemindSet"_s);
    setWindowTitle(u"提醒设置"_s);
    ComboBox1->addItems({u"一次性"_s, u"每天"_s, u"每月"_s, u"每年"_s});
    DateTimePicker1->setDisplayFormat(u"yyyy-MM-dd"_s);
    DateTimePicker1->setCalendarPopup(true);
    const QDate today = zd::Clock::now().date();
    // On an editable box this sets only the text, not the list index, and the text is what moment
    // reads.
    ComboBox2->setCurrentText(twoDigits(today.day()));
    ComboBox4->setCurrentText(twoDigits(today.day()));
    ComboBox3->setCurrentText(twoDigits(today.month()));

    // Appends one page to the stack. ComboBox1's index selects the page directly, so the calls
    // below must follow the order of its entries: once, daily, monthly, yearly.
    const auto page = [this](const QList<QWidget*>& widgets) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* x : widgets)
            row->addWidget(x);
        row->addStretch();
        PageControl1->addWidget(w);
    };
    page({DateTimePicker1, TimeEdit1});
    page({TimeEdit2});
    page({ComboBox2, new QLabel(u"号"_s), TimeEdit3});
    page({ComboBox3, new QLabel(u"月"_s), ComboBox4, new QLabel(u"日"_s), TimeEdit4});

    auto* member = new QGroupBox(u"会员信息"_s);
    auto* memberForm = new QFormLayout(member);
    memberForm->addRow(u"会员卡号："_s, Label_Kh);
    memberForm->addRow(u"会员姓名："_s, Label_Name);
    memberForm->addRow(u"会员积分："_s, Label_Jf);
    memberForm->addRow(u"卡内余额："_s, Label_Knje);
    auto* remind = new QGroupBox(u"提醒设置"_s);
    auto* remindForm = new QFormLayout(remind);
    remindForm->addRow(u"提醒类型："_s, ComboBox1);
    remindForm->addRow(u"提醒时间："_s, PageControl1);
    remindForm->addRow(u"提醒内容："_s, Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(remind);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(420, 420);

    for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4})
        box->lineEdit()->installEventFilter(this);
    connect(ComboBox1, &QComboBox::currentIndexChanged, PageControl1, &QStackedWidget::setCurrentIndex);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_M_RemindSet::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TF_M_RemindSet::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a box completes its number at once. The event is still passed on, so the line edit
    // handles its own loss of focus.
    if (event->type() == QEvent::FocusOut)
        for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4})
            if (watched == box->lineEdit())
                fillNumber(box);
    return QDialog::eventFilter(watched, event);
}

void TF_M_RemindSet::setUp(const ReminderFacts& f)
{
    Label_Kh->setText(f.memberId);
    Label_Name->setText(f.name);
    Label_Jf->setText(f.pointsText);
    Label_Knje->setText(f.balanceText);
    Remind_ZT = f.id;
    // An id of 0 is a new reminder: the controls keep the current date and time the constructor
    // gave them.
    if (f.id == 0)
        return;
    setWindowTitle(u"修改提醒"_s);
    Memo1->setPlainText(f.content);
    // A kind outside 0 to 3 is pulled to the nearer end. The same bound below keeps the index
    // inside the four time controls. Setting the index also turns to the matching page.
    ComboBox1->setCurrentIndex(qBound(0, f.type, 3));
    QTimeEdit* const times[] = {TimeEdit1, TimeEdit2, TimeEdit3, TimeEdit4};
    if (f.time)
        times[qBound(0, f.type, 3)]->setTime(*f.time);
    if (f.type == 0 && f.date)
        DateTimePicker1->setDate(*f.date);
    // Only the controls of the reminder's own kind are filled, and only with parts the facts
    // carry; the others stay on today.
    if (f.type == 2 && f.day)
        ComboBox2->setCurrentText(twoDigits(*f.day));
    if (f.type == 3 && f.month && f.day) {
        ComboBox3->setCurrentText(twoDigits(*f.month));
        ComboBox4->setCurrentText(twoDigits(*f.day));
    }
}

std::pair<QString, QString> TF_M_RemindSet::moment()
{
    // Done here as well, since saving may start while a box still has the focus and has not been
    // completed.
    for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4})
        fillNumber(box);
    const QString hhmm = u"HH:mm"_s;
    switch (ComboBox1->currentIndex()) {
    // A daily reminder has no date part, so both texts are the bare time, such as "08:30".
    case 1:
        return {TimeEdit2->time().toString(hhmm), TimeEdit2->time().toString(hhmm)};
    // Day 5 at 08:30 gives "05 08:30" to store and "05号08:30" to show.
    case 2: {
        const QString d = ComboBox2->currentText().trimmed();
        const QString t = TimeEdit3->time().toString(hhmm);
        return {d + u' ' + t, d + u"号"_s + t};
    }
    // 5 March at 08:30 gives "03-05 08:30" and "03月05号08:30".
    case 3: {
        const QString m = ComboBox3->currentText().trimmed();
        const QString d = ComboBox4->currentText().trimmed();
        const QString t = TimeEdit4->time().toString(hhmm);
        return {m + u'-' + d + u' ' + t, m + u"月"_s + d + u"号"_s + t};
    }
    // The one-time kind: the full date and time, already readable, serves as both texts.
    default: {
        const QString at = DateTimePicker1->date().toString(QString::fromLatin1(kDateFormat)) + u' ' +
                           TimeEdit1->time().toString(hhmm);
        return {at, at};
    }
    }
}

bool TF_M_RemindSet::save()
{
    const int type = ComboBox1->currentIndex();
    // Must run before the check below: it pads the boxes, and inRange would refuse a plain "5" for
    // having one character.
    const auto [when, shown] = moment();
    // A day the lists could never match is refused rather than stored.
    if ((type == 2 && !inRange(ComboBox2->currentText().trimmed(), 31)) ||
        (type == 3 && (!inRange(ComboBox3->currentText().trimmed(), 12) ||
                       !inRange(ComboBox4->currentText().trimmed(), 31)))) {
        zd::MessageBox::show(u"系统提示"_s, u"提醒时间不正确，请重新输入！"_s,
                             zd::MessageBox::Icon::Information);
        return false;
    }
    const QString content = Memo1->toPlainText();
    const QString sql = Remind_ZT == 0 ? insertSql(Label_Kh->text(), when, shown, type, content)
                                       : updateSql(Remind_ZT, when, shown, type, content);
    // On failure the window stays open and Remind_ZT is unchanged, so another try runs the same
    // kind of statement.
    if (!Exec_SQL(sql))
        return false;
    accept();
    return true;
}
