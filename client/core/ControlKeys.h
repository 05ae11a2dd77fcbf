#pragma once

#include <functional>

class QDateTimeEdit;
class QKeyEvent;
class QApplication;

// Keys of the standard controls as the desk's staff use them, for the application object to
// apply to every window.

// A key pressed in a date or time picker. Tab and Shift+Tab go
// to the next or the previous field of the window, not to the picker's next part (a separator
// goes there, as the mouse does). A separator typed right after a part that filled
// itself up, and so moved on by itself, ends that part instead of skipping the next one:
// "2025-03-04" gives that day, not 2025-12-03. Pickers that edit a cell of a list keep the list's
// keys. `deliver` hands the key on as usual; the answer is what it answers.
bool deliverDateKey(QDateTimeEdit* edit, QKeyEvent* key, const std::function<bool()>& deliver);

// Enter on a focused button presses it, as Space does, also where the window gives Enter to no
// button: once the button and the filters on it have let the key go by.
void pressButtonsOnEnter(QApplication* app);
