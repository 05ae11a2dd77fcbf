/*
 * Checks the shared window helpers: message boxes, named controls, keyboard handling, edit widths
 * and the common style sheet. The keyboard tests build small dialogs, send key events to single
 * widgets and count how often the callbacks run. The look tests construct the real windows, some
 * directly and others through the factories of the window table, so a newly registered window is
 * covered without a change here. Keys are sent only after the dialog is active, because focus
 * moves only in an active window.
 */
#include "ClientTestSupport.h"

#include "client/core/TF_Popedom.h"
#include "client/core/TF_Set_Data.h"
#include "client/core/TF_Welcome.h"
#include "client/core/TForm1.h"
#include "client/core/WindowKit.h"
#include "client/core/WindowTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace zd::test;

namespace {

// Every widget of the tree that carries a style sheet of its own.
QStringList ownStyleSheets(QWidget* top)
{
    QStringList out;
    // findChildren() descends the whole tree but leaves out the top widget, which is therefore
    // added by hand.
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        // styleSheet() returns only what was set on this very widget. A sheet inherited from a
        // parent or from the application does not show up here.
        if (!w->styleSheet().isEmpty())
            out << top->objectName() + "/" + w->objectName();
    }
    return out;
}

// A small editing window: two edits, a disabled one between them, an editable combo box and a
// check box, in that order.
struct KeyWindow
{
    // The member initialisers have already built the controls when this body runs. It lays them
    // out in the order of the Enter chain, sets the keys and waits for activation.
    KeyWindow()
    {
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w :
             {static_cast<QWidget*>(first), static_cast<QWidget*>(disabled), static_cast<QWidget*>(combo),
              static_cast<QWidget*>(second), static_cast<QWidget*>(box)})
            layout->addWidget(w);
        disabled->setEnabled(false);
        combo->setEditable(true);
        // The disabled edit is passed in on purpose, so that skipping it is left to
        // setWindowKeys(). The callback holds this, so the object must stay where it was built.
        setWindowKeys(&dialog, {first, disabled, combo, second, box}, [this] { ++confirms; });
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Has to stay the first member: the controls below take its address as their parent while they
    // are being initialised. The dialog also deletes them.
    QDialog dialog;
    QLineEdit* first = makeControl<QLineEdit>("First", &dialog);
    QLineEdit* disabled = makeControl<QLineEdit>("Disabled", &dialog);
    QComboBox* combo = makeControl<QComboBox>("Combo", &dialog);
    QLineEdit* second = makeControl<QLineEdit>("Second", &dialog);
    QCheckBox* box = makeControl<QCheckBox>("Box", QStringLiteral("勾选"), &dialog);
    int confirms = 0;
};

} // namespace

class client_WindowKit : public ClientTest
{
};

TEST_F(client_WindowKit, InformationBoxAndTheNotProvidedNotice)
{
    informationBox("保存成功！");
    notProvided("会员信息");
    const QList<zd::MessageBox::Record> shown = zd::MessageBox::records();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "保存成功！");
    EXPECT_EQ(shown[1].text, "该功能尚未提供（会员信息）。");
    for (const zd::MessageBox::Record& r : shown) {
        EXPECT_EQ(r.caption, "系统信息");
        EXPECT_EQ(r.icon, zd::MessageBox::Icon::Information);
        EXPECT_EQ(r.buttons, zd::MessageBox::Buttons(zd::MessageBox::Ok));
    }
}

TEST_F(client_WindowKit, BooleansAsTheShopsStatementsWriteThem)
{
    EXPECT_EQ(boolSql(true), "-1");
    EXPECT_EQ(boolSql(false), "0");
}

TEST_F(client_WindowKit, ControlsGetTheirNameAndTheirConstructorsArguments)
{
    QWidget parent;
    // The first argument becomes the object name and the rest go on to the widget's constructor,
    // so the parent comes last, as Qt has it.
    auto* button = makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"), &parent);
    EXPECT_EQ(button->objectName(), "BitBtn1");
    EXPECT_EQ(button->text(), "保存");
    EXPECT_EQ(button->parent(), &parent);
    EXPECT_EQ(parent.findChild<QPushButton*>("BitBtn1"), button);
    auto* edit = makeControl<QLineEdit>("Edit1", &parent);
    EXPECT_EQ(parent.findChild<QLineEdit*>("Edit1"), edit);
}

