#include "ClientTestSupport.h"

#include "client/core/ClientApplication.h"
#include "client/core/ClientHooks.h"
#include "client/core/SectionFrame.h"
#include "client/core/TF_System.h"
#include "client/core/TF_Welcome.h"
#include "client/core/TForm1.h"
#include "client/core/WindowTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/wire/WireError.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace zd::test;

namespace {

// Qx with every right but the one at pos of group, which is '0'.
void refuseOnly(int group, int pos)
{
    for (size_t g = 1; g < Qx.size(); ++g)
        Qx[g] = QString(20, u'1');
    Qx[size_t(group)][pos - 1] = u'0';
}

// A stand-in window for an entry: records that it was opened.
void registerProbe(const QString& entry, QStringList& opened)
{
    registerWindow(entry, [entry, &opened](QWidget* parent) {
        opened << entry;
        auto* d = new QDialog(parent);
        d->setObjectName("probe-" + entry);
        return d;
    });
}

int popedomRuns()
{
    int n = 0;
    for (const zd::ModalRun::Record& r : zd::ModalRun::records())
        n += r.objectName == QLatin1String("TF_Popedom") ? 1 : 0;
    return n;
}

struct MenuCase
{
    const char* menu;
    const char* entry;
    const char* caption;
    int group; // 0: no right
    int pos;
    bool adminOnly;
    const char* refusal;
};

const char kFrameRefusal[] = "只有\"admin\"操作员才可以使用该功能！";
const char kDirectRefusal[] = "只能“admin”用户才有权限设置该功能！";

const MenuCase kMenuCases[] = {
    {"会员管理", "N2", "会员信息", 0, 0, false, nullptr},
    {"会员管理", "N3", "会员交费", 2, 8, false, nullptr},
    {"会员管理", "N4", "事件提醒", 2, 10, false, nullptr},
    {"会员管理", "N5", "意向会员", 2, 9, false, nullptr},
    {"会员管理", "N46", "会员来电记录", 0, 0, false, nullptr},
    {"库存管理", "N7", "供货商设置", 4, 1, false, nullptr},
    {"库存管理", "N8", "期初建账", 4, 2, false, nullptr},
    {"库存管理", "N9", "产品进货", 4, 3, false, nullptr},
    {"库存管理", "N10", "产品退货", 4, 4, false, nullptr},
    {"库存管理", "N42", "采购进货统计", 4, 9, false, nullptr},
    {"库存管理", "N11", "库存查询", 4, 6, false, nullptr},
    {"库存管理", "N12", "库存变动查询", 4, 7, false, nullptr},
    {"库存管理", "N13", "分店调拨", 4, 5, false, nullptr},
    {"库存管理", "N14", "分店调拨查询", 4, 5, false, nullptr},
    {"库存管理", "N49", "库存盘点", 0, 0, false, nullptr},
    {"统计报表", "N16", "会员消费统计", 3, 1, false, nullptr},
    {"统计报表", "N17", "会员交费统计", 3, 2, false, nullptr},
    {"统计报表", "N18", "会员消费分析", 3, 3, false, nullptr},
    {"统计报表", "N45", "商品销售汇总", 0, 0, false, nullptr},
    {"统计报表", "N19", "员工提成统计", 3, 4, false, nullptr},
    {"统计报表", "N20", "历史交班查询", 3, 5, false, nullptr},
    {"统计报表", "N21", "综合统计", 3, 6, false, nullptr},
    {"统计报表", "N44", "商品销售明细", 3, 7, false, nullptr},
    {"基本信息", "N23", "产品信息", 5, 2, false, nullptr},
    {"基本信息", "N24", "服务项目", 5, 1, false, nullptr},
    {"基本信息", "N25", "套餐信息", 5, 3, false, nullptr},
    {"基本信息", "N26", "会员卡类型", 5, 4, false, nullptr},
    {"基本信息", "N27", "操作员设置", 5, 8, false, nullptr},
    {"基本信息", "N28", "员工信息", 5, 7, false, nullptr},
    {"基本信息", "N29", "床位设置", 5, 9, false, nullptr},
    {"基本信息", "N30", "分店设置", 5, 10, false, nullptr},
    {"基本信息", "N31", "促销方案", 5, 6, false, nullptr},
    {"基本信息", "N32", "提成方案", 5, 5, false, nullptr},
    {"系统设置", "N36", "修改密码", 0, 0, false, nullptr},
    {"系统设置", "N37", "积分设置", 6, 3, false, nullptr},
    {"系统设置", "N50", "在线支付设置", 0, 0, true, kDirectRefusal},
    {"系统设置", "N38", "参数设置", 6, 4, false, nullptr},
    {"系统设置", "N39", "打印设置", 6, 5, false, nullptr},
    {"系统设置", "N40", "查看日志", 6, 6, false, nullptr},
    {"系统设置", "N41", "系统初始化", 0, 0, true, kFrameRefusal},
    {"系统设置", "N43", "升级数据库", 0, 0, false, nullptr},
    {"系统设置", "IC1", "会员IC卡设置", 0, 0, false, nullptr},
};

// The consumption section as the desk will be: a search box and a lookup that is counted.
class ProbeDesk : public QFrame, public MemberDesk
{
public:
    explicit ProbeDesk(QWidget* parent) : QFrame(parent), box(new QLineEdit(this))
    {
        box->setObjectName("AdvEdit1");
        auto* other = new QLineEdit(this);
        other->setObjectName("Other");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(box);
        layout->addWidget(other);
    }
    QLineEdit* searchBox() override { return box; }
    void memberLookup() override { lookups << box->text(); }
    void setGridLook() override { ++looks; }
    void clearDesk() override { ++clears; }

