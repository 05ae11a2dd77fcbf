/*
 * Turns each grid's row height and column settings into two INI values and applies them again
 * later. Saving and restoring both build their keys through columnKeys, so the two sides must keep
 * the same folding, encoding and numbering or old files stop matching. Text read back goes through
 * parseColumns, which drops what it cannot use and leaves -1 for missing numbers, and restore then
 * changes just the settings it got. The window functions repeat this for each grid found inside
 * the window, with the window's object name as the section.
 */
#include "platform/ui/GridLayout.h"

#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/DataGrid.h"

#include <QHash>
#include <QUrl>
#include <QWidget>

namespace zd::GridLayout {

namespace {

// Escaping the comma and colon keeps a field name from splitting an item of the list, since
// parseColumns cuts the text at exactly these characters.
const QByteArray kReserved = QByteArrayLiteral(":,#=;[] ");

QString encodeKey(const QString& key)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(key, QByteArray(), kReserved));
}

QString decodeKey(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The key of each column as written: its field name, folded and encoded, with "#n" for the n-th
// column on the same field ('#' itself is encoded, so a name cannot fake the suffix).
QList<QString> columnKeys(const DataGrid& grid)
{
    QList<QString> keys;
    QHash<QString, int> seen;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const QString name = encodeKey(grid.column(i).fieldName.toLower());
        // The count starts at 0 for an unseen name, so three columns on "qty" get the keys "qty",
        // "qty#2" and "qty#3". The numbers follow the column list, not the display order, so
        // moving columns on screen does not change their keys.
        const int n = ++seen[name];
        keys.append(n == 1 ? name : name + u'#' + QString::number(n));
    }
    return keys;
}

// Grids without an object name share the prefix "Grid", so two of them in one window would use the
// same keys.
QString gridName(const DataGrid& grid)
{
    return grid.objectName().isEmpty() ? QStringLiteral("Grid") : grid.objectName();
}

// One parsed item of the column list. A value of -1 means the file gave no usable number, and
// restore then leaves that setting of the grid as it is.
struct SavedColumn
{
    QString key;
    int width = -1;
    bool visible = true;
    int dropDownWidth = -1;
    int dropDownRows = -1;
};

QList<SavedColumn> parseColumns(const QString& text)
{
    QList<SavedColumn> saved;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        if (parts.isEmpty() || parts[0].isEmpty())
            continue;
        SavedColumn c;
        // Decoded and encoded again, so a file edited by hand with other escapes still matches.
        const QStringList nameAndCount = parts[0].split(u'#');
        c.key = encodeKey(decodeKey(nameAndCount[0]).toLower());
        if (nameAndCount.size() == 2)
            c.key += u'#' + nameAndCount[1];
        bool ok = false;
        // Trailing parts may be absent: "qty:80" sets the width alone, keeps the column visible
        // and leaves both drop-down values at -1.
        if (parts.size() > 1) {
            const int w = parts[1].toInt(&ok);
            if (ok && w >= 0)
                c.width = w;
        }
        // Only "0" hides a column; an empty or unknown value shows it.
        if (parts.size() > 2)
            c.visible = parts[2].trimmed() != u"0";
        if (parts.size() > 3) {
            const int w = parts[3].toInt(&ok);
            if (ok && w >= 0)
                c.dropDownWidth = w;
        }
        if (parts.size() > 4) {
            const int n = parts[4].toInt(&ok);
            if (ok && n > 0)
                c.dropDownRows = n;
        }
        saved.append(c);
    }
    return saved;
}

} // namespace

bool save(const DataGrid& grid, IniFile& ini, const QString& section)
{
    const QList<QString> keys = columnKeys(grid);
    QStringList items;
    for (int logical : grid.displayOrder()) {
        const GridColumn& c = grid.column(logical);
        // Joined, not arg()'d: an encoded name holds '%' sequences of its own.
        items.append(QStringList{keys[logical], QString::number(grid.columnWidth(logical)),
                                 grid.isColumnVisible(logical) ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(c.dropDownWidth), QString::number(c.dropDownRows)}
                         .join(u':'));
    }
    const QString name = gridName(grid);
    // The column list is written only after the row height was written successfully.
    return ini.writeInteger(section, name + QStringLiteral(".RowHeight"), grid.rowHeight()) &&
           ini.writeString(section, name + QStringLiteral(".Columns"), items.join(u','));
}

