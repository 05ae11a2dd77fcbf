/*
 * Checks how zd::execModal answers dialogs through handlers registered with ModalRun. A handler
 * gets the dialog being run and drives it as a user would, by typing and clicking, or closes it
 * directly; execModal then returns the result and leaves a record of the run. Handlers are either
 * queued for one run each or registered by name, and a run that finds none is rejected. Handlers
 * and records are reached through static calls, so the fixture resets them around each test.
 */
#include "UiTestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

using zd::execModal;
using zd::ModalRun;

namespace {

// A small editor window: the line edit Edit1, "保存" (Button1) keeps its text and accepts,
// Button2 opens a nested editor modally.
class EditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditorDialog(const QString& name = QString())
    {
        setObjectName(name);
        setWindowTitle("数据库设置");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("Edit1");
        auto* save = new QPushButton("保存", this);
        save->setObjectName("Button1");
        auto* nested = new QPushButton("更多", this);
        nested->setObjectName("Button2");
        layout->addWidget(edit);
        layout->addWidget(save);
        layout->addWidget(nested);
        connect(save, &QPushButton::clicked, this, [this] {
            saved = edit->text();
            accept();
        });
        // The inner editor lives on this stack frame: execModal returns only once it is closed, so
        // its text can still be copied before it is destroyed.
        connect(nested, &QPushButton::clicked, this, [this] {
            EditorDialog inner("Inner");
            nestedResult = execModal(inner);
            nestedText = inner.saved;
        });
    }

    // Counts rejections, so a test can tell a dialog closed through reject() from one closed by
    // done() or accept().
    void reject() override
    {
        ++rejects;
        QDialog::reject();
    }

    QLineEdit* edit = nullptr;
    QString saved;
    QString nestedText;
    // Starts at -1, which is neither Rejected (0) nor Accepted (1), so a nested run that never
    // happened shows.
    int nestedResult = -1;
    int rejects = 0;
    int shows = 0;

protected:
    void showEvent(QShowEvent* e) override
    {
        ++shows;
        QDialog::showEvent(e);
    }
};

} // namespace

class ui_ModalRun : public ::testing::Test
{
protected:
    void SetUp() override { zd::test::resetUiState(); }
    void TearDown() override { zd::test::resetUiState(); }
};

TEST_F(ui_ModalRun, HandlerFillsALineEditFoundByNameAndAccepts)
{
    EditorDialog dialog("TF_Set_Data");
    bool wasModal = false;
    // A failed ASSERT here leaves only the lambda, not the test. State is therefore copied to
    // wasModal and checked after execModal returns.
    ModalRun::setNextHandler([&](QDialog& d) {
        wasModal = d.isVisible() && d.isModal();
        auto* edit = d.findChild<QLineEdit*>("Edit1");
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "192.168.1.20");
        QTest::mouseClick(d.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });

    EXPECT_EQ(execModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(dialog.saved, "192.168.1.20");
    EXPECT_FALSE(dialog.isVisible());
    // A queued handler serves one run, so the queue is empty again.
    EXPECT_EQ(ModalRun::pendingHandlers(), 0);

    const auto records = ModalRun::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].objectName, "TF_Set_Data");
    EXPECT_EQ(records[0].title, "数据库设置");
    EXPECT_EQ(records[0].result, QDialog::Accepted);
    EXPECT_EQ(records[0].runBy, ModalRun::RunBy::Handler);
}