    QLineEdit* box;
    QStringList lookups;
    int looks = 0;
    int clears = 0;
};

} // namespace

class client_Shell : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        form.reset();
        clientHooks() = ClientHooks();
        ClientTest::TearDown();
    }

    void trigger(const char* entry)
    {
        QAction* action = form->menuEntry(entry);
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(client_Shell, RightsRuleRefusesOnlyAZeroAtThePosition)
{
    struct Case
    {
        const char* user;
        const char* flags;
        int pos;
        bool allowed;
    };
    const Case cases[] = {
        {"anna", "101", 1, true}, {"anna", "101", 2, false},  {"anna", "101", 3, true},
        {"anna", "101", 4, true}, {"anna", "110", 3, false},  {"anna", "", 1, true},
        {"anna", "0", 18, true},  {"anna", "1x1", 2, true},   {"admin", "000", 2, true},
        {"admin", "", 1, true},   {"Admin", "000", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.flags + " @" + std::to_string(c.pos));
        U_Name = c.user;
        Qx[Rights::Stock] = c.flags;
        EXPECT_EQ(HasRight(Rights::Stock, c.pos), c.allowed);
    }
    EXPECT_EQ(allRights(), QString(58, u'1'));
}

TEST_F(client_Shell, EveryMenuEntryChecksItsRightAndOpensItsWindow)
{
    QStringList opened;
    for (const MenuCase& c : kMenuCases)
        registerProbe(c.entry, opened);

    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.entry);
        QAction* action = form->menuEntry(c.entry);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        auto* menu = qobject_cast<QMenu*>(action->parent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(c.menu));

        struct Run
        {
            const char* who;
            bool opens;
            bool popedom;
        };
        QList<std::pair<Run, std::function<void()>>> runs;
        if (c.group > 0) {
            runs.append({{"anna refused", false, true}, [&] {
                             U_Name = "anna";
                             refuseOnly(c.group, c.pos);
                         }});
            runs.append({{"anna allowed elsewhere", true, false}, [&] {
                             U_Name = "anna";
                             refuseOnly(c.group % 6 + 1, 1);
                             if (c.group % 6 + 1 == c.group)
                                 Qx[size_t(c.group)] = QString(20, u'1');
                         }});
            runs.append({{"anna past the end", true, false}, [&] {
                             U_Name = "anna";
                             refuseOnly(c.group, c.pos);
                             Qx[size_t(c.group)].truncate(c.pos - 1);
                         }});
            runs.append({{"admin with zeros", true, false}, [&] {
                             U_Name = "admin";
                             for (QString& q : Qx)
                                 q = QString(20, u'0');
                         }});
        } else if (c.adminOnly) {
            runs.append({{"anna with every right", false, false}, [&] {
                             U_Name = "anna";
                             for (QString& q : Qx)
                                 q = allRights();
                         }});
            runs.append({{"admin", true, false}, [&] { U_Name = "admin"; }});
        } else {
            runs.append({{"anna with no rights", true, false}, [&] {
                             U_Name = "anna";
                             for (QString& q : Qx)
                                 q = QString(20, u'0');
                         }});
        }
        for (const auto& [run, prepare] : runs) {
            SCOPED_TRACE(run.who);
            opened.clear();
            zd::ModalRun::clearRecords();
            zd::MessageBox::clearRecords();
            prepare();
            action->trigger();
            EXPECT_EQ(opened, run.opens ? QStringList{c.entry} : QStringList{});
            EXPECT_EQ(popedomRuns(), run.popedom ? 1 : 0);
            if (c.adminOnly && !run.opens) {
                ASSERT_EQ(zd::MessageBox::records().size(), 1);
                EXPECT_EQ(zd::MessageBox::records()[0].text, QString::fromUtf8(c.refusal));
                EXPECT_EQ(zd::MessageBox::records()[0].caption, "系统信息");
            } else {
                EXPECT_TRUE(zd::MessageBox::records().isEmpty());
            }
        }
    }

    // Every window of the table is registered here, and every entry of the menus is a case.
    int menuEntries = 0;
    QStringList menus;
    for (QAction* top : form->menuBar()->actions()) {
        menus << top->text();
        for (QAction* a : top->menu()->actions())
            menuEntries += a->isVisible() && a->objectName() != "N48" ? 1 : 0;
    }
    EXPECT_EQ(menus, QStringList({"会员管理", "库存管理", "统计报表", "基本信息", "系统设置"}));
    EXPECT_EQ(menuEntries, int(std::size(kMenuCases)));
}

