/*
 * Gives windows their keyboard behaviour, along with shared helpers for boxes, button rows, file
 * choice and text fields. Enter is caught by event filters: one kind moves the focus along a list
 * of fields and ends in a confirm action, the other runs an action straight from its field. Qt
 * asks the filter installed last first, so a field given to onEnter() after setWindowKeys() runs
 * its own action instead of passing the focus on. Each filter is a child of the window or field it
 * serves.
 */
#include "client/core/WindowKit.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The filter sees the field's keys, and an editable combo box's from its edit as well.
void watchKeysOf(QWidget* field, QObject* filter)
{
    field->installEventFilter(filter);
    // An editable combo box types into its inner line edit, which gets the keys first. The box
    // must be editable before this call, or there is no edit yet to watch.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit()) {
        combo->lineEdit()->installEventFilter(filter);
    }
}

// Runs the action on Enter in one field; a child of the field, so it goes with it.
class EnterAction : public QObject
{
public:
    EnterAction(QWidget* field, std::function<void()> action) : QObject(field), m_action(std::move(action))
    {
        watchKeysOf(field, this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isEnter(event)) {
            return false;
        }
        // A copy: the action may close the window and take this filter with it.
        const std::function<void()> action = m_action;
        action();
        return true;
    }

private:
    std::function<void()> m_action;
};

// Walks the focus along the fields; lives as a child of the window.
class EnterOrder : public QObject
{
public:
    EnterOrder(QWidget* window, const QList<QWidget*>& fields, std::function<void()> confirm)
        : QObject(window), m_confirm(std::move(confirm))
    {
        for (QWidget* field : fields) {
            m_fields << field;
            watchKeysOf(field, this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isEnter(event)) {
            return false;
        }
        // With three fields and the second disabled, Enter in the first (at 0) passes over 1 and
        // focuses 2; Enter in the third finds no next field and runs confirm.
        const qsizetype at = indexOf(watched);
        if (at < 0) {
            return false;
        }
        for (qsizetype next = at + 1; next < m_fields.size(); ++next) {
            QWidget* field = m_fields.at(next);
            // A deleted field reads as null here. isVisibleTo() also skips a field hidden through
            // one of its parents, such as a page that is not shown.
            if (field && field->isEnabled() && field->isVisibleTo(field->window())) {
                field->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        // Also reached from an earlier field when all those after it are disabled or hidden.
        // Without a confirm action the key is still consumed.
        if (m_confirm) {
            m_confirm();
        }
        return true;
    }

private:
    qsizetype indexOf(QObject* watched) const
    {
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            QWidget* field = m_fields.at(i);
            if (!field) {
                continue;
            }
            if (field == watched) {
                return i;
            }
            auto* combo = qobject_cast<QComboBox*>(field);
            if (combo && combo->lineEdit() == watched) {
                return i;
            }
        }
        return -1;
    }

    // Guarded pointers: a field deleted before the window turns null and keeps its place, so the
    // order of the others holds.
    QList<QPointer<QWidget>> m_fields;
    std::function<void()> m_confirm;
};

} // namespace

void informationBox(const QString& text)
{
    zd::MessageBox::show(QStringLiteral("系统信息"), text, zd::MessageBox::Icon::Information);
}

void notProvided(const QString& what)
{
    informationBox(QStringLiteral("该功能尚未提供（") + what + QStringLiteral("）。"));
}

QString boolSql(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

void setWindowKeys(QWidget* window, const QList<QWidget*>& fields, std::function<void()> confirm)
{
    // The filter gets a copy, because the F5 shortcut below takes the original by move.
    new EnterOrder(window, fields, confirm);
    if (confirm) {
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), window);
        f5->setObjectName(QStringLiteral("F5Key"));
        QObject::connect(f5, &QShortcut::activated, window, std::move(confirm));
    }
}

void onEnter(const QList<QWidget*>& fields, const std::function<void()>& action)
{
    Q_ASSERT(action);
    for (QWidget* field : fields) {
        new EnterAction(field, action);
    }
}

// The row has no parent: the caller adds it to a layout, which then owns it and places the buttons
// in the window.
QHBoxLayout* buttonRow(const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

void fitToField(QLineEdit* edit, const zd::ClientDataSet& dataset, const QString& fieldName)
{
    const zd::Field* field = dataset.findField(fieldName);
    if (field && field->size() > 0) {
        edit->setMaxLength(field->size());
    }
}

QString applicationStyleSheet()
{
    QFile file(QStringLiteral(":/client/Client.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The anchor is set at start and the cursor moves on with the anchor kept: start 5 and length 3
// select positions 5 up to 8. Both ends must lie inside the text.
void selectText(QPlainTextEdit* memo, qsizetype start, qsizetype length)
{
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setFocus();
}

QString chooseFileToOpen(QWidget* parent, const QString& filter)
{
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (zd::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
