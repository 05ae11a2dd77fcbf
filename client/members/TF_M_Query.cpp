/*
 * Builds one SQL query from the ticked conditions and runs it into the dataset the caller
 * supplied. Each tick box is tied to its inputs, which are enabled only while it is ticked and
 * fall back to their defaults when it is cleared. On "查询", query copies the ticked inputs into a
 * MemberConditions, memberQuerySql turns that into text after the base query, and Select_SQL fills
 * CDS. The caller must set T_SQL_Str and CDS first and still holds the dataset after the dialog
 * has closed.
 */
#include "client/members/TF_M_Query.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Currency.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

namespace {

// A comparison of a number column: the operator (one of kOperators) and the number as SQL text.
struct Comparison
{
    // Both parts go into the SQL without quotes, so they must come from kOperators and from
    // amountText or wholeNumberText, not straight from an input.
    QString op;
    QString number;
};

// Both ends are included and are compared as text. That follows the calendar only because the
// parts have a fixed width with the larger unit first.
struct Range
{
    QString from;
    QString to;
};

// The ticked conditions; an unticked one is empty.
struct MemberConditions
{
    // An empty optional means "not ticked", which differs from a ticked box with an empty text:
    // the latter still adds its condition.
    std::optional<QString> cardNumber, name, cardType, phone;
    std::optional<Comparison> balance, consumption, points;
    std::optional<int> status;
    std::optional<Range> birthday, expiry, joined; // "mm-dd" and "yyyy-mm-dd" texts
    std::optional<QString> consultant, branch, remark;
    std::optional<QString> ownBranch; // the operator's Chain_ID
};

// The base query and the conditions, always in this order.
QString memberQuerySql(const QString& base, const MemberConditions& c)
{
    // This first condition supplies the WHERE, so each later one can simply start with " and ". A
    // base query that already had a WHERE would end up with two. It also leaves out rows whose
    // Member_ID is empty.
    QString sql = base + QStringLiteral(" where Member.Member_ID<>''");
    const auto contains = [&](const char* column, const std::optional<QString>& text) {
        if (text)
            sql += QStringLiteral(" and ") + containsSql(QString::fromLatin1(column), *text);
    };
    const auto equals = [&](const char* column, const std::optional<QString>& text) {
        if (text)
            sql += QStringLiteral(" and ") + QString::fromLatin1(column) + u'=' + QuotedStr(*text);
    };
    // With the operator ">=" and the number "0.00", the balance adds " and Member_Money>=0.00".
    const auto compare = [&](const char* column, const std::optional<Comparison>& cmp) {
        if (cmp)
            sql += QStringLiteral(" and ") + QString::fromLatin1(column) + cmp->op + cmp->number;
    };
    // The value may be an SQL expression, not just a column, and is written out once for each end.
    // From "03-01" to "04-15" asks for right(Member_Birthday,5) at or above the first text and at
    // or below the second.
    const auto between = [&](const char* value, const std::optional<Range>& range) {
        if (range) {
            const QString v = QString::fromLatin1(value);
            sql += QStringLiteral(" and ") + v + QStringLiteral(">=") + QuotedStr(range->from) +
                   QStringLiteral(" and ") + v + QStringLiteral("<=") + QuotedStr(range->to);
        }
    };
    contains("Member.Member_ID", c.cardNumber);
    contains("Member_Name", c.name);
    equals("Member_Card_Type", c.cardType);
    contains("Member_Tel", c.phone);
    compare("Member_Money", c.balance);
    compare("Member_xfje", c.consumption);
    compare("Member_Integral", c.points);
    if (c.status)
        sql += QStringLiteral(" and Member_zt=") + QString::number(*c.status);
    // The last five characters of a "yyyy-mm-dd" birthday are its "mm-dd", the same form monthDay
    // builds, so the year of birth plays no part.
    between("right(Member_Birthday,5)", c.birthday);
    between("Member_EndDate", c.expiry);
    // Cutting the column to ten characters keeps only the date; otherwise a value with more text
    // behind the date would sort after the last day and be lost.
    between("left(Member_JoinDate,10)", c.joined);
    equals("Member_Staff", c.consultant);
    equals("Chain_Name", c.branch);
    contains("Member_bz", c.remark);
    equals("Member.Chain_ID", c.ownBranch);
    return sql;
}

// The operator boxes show this list in this order and query looks the operator up by index, so box
// and SQL share one source.
const QStringList kOperators = {QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral("<"),
                                QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};

QComboBox* operatorBox(const char* name)
{
    auto* box = makeControl<QComboBox>(name);
    box->addItems(kOperators);
    box->setFixedWidth(56);
    return box;
}

// Money with up to two decimals, a sign allowed; read with Currency, never with the locale.
QLineEdit* amountEdit(const char* name, QWidget* parent)
{
    // The line edit does not take ownership of its validator, hence the parent, which deletes it.
    // The pattern also lets an empty text or a lone "-" stand, so amountText has to cope with
    // those.
    auto* edit = makeControl<QLineEdit>(name);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,12}(\\.\\d{0,2})?")), parent));
    return edit;
}

