/*
 * Sends every kind of message box through show, which settles the button set and the default and
 * then moves to the GUI thread if needed. There runOnGuiThread picks the answer from the queue,
 * from a real dialog or from the default, in that order, and adds a record of the outcome. Title,
 * queued answers and records share one state behind one mutex. That mutex is held just for short
 * reads and writes, never while a dialog is open, so other threads can still queue answers or read
 * records meanwhile.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QThread>
#include <QtDebug>
#include <deque>

namespace zd {

namespace {

struct BoxState
{
    QMutex mutex;
    QString title;
    std::deque<MessageBox::Button> answers;
    QList<MessageBox::Record> records;
};

BoxState& state()
{
    static BoxState s;
    return s;
}

// Beyond this number the oldest record is dropped for each new one, so a long session does not
// grow without limit.
constexpr int kMaxRecords = 500;

QMessageBox::Icon toQt(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::Error:
        return QMessageBox::Critical;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonInfo
{
    MessageBox::Button button;
    QMessageBox::StandardButton qt;
    const char* text;
};

// Order of the buttons on the box; the texts are those of the operators' own system boxes.
const ButtonInfo kButtons[] = {
    {MessageBox::Yes, QMessageBox::Yes, "是(&Y)"},
    {MessageBox::No, QMessageBox::No, "否(&N)"},
    {MessageBox::Ok, QMessageBox::Ok, "确定"},
    {MessageBox::Cancel, QMessageBox::Cancel, "取消"},
};

// Unknown bits are cut off first, so a set made only of them counts as empty and becomes a single
// Ok.
MessageBox::Buttons normalised(MessageBox::Buttons buttons)
{
    buttons &= MessageBox::Ok | MessageBox::Cancel | MessageBox::Yes | MessageBox::No;
    return buttons ? buttons : MessageBox::Buttons(MessageBox::Ok);
}

// The button that closing the box or pressing Esc stands for: the most cautious one offered, so
// Yes/No/Cancel gives Cancel and Yes/No gives No.
MessageBox::Button escapeFor(MessageBox::Buttons buttons)
{
    if (buttons.testFlag(MessageBox::Cancel))
        return MessageBox::Cancel;
    if (buttons.testFlag(MessageBox::No))
        return MessageBox::No;
    return MessageBox::Ok;
}

// A line break written as a lone carriage return shows as a break too.
QString displayText(const QString& text)
{
    QString shown = text;
    // The pair must be replaced before the lone carriage return; the other way round, "\r\n" would
    // turn into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void addRecord(const MessageBox::Record& r)
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    s.records.append(r);
    if (s.records.size() > kMaxRecords)
        s.records.removeFirst();
}

bool takeAnswer(MessageBox::Button& answer)
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.answers.empty())
        return false;
    answer = s.answers.front();
    s.answers.pop_front();
    return true;
}

// Expects buttons and default already settled by show. The record starts with the default as its
// answer, so the paths that find no better answer need not set it. It is added only after the box
// has been answered, so a box still open is not yet among the records.
MessageBox::Button runOnGuiThread(const QString& caption, const QString& text, MessageBox::Icon icon,
                                  MessageBox::Buttons buttons, MessageBox::Button defaultButton)
{
    MessageBox::Record r{
        caption, text, icon, buttons, defaultButton, defaultButton, MessageBox::AnsweredBy::Default};

    MessageBox::Button queued = MessageBox::NoButton;
    // A queued answer comes before a person, even on a platform with a screen. It is taken off the
    // queue before it is checked, so an unsuitable one does not stay to disturb the next box.
    if (takeAnswer(queued)) {
        if (buttons.testFlag(queued)) {
            r.answer = queued;
            r.answeredBy = MessageBox::AnsweredBy::Queue;
        } else {
            qWarning("MessageBox: queued answer %d is not offered by \"%s\"; answering the default",
                     int(queued), qUtf8Printable(text));
        }
    } else if (personCanAnswer()) {
        std::unique_ptr<QMessageBox> box =
            MessageBox::createDialog(caption, text, icon, buttons, defaultButton);
        box->exec();
        r.answer = escapeFor(buttons);
        for (const ButtonInfo& info : kButtons) {
            // The flag is tested first because button() returns null for a button that is not on
            // the box, and that would equal a null clickedButton(). If nothing matches, the escape
            // answer set above stands.
            if (buttons.testFlag(info.button) && box->clickedButton() == box->button(info.qt))
                r.answer = info.button;
        }
        r.answeredBy = MessageBox::AnsweredBy::Person;
    }
    addRecord(r);
    return r.answer;
}

} // namespace

void MessageBox::setApplicationTitle(const QString& title)
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    s.title = title;
}

QString MessageBox::applicationTitle()
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.title.isEmpty() ? QCoreApplication::applicationName() : s.title;
}

MessageBox::Button MessageBox::defaultFor(Buttons buttons)
{
    buttons = normalised(buttons);
    // Cancel wins only next to Yes or No. With Ok/Cancel the tests fall through to Ok, and a set
    // holding Cancel alone or Yes alone gets that button.
    if (buttons.testFlag(Cancel) && (buttons.testFlag(Yes) || buttons.testFlag(No)))
        return Cancel;
    if (buttons.testFlag(No))
        return No;
    if (buttons.testFlag(Ok))
        return Ok;
    return buttons.testFlag(Cancel) ? Cancel : Yes;
}

std::unique_ptr<QMessageBox> MessageBox::createDialog(const QString& caption, const QString& text, Icon icon,
                                                      Buttons buttons, Button defaultButton)
{
    buttons = normalised(buttons);
    // NoButton never tests as set in a non-empty set, so it ends up here too, like a default that
    // is not offered. The same steps are taken in show, but this function can also be called
    // directly.
    if (!buttons.testFlag(defaultButton))
        defaultButton = defaultFor(buttons);

    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(displayText(text));
    box->setIcon(toQt(icon));
    for (const ButtonInfo& info : kButtons) {
        if (!buttons.testFlag(info.button))
            continue;
        QPushButton* b = box->addButton(info.qt);
        // Replaces the text Qt gives its standard button, so the wording does not depend on
        // installed Qt translations.
        b->setText(QString::fromUtf8(info.text));
        if (info.button == defaultButton)
            box->setDefaultButton(b);
        if (info.button == escapeFor(buttons))
            box->setEscapeButton(b);
    }
    return box;
}

MessageBox::Button MessageBox::show(const QString& caption, const QString& text, Icon icon, Buttons buttons,
                                    Button defaultButton)
{
    buttons = normalised(buttons);
    if (!buttons.testFlag(defaultButton))
        defaultButton = defaultFor(buttons);

    QCoreApplication* app = QCoreApplication::instance();
    // The blocking call below would deadlock if made from the GUI thread itself, hence the thread
    // test. Without an application object the box is handled on the calling thread, where no
    // dialog can open and the queue or the default answers.
    if (app && QThread::currentThread() != app->thread()) {
        // Widgets live on the GUI thread only; a worker waits there for the answer.
        Button answer = defaultButton;
        // Capturing by reference is sound because this thread waits until the lambda has finished,
        // so the locals outlive it.
        QMetaObject::invokeMethod(
            app, [&] { answer = runOnGuiThread(caption, text, icon, buttons, defaultButton); },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    return runOnGuiThread(caption, text, icon, buttons, defaultButton);
}

void MessageBox::showMessage(const QString& text)
{
    show(applicationTitle(), text, Icon::None, Ok);
}

void MessageBox::showError(const QString& text)
{
    show(applicationTitle(), text, Icon::Error, Ok);
}

void MessageBox::information(const QString& caption, const QString& text)
{
    show(caption, text, Icon::Information, Ok);
}

void MessageBox::warning(const QString& caption, const QString& text)
{
    show(caption, text, Icon::Warning, Ok);
}

void MessageBox::error(const QString& caption, const QString& text)
{
    show(caption, text, Icon::Error, Ok);
}

bool MessageBox::confirm(const QString& caption, const QString& text, Icon icon)
{
    // Closing the box counts as No, so it gives false.
    return show(caption, text, icon, Yes | No, No) == Yes;
}

void MessageBox::setNextAnswer(Button answer)
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    s.answers.push_back(answer);
}

int MessageBox::pendingAnswers()
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    return static_cast<int>(s.answers.size());
}

void MessageBox::clearAnswers()
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    s.answers.clear();
}

QList<MessageBox::Record> MessageBox::records()
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    // Returns a copy taken under the lock, so the caller can walk it while other threads add
    // records.
    return s.records;
}

void MessageBox::clearRecords()
{
    BoxState& s = state();
    QMutexLocker lock(&s.mutex);
    s.records.clear();
}

} // namespace zd
