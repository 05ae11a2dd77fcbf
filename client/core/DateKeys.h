#pragma once

#include <functional>

class QDateTimeEdit;
class QKeyEvent;

// A key pressed in a date or time picker, as the desk's staff type dates. Tab and Shift+Tab go
// to the next or the previous field of the window, not to the picker's next part (a separator
// goes there, as the mouse does). A separator typed right after a part that filled
// itself up, and so moved on by itself, ends that part instead of skipping the next one:
// "2025-03-04" gives that day, not 2025-12-03. Pickers that edit a cell of a list keep the list's
// keys. `deliver` hands the key to the picker; the answer is what the delivery answers.
bool deliverDateKey(QDateTimeEdit* edit, QKeyEvent* key, const std::function<bool()>& deliver);
