/*
 * Checks the master-data section frame: which of its ten buttons are enabled, which right each one
 * asks for, and that the main form's menu opens the same windows. Most of it runs with probe
 * dialogs registered in the window table in place of the real ones; a probe bears the window's
 * name, and the names ModalRun recorded tell what was opened. The operator's name and rights
 * string are global state, which a test sets before it clicks.
 */
#include "tests/client/ClientTestSupport.h"

#include "client/core/TForm1.h"
#include "client/core/WindowTable.h"
#include "client/masterdata/TF_Basic_Settings.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace zd::test;

namespace {

// Place by place, row by row: the window, its entry and its right in Basic_Settings.
struct Place
{
    const char* window;
    const char* entry;
    // Counted from 1, so the character for right 2 is at index 1 of the rights string.
    int right;
};
// The order must match that of frame.buttons(), since the tests pair both by index. The rights
// follow an order of their own, which is why they are listed.
const Place kPlaces[] = {
    {"TF_B_Product", "N23", 2},    {"TF_B_Services", "N24", 1},
    {"TF_B_Package", "N25", 3},    {"TF_B_Member_Type", "N26", 4},
    {"TF_User", "N27", 8},         {"TF_B_Staff", "N28", 7},
    {"TF_B_Bed", "N29", 9},        {"TF_B_Chain", "N30", 10},
    {"TF_B_Promotions", "N31", 6}, {"TF_B_Deduct_Program", "N32", 5},
};

// Counts the recorded dialogs with that object name; each match adds 1.
int runsOf(const char* objectName)
{
    int n = 0;
    for (const zd::ModalRun::Record& r : zd::ModalRun::records())
        n += r.objectName == QLatin1String(objectName);
    return n;
}

} // namespace

class client_MasterdataSection : public ClientTest
{
protected:
    // Every entry of the section opens a probe named after the window it stands for.
    void registerProbes()
    {
        for (const Place& p : kPlaces) {
            // The lambda copies this pointer; the literal it points to outlives the loop and the
            // test.
            const char* const window = p.window;
            registerWindow(p.entry, [window](QWidget* parent) {
                auto* d = new QDialog(parent);
                d->setObjectName(QString::fromLatin1(window));
                return d;
            });
        }
    }
};

TEST_F(client_MasterdataSection, EachButtonChecksItsOwnRight)
{
    registerProbes();
    TF_Basic_Settings frame;
    ASSERT_EQ(frame.buttons().size(), 10);
    // Any name but "admin" will do here, as "admin" would bypass the rights string.
    U_Name = "lina";
    for (int i = 0; i < 10; ++i) {
        const Place& p = kPlaces[i];
        QToolButton* button = frame.buttons().at(i);
        SCOPED_TRACE(p.window);
        ASSERT_TRUE(button->isEnabled());
        struct Run
        {
            const char* what;
            QString rights;
            bool opens;
        };
        // For right 2 the strings are "1011111111", "0100000000" and "0". The first differs from
        // full rights in that one place, the second from no rights, so a button that looks at a
        // neighbouring position fails. The third ends too early, and a missing position counts as
        // allowed.
        QString refused(10, u'1');
        refused[p.right - 1] = u'0';
        QString others(10, u'0');
        others[p.right - 1] = u'1';
        const Run runs[] = {
            {"a '0' at its position", refused, false},
            {"only its own position allowed", others, true},
            {"a string ending before its position", QString(p.right - 1, u'0'), true},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.what);
            // Cleared for each run, so the counts below are 0 or 1.
            zd::ModalRun::clearRecords();
            Qx[Rights::Basic_Settings] = r.rights;
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(runsOf(p.window), r.opens ? 1 : 0);
            // A refusal runs TF_Popedom in place of the window, so exactly one of the two appears.
            EXPECT_EQ(runsOf("TF_Popedom"), r.opens ? 0 : 1);
        }
    }
    // "admin" holds every right whatever his string says.
    U_Name = "admin";
    // Ten zeros would refuse any other operator at all ten buttons.
    Qx[Rights::Basic_Settings] = QString(10, u'0');
    zd::ModalRun::clearRecords();
    for (QToolButton* b : frame.buttons())
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(zd::ModalRun::records().size(), 10);
    EXPECT_EQ(runsOf("TF_Popedom"), 0);
}

TEST_F(client_MasterdataSection, ButtonsOfWindowsNotBuiltAreDisabledUntilRegistered)
{
    TF_Basic_Settings frame;
    QStringList enabled;
    for (QToolButton* b : frame.buttons()) {
        if (b->isEnabled())
            enabled << b->text();
    }
    // No probes are registered in this test, so these are enabled by the client's own
    // registrations.
    EXPECT_EQ(enabled, QStringList({"产品信息", "服务项目", "套餐信息", "会员卡类型", "操作员设置",
                                    "员工信息", "床位设置", "分店设置", "促销方案", "提成方案"}));

    // The window table outlives the frame, so the factory is kept here and put back below.
    const WindowFactory commission = windowFactory("N32");
    // An empty factory makes the entry count as not registered.
    registerWindow("N32", WindowFactory());
    frame.show();
    EXPECT_TRUE(frame.buttons().at(8)->isEnabled());
    EXPECT_FALSE(frame.buttons().at(9)->isEnabled()) << "a window not registered";
    registerWindow("N32", commission);
    // Showing a visible widget again sends no show event, so the frame is hidden first to make it
    // look at the table anew.
    frame.hide();
    frame.show();
    EXPECT_TRUE(frame.buttons().at(9)->isEnabled()) << "once its window is registered";
}

TEST_F(client_MasterdataSection, MenuEntriesAndButtonsOpenTheSameWindows)
{
    registerProbes();
    TForm1 form;
    auto* frame = qobject_cast<TF_Basic_Settings*>(form.F_Basic_Settings1);
    ASSERT_NE(frame, nullptr) << "the section is the master-data frame";
    // With all rights held, a missing window below points to the entry or the button and not to a
    // refusal.
    U_Name = "admin";
    for (int i = 0; i < 10; ++i) {
        const Place& p = kPlaces[i];
        SCOPED_TRACE(p.window);
        const WindowEntry* entry = findWindowEntry(p.entry);
        ASSERT_NE(entry, nullptr);
        QToolButton* button = frame->buttons().at(i);
        // The button's number and caption both come from the window table, which ties button i to
        // the entry of place i.
        EXPECT_EQ(button->objectName(), QStringLiteral("AdvShapeButton%1").arg(entry->button));
        EXPECT_EQ(button->text(), entry->caption);

        zd::ModalRun::clearRecords();
        form.menuEntry(p.entry)->trigger();
        QTest::mouseClick(button, Qt::LeftButton);
        // One run from the menu and one from the button.
        EXPECT_EQ(runsOf(p.window), 2);
    }
}
