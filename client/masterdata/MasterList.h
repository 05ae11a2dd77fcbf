#pragma once

#include "platform/ui/DataGridModel.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CategoryNode;
class CategoryPanel;
class CategoryTree;
class MasterEditor;
class MasterList;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// A text made from the list's current row: a statement, a query, a log line.
using RowText = std::function<QString(const zd::ClientDataSet& row)>;

// A use check of a delete: a count query over the tables that refer to the row; a count above 0
// shows the message and nothing is deleted.
struct UseCheck
{
    RowText countSql;
    QString message;
};

// How a row is deleted: the question, the use checks in order, the statement text (one or more
// statements, run as one) and the operation log's line, written only when the delete succeeded.
struct ListDeletion
{
    QString question;
    QList<UseCheck> useChecks;
    RowText statements;
    RowText logLine; // none: no log line
};

// The category tree of a list: its table and the column of the items that holds the category.
struct ListCategory
{
    QString table;      // "Services_Lb"
    QString itemColumn; // "Services.Services_Lb"
};

// Makes the list's editor; the list shows it modally and deletes it.
using EditorFactory = std::function<MasterEditor*(MasterList& list)>;

// What makes a master-data list window of its kind.
struct MasterListConfig
{
    QString name;    // control name and "Grid.ini" section: "F_B_Services"
    QString caption; // "服务项目设置"
    // The base query and the conditions it always has ("Card_Name<>''"), joined by "and".
    QString baseQuery;
    QStringList fixedConditions;
    // The disabled flag: unless the box is ticked, "<column>=0". No box when empty.
    QString disabledColumn;
    QString disabledBoxCaption; // "显示禁用项目"
    // The search box: the text contained in any of the columns. No search bar when empty.
    QStringList searchColumns;
    QString searchLabel; // "项目编号或名称："
    QString searchHint;
    bool queryOnOpen = false;
    QList<zd::GridColumn> columns;
    QString statusText; // "F2-增加项目 F3-修改项目 ..."
    QString printTitle; // "服务项目表"
    // The field of the row's code: a changed row is found again by it.
    QString keyField;
    ListDeletion deletion;
    // A category tree on the left; none when its table is empty.
    ListCategory category;
    bool import = false; // "导入" and F7
    EditorFactory editor;
};

// The master-data list window: a maximised window with a tool bar, a search bar, the grid over
// one dataset (layout kept in "Grid.ini"), a status bar naming the keys and the grid's pop-up
// menu; optionally a category tree on the left. Esc closes, F2 adds, F3 (or a double-click)
// changes, F4 deletes, F5 prints, F6 exports, F7 imports where the window has it. A window is a
// configuration of it; windows with a filter of their own add conditions by overriding
// filterConditions, products override remove and importRecords.
class MasterList : public QDialog
{
    Q_OBJECT
public:
    MasterList(MasterListConfig config, QWidget* parent);

    const MasterListConfig& config() const { return m_config; }

    QToolBar* ToolBar1;
    QAction* ToolButton1;  // 增加 F2
    QAction* ToolButton2;  // 修改 F3
    QAction* ToolButton3;  // 删除 F4
    QAction* ToolButton4;  // 打印 F5
    QAction* ToolButton5;  // 导出 F6
    QAction* ToolButton6;  // 导入 F7; hidden without import
    QAction* ToolButton7;  // 退出 Esc
    QLabel* Label1;        // the search label
    QLineEdit* Edit1;      // the search box
    QPushButton* BitBtn1;  // 查询
    QCheckBox* CheckBox1;  // the show-disabled box; null without a disabled flag
    CategoryPanel* Panel1; // the category tree; null without one
    zd::DataGrid* DBGridEh1;
    zd::ClientDataSet* CDS;
    QMenu* PopupMenu1;
    QStatusBar* StatusBar1;

    // The tree of the category panel; an empty tree without one.
    const CategoryTree& categoryTree() const;

    // The list's query with these conditions after the fixed ones and the disabled condition.
    QString listSql(const QStringList& conditions) const;
    // "查询" (also Enter in the search box and the show-disabled box): the search text and the
    // window's own filter.
    bool query();
    // A category selected in the tree: its items and those of every category below it; the root
    // lists every item. The search text takes no part.
    bool queryCategory(const CategoryNode* node);
    // The last query again (the search query when none ran yet).
    bool refresh();

    // F2: the editor for a new record; when it saved, the list again on its last row.
    void add();
    // F3: the editor on the current row; when it saved, the list again on the same code.
    void change();
    // F4: the question, the use checks, the delete, its log line and the grid row.
    virtual void remove();
    void print();
    void exportGrid();
    virtual void importRecords() {}

protected:
    // Conditions of the window's own filter, applied by query().
    virtual QStringList filterConditions() const { return {}; }
    // Saves the grid layout.
    void done(int result) override;

private:
    bool load(const QString& sql);
    MasterEditor* createEditor();

    MasterListConfig m_config;
    QString m_lastSql;
};

// A grid column of a list window, with its number format where it has one ("0.00").
zd::GridColumn listColumn(const char* field, const char* title, int width, const char* format = nullptr);
// The columns of a list window: the first gets the footer "记录数：", the second counts the rows.
QList<zd::GridColumn> countedColumns(QList<zd::GridColumn> columns);
