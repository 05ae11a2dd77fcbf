/*
 * Edits the points rules stored in Jfsz and keeps the running program in step with them. create()
 * builds the window and fills it through load(), so a window it hands out has a successful query
 * behind it. save() gathers the controls into a Rules value, turns that into one update statement
 * and, once it succeeded, copies the rates and the birthday switch to the process-wide values and
 * works out today's double-points flag again. The three radio buttons decide which date or weekday
 * inputs are enabled, which of them a save reads and which mode number is stored.
 */
#include "client/members/TF_jfsz.h"

#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/TF_jfsz_sl.h"
#include "common/DoublePoints.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// There is no where clause here or in saveSql(): both rely on Jfsz holding a single row.
const QString kRulesQuery = u"select * from Jfsz"_s;

// What one save writes. The texts of a mode that is not chosen stay empty, so saving one mode also
// overwrites the dates or weekdays stored earlier for another.
struct Rules
{
    int services = 0, product = 0, package = 0;
    bool birthday = false;
    // 0 no double points by date, 1 a date range, 2 chosen weekdays; load() switches on the same
    // numbers.
    int mode = 0;
    QString begin, end, week;
};

// Every column is written on each save, whatever was changed. With Monday and Sunday ticked in
// weekday mode, Double_zt becomes 2, Double_Week holds 1000001 and both date texts are empty.
QString saveSql(const Rules& r)
{
    return u"update Jfsz set Services_Jf="_s + QString::number(r.services) + u",Product_Jf="_s +
           QString::number(r.product) + u",Package_JF="_s + QString::number(r.package) +
           u",Member_Birthday="_s + boolSql(r.birthday) + u",Double_zt="_s + QString::number(r.mode) +
           u",Double_Begin="_s + QuotedStr(r.begin) + u",Double_End="_s + QuotedStr(r.end) +
           u",Double_Week="_s + QuotedStr(r.week);
}

// A rate as the whole number the field shows; stored money is read as it stands.
int wholeOf(const zd::Field* f)
{
    // The cast drops the fraction: a stored 10.80 shows as 10, and the next save writes 10 back. A
    // missing column or a null counts as 0.
    return f && !f->isNull() ? int(f->asCurrency().toDouble()) : 0;
}

// Only the first ten characters after trimming are parsed, so a time behind the day is ignored.
// Text that does not fit kDateFormat gives nullopt, and load() then leaves the picker as it was.
std::optional<QDate> dayOf(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed().left(10), QString::fromLatin1(kDateFormat));
    return d.isValid() ? std::optional(d) : std::nullopt;
}

} // namespace

// The defaults set here are what an empty Jfsz leaves on screen: rates of 0, no double points,
// both pickers on today.
TF_jfsz::TF_jfsz(QWidget* parent)
    : QDialog(parent), AdvEdit7(makeControl<zd::NumberEdit>("AdvEdit7", 0)),
      AdvEdit1(makeControl<zd::NumberEdit>("AdvEdit1", 0)),
      AdvEdit2(makeControl<zd::NumberEdit>("AdvEdit2", 0)),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"会员生日当天双倍积分"_s)),
      RadioButton1(makeControl<QRadioButton>("RadioButton1", u"不按日期双倍积分"_s)),
      RadioButton2(makeControl<QRadioButton>("RadioButton2", u"指定日期双倍积分"_s)),
      RadioButton3(makeControl<QRadioButton>("RadioButton3", u"指定星期双倍积分"_s)),
      DateTimePicker1(makeControl<QDateEdit>("DateTimePicker1", zd::Clock::now().date())),
      DateTimePicker2(makeControl<QDateEdit>("DateTimePicker2", zd::Clock::now().date())),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"设置"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s))
{
    setObjectName(u"F_jfsz"_s);
    setWindowTitle(u"积分设置"_s);
    const char* const days[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    // CheckBox1 is the birthday box, so the weekdays take the names from 2 on: i = 0 makes
    // CheckBox2 for Monday, i = 6 makes CheckBox8 for Sunday.
    for (int i = 0; i < 7; ++i)
        weekBoxes << makeControl<QCheckBox>(QByteArray("CheckBox" + QByteArray::number(i + 2)).constData(),
                                            QString::fromUtf8(days[i]));
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
    }
    RadioButton1->setChecked(true);

    auto* group = new QGroupBox(u"设置内容"_s);
    auto* grid = new QGridLayout(group);
    const std::pair<const char*, zd::NumberEdit*> rates[] = {
        {"消费服务 ", AdvEdit7}, {"消费产品 ", AdvEdit1}, {"套餐交费 ", AdvEdit2}};
    int row = 0;
    for (const auto& [caption, edit] : rates) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(u"元积一分"_s), row, 2);
        ++row;
    }
    grid->addWidget(new QLabel(u"套餐交费时积分，在消费时就不再积分"_s), row++, 0, 1, 4);
    auto* perPieceRow = new QHBoxLayout;
    perPieceRow->addWidget(new QLabel(u"指定服务项目或产品消费时按数量积分"_s));
    perPieceRow->addWidget(BitBtn3);
    perPieceRow->addStretch();
    grid->addLayout(perPieceRow, row++, 0, 1, 4);
    grid->addWidget(CheckBox1, row++, 0, 1, 4);
    grid->addWidget(RadioButton1, row++, 0, 1, 4);
    grid->addWidget(RadioButton2, row++, 0, 1, 4);
    auto* range = new QHBoxLayout;
    range->addWidget(DateTimePicker1);
    range->addWidget(new QLabel(u"至"_s));
    range->addWidget(DateTimePicker2);
    range->addStretch();
    grid->addLayout(range, row++, 0, 1, 4);
    grid->addWidget(RadioButton3, row++, 0, 1, 4);
    auto* week = new QGridLayout;
    // Four boxes to a row: Thursday, i = 3, ends the first row and Friday, i = 4, starts the
    // second at column 0.
    for (int i = 0; i < 7; ++i)
        week->addWidget(weekBoxes[i], i / 4, i % 4);
    grid->addLayout(week, row++, 0, 1, 4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    // Moving from one choice to another toggles two buttons, so enableChoices() runs twice. It
    // only reads the current state, so the repeat changes nothing.
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::toggled, this, &TF_jfsz::enableChoices);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_jfsz::perPiece);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_jfsz::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {AdvEdit7, AdvEdit1, AdvEdit2}, [this] { save(); });
    // RadioButton1 was checked before the signals were connected, so the first enabling has to be
    // asked for here.
    enableChoices();
}