TEST_F(ui_ModalRun, HandlersAreTakenInOrderAndServeNestedRuns)
{
    EditorDialog outer("Outer");
    QStringList seen;
    // The click runs Button2's slot synchronously, so the whole nested run, which takes the second
    // handler, ends before d.reject() closes the outer dialog.
    ModalRun::setNextHandler([&](QDialog& d) {
        seen << d.objectName();
        QTest::mouseClick(d.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        d.reject();
    });
    ModalRun::setNextHandler([&](QDialog& d) {
        seen << d.objectName();
        QTest::keyClicks(d.findChild<QLineEdit*>("Edit1"), "8013");
        QTest::mouseClick(d.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });

    EXPECT_EQ(execModal(outer), QDialog::Rejected);
    EXPECT_EQ(seen, QStringList({"Outer", "Inner"}));
    EXPECT_EQ(outer.nestedResult, QDialog::Accepted);
    EXPECT_EQ(outer.nestedText, "8013");
    EXPECT_EQ(outer.rejects, 1);

    const auto records = ModalRun::records();
    ASSERT_EQ(records.size(), 2);
    // A run is recorded when it ends, not when it starts: the inner dialog closes first and so
    // comes first.
    EXPECT_EQ(records[0].objectName, "Inner");
    EXPECT_EQ(records[1].objectName, "Outer");
    EXPECT_EQ(records[1].result, QDialog::Rejected);
}

TEST_F(ui_ModalRun, WithoutAHandlerNobodyCanAnswerSoTheDialogIsRejectedAtOnce)
{
    EditorDialog dialog("TF_Popedom");
    EXPECT_EQ(execModal(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.rejects, 1);
    // The dialog is rejected without being shown, so code in a show event does not run here.
    EXPECT_EQ(dialog.shows, 0);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records()[0].runBy, ModalRun::RunBy::Rejected);
}

TEST_F(ui_ModalRun, DialogLeftOpenByItsHandlerRunsUntilItClosesItself)
{
    zd::Clock::setFastMode(true);
    EditorDialog splash("TF_Welcome");
    // The handler returns with the dialog still open, so execModal has to keep processing events
    // until the timer calls done(7). The result 7 comes back unchanged and reject() is not
    // involved.
    ModalRun::setNextHandler([](QDialog& d) { zd::Clock::singleShot(1000, &d, [&d] { d.done(7); }); });
    EXPECT_EQ(execModal(splash), 7);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.rejects, 0);
}

TEST_F(ui_ModalRun, NamedHandlerServesEveryRunOfThatDialog)
{
    int calls = 0;
    ModalRun::setHandlerFor("TF_Popedom", [&](QDialog& d) {
        ++calls;
        d.accept();
    });
    // This key is the class name. The dialogs in the loop are EditorDialogs too, yet they are
    // accepted instead of ending with 3: a handler for the object name goes before one for the
    // class.
    ModalRun::setHandlerFor("EditorDialog", [&](QDialog& d) { d.done(3); });
    for (int i = 0; i < 2; ++i) {
        EditorDialog dialog("TF_Popedom");
        EXPECT_EQ(execModal(dialog), QDialog::Accepted);
    }
    EXPECT_EQ(calls, 2);

    EditorDialog unnamed;
    EXPECT_EQ(execModal(unnamed), 3);

    // An empty handler removes the registration, so the next dialog of this class finds no answer
    // and is rejected.
    ModalRun::setHandlerFor("EditorDialog", {});
    EditorDialog other("TF_Other");
    EXPECT_EQ(execModal(other), QDialog::Rejected);
    EXPECT_EQ(ModalRun::records().last().runBy, ModalRun::RunBy::Rejected);
}

TEST_F(ui_ModalRun, HandlerThatThrowsLeavesTheDialogClosed)
{
    EditorDialog dialog("TF_Set_Data");
    ModalRun::setNextHandler([](QDialog&) { throw std::runtime_error("control not found"); });
    // The exception reaches the caller of execModal, but the dialog is rejected and the run
    // recorded on the way out.
    EXPECT_THROW(execModal(dialog), std::runtime_error);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.rejects, 1);
    ASSERT_EQ(ModalRun::records().size(), 1);
    EXPECT_EQ(ModalRun::records()[0].result, QDialog::Rejected);
}

TEST_F(ui_ModalRun, DeleteOnCloseDialogOutlivesTheRunUntilEventsAreProcessed)
{
    zd::Clock::setFastMode(true);
    // Runs both ways of closing: inside the handler, and from a timer after the handler has
    // returned.
    for (bool closedByHandler : {true, false}) {
        SCOPED_TRACE(closedByHandler ? "closed by the handler" : "closed by itself");
        QPointer<EditorDialog> dialog = new EditorDialog("TF_Note");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        ModalRun::setNextHandler([closedByHandler](QDialog& d) {
            QTest::keyClicks(d.findChild<QLineEdit*>("Edit1"), "kept");
            auto* save = d.findChild<QPushButton*>("Button1");
            if (closedByHandler)
                QTest::mouseClick(save, Qt::LeftButton);
            else
                zd::Clock::singleShot(500, save, [save] { save->click(); });
        });
        EXPECT_EQ(execModal(*dialog), QDialog::Accepted);
        // Callers read fields such as saved after execModal returns, so the deletion asked for by
        // WA_DeleteOnClose must still be pending here.
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->saved, "kept");
        // Deferred deletions are delivered by naming their event type; the QPointer then turns
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

#include "ModalRunTest.moc"
