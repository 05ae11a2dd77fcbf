#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zd {

class DataGrid;

// The find dialog of a grid (Ctrl+F): the text, the column to search or all shown columns, whole
// cell and case options; "查找下一个" moves the grid to the next match.
class GridFind : public QDialog
{
    Q_OBJECT
public:
    explicit GridFind(DataGrid* grid);

    QLineEdit* findEdit() const { return m_text; }
    QComboBox* columnBox() const { return m_column; }
    QCheckBox* wholeCellBox() const { return m_whole; }
    QCheckBox* caseBox() const { return m_case; }

    // The search the operator asked for; true when it found a row.
    bool findNext();

private:
    DataGrid* m_grid;
    QLineEdit* m_text;
    QComboBox* m_column;
    QCheckBox* m_whole;
    QCheckBox* m_case;
};

} // namespace zd
