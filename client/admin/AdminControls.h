#pragma once

class QDateEdit;

// A day field opening on today, shown as yyyy-MM-dd with the calendar drop-down.
QDateEdit* makeDayPicker(const char* name);
