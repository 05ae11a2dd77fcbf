#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An edit, a picker and a button, in that order, the picker on 2026-12-18 00:00:00 and the focus
// in the edit.
struct PickerWindow
{
    explicit PickerWindow(const QString& format)
    {
        picker->setDisplayFormat(format);
        picker->setDateTime(QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(before);
        layout->addWidget(picker);
        layout->addWidget(after);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        before->setFocus();
        QApplication::processEvents();
    }
    // The keys go to whatever has the focus, as the operator's do.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    void type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text)); }

    QDialog dialog;
    QLineEdit* before = new QLineEdit;
    QDateTimeEdit* picker = new QDateTimeEdit;
    QPushButton* after = new QPushButton(QStringLiteral("确定"));
};

TEST(DateKeys, TypedAfterTabGivesTheDateTyped)
{
    const struct
    {
        const char* format;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"yyyy-MM-dd", "2025-03-04", "2025-03-04"}, // each part fills itself up before its separator
        {"yyyy-MM-dd", "20250304", "2025-03-04"},
        {"yyyy-MM-dd", "2025-1-4", "2025-01-04"}, // a month of one digit ends at its separator
        {"yyyy-MM-dd", "2025-12-4", "2025-12-04"},
        {"yyyy/MM/dd", "2025/03/04", "2025/03/04"},
        {"yyyy-MM-dd HH:mm:ss", "2025-03-04 10:30:05", "2025-03-04 10:30:05"},
        {"HH:mm", "09:45", "09:45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PickerWindow w{QString::fromLatin1(c.format)};
        w.key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w.picker);
        w.type(c.typed);
        EXPECT_EQ(w.picker->text().toStdString(), c.shown);
    }
}

TEST(DateKeys, ShiftTypedForASeparatorKeepsTheNextPart)
{
    PickerWindow w{QStringLiteral("HH:mm:ss")};
    w.key(Qt::Key_Tab);
    // ":" as a keyboard gives it: Shift pressed first, as a key of its own.
    const auto colon = [&] {
        QTest::keyPress(w.picker, Qt::Key_Shift);
        QTest::keyClick(w.picker, ':', Qt::ShiftModifier);
        QTest::keyRelease(w.picker, Qt::Key_Shift);
    };
    w.type("10");
    colon();
    w.type("30");
    colon();
    w.type("05");
    EXPECT_EQ(w.picker->text().toStdString(), "10:30:05");
}

TEST(DateKeys, TabLeavesThePickerFromAnyPart)
{
    PickerWindow w{QStringLiteral("yyyy-MM-dd")};
    w.key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.picker);
    w.key(Qt::Key_Tab); // on the year, the first of three parts
    EXPECT_EQ(QApplication::focusWidget(), w.after);
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w.picker);
    w.key(Qt::Key_Tab, Qt::ShiftModifier); // on the day, the last
    EXPECT_EQ(QApplication::focusWidget(), w.before);

    w.key(Qt::Key_Tab);
    w.type("2024"); // the year filled up: the month has it now
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.before);
    EXPECT_EQ(w.picker->date(), QDate(2024, 12, 18));

    // A separator typed first still goes on to the next part: the day alone can be typed.
    w.key(Qt::Key_Tab);
    w.type("--5");
    EXPECT_EQ(w.picker->date(), QDate(2024, 12, 5));
}

// A dialog that presses its focused button on Enter by itself, as some windows do.
class PressingDialog : public QDialog
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget());
            b && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            b->click();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// Takes Enter on the widget it watches, as a window's key filter on a button does.
class EnterTaker : public QObject
{
public:
    int taken = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool enter =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return;
        taken += enter;
        return enter;
    }
};

TEST(ButtonKeys, EnterPressesTheFocusedButtonOnce)
{
    enum Window
    {
        Plain,
        Pressing,
        Filtered
    };
    const struct
    {
        const char* what;
        Window window;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onButton;
        int clicks;
    } cases[] = {
        {"Enter on the button", Plain, Qt::Key_Return, Qt::NoModifier, true, 1},
        {"the keypad's Enter", Plain, Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {"Ctrl+Enter", Plain, Qt::Key_Return, Qt::ControlModifier, true, 0},
        {"Enter in the field", Plain, Qt::Key_Return, Qt::NoModifier, false, 0},
        {"a window pressing it itself", Pressing, Qt::Key_Return, Qt::NoModifier, true, 1},
        {"a filter on the button taking Enter", Filtered, Qt::Key_Return, Qt::NoModifier, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QDialog> dialog(c.window == Pressing ? new PressingDialog : new QDialog);
        auto* layout = new QVBoxLayout(dialog.get());
        auto* field = new QLineEdit;
        auto* group = new QWidget; // the button's parent is not the window
        auto* button = new QPushButton(QStringLiteral("保存"), group);
        button->setAutoDefault(false); // as the windows set theirs: Enter in a field presses none
        layout->addWidget(field);
        layout->addWidget(group);
        EnterTaker taker;
        if (c.window == Filtered)
            button->installEventFilter(&taker);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        (c.onButton ? static_cast<QWidget*>(button) : field)->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(taker.taken, c.window == Filtered ? 1 : 0);
    }
}

} // namespace
