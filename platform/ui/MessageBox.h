#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <memory>

class QMessageBox;

namespace zd {

// Every message box of the client goes through here, so that tests can answer and read them.
// A box takes the next queued answer; with none queued and nobody to answer (offscreen or
// minimal platform, or no QApplication) it answers its default button at once. Otherwise a
// person answers a real dialog. Any thread may call; boxes are shown on the GUI thread, which
// must not be blocked waiting for the calling thread meanwhile.
class MessageBox
{
public:
    enum Button
    {
        NoButton = 0x0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    enum class Icon
    {
        None,
        Information,
        Warning,
        Question,
        Error
    };

    enum class AnsweredBy
    {
        Person,
        Queue,
        Default
    };

    struct Record
    {
        QString caption;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons;
        Button defaultButton = NoButton;
        Button answer = NoButton;
        AnsweredBy answeredBy = AnsweredBy::Default;
    };

    // The caption of the plain message dialog and of the standard error box.
    static void setApplicationTitle(const QString& title);
    // The title set above, or the application name when none was set.
    static QString applicationTitle();

    // Shows one box and returns the button that ended it. An empty button set means Ok;
    // NoButton as default means the set's own default (see defaultFor).
    static Button show(const QString& caption, const QString& text, Icon icon = Icon::None,
                       Buttons buttons = Ok, Button defaultButton = NoButton);

    // The plain message dialog: application title, no icon, one OK.
    static void showMessage(const QString& text);
    // The standard error box: application title, error icon, one OK.
    static void showError(const QString& text);
    static void information(const QString& caption, const QString& text);
    static void warning(const QString& caption, const QString& text);
    static void error(const QString& caption, const QString& text);
    // Yes/No with No as the default; true only for Yes.
    static bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question);

    // Ok for Ok and Ok/Cancel, No for Yes/No, Cancel for Yes/No/Cancel: a box left alone
    // never agrees to anything it asks.
    static Button defaultFor(Buttons buttons);

    // The real dialog a person sees for these arguments (plain text, Chinese button texts,
    // default and escape buttons set). Exposed so its shape can be checked.
    static std::unique_ptr<QMessageBox> createDialog(const QString& caption, const QString& text, Icon icon,
                                                     Buttons buttons, Button defaultButton);

    // Queues an answer for the next box; answers are taken in order. An answer the box does
    // not offer is consumed with a warning and the box answers its default.
    static void setNextAnswer(Button answer);
    static int pendingAnswers();
    static void clearAnswers();

    // What was shown, oldest first (the last few hundred only).
    static QList<Record> records();
    static void clearRecords();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBox::Buttons)

} // namespace zd