TEST_F(client_WindowKit, EnterWalksTheEnabledFieldsAndTheLastOneConfirms)
{
    KeyWindow w;
    struct Step
    {
        QWidget* from;
        QWidget* to;
        int confirms;
    };
    // The disabled edit is passed over; the combo box's own edit counts as the combo box.
    const Step steps[] = {
        {w.first, w.combo, 0},
        {w.combo->lineEdit(), w.second, 0},
        {w.second, w.box, 0},
        {w.box, w.box, 1},
    };
    // The count runs on over the steps. It stays 0 for the first three and becomes 1 at the check
    // box, which has no field after it and keeps the focus.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from->objectName().toStdString());
        s.from->setFocus();
        QTest::keyClick(s.from, Qt::Key_Return);
        // Qt may report the focus on the combo box or on its inner edit, so both are mapped to the
        // combo box before the comparison.
        EXPECT_EQ(QApplication::focusWidget() == w.combo->lineEdit() ? w.combo : QApplication::focusWidget(),
                  s.to);
        EXPECT_EQ(w.confirms, s.confirms);
    }
    // Had the keypad's key confirmed, the count would now be 2.
    QTest::keyClick(w.first, Qt::Key_Enter);
    EXPECT_EQ(w.confirms, 1) << "the keypad's Enter moves on too";
}

TEST_F(client_WindowKit, EnterInASearchFieldRunsItsActionAndPressesNoDefaultButton)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* search = makeControl<QLineEdit>("Search", &dialog);
    auto* combo = makeControl<QComboBox>("Combo", &dialog);
    auto* plain = makeControl<QLineEdit>("Plain", &dialog);
    auto* ok = makeControl<QPushButton>("Ok", QStringLiteral("确定"), &dialog);
    for (QWidget* w : {static_cast<QWidget*>(search), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(plain), static_cast<QWidget*>(ok)})
        layout->addWidget(w);
    combo->setEditable(true);
    ok->setDefault(true);
    int pressed = 0;
    int runs = 0;
    QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
    // The plain edit is left out, which makes it the control for what Enter does without the
    // helper.
    onEnter({search, combo}, [&runs] { ++runs; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // A field left to itself hands Enter on to the default button.
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Return);
    // From here on pressed has to stay at 1; any rise means that an Enter leaked through to the
    // default button.
    ASSERT_EQ(pressed, 1);
    ASSERT_EQ(runs, 0);

    struct Case
    {
        QWidget* target;
        Qt::Key key;
    };
    // The combo box is tried both directly and through its inner edit, since the key can arrive at
    // either widget.
    const Case cases[] = {
        {search, Qt::Key_Return},
        {search, Qt::Key_Enter},
        {combo, Qt::Key_Return},
        {combo->lineEdit(), Qt::Key_Return},
        {combo->lineEdit(), Qt::Key_Enter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString() + " " + std::to_string(c.key));
        // Comparing with the count before the key shows that one Enter runs the action exactly
        // once, even where the event could travel from the inner edit up to the combo box.
        const int before = runs;
        c.target->setFocus();
        QTest::keyClick(c.target, c.key);
        EXPECT_EQ(runs, before + 1);
        EXPECT_EQ(pressed, 1);
    }

    // Other keys reach the fields as ever; the edit of the combo box does not see Enter either,
    // so what was typed stays a search and becomes no item of the list.
    QTest::keyClicks(search, "ab1");
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(search->text(), "ab");
    QTest::keyClicks(combo->lineEdit(), "cd");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), "cd");
    // An editable combo box by default adds the typed text to its list on Enter, so an empty list
    // shows the key never got that far.
    EXPECT_EQ(combo->count(), 0);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Five from the cases and one from the Enter after "cd".
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(pressed, 1);
}

TEST_F(client_WindowKit, F5ConfirmsFromAnyFieldAndEscClosesTheWindow)
{
    KeyWindow w;
    // One F5 in each of three fields gives three confirmations. Unlike Enter, F5 confirms from the
    // first field too and does not move on.
    for (QWidget* field :
         {static_cast<QWidget*>(w.first), static_cast<QWidget*>(w.second), static_cast<QWidget*>(w.box)}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F5);
    }
    EXPECT_EQ(w.confirms, 3);
    EXPECT_TRUE(w.dialog.isVisible());
    QTest::keyClick(w.second, Qt::Key_Escape);
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Rejected);
    // Leaving with Esc must not count as a confirmation.
    EXPECT_EQ(w.confirms, 3);
}

