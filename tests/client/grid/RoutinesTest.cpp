/*
 * Checks small client helpers: date ranges chosen by code, the pickers, menu and button that apply
 * them, cutting and padding of GBK bytes, parsing of date texts and reading a whole stream. The
 * pure functions run through tables of inputs and expected results. The date tests first pin
 * selectDateRange to fixed days, then use it as the yardstick for the widgets, which work from the
 * current date.
 */
#include "GridTestSupport.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "platform/data/GbkText.h"

#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace zd;
using namespace zd::test;

namespace {

// Unreadable text gives an invalid QDate rather than an error, so the table rows must be spelled
// exactly.
QDate d(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TEST(grid_SelectDate, RangesOnAFixedDay)
{
    // Codes 3 and 5 run from the start of the week or month up to today, while 4 and 6 cover the
    // whole previous week or month. Weeks start on Monday: from Sunday 2024-05-12, code 3 goes
    // back to 05-06 and code 4 gives 04-29 to 05-05.
    const struct
    {
        const char* today;
        int code;
        const char* from;
        const char* to;
    } cases[] = {
        // 2024-05-06 is a Monday.
        {"2024-05-06", 0, "2024-05-06", "2024-05-06"},
        {"2024-05-06", 1, "2024-05-05", "2024-05-05"},
        {"2024-05-06", 2, "2024-05-04", "2024-05-04"},
        {"2024-05-06", 3, "2024-05-06", "2024-05-06"},
        {"2024-05-06", 4, "2024-04-29", "2024-05-05"},
        {"2024-05-06", 5, "2024-05-01", "2024-05-06"},
        {"2024-05-06", 6, "2024-04-01", "2024-04-30"},
        {"2024-05-06", 7, "2000-01-01", "2024-05-06"},
        // A Sunday ends its week.
        {"2024-05-12", 3, "2024-05-06", "2024-05-12"},
        {"2024-05-12", 4, "2024-04-29", "2024-05-05"},
        // January: last month is December of the year before.
        {"2024-01-15", 6, "2023-12-01", "2023-12-31"},
        {"2024-01-01", 1, "2023-12-31", "2023-12-31"},
        {"2024-01-01", 4, "2023-12-25", "2023-12-31"},
        // 29 February and the month after it.
        {"2024-02-29", 5, "2024-02-01", "2024-02-29"},
        {"2024-02-29", 6, "2024-01-01", "2024-01-31"},
        {"2024-03-31", 6, "2024-02-01", "2024-02-29"},
        {"2023-03-01", 6, "2023-02-01", "2023-02-28"},
        {"2024-02-29", 3, "2024-02-26", "2024-02-29"},
    };
    for (const auto& c : cases) {
        const auto range = selectDateRange(c.code, d(c.today));
        // Stops here on an empty result, since the next lines dereference it.
        ASSERT_TRUE(range) << c.today << " " << c.code;
        EXPECT_EQ(range->first, d(c.from)) << c.today << " code " << c.code;
        EXPECT_EQ(range->second, d(c.to)) << c.today << " code " << c.code;
    }
    // Codes outside 0 to 7 have no range and give an empty optional.
    EXPECT_FALSE(selectDateRange(8, d("2024-05-06")));
    EXPECT_FALSE(selectDateRange(-1, d("2024-05-06")));
}

// Two pickers on 2001-01-01 and a query button that counts its clicks.
struct RangeWindow
{
    RangeWindow()
    {
        // The lambda keeps a pointer to this struct, so a RangeWindow must stay where it was
        // built.
        QObject::connect(query, &QPushButton::clicked, query, [this] { ++clicks; });
    }

    // Declared first because the widgets below take it as parent while the members are
    // initialised; it also deletes them.
    QWidget w;
    QDateEdit* from = new QDateEdit(QDate(2001, 1, 1), &w);
    QDateEdit* to = new QDateEdit(QDate(2001, 1, 1), &w);
    QPushButton* query = new QPushButton(&w);
    int clicks = 0;
};

TEST(grid_SelectDate, SetsThePickersAndRunsTheQueryOnce)
{
    RangeWindow r;
    // Bound by reference, so clicks here is the very counter the button's handler raises.
    auto& [w, from, to, query, clicks] = r;

    // An unknown code neither moves the pickers nor runs the query.
    Set_Select_Date(from, to, query, 9);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(from->date(), QDate(2001, 1, 1));

    const QDate today = Clock::now().date();
    Set_Select_Date(from, to, query, 6);
    // One click for both pickers: the query runs once per choice, not once per date set.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(from->date(), selectDateRange(6, today)->first);
    EXPECT_EQ(to->date(), selectDateRange(6, today)->second);

    QMenu* menu = dateRangeMenu(&w, from, to, query);
    QStringList names;
    for (QAction* a : menu->actions())
        names << a->text();
    EXPECT_EQ(names, QStringList({"今天", "昨天", "前天", "本周", "上周", "本月", "上月", "所有"}));
    // Positions in the menu match the range codes, so entry 7 is the range that starts on
    // 2000-01-01.
    menu->actions().at(7)->trigger();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(from->date(), QDate(2000, 1, 1));
    EXPECT_EQ(dateRangeMenu(&w, from, to, query, false)->actions().size(), 7);
}

TEST(grid_SelectDate, TheRangeButtonDropsTheMenuThatSetsBothPickers)
{
    RangeWindow r;
    auto& [w, from, to, query, clicks] = r;
    QToolButton* button = dateRangeButton(&w, "SpeedButton1", from, to, query);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(w.findChild<QToolButton*>("SpeedButton1"), button);
    EXPECT_EQ(button->text(), "▼");
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(button->menu()->actions().size(), 8);
    w.show();

    // Pressing the button drops its menu; "上周" is taken from it as the operator would.
    int tries = 0;
    // Started before the click because dropping the menu may run an event loop inside click(), and
    // then only a timer can reach the menu.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, &pick, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu) {
            menu->actions().at(4)->trigger();
            menu->close();
        }
        // Finding the menu stops the timer without counting a try. After 51 misses at 20 ms, about
        // a second, tries is 51 and the assertion below fails instead of the loop running on.
        if (menu || ++tries > 50)
            pick.stop();
    });
    pick.start(20);
    button->click();
    // Covers a click() that returns before the menu has been picked from.
    while (pick.isActive())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_LE(tries, 50) << "no menu dropped";
    const auto lastWeek = selectDateRange(4, Clock::now().date());
    EXPECT_EQ(from->date(), lastWeek->first);
    EXPECT_EQ(to->date(), lastWeek->second);
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(dateRangeButton(&w, "SpeedButton2", from, to, query, false)->menu()->actions().size(), 7);
}