bool restore(DataGrid& grid, const IniFile& ini, const QString& section)
{
    const QString name = gridName(grid);
    const QString columnsKey = name + QStringLiteral(".Columns");
    const QString heightKey = name + QStringLiteral(".RowHeight");
    const bool hasColumns = ini.valueExists(section, columnsKey);
    const bool hasHeight = ini.valueExists(section, heightKey);
    if (!hasColumns && !hasHeight)
        return false;
    if (hasHeight) {
        const int h = ini.readInteger(section, heightKey, grid.rowHeight());
        // Heights outside 1 to 199 are ignored, so a damaged value cannot make the rows vanish or
        // fill the window.
        if (h > 0 && h < 200)
            grid.setRowHeight(h);
    }
    if (!hasColumns)
        return true;

    const QList<QString> keys = columnKeys(grid);
    QHash<QString, int> byKey;
    for (int i = 0; i < keys.size(); ++i)
        byKey.insert(keys[i], i);

    QList<int> savedOrder;
    QList<bool> known(grid.columnCount(), false);
    for (const SavedColumn& s : parseColumns(ini.readString(section, columnsKey))) {
        const auto it = byKey.constFind(s.key);
        // Unknown columns are skipped, and of two items for the same column the first one wins.
        // Without the second test a column would enter the display order twice.
        if (it == byKey.constEnd() || known[*it])
            continue;
        const int logical = *it;
        known[logical] = true;
        savedOrder.append(logical);
        // A width of 0 passes the parser but is not applied here, so the column keeps the width it
        // has.
        if (s.width > 0)
            grid.setColumnWidth(logical, s.width);
        grid.setColumnVisible(logical, s.visible);
        if (s.dropDownWidth >= 0 || s.dropDownRows > 0) {
            GridColumn c = grid.column(logical);
            if (s.dropDownWidth >= 0)
                c.dropDownWidth = s.dropDownWidth;
            if (s.dropDownRows > 0)
                c.dropDownRows = s.dropDownRows;
            grid.setColumn(logical, c);
        }
    }
    // New columns go back among the saved ones at their own position in the column list.
    QList<int> order = savedOrder;
    // Going upwards through the column list puts each new column at the index equal to its own
    // number, or at the end if the list is still shorter. With four columns and a saved order of
    // 3, 0, 2, the new column 1 is inserted at index 1, giving 3, 1, 0, 2. Afterwards the order
    // names each column exactly once.
    for (int logical = 0; logical < grid.columnCount(); ++logical) {
        if (!known[logical])
            order.insert(qMin<qsizetype>(logical, order.size()), logical);
    }
    grid.setDisplayOrder(order);
    return true;
}

bool saveWindow(const QWidget& window, IniFile& ini)
{
    bool ok = true;
    // save stands before "&& ok" so that the remaining grids are still written after one has
    // failed.
    for (const DataGrid* grid : window.findChildren<DataGrid*>())
        ok = save(*grid, ini, window.objectName()) && ok;
    return ok;
}

void restoreWindow(QWidget& window, const IniFile& ini)
{
    for (DataGrid* grid : window.findChildren<DataGrid*>())
        restore(*grid, ini, window.objectName());
}

bool saveWindow(const QWidget& window)
{
    IniFile ini(SettingsDir::filePath(QString::fromLatin1(SettingsDir::kGrid)));
    return saveWindow(window, ini);
}

void restoreWindow(QWidget& window)
{
    const IniFile ini(SettingsDir::filePath(QString::fromLatin1(SettingsDir::kGrid)));
    restoreWindow(window, ini);
}

} // namespace zd::GridLayout
