/*
 * Checks how keys, focus and pop-up menus work in the bill form, mostly with tables that run the
 * same steps for services and for products. The tables hold small functions instead of widgets,
 * because each case opens its own form and can look up its controls only then. Dialogs opened by
 * the form are answered by handlers queued beforehand, and the records of dialogs and messages
 * show what a key press set off. Each case body is a lambda called on the spot, so a failed ASSERT
 * ends that case and the loop goes on with the next.
 */
#include "BillFormFixture.h"

#include "client/checkout/TF_Consumption_Hyxf.h"
#include "client/checkout/TF_Consumption_xfhl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/MoneyEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

using zd::ModalRun;
using zd::test::goldMember;
using zd::test::messageTexts;

namespace {

using Control = std::function<QWidget*(TF_Consumption_Hyxf&)>;

// The bill form shown and active, so that keys and focus go where the cashier's would.
class client_BillFormKeys : public zd::test::BillFormTest
{
protected:
    std::unique_ptr<TF_Consumption_Hyxf> openForm(const BillCustomer& customer)
    {
        // The form receives a pointer to the fixture's package list. The list belongs to the
        // fixture and so outlives every form opened in a test.
        auto form = std::make_unique<TF_Consumption_Hyxf>(customer, &packages);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // Empties both the dialog and the message records, so that a check covers only what follows.
    static void clearRecords()
    {
        ModalRun::clearRecords();
        zd::MessageBox::clearRecords();
    }

    // Titles of the recorded modal dialogs, in the order of the records. An empty list means that
    // none was opened.
    static QStringList openedDialogs()
    {
        QStringList titles;
        for (const ModalRun::Record& r : ModalRun::records())
            titles << r.title;
        return titles;
    }
};

// Enter in a field does what that field does and no button of the form is pressed by it.
TEST_F(client_BillFormKeys, EnterInAFieldPressesNoButton)
{
    struct Case
    {
        const char* name;
        bool walkIn;
        int page;
        // A null pointer leaves the field as the form filled it, while an empty string clears it.
        // Fields that are not line edits ignore this.
        const char* text;
        Control field;
        Control focusAfter = {}; // none: the focus stays in the field
    };
    // An empty focusAfter means that the focus must not move. The two searches move it into their
    // result grid, and the total moves it to the checkout button. The product search runs with
    // empty text, since an exact code such as "P1" opens the product dialog at once, as the menu
    // test below makes use of. The fields on page 2 are tested with a walk-in customer, the others
    // with the member.
    const Case cases[] = {
        {"本单费用合计", false, 0, nullptr, [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit10; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Button1; }},
        {"service search", false, 0, "S1", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit2; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.DBGridEh5->view(); }},
        {"product search", false, 1, "", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit1; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.DBGridEh6->view(); }},
        {"消费备注", false, 0, "洗发", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit4; }},
        {"service lines", false, 0, "",
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.DBGridEh1->view(); }},
        {"顾客姓名", true, 2, "李女士", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Edit_Gkxm; }},
        {"联系电话", true, 2, "13800000000", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Edit_Lxdh; }},
        {"联系地址", true, 2, "", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Edit_Lxdz; }},
        {"备注信息", true, 2, "", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Edit_Bzxx; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda also limits the life of the form, so each case starts with a new one.
        [&] {
            auto form = openForm(c.walkIn ? BillCustomer{} : goldMember());
            // A line on the bill, so that a "修改" or "删除" pressed by mistake would show.
            addService(*form, "S1", 1, "");
            // Without this line on the bill, a change or delete set off by mistake could go
            // unnoticed.
            ASSERT_EQ(form->CDS_Services_Xf->recordCount(), 1);
            form->PageControl1->setCurrentIndex(c.page);
            // Looked up only after the page has been switched, since a field on a hidden page
            // could not take the focus.
            QWidget* field = c.field(*form);
            if (auto* edit = qobject_cast<QLineEdit*>(field); edit && c.text)
                edit->setText(QString::fromUtf8(c.text));
            field->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), field);
            // addService has just opened a dialog of its own, which must not count against the key
            // press.
            clearRecords();

            QTest::keyClick(field, Qt::Key_Return);

            EXPECT_EQ(openedDialogs(), QStringList());
            EXPECT_EQ(messageTexts(), QStringList());
            EXPECT_TRUE(form->isVisible());
            // A rejected dialog also has result 0, so this check rules out acceptance only; that
            // the form is still open follows from the visibility check above.
            EXPECT_EQ(form->result(), 0);
            EXPECT_EQ(form->CDS_Services_Xf->recordCount(), 1);
            EXPECT_EQ(QApplication::focusWidget(), c.focusAfter ? c.focusAfter(*form) : field);
            form->reject();
        }();
    }
}