TEST(grid_LeftStrEx, CutsOrPadsGbkBytes)
{
    // The count is in bytes, and a Chinese character takes two. Text that is too long is cut at
    // the last whole character and not padded, so "a张三" cut to 4 gives the 3 bytes of "a张".
    // Shorter text is filled with spaces, but only so far: "x" asked for 60 comes back 40 bytes
    // long.
    const struct
    {
        QString text;
        int count;
        QString expected;
    } cases[] = {
        {QStringLiteral("abcde"), 8, QStringLiteral("abcde   ")},
        {QStringLiteral("张三ab"), 3, QStringLiteral("张")},
        {QStringLiteral("张三a"), 4, QStringLiteral("张三")},
        {QStringLiteral("张三a"), 3, QStringLiteral("张")},
        {QStringLiteral("张三a"), 5, QStringLiteral("张三a")},
        {QStringLiteral("张三a"), 8, QStringLiteral("张三a   ")},
        // Outside GBK: one '?' byte.
        {QString::fromUtf8("\xf0\x9f\x98\x80张"), 4, QStringLiteral("?张 ")},
        {QStringLiteral("a张三"), 3, QStringLiteral("a张")},
        {QStringLiteral("a张三"), 4, QStringLiteral("a张")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QString(), 2, QStringLiteral("  ")},
        {QStringLiteral("x"), 60, QStringLiteral("x") + QString(39, u' ')},
        {QStringLiteral("张"), 1, QString()},
        {QStringLiteral("ab"), 0, QString()},
        // A trail byte can itself be in the lead byte range: only a walk from the start tells.
        {QStringLiteral("张张张"), 5, QStringLiteral("张张")},
        {QStringLiteral("张张张"), 4, QStringLiteral("张张")},
    };
    for (const auto& c : cases) {
        const QByteArray out = LeftStrEx(toGbk(c.text), c.count);
        EXPECT_EQ(out, toGbk(c.expected)) << c.text.toStdString() << " to " << c.count;
    }
}

TEST(grid_ChangeDateTime, FixedSeparatorsWhateverTheLocale)
{
    // Surrounding spaces and single-digit parts are accepted; a missing time means midnight and
    // missing seconds mean zero.
    const struct
    {
        const char* text;
        QDateTime expected;
    } good[] = {
        {"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2024-02-29 23:59:58", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))},
        {"2024-2-9 8:05", QDateTime(QDate(2024, 2, 9), QTime(8, 5))},
        {" 2023-12-31 00:00:00 ", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
    };
    // German dates are written like 29.02.2024, so parsing by the default locale would accept that
    // text from the bad list.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const auto& c : good)
        EXPECT_EQ(ChangeDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    const char* bad[] = {"",           "2023-02-29",          "2024/02/29",       "29.02.2024",
                         "2024-13-01", "2024-01-01 24:00:00", "2024-01-01 10:60", "2024-01-01T10:00:00",
                         "abc",        "2024-01-01 10"};
    for (const char* text : bad)
        EXPECT_THROW(ChangeDateTime(QString::fromLatin1(text)), DateTimeError) << text;
    // The default locale holds for the whole process. The loops use EXPECT, so a failed comparison
    // still gets here and later tests see the C locale.
    QLocale::setDefault(QLocale::c());
}

TEST(grid_StreamToVariant, WholeStreamFromItsStart)
{
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    QByteArray bytes("\x89PNG\r\n\x00\x01photo", 13);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reading from the current position would return only the last 6 of the 13 bytes.
    buffer.seek(7);
    EXPECT_EQ(StreamToVariant(buffer), bytes);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_TRUE(StreamToVariant(empty).isEmpty());
}

} // namespace
