#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace zd {
class ClientDataSet;
}

// The small things every window is built from.

// The standard information box: caption "系统信息", the information icon, one OK.
void informationBox(const QString& text);

// "该功能尚未提供（<what>）。" in the information box: what a button or entry says whose window
// is not built yet.
void notProvided(const QString& what);

// A Boolean as the shop's statements write it: -1 for true, 0 for false.
QString boolSql(bool on);

// A new control whose object name, the control's name, is given once here; the other arguments
// go to its constructor: makeControl<QPushButton>("BitBtn1", QStringLiteral("保存"), this).
template <typename T, typename... Args> T* makeControl(const char* name, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The keys of an editing window besides Esc, which closes every dialog: Enter in one of the
// fields moves the focus to the next enabled one, Enter in the last runs confirm; F5 anywhere in
// the window runs confirm ("saves or confirms"). An editable combo box counts with its edit.
void setWindowKeys(QWidget* window, const QList<QWidget*>& fields, std::function<void()> confirm);

// Enter or the keypad's Enter in any of the fields runs the action, as a search field runs its
// query; the key goes no further, so no default button fires. An editable combo box counts with
// its edit. The filters belong to the fields and go with them.
void onEnter(const QList<QWidget*>& fields, const std::function<void()>& action);

// The bottom row of a dialog: the buttons at the right in this order, none of them taking Enter
// as a default button (Enter belongs to the fields).
QHBoxLayout* buttonRow(const QList<QPushButton*>& buttons);

// The open dialog ("OpenDialog1") for one existing file of the filter ("*.txt"); the chosen path,
// or empty when the operator cancelled.
QString chooseFileToOpen(QWidget* parent, const QString& filter);

// Focuses the memo with `length` characters from `start` selected.
void selectText(QPlainTextEdit* memo, qsizetype start, qsizetype length);

// The edit takes no more characters than the dataset's text field holds.
void fitToField(QLineEdit* edit, const zd::ClientDataSet& dataset, const QString& fieldName);

// The application's one style sheet, from the program's resources.
QString applicationStyleSheet();