QString amountText(const QLineEdit* edit)
{
    // Text that does not parse counts as "0.00", so a ticked amount always has a number to put
    // behind its operator.
    const std::optional<zd::Currency> value = zd::Currency::parse(edit->text().trimmed());
    return value ? value->format2() : QStringLiteral("0.00");
}

// An empty text or a lone "-" fails toInt and becomes "0"; "007" becomes "7".
QString wholeNumberText(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return QString::number(ok ? value : 0);
}

// The range limits month and day separately. Whether the two form a real date is decided later by
// monthDay.
QSpinBox* numberBox(const char* name, int top)
{
    auto* box = makeControl<QSpinBox>(name);
    box->setLocale(QLocale::c());
    box->setRange(1, top);
    return box;
}

QDateEdit* dateEdit(const char* name)
{
    // The C locale keeps the digits plain whatever the machine's regional settings are.
    auto* edit = makeControl<QDateEdit>(name);
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(QString::fromLatin1(kDateFormat));
    edit->setCalendarPopup(true);
    edit->setMinimumWidth(112);
    return edit;
}

// Uses the same format the edit displays, so the SQL receives the date as the operator sees it.
QString dayText(const QDateEdit* edit)
{
    return edit->date().toString(QString::fromLatin1(kDateFormat));
}

// A birthday pair is a day of the year 2000 and of the current year; "mm-dd" when it is.
std::optional<QString> monthDay(const QSpinBox* month, const QSpinBox* day, int currentYear)
{
    // 29 February exists in 2000, so the current year decides: with 2023 the result is empty, with
    // 2024 it is "02-29". 30 February fails for both.
    if (!QDate(2000, month->value(), day->value()).isValid() ||
        !QDate(currentYear, month->value(), day->value()).isValid())
        return std::nullopt;
    // The padding makes text order equal calendar order: "02-09" sorts before "02-10", while "2-9"
    // would sort after it.
    const auto twoDigits = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    return twoDigits(month->value()) + u'-' + twoDigits(day->value());
}

std::optional<QString> textIf(const QCheckBox* box, const QString& text)
{
    return box->isChecked() ? std::optional<QString>(text) : std::nullopt;
}

} // namespace

