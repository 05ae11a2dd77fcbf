#include "client/core/ControlKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>

namespace {

// The part a digit moved the picker to by itself, plus one; none when 0 or absent.
const char kMovedOnTo[] = "zdDatePartMovedOnTo";

// Moves the focus from a widget as a widget without a Tab of its own does: through its parent.
struct FocusStep : QWidget
{
    static bool from(QWidget* parent, bool forward)
    {
        constexpr bool (QWidget::*step)(bool) = &FocusStep::focusNextPrevChild;
        return (parent->*step)(forward);
    }
};

// Shift and the like come as keys of their own before the key they change.
bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

bool editsACell(const QWidget* edit)
{
    for (const QWidget* p = edit->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

} // namespace

bool deliverDateKey(QDateTimeEdit* edit, QKeyEvent* key, const std::function<bool()>& deliver)
{
    if (editsACell(edit) || isModifier(key->key()))
        return deliver();
    const int movedOnTo = edit->property(kMovedOnTo).toInt() - 1;
    edit->setProperty(kMovedOnTo, 0);

    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && edit->parentWidget() &&
        !edit->isWindow()) {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        key->accept();
        FocusStep::from(edit->parentWidget(), forward);
        return true;
    }

    const QString text = key->text();
    const bool oneChar = text.size() == 1;
    if (oneChar && !text[0].isLetterOrNumber() && text[0].isPrint() && movedOnTo >= 0 &&
        edit->currentSectionIndex() == movedOnTo) {
        key->accept();
        return true;
    }
    const int before = edit->currentSectionIndex();
    const bool delivered = deliver();
    if (oneChar && text[0].isDigit() && edit->currentSectionIndex() > before)
        edit->setProperty(kMovedOnTo, edit->currentSectionIndex() + 1);
    return delivered;
}

namespace {

// Sees the key on its way up from a focused button that did not take it.
class ButtonEnter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // Only the first step up: the button and the filters on it have had the key.
        if (!button || watched != button->parentWidget() || button->isWindow() || !button->isEnabled())
            return false;
        key->accept();
        button->click();
        return true;
    }
};

} // namespace

void pressButtonsOnEnter(QApplication* app)
{
    app->installEventFilter(new ButtonEnter(app));
}