// A refused check says only why; "admin" gets the window.
TEST_F(client_Shell, ThePaymentSettingsOpenForAdminOnly)
{
    U_Name = QStringLiteral("anna");
    refuseOnly(Rights::Stock, 20);
    zd::MessageBox::clearRecords();
    zd::ModalRun::clearRecords();
    runWindowEntry(QStringLiteral("N50"), form.get());
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(kDirectRefusal)});
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());

    U_Name = QStringLiteral("admin");
    zd::ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    runWindowEntry(QStringLiteral("N50"), form.get());
    ASSERT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(zd::ModalRun::records()[0].objectName, u"TF_PaySetup");
    EXPECT_EQ(zd::ModalRun::records()[0].title, u"支付设置");
}

TEST_F(client_Shell, EntriesWithoutAWindowOnlyCheckTheirRights)
{
    // Backup and restore have no window of ours: granted, they say nothing and open nothing.
    zd::MessageBox::clearRecords();
    zd::ModalRun::clearRecords();
    U_Name = "anna";
    refuseOnly(Rights::Stock, 20);
    ASSERT_EQ(windowFactory("F_System1.AdvShapeButton1"), nullptr);
    runWindowEntry("F_System1.AdvShapeButton1", form.get());
    EXPECT_EQ(messageTexts(), QStringList{});
    EXPECT_EQ(popedomRuns(), 0);
    EXPECT_TRUE(zd::ModalRun::records().isEmpty());

    // A built window refused by its right is not created.
    zd::MessageBox::clearRecords();
    zd::ModalRun::clearRecords();
    U_Name = "bo";
    refuseOnly(Rights::Member, 8);
    ASSERT_NE(windowFactory("N3"), nullptr);
    runWindowEntry("N3", form.get());
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(popedomRuns(), 1);
    EXPECT_EQ(zd::ModalRun::records().size(), 1u) << "the no-permission dialog alone";

    // Every entry that names a window has it built.
    for (const WindowEntry& e : windowEntries()) {
        if (!e.window.isEmpty()) {
            EXPECT_NE(windowFactory(e.name), nullptr) << e.name.toStdString();
        }
    }
}