TF_M_Query::TF_M_Query(QWidget* parent)
    : QDialog(parent), CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("会员卡号"))),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", QStringLiteral("会员姓名"))),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", QStringLiteral("会员卡类型"))),
      CheckBox4(makeControl<QCheckBox>("CheckBox4", QStringLiteral("联系电话"))),
      CheckBox5(makeControl<QCheckBox>("CheckBox5", QStringLiteral("卡内余额"))),
      CheckBox6(makeControl<QCheckBox>("CheckBox6", QStringLiteral("累计消费"))),
      CheckBox7(makeControl<QCheckBox>("CheckBox7", QStringLiteral("会员积分"))),
      CheckBox8(makeControl<QCheckBox>("CheckBox8", QStringLiteral("会员状态"))),
      CheckBox9(makeControl<QCheckBox>("CheckBox9", QStringLiteral("会员生日"))),
      CheckBox10(makeControl<QCheckBox>("CheckBox10", QStringLiteral("到期日期"))),
      CheckBox11(makeControl<QCheckBox>("CheckBox11", QStringLiteral("加入日期"))),
      CheckBox12(makeControl<QCheckBox>("CheckBox12", QStringLiteral("美容顾问"))),
      CheckBox13(makeControl<QCheckBox>("CheckBox13", QStringLiteral("分店名称"))),
      CheckBox14(makeControl<QCheckBox>("CheckBox14", QStringLiteral("备注信息"))),
      Edit1(makeControl<QLineEdit>("Edit1")), Edit2(makeControl<QLineEdit>("Edit2")),
      ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit3(makeControl<QLineEdit>("Edit3")),
      ComboBox2(operatorBox("ComboBox2")), Edit4(amountEdit("Edit4", this)),
      ComboBox3(operatorBox("ComboBox3")), Edit5(amountEdit("Edit5", this)),
      ComboBox4(operatorBox("ComboBox4")), Edit6(makeControl<QLineEdit>("Edit6")),
      ComboBox5(makeControl<QComboBox>("ComboBox5")), SpinBox1(numberBox("SpinBox1", 12)),
      SpinBox2(numberBox("SpinBox2", 31)), SpinBox3(numberBox("SpinBox3", 12)),
      SpinBox4(numberBox("SpinBox4", 31)), DateEdit1(dateEdit("DateEdit1")), DateEdit2(dateEdit("DateEdit2")),
      DateEdit3(dateEdit("DateEdit3")), DateEdit4(dateEdit("DateEdit4")),
      ComboBox6(makeControl<QComboBox>("ComboBox6")), ComboBox7(makeControl<QComboBox>("ComboBox7")),
      Edit7(makeControl<QLineEdit>("Edit7")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("查询"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("F_M_Query"));
    setWindowTitle(QStringLiteral("高级查询"));

    // Nine digits at most keep the number within an int, so wholeNumberText cannot overflow.
    Edit6->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), this));
    // The position in this list is the number compared with Member_zt: 可用 is 0, 禁用 is 1 and 到期 is
    // 2. Reordering the entries would change what the query finds.
    ComboBox5->addItems({QStringLiteral("可用"), QStringLiteral("禁用"), QStringLiteral("到期")});
    ComboBox7->setEditable(true);
    // The lists are loaded before the tie calls below, because reset selects the first entry and
    // needs it to be there.
    Load_Card_Name(ComboBox1, Card_id);
    Load_Staff(ComboBox6);
    Load_Chain(ComboBox7, Chain_Str_id);

    // The stretch at the end takes up the spare width and keeps the inputs next to their tick box.
    const auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch();
        return line;
    };
    const auto label = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Seven conditions go into each half of the grid, each using two columns. Position 9 gives row
    // 2, with the box in column 2 and its inputs in column 3.
    const auto put = [&](int at, QCheckBox* box, QHBoxLayout* inputs) {
        const int r = at % 7;
        const int c = (at / 7) * 2;
        grid->addWidget(box, r, c);
        grid->addLayout(inputs, r, c + 1);
    };
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit7})
        e->setMinimumWidth(190);
    for (QComboBox* b : {ComboBox1, ComboBox5, ComboBox6, ComboBox7})
        b->setMinimumWidth(190);
    for (QLineEdit* e : {Edit4, Edit5, Edit6})
        e->setFixedWidth(130);
    put(0, CheckBox1, row({Edit1}));
    put(1, CheckBox2, row({Edit2}));
    put(2, CheckBox3, row({ComboBox1}));
    put(3, CheckBox4, row({Edit3}));
    put(4, CheckBox5, row({ComboBox2, Edit4}));
    put(5, CheckBox6, row({ComboBox3, Edit5}));
    put(6, CheckBox7, row({ComboBox4, Edit6}));
    put(7, CheckBox8, row({ComboBox5}));
    put(8, CheckBox9,
        row({SpinBox1, label("月"), SpinBox2, label("日  至"), SpinBox3, label("月"), SpinBox4,
             label("日")}));
    put(9, CheckBox10, row({DateEdit1, label("至"), DateEdit2}));
    put(10, CheckBox11, row({DateEdit3, label("至"), DateEdit4}));
    put(11, CheckBox12, row({ComboBox6}));
    put(12, CheckBox13, row({ComboBox7}));
    put(13, CheckBox14, row({Edit7}));

    // Nesting the grid in a layout set on the dialog makes the dialog the parent of the controls,
    // which then live as long as it does.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    // Each call also resets its inputs. m_today is still invalid here, so the date edits are
    // skipped and get their day from setToday afterwards.
    tie(CheckBox1, {Edit1});
    tie(CheckBox2, {Edit2});
    tie(CheckBox3, {ComboBox1});
    tie(CheckBox4, {Edit3});
    tie(CheckBox5, {ComboBox2, Edit4});
    tie(CheckBox6, {ComboBox3, Edit5});
    tie(CheckBox7, {ComboBox4, Edit6});
    tie(CheckBox8, {ComboBox5});
    tie(CheckBox9, {SpinBox1, SpinBox2, SpinBox3, SpinBox4});
    tie(CheckBox10, {DateEdit1, DateEdit2});
    tie(CheckBox11, {DateEdit3, DateEdit4});
    tie(CheckBox12, {ComboBox6});
    tie(CheckBox13, {ComboBox7});
    tie(CheckBox14, {Edit7});
    setToday(zd::Clock::now().date());

    connect(BitBtn1, &QPushButton::clicked, this, &TF_M_Query::query);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_M_Query::setToday(const QDate& today)
{
    // Kept because unticking a date condition goes back to this day, and query takes the birthday
    // year from it.
    m_today = today;
    for (QDateEdit* d : {DateEdit1, DateEdit2, DateEdit3, DateEdit4})
        d->setDate(today);
}