// Enter moves from the amount to "结账(F5)", and only the next Enter, on the button, checks out.
TEST_F(client_BillFormKeys, EnterOnTheFocusedCheckoutButtonChecksOut)
{
    auto form = openForm(goldMember());
    addService(*form, "S1", 1, "");
    form->AdvEdit10->setFocus();
    clearRecords();
    QTest::keyClick(form->AdvEdit10, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->Button1);
    EXPECT_TRUE(ModalRun::records().isEmpty());

    // No handler is queued for the tender dialog, so it is recorded and comes back cancelled. The
    // form must then stay unfinished, with result 0.
    QTest::keyClick(form->Button1, Qt::Key_Return);
    ASSERT_EQ(ModalRun::records().size(), 1) << "the cash tender dialog, cancelled here";
    EXPECT_EQ(form->result(), 0);
}

// Enter in a result grid picks its current row, as "选中" and a double-click do.
TEST_F(client_BillFormKeys, EnterInAResultGridPicksTheCurrentRow)
{
    struct Case
    {
        const char* name;
        int page;
        const char* text;
        Control search;
        Control panel;
        std::function<zd::DataGrid*(TF_Consumption_Hyxf&)> grid;
        std::function<zd::ClientDataSet*(TF_Consumption_Hyxf&)> lines;
        // How often Down is pressed before Enter, counted from the first row of the results.
        int downs;
        const char* picked;
    };
    // The text "S" finds several services, and one Down moves from S1 to S2, so picking S2 proves
    // that the current row counts and not simply the first. The products take no Down and pick the
    // first row, P1.
    const Case cases[] = {
        {"services", 0, "S", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit2; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Panel2; },
         [](TF_Consumption_Hyxf& f) { return f.DBGridEh5; },
         [](TF_Consumption_Hyxf& f) { return f.CDS_Services_Xf; }, 1, "S2"},
        {"products", 1, "", [](TF_Consumption_Hyxf& f) -> QWidget* { return f.AdvEdit1; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Panel4; },
         [](TF_Consumption_Hyxf& f) { return f.DBGridEh6; },
         [](TF_Consumption_Hyxf& f) { return f.CDS_Product_Xf; }, 0, "P1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            auto form = openForm(goldMember());
            form->PageControl1->setCurrentIndex(c.page);
            // The cast holds only because both rows of the table name a line edit as their search
            // field.
            auto* search = static_cast<QLineEdit*>(c.search(*form));
            search->setText(QString::fromLatin1(c.text));
            search->setFocus();
            // Enter runs the search, which shows the panel and puts the focus into its grid; the
            // keys that follow depend on both.
            QTest::keyClick(search, Qt::Key_Return);
            QTableView* results = c.grid(*form)->view();
            ASSERT_TRUE(c.panel(*form)->isVisible());
            ASSERT_EQ(QApplication::focusWidget(), results);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(results, Qt::Key_Down);

            QString code;
            // Reads the code before saving, to see which row the dialog was opened for. The cast
            // to the common base class lets one handler serve the service and the product dialog.
            ModalRun::setNextHandler([&code](QDialog& d) {
                auto& dialog = static_cast<PricedLineDialog&>(d);
                code = dialog.AdvEdit1->text();
                dialog.save();
            });
            QTest::keyClick(results, Qt::Key_Return);

            // A handler still waiting would mean that Enter opened no dialog.
            EXPECT_EQ(ModalRun::pendingHandlers(), 0);
            EXPECT_EQ(code, QString::fromLatin1(c.picked));
            zd::ClientDataSet* lines = c.lines(*form);
            ASSERT_EQ(lines->recordCount(), 1);
            // The code on the bill line must agree with the one the dialog showed, so the picked
            // row is followed through to the data.
            EXPECT_EQ(lines->record(0).asString(u"T_ID"), QString::fromLatin1(c.picked));
            EXPECT_FALSE(c.panel(*form)->isVisible());
            // After a pick the focus returns to the search field, ready for the next entry.
            EXPECT_EQ(QApplication::focusWidget(), search);
            // The handler refers to the local variable code, so none may remain queued once this
            // lambda has returned.
            ModalRun::clearHandlers();
            form->reject();
        }();
    }
}