TEST_F(client_Shell, NoRightDialogSaysSoAndIsClosedByItsButton)
{
    U_Name = "anna";
    refuseOnly(Rights::System, 4);
    QString text;
    QString title;
    zd::ModalRun::setHandlerFor("TF_Popedom", [&](QDialog& d) {
        title = d.windowTitle();
        for (QLabel* l : d.findChildren<QLabel*>())
            text += l->text();
        auto* ok = d.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "确定");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_FALSE(CheckRight(Rights::System, 4));
    EXPECT_EQ(title, "提示");
    EXPECT_EQ(text, "您没有权限操作该功能！");
    ASSERT_EQ(zd::ModalRun::records().size(), 1);
    EXPECT_EQ(zd::ModalRun::records()[0].result, QDialog::Accepted);
}

TEST_F(client_Shell, SystemFrameButtonsRunTheirEntries)
{
    QStringList opened;
    for (const char* e : {"N38", "N36", "N37", "N39", "N40", "N41", "F_System1.AdvShapeButton1"})
        registerProbe(e, opened);
    auto* frame = qobject_cast<TF_System*>(form->F_System1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("Tag").toInt(), 99);

    struct Case
    {
        QToolButton* button;
        const char* user;
        int refusedGroup;
        int refusedPos;
        QStringList opened;
        int popedom;
        QString message;
    };
    const Case cases[] = {
        {frame->AdvShapeButton5, "anna", 6, 4, {}, 1, {}},
        {frame->AdvShapeButton5, "anna", 6, 3, {"N38"}, 0, {}},
        {frame->AdvShapeButton3, "anna", 6, 1, {"N36"}, 0, {}},
        {frame->AdvShapeButton4, "anna", 6, 3, {}, 1, {}},
        {frame->AdvShapeButton6, "anna", 6, 5, {}, 1, {}},
        {frame->AdvShapeButton7, "anna", 6, 6, {}, 1, {}},
        {frame->AdvShapeButton8, "anna", 6, 1, {}, 0, QString::fromUtf8(kFrameRefusal)},
        {frame->AdvShapeButton8, "admin", 6, 1, {"N41"}, 0, {}},
        {frame->AdvShapeButton1, "anna", 6, 1, {}, 1, {}},
        {frame->AdvShapeButton1, "anna", 6, 2, {"F_System1.AdvShapeButton1"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString() + " " + c.user);
        opened.clear();
        zd::ModalRun::clearRecords();
        zd::MessageBox::clearRecords();
        U_Name = c.user;
        refuseOnly(c.refusedGroup, c.refusedPos);
        c.button->click();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(popedomRuns(), c.popedom);
        EXPECT_EQ(messageTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    EXPECT_FALSE(frame->AdvShapeButton1->isVisibleTo(frame));
    EXPECT_FALSE(frame->AdvShapeButton2->isVisibleTo(frame));
    EXPECT_TRUE(frame->AdvShapeButton8->isVisibleTo(frame));
}

TEST_F(client_Shell, SectionButtonsBringTheirFrameToTheFront)
{
    const char* frames[] = {"F_Consumption1", "F_Member1",         "F_Stock1",
                            "F_Report1",      "F_Basic_Settings1", "F_System1"};
    EXPECT_EQ(form->currentSection(), TForm1::Consumption);
    EXPECT_TRUE(form->sectionButton(TForm1::Consumption)->isChecked());
    for (int s : {3, 1, 5, 0, 4, 2}) {
        SCOPED_TRACE(s);
        form->sectionButton(s)->click();
        EXPECT_EQ(form->currentSection(), s);
        EXPECT_EQ(form->findChild<QStackedWidget*>("Sections")->currentWidget()->objectName(), frames[s]);
        int down = 0;
        for (int b = 0; b < 6; ++b)
            down += form->sectionButton(b)->isChecked() ? 1 : 0;
        EXPECT_EQ(down, 1);
    }
}

TEST_F(client_Shell, SectionButtonPanelsStartAtTheHeightOfTheMembersSection)
{
    for (const QSize size : {QSize(1200, 800), QSize(1000, 640)}) {
        SCOPED_TRACE(size.height());
        form->resize(size);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QList<int> tops;
        QList<int> heights;
        for (int s = TForm1::Members; s <= TForm1::SystemSection; ++s) {
            form->selectSection(s);
            QCoreApplication::processEvents();
            auto* frame = qobject_cast<SectionFrame*>(form->sectionFrame(s));
            ASSERT_NE(frame, nullptr) << s;
            const QWidget* panel = frame->panel();
            tops << panel->y();
            heights << panel->height();
            EXPECT_EQ(panel->x(), (frame->width() - panel->width()) / 2) << "centred across, section " << s;
            if (s == TForm1::Members) {
                EXPECT_EQ(panel->y(), frame->height() / 2 - panel->height() / 2 - 20);
            }
        }
        EXPECT_EQ(tops, QList<int>(tops.size(), tops.first()));
        EXPECT_GT(*std::max_element(heights.begin(), heights.end()), heights.first())
            << "some sections have more rows than the members section";
    }
}

TEST_F(client_Shell, StandInFrameButtonsAreTheTableEntriesOfTheirFrame)
{
    QStringList opened;
    registerProbe("N12", opened);
    registerProbe("F_Report1.AdvShapeButton9", opened);
    auto* stock5 = form->F_Stock1->findChild<QToolButton*>("AdvShapeButton5");
    ASSERT_NE(stock5, nullptr);
    EXPECT_EQ(stock5->text(), "库存变动查询");
    U_Name = "anna";
    stock5->click();
    auto* report9 = form->F_Report1->findChild<QToolButton*>("AdvShapeButton9");
    ASSERT_NE(report9, nullptr);
    report9->click();
    EXPECT_EQ(opened, QStringList({"N12", "F_Report1.AdvShapeButton9"}));
    EXPECT_EQ(form->F_Basic_Settings1->findChildren<QToolButton*>().size(), 10);
}

TEST_F(client_Shell, CloseAsksAndOnlyYesEndsTheProcess)
{
    struct Case
    {
        const char* how;
        zd::MessageBox::Button answer;
        bool queued;
        bool ends;
    };
    const Case cases[] = {
        {"Esc, No", zd::MessageBox::No, true, false},
        {"Esc, nobody answers", zd::MessageBox::No, false, false},
        {"Esc, Yes", zd::MessageBox::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QList<int> codes;
        zd::setExitHandler([&](int code) { codes << code; });
        zd::MessageBox::clearRecords();
        if (c.queued)
            zd::MessageBox::setNextAnswer(c.answer);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        ASSERT_EQ(zd::MessageBox::records().size(), 1);
        const zd::MessageBox::Record r = zd::MessageBox::records()[0];
        EXPECT_EQ(r.caption, "系统提示");
        EXPECT_EQ(r.text, "是否要退出该系统?");
        EXPECT_EQ(r.icon, zd::MessageBox::Icon::Question);
        EXPECT_EQ(r.buttons, zd::MessageBox::Buttons(zd::MessageBox::Yes | zd::MessageBox::No));
        EXPECT_EQ(r.defaultButton, zd::MessageBox::No);
        EXPECT_EQ(codes, c.ends ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(form->isVisible(), !c.ends);
    }
}

TEST_F(client_Shell, ExitButtonAsksTheSameQuestion)
{
    form->show();
    zd::MessageBox::setNextAnswer(zd::MessageBox::No);
    form->AdvShapeButton16->click();
    EXPECT_EQ(messageTexts(), QStringList{"是否要退出该系统?"});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(client_Shell, F12ReadsACardIntoTheDeskAndLooksTheMemberUp)
{
    registerSectionFrame("TF_Consumption", [](QWidget* parent) { return new ProbeDesk(parent); });
    form = std::make_unique<TForm1>();
    auto* desk = dynamic_cast<ProbeDesk*>(form->F_Consumption1);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->objectName(), "F_Consumption1");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();

    struct Case
    {
        QString card;
        QStringList lookups;
    };
    const Case cases[] = {{"", {}}, {"00012", {"00012"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.toStdString());
        desk->lookups.clear();
        desk->box->setText("typed");
        desk->findChild<QLineEdit*>("Other")->setFocus();
        int reads = 0;
        clientHooks().readMemberCard = [&] {
            ++reads;
            return c.card;
        };
        QTest::keyClick(desk->findChild<QLineEdit*>("Other"), Qt::Key_F12);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(desk->lookups, c.lookups);
        EXPECT_EQ(desk->box->text(), c.card.isEmpty() ? QString("typed") : c.card);
        EXPECT_EQ(QApplication::focusWidget(), desk->box);
    }
}

TEST_F(client_Shell, DailyRemindersOpenOnceTwoSecondsAfterShowWhenSwitchedOn)
{
    struct Case
    {
        const char* everyday; // nullptr: key missing
        int opens;
    };
    const Case cases[] = {{nullptr, 1}, {"1", 1}, {"0", 0}};
    // Real time here: in fast mode the margin before the two seconds is a fraction of a
    // real millisecond, which a loaded machine overruns.
    zd::Clock::setFastMode(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.everyday ? c.everyday : "missing");
        SettingsHome fresh;
        if (c.everyday)
            fresh.write("Sys_Setup.ini", "F_Everyday", "Everyday", c.everyday);
        QStringList opened;
        registerProbe("AdvShapeButton1", opened);
        TForm1 window;
        window.show();
        zd::Clock::delay(1200);
        EXPECT_TRUE(opened.isEmpty());
        zd::Clock::delay(2300);
        EXPECT_EQ(opened.size(), c.opens);
        EXPECT_FALSE(window.Timer1->isActive());
    }
    zd::Clock::setFastMode(true);

    // Without the reminder window the start stays quiet; the button still says it is missing.
    registerWindow("AdvShapeButton1", {});
    zd::MessageBox::clearRecords();
    TForm1 window;
    window.show();
    zd::Clock::delay(8000);
    EXPECT_FALSE(window.Timer1->isActive());
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join('|').toStdString();
    window.AdvShapeButton1->click();
    EXPECT_EQ(messageTexts(), QStringList{"该功能尚未提供（每日提醒）。"});
}

TEST_F(client_Shell, ToolbarButtonsOpenTheirWindowsWithoutARight)
{
    QStringList opened;
    for (const char* e : {"AdvShapeButton1", "AdvShapeButton2", "AdvShapeButton12"})
        registerProbe(e, opened);
    U_Name = "anna";
    for (QString& q : Qx)
        q = QString(20, u'0');
    form->AdvShapeButton1->click();
    form->AdvShapeButton2->click();
    form->AdvShapeButton12->click();
    EXPECT_EQ(opened, QStringList({"AdvShapeButton1", "AdvShapeButton2", "AdvShapeButton12"}));
    EXPECT_EQ(popedomRuns(), 0);
    EXPECT_TRUE(form->AdvShapeButton2->toolTip().contains("快捷键是F7"));
    EXPECT_TRUE(form->AdvShapeButton2->toolTip().contains("更换其它的操作员。"));
    EXPECT_TRUE(form->AdvShapeButton16->toolTip().contains("快捷键是Esc"));
}

TEST_F(client_Shell, StatusBarHasFourPanelsOfTheGivenWidths)
{
    const int widths[] = {150, 180, 350, 50};
    for (int i = 0; i < 4; ++i) {
        form->setStatusPanel(i, QStringLiteral("p%1").arg(i));
        EXPECT_EQ(form->statusPanel(i), QStringLiteral("p%1").arg(i));
        auto* panel = form->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->minimumWidth(), widths[i]);
    }
}

TEST_F(client_Shell, ErrorsEscapingAnEventHandlerAreShownOnceOrDropped)
{
    struct Case
    {
        const char* what;
        std::function<void()> raise;
        QStringList shown;
    };
    const Case cases[] = {
        {"plain error", [] { throw std::runtime_error("磁盘已满"); }, {"磁盘已满"}},
        {"link error", [] { throw zd::WireError("连接服务器失败！"); }, {"连接服务器失败！"}},
        {"dataset state",
         [] {
             zd::ClientDataSet ds;
             ds.addFieldDef("a", zd::FieldType::Integer);
             ds.createDataSet();
             ds.fieldByName(u"a").setAsInteger(1);
         },
         {}},
        {"dataset state of a named dataset",
         [] {
             zd::ClientDataSet ds;
             ds.setObjectName("CDS_Czy");
             ds.addFieldDef("a", zd::FieldType::Integer);
             ds.createDataSet();
             ds.post();
         },
         {}},
        {"another refusal of a dataset",
         [] {
             zd::ClientDataSet ds;
             ds.addFieldDef("a", zd::FieldType::Integer);
             ds.createDataSet();
             ds.fieldByName(u"b");
         },
         {"Field 'b' not found"}},
        // The kind of error decides, not its words.
        {"the same words in another error",
         [] { throw std::runtime_error("Dataset not in edit or insert mode"); },
         {"Dataset not in edit or insert mode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zd::MessageBox::clearRecords();
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, c.raise);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(messageTexts(), c.shown);
        for (const zd::MessageBox::Record& r : zd::MessageBox::records()) {
            EXPECT_EQ(r.icon, zd::MessageBox::Icon::Error);
            EXPECT_EQ(r.caption, zd::MessageBox::applicationTitle());
        }
        EXPECT_TRUE(button.isVisible()) << "the program goes on";
    }
}

TEST_F(client_Shell, PackageItemsDatasetStartsEmptyWithItsStoredFields)
{
    using zd::FieldType;
    const zd::FieldDef expected[] = {
        {"xzzt", FieldType::Boolean, 0},         {"S_ID", FieldType::String, 20},
        {"S_Name", FieldType::String, 100},      {"S_Price", FieldType::Float, 0},
        {"Package_SYCS", FieldType::Integer, 0}, {"Package_XFCS", FieldType::Integer, 0},
        {"Package_DJ", FieldType::Float, 0},     {"ygtc", FieldType::String, 200},
        {"Package_LX", FieldType::Integer, 0},   {"Lx", FieldType::String, 20},
        {"ID", FieldType::Integer, 0},           {"jzrq", FieldType::String, 20},
        {"zje", FieldType::Currency, 0},
    };
    zd::ClientDataSet* ds = DM->CDS_Tcxx_Xf;
    EXPECT_TRUE(ds->active());
    EXPECT_EQ(ds->recordCount(), 0);
    ASSERT_EQ(ds->fieldCount(), int(std::size(expected)));
    for (int i = 0; i < ds->fieldCount(); ++i)
        EXPECT_EQ(ds->field(i).def(), expected[i]);
}