TEST_F(client_WindowKit, EditsTakeTheWidthOfTheirTextField)
{
    zd::ClientDataSet cds;
    cds.addFieldDef("U_Name", zd::FieldType::String, 50);
    cds.addFieldDef("id", zd::FieldType::Integer);
    cds.createDataSet();
    struct Case
    {
        const char* field;
        int maxLength;
    };
    // Taken from a fresh edit, so the test does not depend on the number Qt uses as its default.
    const int unlimited = QLineEdit().maxLength();
    // The lower-case name shows that the lookup ignores case. An integer field and an unknown name
    // both leave the edit's limit as it was.
    const Case cases[] = {{"u_name", 50}, {"id", unlimited}, {"Missing", unlimited}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit edit;
        fitToField(&edit, cds, c.field);
        EXPECT_EQ(edit.maxLength(), c.maxLength);
    }
    QLineEdit edit;
    fitToField(&edit, cds, "U_Name");
    // Text set from code is cut as well: of 59 characters 50 remain.
    edit.setText(QString(59, u'名'));
    EXPECT_EQ(edit.text().size(), 50);
}

class client_WindowLook : public FreshServerTest
{
};

TEST_F(client_WindowLook, EveryWindowTakesTheApplicationsStyleSheetAndNoneHasItsOwn)
{
    const QString sheet = qApp->styleSheet();
    EXPECT_EQ(sheet, applicationStyleSheet());
    EXPECT_TRUE(sheet.contains("#TF_Login")) << sheet.left(200).toStdString();
    EXPECT_TRUE(sheet.contains("#TopPanel"));

    // Keeps an exit request from one of the windows from ending the test process.
    zd::setExitHandler([](int) {});
    QStringList own;
    TForm1 form;
    own << ownStyleSheets(&form);
    TF_Welcome splash;
    own << ownStyleSheets(&splash);
    TF_Set_Data address;
    own << ownStyleSheets(&address);
    TF_Popedom popedom;
    own << ownStyleSheets(&popedom);
    // Built without a parent, so the test owns the window and has to delete it.
    std::unique_ptr<QDialog> login(loginWindowFactory()(nullptr));
    own << ownStyleSheets(login.get());
    int built = 0;
    for (const WindowEntry& e : windowEntries()) {
        // An entry may have no factory; it is skipped and does not count as built.
        if (const WindowFactory factory = windowFactory(e.name)) {
            std::unique_ptr<QDialog> window(factory(nullptr));
            ASSERT_NE(window, nullptr) << e.name.toStdString();
            own << ownStyleSheets(window.get());
            ++built;
        }
    }
    // Guards against a loop that finds no factories and so passes without having looked at a
    // window.
    EXPECT_GE(built, 3);
    EXPECT_TRUE(own.isEmpty()) << own.join(", ").toStdString();
}

TEST_F(client_WindowLook, EscClosesEveryRegisteredWindow)
{
    QList<int> codes;
    zd::setExitHandler([&](int code) { codes << code; });
    // Holds ways to build the windows and not the windows themselves, so that only one exists at a
    // time and none takes the focus from another.
    QList<std::pair<QString, std::function<QDialog*()>>> windows = {
        {"login", [] { return loginWindowFactory()(nullptr); }},
        {"server address", [] { return new TF_Set_Data; }},
        {"no right", [] { return new TF_Popedom; }},
    };
    for (const WindowEntry& e : windowEntries()) {
        if (const WindowFactory factory = windowFactory(e.name))
            windows.append({e.name, [factory] { return factory(nullptr); }});
    }
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QDialog> window(make());
        ASSERT_NE(window, nullptr);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Esc goes to the focused field, as it would for a user, so a field that swallowed the key
        // would be caught. Without a focused field the window gets it directly.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
    // The login and the server-address dialog end the process when left without OK.
    EXPECT_EQ(codes, QList<int>({0, 0}));
}