// A result panel hides when the focus leaves it; moving inside it keeps it open.
TEST_F(client_BillFormKeys, AResultPanelHidesWhenTheFocusLeavesIt)
{
    struct Case
    {
        const char* name;
        int page;
        std::function<void(TF_Consumption_Hyxf&)> search;
        Control panel;
        // The two buttons inside the panel: pick takes the current row, cancel gives up the
        // search. They are used here only as places for the focus.
        Control pick;
        Control cancel;
    };
    const Case cases[] = {
        {"services", 0, [](TF_Consumption_Hyxf& f) { f.searchServices(); },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Panel2; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.TransparentButton1; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.TransparentButton2; }},
        {"products", 1, [](TF_Consumption_Hyxf& f) { f.searchProducts(); },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.Panel4; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.SpeedButton7; },
         [](TF_Consumption_Hyxf& f) -> QWidget* { return f.SpeedButton8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            auto form = openForm(goldMember());
            form->PageControl1->setCurrentIndex(c.page);
            // Calls the search directly with the fields as the new form has them, since the Enter
            // key is covered by the tests above.
            c.search(*form);
            QWidget* panel = c.panel(*form);
            ASSERT_TRUE(panel->isVisible());
            // The focus has to start inside the panel, otherwise the moves below would not show
            // what happens when it leaves.
            ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));

            c.pick(*form)->setFocus();
            EXPECT_TRUE(panel->isVisible()) << "grid to 选中";
            // Tab leads from one button of the panel to the other, so the panel sees a focus
            // change that it must not take for leaving.
            QTest::keyClick(c.pick(*form), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), c.cancel(*form));
            EXPECT_TRUE(panel->isVisible()) << "选中 to 取消";

            // AdvEdit4 lies outside the panel. Hiding must not pull the focus back to the search
            // field, as a pick does; it stays where the user put it.
            form->AdvEdit4->setFocus();
            EXPECT_FALSE(panel->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), form->AdvEdit4);
            form->reject();
        }();
    }
}

// The line grids' pop-up menus change and delete the current line, as the buttons do.
TEST_F(client_BillFormKeys, TheLineGridsMenusChangeAndDelete)
{
    struct Case
    {
        const char* name;
        int page;
        // The object name under which the menu is found among the children of the form.
        const char* menuName;
        std::function<void(TF_Consumption_Hyxf&)> addLine;
        std::function<zd::DataGrid*(TF_Consumption_Hyxf&)> grid;
        std::function<zd::ClientDataSet*(TF_Consumption_Hyxf&)> lines;
        const char* changeTitle;
        const char* deleteQuestion;
    };
    const Case cases[] = {
        {"services", 0, "PopupMenu1", [](TF_Consumption_Hyxf& f) { addService(f, "S1", 1, ""); },
         [](TF_Consumption_Hyxf& f) { return f.DBGridEh1; },
         [](TF_Consumption_Hyxf& f) { return f.CDS_Services_Xf; }, "修改护理消费", "是否要删除该护理信息吗?"},
        {"products", 1, "PopupMenu2",
         [](TF_Consumption_Hyxf& f) {
             // Searching for the full code "P1" opens the product dialog straight away, so the
             // handler is queued first and no separate pick follows. A service needs the pick that
             // addService makes.
             f.AdvEdit1->setText(QStringLiteral("P1"));
             ModalRun::setNextHandler([](QDialog& d) { static_cast<PricedLineDialog&>(d).save(); });
             f.searchProducts();
         },
         [](TF_Consumption_Hyxf& f) { return f.DBGridEh2; },
         [](TF_Consumption_Hyxf& f) { return f.CDS_Product_Xf; }, "修改产品消费", "是否要删除该产品信息吗?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            auto form = openForm(goldMember());
            form->PageControl1->setCurrentIndex(c.page);
            c.addLine(*form);
            zd::ClientDataSet* lines = c.lines(*form);
            ASSERT_EQ(lines->recordCount(), 1);

            auto* menu = form->findChild<QMenu*>(QString::fromLatin1(c.menuName));
            ASSERT_TRUE(menu);
            // The captions are compared in order because the entries are triggered by position
            // below: 0 changes the line and 1 deletes it.
            QStringList captions;
            for (const QAction* entry : menu->actions())
                captions << entry->text();
            ASSERT_EQ(captions, QStringList({QStringLiteral("修改"), QStringLiteral("删除")}));

            // A right click on the grid brings the menu up.
            QWidget* viewport = c.grid(*form)->view()->viewport();
            // Sent to the viewport, which is where a scrolling view receives its mouse and context
            // menu events. The event carries the position twice, relative to the viewport and on
            // the screen.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                                    viewport->mapToGlobal(QPoint(20, 20)));
            QCoreApplication::sendEvent(viewport, &click);
            // sendEvent returns only after the event has been handled, so the menu has to pop up
            // without waiting for a choice. It is hidden again, and its entries are triggered
            // directly.
            EXPECT_TRUE(menu->isVisible());
            menu->hide();

            clearRecords();
            // Rejecting the change dialog leaves the line as it is for the delete checks; here
            // only the title matters.
            ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
            menu->actions().at(0)->trigger();
            EXPECT_EQ(openedDialogs(), QStringList{QString::fromUtf8(c.changeTitle)});

            // Deletion is tried twice. The answer No must keep the line, and only after Yes may
            // the count fall from 1 to 0. Each answer is set for one question, so it has to be
            // given again before the second try.
            zd::MessageBox::setNextAnswer(zd::MessageBox::No);
            menu->actions().at(1)->trigger();
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.deleteQuestion)});
            EXPECT_EQ(lines->recordCount(), 1) << "answered No";
            zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
            menu->actions().at(1)->trigger();
            EXPECT_EQ(lines->recordCount(), 0);
            EXPECT_EQ(form->CDS_Ygtc->recordCount(), 0);
            form->reject();
        }();
    }
}

} // namespace
