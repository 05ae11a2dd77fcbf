/*
 * Drives MessageBox without a user: answers are queued beforehand, each box takes the next one or
 * falls back to its default button, and a record keeps what was shown and how it was answered.
 * Queue, records and application title are static state, so the fixture resets them around each
 * test. The last test builds the real dialog with createDialog and inspects it without running it.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using zd::MessageBox;
using Icon = zd::MessageBox::Icon;
using By = zd::MessageBox::AnsweredBy;

class ui_MessageBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::test::resetUiState();
        MessageBox::setApplicationTitle(QStringLiteral("测试美容院"));
    }
    void TearDown() override { zd::test::resetUiState(); }
};

TEST_F(ui_MessageBox, QueuedAnswersAreTakenInOrder)
{
    // Answers are queued before the boxes appear, because show() returns its answer straight away.
    MessageBox::setNextAnswer(MessageBox::Yes);
    MessageBox::setNextAnswer(MessageBox::Cancel);
    MessageBox::setNextAnswer(MessageBox::Ok);
    ASSERT_EQ(MessageBox::pendingAnswers(), 3);

    EXPECT_EQ(MessageBox::show("a", "first", Icon::Question, MessageBox::Yes | MessageBox::No),
              MessageBox::Yes);
    EXPECT_EQ(MessageBox::show("b", "second", Icon::Question,
                               MessageBox::Yes | MessageBox::No | MessageBox::Cancel),
              MessageBox::Cancel);
    EXPECT_EQ(MessageBox::show("c", "third", Icon::Information, MessageBox::Ok | MessageBox::Cancel),
              MessageBox::Ok);
    EXPECT_EQ(MessageBox::pendingAnswers(), 0);
    // With the queue empty the box answers its default, which is No for a confirmation, so
    // confirm() returns false.
    EXPECT_FALSE(MessageBox::confirm("d", "fourth"));

    const auto records = MessageBox::records();
    ASSERT_EQ(records.size(), 4);
    const QStringList texts{"first", "second", "third", "fourth"};
    const QList<MessageBox::Button> answers{MessageBox::Yes, MessageBox::Cancel, MessageBox::Ok,
                                            MessageBox::No};
    // Cancel and Ok are also what the second and third box would answer by default, so only this
    // column proves that they came from the queue.
    const QList<By> by{By::Queue, By::Queue, By::Queue, By::Default};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].text, texts[i]);
        EXPECT_EQ(records[i].answer, answers[i]) << i;
        EXPECT_EQ(records[i].answeredBy, by[i]) << i;
    }
}

TEST_F(ui_MessageBox, RecordsEachKindOfBox)
{
    struct Case
    {
        const char* name;
        // The call is stored and not run here, so that the records can be cleared just before it.
        std::function<void()> call;
        QString caption;
        QString text;
        Icon icon;
        MessageBox::Buttons buttons;
        MessageBox::Button defaultButton;
    };
    const QString title = QStringLiteral("测试美容院");
    const QString serverText = QStringLiteral("服务器返回提示！会员卡号已经存在");
    // Messages without a caption of their own take the application title. Boxes with one button
    // default to Ok and confirmations to No, with or without an icon.
    const Case cases[] = {
        {"plain message", [&] { MessageBox::showMessage(serverText); }, title, serverText, Icon::None,
         MessageBox::Ok, MessageBox::Ok},
        {"standard error", [] { MessageBox::showError("Access violation"); }, title, "Access violation",
         Icon::Error, MessageBox::Ok, MessageBox::Ok},
        {"information", [] { MessageBox::information("系统信息", "保存成功！"); }, "系统信息", "保存成功！",
         Icon::Information, MessageBox::Ok, MessageBox::Ok},
        {"warning", [] { MessageBox::warning("系统提示", "该类型下有项目，不能删除！"); }, "系统提示",
         "该类型下有项目，不能删除！", Icon::Warning, MessageBox::Ok, MessageBox::Ok},
        {"error", [] { MessageBox::error("错误", "项目编号不能为空！"); }, "错误", "项目编号不能为空！",
         Icon::Error, MessageBox::Ok, MessageBox::Ok},
        {"confirmation", [] { MessageBox::confirm("系统提示", "是否要退出该系统?"); }, "系统提示",
         "是否要退出该系统?", Icon::Question, MessageBox::Yes | MessageBox::No, MessageBox::No},
        {"confirmation without icon",
         [] { MessageBox::confirm("系统提示", "是否要删除该操作员?", Icon::None); }, "系统提示",
         "是否要删除该操作员?", Icon::None, MessageBox::Yes | MessageBox::No, MessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per case makes records[0] belong to the call that follows.
        MessageBox::clearRecords();
        c.call();
        const auto records = MessageBox::records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].caption, c.caption);
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].icon, c.icon);
        EXPECT_EQ(records[0].buttons, c.buttons);
        EXPECT_EQ(records[0].defaultButton, c.defaultButton);
    }
}

TEST_F(ui_MessageBox, PlainMessageCaptionFallsBackToTheApplicationName)
{
    // An empty title makes the caption fall back to the application name.
    MessageBox::setApplicationTitle(QString());
    MessageBox::showMessage("连接服务器失败！");
    ASSERT_EQ(MessageBox::records().size(), 1);
    EXPECT_EQ(MessageBox::records()[0].caption, QCoreApplication::applicationName());
    // Without this check the test would also pass if caption and application name were both empty.
    EXPECT_FALSE(MessageBox::records()[0].caption.isEmpty());
}

TEST_F(ui_MessageBox, LeftAloneABoxAnswersItsDefault)
{
    struct Case
    {
        MessageBox::Buttons buttons;
        // NoButton means that the caller names no default.
        MessageBox::Button asked;
        MessageBox::Button expected;
    };
    // With no default asked for, Cancel wins if Yes and No are offered with it, No wins over Yes,
    // and Ok wins over Cancel. A default that is offered is respected; one that is not, such as Ok
    // on a Yes/No box, is ignored and No is used. An empty button set is treated as Ok alone.
    const Case cases[] = {
        {MessageBox::Ok, MessageBox::NoButton, MessageBox::Ok},
        {MessageBox::Ok | MessageBox::Cancel, MessageBox::NoButton, MessageBox::Ok},
        {MessageBox::Ok | MessageBox::Cancel, MessageBox::Cancel, MessageBox::Cancel},
        {MessageBox::Yes | MessageBox::No, MessageBox::NoButton, MessageBox::No},
        {MessageBox::Yes | MessageBox::No, MessageBox::Yes, MessageBox::Yes},
        {MessageBox::Yes | MessageBox::No, MessageBox::Ok, MessageBox::No},
        {MessageBox::Yes | MessageBox::No | MessageBox::Cancel, MessageBox::NoButton, MessageBox::Cancel},
        {MessageBox::Buttons(), MessageBox::NoButton, MessageBox::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << " default " << int(c.asked));
        MessageBox::clearRecords();
        EXPECT_EQ(MessageBox::show("系统提示", "?", Icon::Question, c.buttons, c.asked), c.expected);
        ASSERT_EQ(MessageBox::records().size(), 1);
        EXPECT_EQ(MessageBox::records()[0].answeredBy, By::Default);
        // The record holds the default that was worked out, not the one asked for.
        EXPECT_EQ(MessageBox::records()[0].defaultButton, c.expected);
    }
}

TEST_F(ui_MessageBox, AnswerTheBoxDoesNotOfferIsUsedUpNotCarriedOn)
{
    MessageBox::setNextAnswer(MessageBox::Yes);
    // The box offers only Ok, so the queued Yes cannot be its answer, yet it is still taken off
    // the queue.
    EXPECT_EQ(MessageBox::show("系统信息", "保存成功！", Icon::Information, MessageBox::Ok), MessageBox::Ok);
    EXPECT_EQ(MessageBox::pendingAnswers(), 0);
    // The Yes meant for a question must not agree to the next one.
    EXPECT_FALSE(MessageBox::confirm("系统提示", "是否要删除该会员信息吗?"));
}

TEST_F(ui_MessageBox, BoxFromAWorkerThreadIsAnsweredOnTheGuiThread)
{
    MessageBox::setNextAnswer(MessageBox::Yes);
    // These flags are written by the worker while the GUI thread polls, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<bool> answer{false};
    QThread* worker = QThread::create([&] {
        // This box takes the queued Yes; the message after it finds the queue empty and answers
        // its default.
        answer = MessageBox::confirm("系统提示", "短信发送失败，是否重试?");
        MessageBox::showMessage("第二条");
        done = true;
    });
    worker->start();
    // Waiting this way keeps the GUI thread handling events, so a box handed over to it can be
    // answered. Calling worker->wait() first would block that thread while the worker might be
    // waiting for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker->wait();
    delete worker;

    EXPECT_TRUE(answer);
    const auto records = MessageBox::records();
    // Boxes shown from the worker land in the same records, in the order they were called.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].answeredBy, By::Queue);
    EXPECT_EQ(records[1].text, "第二条");
}

TEST_F(ui_MessageBox, RealDialogShowsPlainTextWithSafeDefaultAndEscape)
{
    struct Case
    {
        MessageBox::Buttons buttons;
        MessageBox::Button asked;
        QMessageBox::StandardButton defaultButton;
        // The button that Escape or closing the window stands for. It stays on the declining
        // choice even when the caller makes Yes the default, as the second case shows.
        QMessageBox::StandardButton escapeButton;
        int count;
    };
    const Case cases[] = {
        {MessageBox::Yes | MessageBox::No, MessageBox::NoButton, QMessageBox::No, QMessageBox::No, 2},
        {MessageBox::Yes | MessageBox::No, MessageBox::Yes, QMessageBox::Yes, QMessageBox::No, 2},
        {MessageBox::Ok | MessageBox::Cancel, MessageBox::NoButton, QMessageBox::Ok, QMessageBox::Cancel, 2},
        {MessageBox::Ok, MessageBox::NoButton, QMessageBox::Ok, QMessageBox::Ok, 1},
        {MessageBox::Yes | MessageBox::No | MessageBox::Cancel, MessageBox::NoButton, QMessageBox::Cancel,
         QMessageBox::Cancel, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.buttons));
        // The text carries markup and a lone carriage return: the tags must appear literally, and
        // \r must become \n.
        auto box = MessageBox::createDialog("系统提示", "<b>本地提示：</b>\r超时", Icon::Question, c.buttons,
                                            c.asked);
        EXPECT_EQ(box->windowTitle(), "系统提示");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), "<b>本地提示：</b>\n超时");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The count shows that no button was added beyond those asked for; the lookups below would
        // not notice an extra one.
        EXPECT_EQ(box->buttons().size(), c.count);
        ASSERT_NE(box->button(c.defaultButton), nullptr);
        // defaultButton() returns a QPushButton and button() a QAbstractButton, so the cast brings
        // both to one pointer type for the comparison.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.defaultButton));
        EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
    }
    auto box = MessageBox::createDialog("系统提示", "?", Icon::Question, MessageBox::Yes | MessageBox::No,
                                        MessageBox::NoButton);
    // The labels are Chinese with the letters Y and N as shortcuts, set by the dialog and not left
    // to Qt's own button texts.
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "是(&Y)");
    EXPECT_EQ(box->button(QMessageBox::No)->text(), "否(&N)");
}
