#pragma once

#include <QString>

class QWidget;

namespace zd {

class DataGrid;
class IniFile;

// Grid layouts in an INI file: one section per window, named after it; each grid of the window
// keeps its keys apart by its object name:
//   <grid>.RowHeight=15
//   <grid>.Columns=<field>:<width>:<visible>:<drop-down width>:<drop-down rows>,...
// with the columns in display order and the field names percent-encoded. Columns are matched by
// field name, without regard to case (a second column on the same field as "<field>#2").
// Sort marks are not kept.
namespace GridLayout {

// False when the file could not be written.
bool save(const DataGrid& grid, IniFile& ini, const QString& section);
// Saved columns that no longer exist are ignored; columns the file does not know keep their own
// width and visibility and their place among their neighbours. False when nothing was stored.
bool restore(DataGrid& grid, const IniFile& ini, const QString& section);

// Every DataGrid inside the window, under the window's object name.
bool saveWindow(const QWidget& window, IniFile& ini);
void restoreWindow(QWidget& window, const IniFile& ini);

// The "Grid.ini" beside the executable.
bool saveWindow(const QWidget& window);
void restoreWindow(QWidget& window);

} // namespace GridLayout
} // namespace zd
