#pragma once

#include "platform/data/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace zd {

// What a column's footer cell shows.
enum class FooterKind
{
    None,
    Text,  // GridColumn::footerText
    Count, // the records of the view
    Sum    // the column's field over the records of the view, as money
};

// One column of a grid: which field it shows and how. A column whose field the dataset lacks shows
// nothing. Width, visibility and order belong to the grid once the column is added.
struct GridColumn
{
    QString fieldName;
    QString title;
    int width = 80; // pixels
    bool visible = true;
    // A number pattern ("0.00", "#,##0.00", "0.00元"; sections "pos;neg;zero"); empty: the field's own.
    QString displayFormat;
    bool readOnly = false;
    // Shows a tick for a non-Boolean field (non-zero, "1" or "True"); Boolean fields always do.
    bool checkBox = false;
    // Choices offered by the cell editor of an editable grid.
    QStringList pickList;
    int dropDownRows = 7;
    int dropDownWidth = 0;                  // 0: as wide as the cell
    std::optional<Qt::Alignment> alignment; // none: numbers right, ticks centred, text left
    FooterKind footerKind = FooterKind::None;
    QString footerText;
    QString footerFormat; // empty: displayFormat, else the field type's own
};

// Formats a number by a display pattern: '0' a digit, '#' a digit shown when it counts, '.' the
// decimal point, ',' in the integer part groups thousands; quoted or other characters are literal.
// Rounds half away from zero, exactly for money and integers. An empty pattern gives the value's
// shortest text. A value that is not a number gives "".
QString formatNumber(const QVariant& value, const QString& pattern);

// A table model over a ClientDataSet: rows are the dataset's view rows, columns the grid columns.
// It reads values from the dataset on demand and holds no copy of the rows, so a dataset of any
// size costs nothing to show. Edits go to the dataset's current record and are posted at once.
// The dataset is not owned and may be replaced or destroyed at any time.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role
    {
        // The stored value of the cell (QVariant as the dataset holds it).
        ValueRole = Qt::UserRole + 1,
        // Of a vertical header section: true for the dataset's current record.
        CurrentRowRole
    };

    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_dataSet; }

    // With no columns given, the model shows one column per field of the dataset, rebuilt whenever
    // the dataset's structure changes.
    void setColumns(const QList<GridColumn>& columns);
    int addColumn(const GridColumn& column);
    void setColumn(int column, const GridColumn& definition);
    const GridColumn& column(int column) const { return m_columns.at(column); }
    const QList<GridColumn>& columns() const { return m_columns; }
    bool autoColumns() const { return m_auto; }
    // First column showing this field (case-insensitive), or -1.
    int findColumn(const QString& fieldName) const;

    // The dataset column of a grid column, or -1 when the dataset is closed or lacks the field.
    int fieldIndex(int column) const;
    Field* columnField(int column) const;
    bool isCheckColumn(int column) const;

    // What the cell shows as text (ticks as "√" or ""), for print, export and find.
    QString displayText(int row, int column) const;
    QVariant cellValue(int row, int column) const;
    bool isChecked(int row, int column) const;

    // Footers are kept for every column, hidden ones too, and recounted lazily after changes.
    QString footerDisplayText(int column) const;
    // Count: qint64; Sum: Currency; Text: QString; None or no field: invalid.
    QVariant footerValue(int column) const;
    bool hasFooters() const;

    // True while the model passes on a change of the dataset's rows or structure: views must not
    // move the dataset's cursor from what they do meanwhile.
    bool changing() const { return m_changing > 0; }

    void setEditable(bool on);
    bool editable() const { return m_editable; }
    void setHints(bool on) { m_hints = on; }
    bool hints() const { return m_hints; }

    // Searches from startRow downwards, then from the top, for a cell whose text contains (or, with
    // wholeCell, equals) the text; only the given columns. The row, or -1.
    int findRow(const QString& text, const QList<int>& columns, int startRow, bool wholeCell,
                Qt::CaseSensitivity cs) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's cursor moved to this view row (-1 for none).
    void currentRowChanged(int row);
    // The dataset's edit state changed.
    void dataSetStateChanged();
    // Footer values may have changed.
    void footersChanged();
    // Columns were rebuilt from the dataset's fields.
    void autoColumnsRebuilt();
    // The dataset was replaced, or its fields and rows were (a new query, open, close).
    void dataSetStructureReset();

private:
    void connectDataSet();
    void resolveFields();
    void rebuildAutoColumns();
    void invalidateFooters();
    void computeFooters() const;
    QString textOf(const QVariant& value, int column, const QString& pattern) const;
    bool writeCell(int row, int column, const QVariant& value);

    QPointer<ClientDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex;
    bool m_auto = true;
    bool m_editable = false;
    bool m_hints = false;
    int m_lastCurrent = -1;
    int m_changing = 0;

    mutable bool m_footersValid = false;
    mutable QList<QVariant> m_footerValues;
};

} // namespace zd