// The unique_ptr destroys the window when load() fails. On success release() gives up that
// ownership, so the window outlives this call.
TF_jfsz* TF_jfsz::create(QWidget* parent)
{
    auto window = std::make_unique<TF_jfsz>(parent);
    if (!window->load())
        return nullptr;
    return window.release();
}

// Disabling leaves the values alone: switching to another choice and back before a save loses no
// date or tick.
void TF_jfsz::enableChoices()
{
    DateTimePicker1->setEnabled(RadioButton2->isChecked());
    DateTimePicker2->setEnabled(RadioButton2->isChecked());
    for (QCheckBox* b : weekBoxes)
        b->setEnabled(RadioButton3->isChecked());
}

bool TF_jfsz::load()
{
    zd::ClientDataSet cds;
    if (!Select_SQL(kRulesQuery, cds))
        return false;
    // An empty table is not a failure: the constructor's defaults stay and the window opens with
    // them.
    if (cds.isEmpty())
        return true;
    const auto f = [&](const char* name) { return cds.findField(QLatin1String(name)); };
    AdvEdit7->setValue(wholeOf(f("Services_Jf")));
    AdvEdit1->setValue(wholeOf(f("Product_Jf")));
    AdvEdit2->setValue(wholeOf(f("Package_JF")));
    CheckBox1->setChecked(cds.fieldByName(u"Member_Birthday").asBoolean());
    // Checking a radio button also enables its inputs through the toggled signal. A number other
    // than 1 or 2 is shown as no double points.
    switch (cds.fieldByName(u"Double_zt").asInteger()) {
    case 1:
        RadioButton2->setChecked(true);
        if (const auto d = dayOf(cds.fieldByName(u"Double_Begin").asString()))
            DateTimePicker1->setDate(*d);
        if (const auto d = dayOf(cds.fieldByName(u"Double_End").asString()))
            DateTimePicker2->setDate(*d);
        break;
    case 2: {
        RadioButton3->setChecked(true);
        const QString flags = cds.fieldByName(u"Double_Week").asString();
        // One character stands for each day, Monday first, and only 1 ticks the box. A text of 11
        // ticks Monday and Tuesday; the days beyond its end are unticked.
        for (int i = 0; i < 7; ++i)
            weekBoxes[i]->setChecked(i < flags.size() && flags.at(i) == u'1');
        break;
    }
    default:
        RadioButton1->setChecked(true);
        break;
    }
    return true;
}

bool TF_jfsz::save()
{
    Rules r;
    r.services = AdvEdit7->intValue();
    r.product = AdvEdit1->intValue();
    r.package = AdvEdit2->intValue();
    r.birthday = CheckBox1->isChecked();
    const QString format = QString::fromLatin1(kDateFormat);
    // Only the inputs of the checked choice are read. With RadioButton1 checked neither branch
    // runs, and the mode stays 0.
    if (RadioButton2->isChecked()) {
        r.mode = 1;
        r.begin = DateTimePicker1->date().toString(format);
        r.end = DateTimePicker2->date().toString(format);
    } else if (RadioButton3->isChecked()) {
        r.mode = 2;
        // Appends in the order of weekBoxes, which gives seven characters in the layout load()
        // reads back.
        for (QCheckBox* b : weekBoxes)
            r.week += b->isChecked() ? u'1' : u'0';
    }
    // A failed statement leaves the window and the process-wide values as they are, so the user
    // can try again.
    if (!Exec_SQL(saveSql(r)))
        return false;
    Services_Jf = zd::Currency(r.services);
    Product_Jf = zd::Currency(r.product);
    Package_JF = zd::Currency(r.package);
    Member_Birthday = r.birthday;
    // Worked out from the values just saved, for today's date, so no second query is needed. No
    // answer from zd::Double_Jf() counts as a day without double points.
    Double_Jf = zd::Double_Jf(r.mode, r.begin, r.end, r.week, zd::Clock::now().date()).value_or(false);
    zd::MessageBox::show(u"系统提示"_s, u"保存成功！"_s, zd::MessageBox::Icon::Information);
    return true;
}

// The list saves each item through its own dialog, so no result is taken from it, and the rules in
// this window are not touched.
void TF_jfsz::perPiece()
{
    TF_jfsz_sl list(this);
    zd::execModal(list);
}