// Brings the inputs to the unticked state at once, since toggled fires only on a change. The
// connection holds its own copy of the list, as the caller's temporary is gone by the time a box
// is clicked.
void TF_M_Query::tie(QCheckBox* box, const QList<QWidget*>& inputs)
{
    for (QWidget* input : inputs) {
        input->setEnabled(false);
        reset(input);
    }
    connect(box, &QCheckBox::toggled, this, [this, inputs](bool on) {
        for (QWidget* input : inputs) {
            // Unticking throws the entered values away, so ticking again starts from the defaults.
            input->setEnabled(on);
            if (!on)
                reset(input);
        }
        // The first input in the list gets the focus: for the comparisons that is the operator,
        // not the number.
        if (on)
            inputs.first()->setFocus();
    });
}

// Texts empty, amounts 0, operators and lists on their first entry; the status list and the
// branch text are left without a choice, the birthday spans the year, the dates go back to today.
void TF_M_Query::reset(QWidget* input)
{
    // The order of the branches matters. The controls with a default of their own are tested
    // before the general casts; further down, Edit4 would be cleared like any other line edit
    // instead of showing "0.00".
    if (input == Edit4 || input == Edit5) {
        static_cast<QLineEdit*>(input)->setText(QStringLiteral("0.00"));
    } else if (input == Edit6) {
        Edit6->setText(QStringLiteral("0"));
    } else if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        edit->clear();
    } else if (input == ComboBox5) {
        ComboBox5->setCurrentIndex(-1);
    } else if (input == ComboBox7) {
        ComboBox7->setCurrentIndex(-1);
        // Typed text need not belong to a list entry, so the index may already be -1 while text is
        // still there; the text is therefore cleared on its own.
        ComboBox7->setEditText(QString());
    } else if (auto* box = qobject_cast<QComboBox*>(input)) {
        // A list that loaded no entries gets -1, no selection.
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    } else if (input == SpinBox1 || input == SpinBox2) {
        static_cast<QSpinBox*>(input)->setValue(1);
    } else if (input == SpinBox3) {
        SpinBox3->setValue(12);
    } else if (input == SpinBox4) {
        SpinBox4->setValue(31);
    } else if (auto* date = qobject_cast<QDateEdit*>(input); date && m_today.isValid()) {
        date->setDate(m_today);
    }
}

void TF_M_Query::query()
{
    MemberConditions c;
    // Checked first because a bad birthday is the one thing that stops the query; returning here
    // leaves CDS untouched and the ticks as they are. The focus goes to the month of the first
    // pair that is wrong.
    if (CheckBox9->isChecked()) {
        const std::optional<QString> from = monthDay(SpinBox1, SpinBox2, m_today.year());
        const std::optional<QString> to = monthDay(SpinBox3, SpinBox4, m_today.year());
        if (!from || !to) {
            zd::MessageBox::error(QStringLiteral("错误"), QStringLiteral("请输入正确的会员生日！"));
            (from ? SpinBox3 : SpinBox1)->setFocus();
            return;
        }
        c.birthday = Range{*from, *to};
    }
    c.cardNumber = textIf(CheckBox1, Edit1->text());
    c.name = textIf(CheckBox2, Edit2->text());
    c.cardType = textIf(CheckBox3, ComboBox1->currentText());
    c.phone = textIf(CheckBox4, Edit3->text());
    // An index outside the list, such as -1, falls back to "=".
    if (CheckBox5->isChecked())
        c.balance =
            Comparison{kOperators.value(ComboBox2->currentIndex(), kOperators.first()), amountText(Edit4)};
    if (CheckBox6->isChecked())
        c.consumption =
            Comparison{kOperators.value(ComboBox3->currentIndex(), kOperators.first()), amountText(Edit5)};
    if (CheckBox7->isChecked())
        c.points = Comparison{kOperators.value(ComboBox4->currentIndex(), kOperators.first()),
                              wholeNumberText(Edit6)};
    if (CheckBox8->isChecked())
        c.status = ComboBox5->currentIndex();
    if (CheckBox10->isChecked())
        c.expiry = Range{dayText(DateEdit1), dayText(DateEdit2)};
    if (CheckBox11->isChecked())
        c.joined = Range{dayText(DateEdit3), dayText(DateEdit4)};
    c.consultant = textIf(CheckBox12, ComboBox6->currentText());
    c.branch = textIf(CheckBox13, ComboBox7->currentText());
    c.remark = textIf(CheckBox14, Edit7->text());
    // This does not depend on a tick. It is joined with "and" like the rest, so a ticked branch
    // name can only narrow the result within the operator's own branch.
    if (OwnBranchOnly)
        c.ownBranch = Chain_ID;

    // Without a dataset no query runs, and the window closes as rejected, just as after a failed
    // query.
    const bool found = CDS && Select_SQL(memberQuerySql(T_SQL_Str, c), *CDS);
    done(found ? QDialog::Accepted : QDialog::Rejected);
}
