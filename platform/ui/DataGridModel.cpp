/*
 * Shows a ClientDataSet as a Qt table model and turns its values into cell, footer and search
 * text. Setting the dataset or the columns refills m_fieldIndex, the column-to-field map that the
 * reading and writing methods go through. The dataset's signals are passed on as the model's own
 * begin and end calls, so the "about to" and "done" signals must arrive in pairs. Edits travel the
 * other way, from setData through writeCell into the dataset's current record. Footer values are
 * cached, dropped on each change and computed again when next read.
 */
#include "platform/ui/DataGridModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zd {

namespace {

// One parsed section of a pattern. "#,##0.0#" gives intMin 1, decMin 1, decMax 2 and grouping,
// with empty prefix and suffix.
struct NumberPattern
{
    QString prefix;
    QString suffix;
    int intMin = 0; // '0's before the point
    int decMin = 0; // '0's after the point
    int decMax = 0; // '0's and '#'s after the point
    bool grouping = false;
    // Set by '0' or '#' only. A section without either is plain text, and applyPattern then
    // returns its literals without the value.
    bool hasDigits = false;
};

// Splits a pattern into its ';' sections, quotes respected.
QStringList patternSections(const QString& pattern)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // The quotes stay in the section text because parsePattern needs them to tell literals
            // from placeholders.
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last section has no ';' behind it, so it is added here. An empty pattern gives one empty
    // section, and sections[0] therefore exists for every pattern.
    sections.append(cur);
    return sections;
}

// Reads a section from left to right in three phases: literals go to the prefix, then placeholders
// are counted, then what follows goes to the suffix. The number cannot resume once it has ended,
// so in "0 0" the second '0' is literal text of the suffix.
NumberPattern parsePattern(const QString& section)
{
    NumberPattern p;
    bool inNumber = false;
    bool afterNumber = false;
    bool afterPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inNumber || afterNumber ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            // A quote inside the number ends it, so the quoted text and what follows belong to the
            // suffix.
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        // '.' and ',' start the number just as digits do, so a literal point or comma ahead of the
        // digits has to be quoted.
        const bool placeholder = c == u'0' || c == u'#' || c == u'.' || c == u',';
        if (placeholder && !afterNumber) {
            inNumber = true;
            p.hasDigits = p.hasDigits || c == u'0' || c == u'#';
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                // A comma after the point is dropped: it neither groups nor shows as text.
                if (!afterPoint)
                    p.grouping = true;
            } else if (afterPoint) {
                // decMin takes the position of the last '0', so a '#' before it becomes a required
                // place too: "0.0#" gives 1 of 2, "0.#0" gives 2 of 2.
                ++p.decMax;
                if (c == u'0')
                    p.decMin = p.decMax;
            } else if (c == u'0') {
                ++p.intMin;
            }
            continue;
        }
        if (inNumber) {
            inNumber = false;
            afterNumber = true;
        }
        (afterNumber ? p.suffix : p.prefix) += c;
    }
    return p;
}

// Fixed-point text of a value with `decimals` places, rounded half away from zero: "-12.50".
std::optional<QString> fixedText(const QVariant& value, int decimals)
{
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Currency>()) {
        const Currency c = value.value<Currency>();
        if (decimals <= 4)
            return c.format(decimals);
        // Places beyond the fourth are filled with '0': for six places the text from format(4)
        // gets "00" appended.
        QString t = c.format(4);
        return t + QString(decimals - 4, u'0');
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // Doubles in this range go through Currency, so they round the same way as money does.
        // More than 4 places, larger values, or a throw from the conversion fall through to
        // QString::number.
        if (decimals <= 4 && std::fabs(d) < 9.0e14) {
            try {
                return Currency::fromDouble(d).format(decimals);
            } catch (const std::exception&) {
            }
        }
        return QString::number(d, 'f', decimals);
    }
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // toLongLong would also accept a text such as "12" or a bool, so these are turned away by type
    // even when the conversion succeeds.
    if (!ok || type == QMetaType::QString || type == QMetaType::Bool || !value.isValid())
        return std::nullopt;
    QString t = QString::number(n);
    if (decimals > 0)
        t += u'.' + QString(decimals, u'0');
    return t;
}

// Gives -1, 0 or 1, and nullopt for what does not count as a number: NaN, text, bool, an invalid
// value or a type not listed here. formatNumber relies on this to filter its input before the
// other helpers see it.
std::optional<int> signOf(const QVariant& value)
{
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Currency>()) {
        const qint64 raw = value.value<Currency>().raw();
        return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return std::nullopt;
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt ||
        type == QMetaType::ULongLong || type == QMetaType::Long || type == QMetaType::Short) {
        const qlonglong n = value.toLongLong();
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    return std::nullopt;
}

// Expects a value that signOf has accepted; what is neither Currency nor floating point is written
// as a 64-bit integer.
QString shortestText(const QVariant& value)
{
    const int type = value.metaType().id();
    if (type == qMetaTypeId<Currency>())
        return value.value<Currency>().toString();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return QString::number(value.toLongLong());
}

// Builds the text from fixedText's digits: it rounds to decMax places, trims optional zeros, pads
// and groups the integer part, then adds sign and literals. With dropSign the section itself has
// to show that the value is negative, as "(0.00)" does.
QString applyPattern(const QVariant& value, const NumberPattern& p, bool dropSign)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    std::optional<QString> fixed = fixedText(value, p.decMax);
    if (!fixed)
        return QString();
    QString text = *fixed;
    bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    QString intPart = text.section(u'.', 0, 0);
    QString frac = text.contains(u'.') ? text.section(u'.', 1) : QString();
    // Only zeros beyond decMin are optional. With "0.0#", 2.50 becomes "2.5" while 2.00 stays
    // "2.0".
    while (frac.size() > p.decMin && frac.endsWith(u'0'))
        frac.chop(1);
    auto allZero = [](const QString& digits) {
        return std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch == u'0'; });
    };
    // Tested after rounding, so that -0.004 under "0.00" gives "0.00" and not "-0.00".
    const bool zero = allZero(intPart) && allZero(frac);
    if (zero || dropSign)
        negative = false;
    // Without a '0' before the point, a lone zero is not shown: "#.##" turns 0.5 into ".5" and 0
    // into an empty text.
    if (intPart == u"0" && p.intMin == 0)
        intPart.clear();
    while (intPart.size() < p.intMin)
        intPart.prepend(u'0');
    // Works from the right so that earlier insertions do not shift later positions: "1234567" gets
    // a comma at 4, then at 1, giving "1,234,567". Stopping at i > 0 keeps "123" free of a leading
    // comma. Padding comes first, so "0,000" shows 5 as "0,005".
    if (p.grouping) {
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    }
    QString number = intPart;
    if (!frac.isEmpty())
        number += u'.' + frac;
    // The sign goes ahead of the prefix: -5 under "$0.00" gives "-$5.00".
    return (negative ? QStringLiteral("-") : QString()) + p.prefix + number + p.suffix;
}

Qt::Alignment defaultAlignment(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        return Qt::AlignRight | Qt::AlignVCenter;
    case FieldType::Boolean:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Only money has a pattern of its own. The empty result for other types makes formatNumber fall
// back to shortestText.
QString defaultPattern(FieldType type)
{
    return type == FieldType::Currency ? QStringLiteral("0.00") : QString();
}

int defaultWidth(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::String:
        // Seven pixels per character plus 8, held between 40 and 200: size 10 gives 78, size 4
        // gives 40 instead of 36, and size 30 gives 200 instead of 218.
        return qBound(40, def.size * 7 + 8, 200);
    case FieldType::Memo:
        return 160;
    case FieldType::Boolean:
        return 50;
    default:
        return 80;
    }
}

} // namespace

// Picks the section by the sign of the unrounded value. An absent or empty section falls back to
// the first, where a negative value gets a "-": -12.5 gives "(12.50)" under "0.00;(0.00)" but
// "-12.50" under "0.00".
QString formatNumber(const QVariant& value, const QString& pattern)
{
    const std::optional<int> sign = signOf(value);
    if (!sign)
        return QString();
    if (pattern.isEmpty())
        return shortestText(value);
    const QStringList sections = patternSections(pattern);
    if (*sign == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return applyPattern(value, parsePattern(sections[2]), true);
    if (*sign < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return applyPattern(value, parsePattern(sections[1]), true);
    return applyPattern(value, parsePattern(sections[0]), false);
}

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel()
{
    // The connected lambdas use this object's members, so they are cut off while those members
    // still exist.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
}

// The old connections go before the pointer changes, so no signal of the former dataset can reach
// the model afterwards. The model's own signals wait until endResetModel, when listeners can read
// the new state.
void DataGridModel::setDataSet(ClientDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    beginResetModel();
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    // Columns have to be rebuilt before resolveFields, which maps the columns it finds at that
    // moment.
    if (m_auto)
        rebuildAutoColumns();
    resolveFields();
    connectDataSet();
    m_lastCurrent = m_dataSet ? m_dataSet->currentRow() : -1;
    endResetModel();
    invalidateFooters();
    if (m_auto)
        emit autoColumnsRebuilt();
    emit dataSetStructureReset();
    emit currentRowChanged(m_lastCurrent);
}

void DataGridModel::connectDataSet()
{
    ClientDataSet* ds = m_dataSet;
    if (!ds)
        return;
    auto& c = m_connections;
    c << connect(ds, &ClientDataSet::structureAboutToBeReset, this, [this] {
        // A counter rather than a flag, so that changing() stays true until the outermost of
        // several nested changes is done.
        ++m_changing;
        beginResetModel();
    });
    c << connect(ds, &ClientDataSet::structureReset, this, [this] {
        const bool rebuilt = m_auto;
        if (m_auto)
            rebuildAutoColumns();
        resolveFields();
        endResetModel();
        // Lowered only after endResetModel, so views reacting to the reset still see changing() as
        // true. qMax keeps the counter at 0 if an end arrives without its start.
        m_changing = qMax(0, m_changing - 1);
        invalidateFooters();
        if (rebuilt)
            emit autoColumnsRebuilt();
        emit dataSetStructureReset();
    });
    // The fields stay the same in a pure row reset, so neither the columns nor m_fieldIndex are
    // touched.
    c << connect(ds, &ClientDataSet::rowsAboutToBeReset, this, [this] {
        ++m_changing;
        beginResetModel();
    });
    c << connect(ds, &ClientDataSet::rowsReset, this, [this] {
        endResetModel();
        m_changing = qMax(0, m_changing - 1);
        invalidateFooters();
    });
    c << connect(ds, &ClientDataSet::rowsAboutToBeInserted, this, [this](int first, int last) {
        ++m_changing;
        // Dataset positions are passed on unchanged because model rows and view rows are the same
        // numbers.
        beginInsertRows(QModelIndex(), first, last);
    });
    c << connect(ds, &ClientDataSet::rowsInserted, this, [this](int, int) {
        endInsertRows();
        m_changing = qMax(0, m_changing - 1);
        invalidateFooters();
    });
    c << connect(ds, &ClientDataSet::rowsAboutToBeRemoved, this, [this](int first, int last) {
        ++m_changing;
        beginRemoveRows(QModelIndex(), first, last);
    });
    c << connect(ds, &ClientDataSet::rowsRemoved, this, [this](int, int) {
        endRemoveRows();
        m_changing = qMax(0, m_changing - 1);
        invalidateFooters();
    });
    c << connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
        if (row < 0 || row >= rowCount())
            return;
        // Without columns there is no last index to name, so only the row header is announced.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
        invalidateFooters();
    });
    c << connect(ds, &ClientDataSet::currentChanged, this, [this](int row) {
        const int rows = rowCount();
        // The row that loses the current mark and the one that gains it both need a repaint. The
        // old row is checked against the present count because it may have been removed since.
        if (m_lastCurrent >= 0 && m_lastCurrent < rows)
            emit headerDataChanged(Qt::Vertical, m_lastCurrent, m_lastCurrent);
        if (row >= 0 && row < rows)
            emit headerDataChanged(Qt::Vertical, row, row);
        m_lastCurrent = row;
        emit currentRowChanged(row);
    });
    c << connect(ds, &ClientDataSet::stateChanged, this, [this] {
        const int row = m_dataSet ? m_dataSet->currentRow() : -1;
        if (row >= 0 && row < rowCount())
            emit headerDataChanged(Qt::Vertical, row, row);
        emit dataSetStateChanged();
    });
    // The dataset part of the object is gone when this fires: only forget it.
    c << connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        // With the pointer null, fieldIndex gives -1 and rowCount gives 0, so nothing that views
        // ask for during the reset calls into the dying object.
        m_dataSet = nullptr;
        m_connections.clear();
        // Columns set by the caller are kept and merely lose their field, so they work again once
        // a dataset with those fields is set.
        if (m_auto)
            m_columns.clear();
        resolveFields();
        m_lastCurrent = -1;
        endResetModel();
        invalidateFooters();
        emit dataSetStructureReset();
    });
}

void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list switches back to automatic columns; any other list switches them off.
    m_auto = columns.isEmpty();
    if (m_auto)
        rebuildAutoColumns();
    resolveFields();
    endResetModel();
    invalidateFooters();
}

int DataGridModel::addColumn(const GridColumn& column)
{
    // The first column added by hand replaces all automatic ones instead of joining them, so its
    // position is 0.
    if (m_auto) {
        setColumns({column});
        return 0;
    }
    const int pos = int(m_columns.size());
    beginInsertColumns(QModelIndex(), pos, pos);
    m_columns.append(column);
    // Has to run before endInsertColumns, as views may read the new column as soon as that call
    // signals them.
    resolveFields();
    endInsertColumns();
    invalidateFooters();
    return pos;
}

// The column must be an existing position. Automatic mode is left as it is, so there the new
// definition lasts only until the columns are next rebuilt.
void DataGridModel::setColumn(int column, const GridColumn& definition)
{
    m_columns[column] = definition;
    resolveFields();
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    invalidateFooters();
}

int DataGridModel::findColumn(const QString& fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Emits nothing itself. Callers run it inside a model reset and follow it with resolveFields,
// since the old map no longer fits. A closed or absent dataset leaves no columns.
void DataGridModel::rebuildAutoColumns()
{
    m_columns.clear();
    if (!m_dataSet || !m_dataSet->active())
        return;
    for (const Field* f : m_dataSet->fields()) {
        GridColumn col;
        col.fieldName = f->name();
        col.title = f->name();
        col.width = defaultWidth(f->def());
        m_columns.append(col);
    }
}

// Keeps m_fieldIndex parallel to m_columns, with one entry per column and -1 where no field is
// found. It must run after every change to the columns or to the dataset's fields.
void DataGridModel::resolveFields()
{
    m_fieldIndex.clear();
    for (const GridColumn& col : std::as_const(m_columns)) {
        int fi = -1;
        if (m_dataSet && m_dataSet->active() && !col.fieldName.isEmpty())
            fi = m_dataSet->fieldIndex(col.fieldName);
        m_fieldIndex.append(fi);
    }
}

int DataGridModel::fieldIndex(int column) const
{
    if (column < 0 || column >= m_fieldIndex.size() || !m_dataSet)
        return -1;
    return m_fieldIndex[column];
}

// Null exactly when fieldIndex gives -1, so callers that have checked one need not check the
// other.
Field* DataGridModel::columnField(int column) const
{
    const int fi = fieldIndex(column);
    return fi < 0 ? nullptr : &m_dataSet->field(fi);
}

bool DataGridModel::isCheckColumn(int column) const
{
    const Field* f = columnField(column);
    if (!f)
        return false;
    // Blobs are left out even if the column asks for ticks.
    return f->type() == FieldType::Boolean || (m_columns[column].checkBox && f->type() != FieldType::Blob);
}

QVariant DataGridModel::cellValue(int row, int column) const
{
    const int fi = fieldIndex(column);
    if (fi < 0 || row < 0 || row >= rowCount())
        return QVariant();
    return m_dataSet->value(row, fi);
}

bool DataGridModel::isChecked(int row, int column) const
{
    const QVariant v = cellValue(row, column);
    // This also covers a column without a field, for which cellValue is invalid, so columnField is
    // not null below.
    if (!v.isValid())
        return false;
    switch (columnField(column)->type()) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Integer:
        return v.toLongLong() != 0;
    case FieldType::Float:
        return v.toDouble() != 0.0;
    case FieldType::Currency:
        return !v.value<Currency>().isZero();
    case FieldType::String:
    case FieldType::Memo: {
        // Surrounding blanks and the case of "true" are ignored, so " TRUE " is ticked while "yes"
        // and "2" are not.
        const QString t = v.toString().trimmed();
        return t == u"1" || t == u"-1" || t.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    case FieldType::Blob:
        return false;
    }
    return false;
}

QString DataGridModel::textOf(const QVariant& value, int column, const QString& pattern) const
{
    if (!value.isValid())
        return QString();
    // Not null here: displayText, the caller, has already turned away columns without a field.
    const Field* f = columnField(column);
    switch (f->type()) {
    case FieldType::String:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        return formatNumber(value, pattern.isEmpty() ? defaultPattern(f->type()) : pattern);
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("√") : QString();
    case FieldType::Blob:
        return QString();
    }
    return QString();
}

QString DataGridModel::displayText(int row, int column) const
{
    if (fieldIndex(column) < 0)
        return QString();
    if (isCheckColumn(column))
        return isChecked(row, column) ? QStringLiteral("√") : QString();
    return textOf(cellValue(row, column), column, m_columns[column].displayFormat);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->active())
        return 0;
    return m_dataSet->recordCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    if (fieldIndex(col) < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Check columns give no text, so a view shows only the box drawn from CheckStateRole and
        // not a "√" beside it.
        return isCheckColumn(col) ? QVariant() : QVariant(displayText(row, col));
    case Qt::EditRole: {
        const Field* f = columnField(col);
        // The editor starts from the stored value as the field converts it; displayFormat plays no
        // part, so grouping or literals of a pattern do not get into the edited text.
        return fieldconv::toString(f->def(), cellValue(row, col));
    }
    case Qt::CheckStateRole:
        if (!isCheckColumn(col))
            return QVariant();
        return isChecked(row, col) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const GridColumn& c = m_columns[col];
        if (c.alignment)
            return int(*c.alignment);
        return int(isCheckColumn(col) ? Qt::AlignCenter : defaultAlignment(columnField(col)->type()));
    }
    case Qt::ToolTipRole:
        if (m_hints && !isCheckColumn(col)) {
            const QString t = displayText(row, col);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        return QVariant();
    case ValueRole:
        return cellValue(row, col);
    default:
        return QVariant();
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field* field = columnField(index.column());
    if (!m_editable || !field || m_columns[index.column()].readOnly || field->type() == FieldType::Blob)
        return f;
    // A cell is either checkable or editable, not both, so a tick is toggled in place and no text
    // editor opens on it.
    return f | (isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

// Uses flags() as its gate, so read-only columns, blobs and a model that is not editable refuse
// writes here too. No dataChanged is emitted from here; that is left to the rowChanged handler in
// connectDataSet.
bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int col = index.column();
    if (role == Qt::CheckStateRole) {
        if (!isCheckColumn(col))
            return false;
        // Only the full Checked state counts as on; a partial one is stored as off.
        const bool on = value.toInt() == Qt::Checked;
        QVariant stored;
        switch (columnField(col)->type()) {
        case FieldType::Boolean:
            stored = on;
            break;
        case FieldType::Integer:
            stored = qint64(on ? 1 : 0);
            break;
        default:
            // Other types get text, which writeCell hands to setAsString. isChecked reads "1" back
            // as ticked.
            stored = on ? QStringLiteral("1") : QStringLiteral("0");
            break;
        }
        return writeCell(index.row(), col, stored);
    }
    if (role != Qt::EditRole || isCheckColumn(col))
        return false;
    return writeCell(index.row(), col, value.toString());
}

// Moves the dataset's cursor to the row, opens the record if needed, writes the field and posts at
// once. Exceptions from these calls end here and become false, so none reaches the view.
bool DataGridModel::writeCell(int row, int column, const QVariant& value)
{
    ClientDataSet* ds = m_dataSet;
    Field* f = columnField(column);
    try {
        // Record numbers count from 1 and model rows from 0, so row 0 is record 1. The position is
        // read again after the move, and if the cursor did not land on the row nothing is written.
        if (ds->recNo() != row + 1)
            ds->setRecNo(row + 1);
        if (ds->recNo() != row + 1)
            return false;
        // Only a record that is merely browsed needs edit(); one already open for editing or
        // insertion takes the value as it is.
        if (ds->state() == ClientDataSet::State::Browse)
            ds->edit();
        if (value.metaType().id() == QMetaType::QString)
            f->setAsString(value.toString());
        else
            f->setValue(value);
        ds->post();
        return true;
    } catch (const std::exception&) {
        // Only an edit is cancelled. A record in any other state, such as one being inserted, is
        // left as it stands.
        if (ds && (ds->state() == ClientDataSet::State::Edit))
            ds->cancel();
        return false;
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        const GridColumn& c = m_columns[section];
        if (role == Qt::DisplayRole)
            return c.title.isEmpty() ? c.fieldName : c.title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // This answer follows the dataset's cursor; the currentChanged handler announces both affected
    // sections when it moves.
    if (role == CurrentRowRole)
        return m_dataSet && m_dataSet->currentRow() == section;
    return QVariant();
}

void DataGridModel::setEditable(bool on)
{
    if (m_editable == on)
        return;
    // flags() changes for the whole grid at once, so a reset makes views ask for everything again.
    beginResetModel();
    m_editable = on;
    endResetModel();
}

bool DataGridModel::hasFooters() const
{
    for (const GridColumn& c : m_columns) {
        if (c.footerKind != FooterKind::None)
            return true;
    }
    return false;
}

// Only marks the cache as stale. Several changes in a row cost one computation at most, when a
// footer is next read.
void DataGridModel::invalidateFooters()
{
    m_footersValid = false;
    emit footersChanged();
}

// Starts with an invalid value for each column and goes through the rows once for all sums
// together. It is const because the cache members are mutable and get filled on reading.
void DataGridModel::computeFooters() const
{
    m_footerValues = QList<QVariant>(m_columns.size());
    const int rows = rowCount();
    struct Sum
    {
        int column;
        int field;
        FieldType type;
        Currency total;
        bool failed = false;
    };
    std::vector<Sum> sums;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int fi = fieldIndex(i);
        switch (m_columns[i].footerKind) {
        case FooterKind::Text:
            m_footerValues[i] = m_columns[i].footerText;
            break;
        case FooterKind::Count:
            m_footerValues[i] = qint64(rows);
            break;
        case FooterKind::Sum:
            if (fi >= 0)
                sums.push_back({i, fi, m_dataSet->field(fi).type(), Currency(), false});
            break;
        case FooterKind::None:
            break;
        }
    }
    if (!sums.empty()) {
        for (int r = 0; r < rows; ++r) {
            for (Sum& s : sums) {
                // Once a column has failed, its remaining rows are skipped, while the other sums
                // carry on.
                if (s.failed)
                    continue;
                const QVariant& v = m_dataSet->value(r, s.field);
                if (!v.isValid())
                    continue;
                try {
                    switch (s.type) {
                    case FieldType::Currency:
                        s.total += v.value<Currency>();
                        break;
                    case FieldType::Integer:
                        s.total += Currency(v.toLongLong());
                        break;
                    case FieldType::Float:
                        // Infinite and NaN values add nothing, just as text that does not parse
                        // adds nothing; neither makes the sum fail.
                        if (std::isfinite(v.toDouble()))
                            s.total += Currency::fromDouble(v.toDouble());
                        break;
                    case FieldType::String:
                    case FieldType::Memo:
                        if (const auto c = Currency::parse(v.toString()))
                            s.total += *c;
                        break;
                    default:
                        break;
                    }
                } catch (const std::exception&) {
                    // One throw while converting or adding gives up the whole column, which then
                    // stays invalid and shows as empty instead of as a partial total.
                    s.failed = true;
                }
            }
        }
        for (const Sum& s : sums) {
            if (!s.failed)
                m_footerValues[s.column] = QVariant::fromValue(s.total);
        }
    }
    m_footersValid = true;
}

QVariant DataGridModel::footerValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    // The size is compared as well because addColumn tells views about the new column before it
    // invalidates the footers, and a read in between would run past the end of the old list.
    if (!m_footersValid || m_footerValues.size() != m_columns.size())
        computeFooters();
    return m_footerValues[column];
}

QString DataGridModel::footerDisplayText(int column) const
{
    const QVariant v = footerValue(column);
    if (!v.isValid())
        return QString();
    const GridColumn& c = m_columns[column];
    switch (c.footerKind) {
    case FooterKind::Text:
        return c.footerText;
    case FooterKind::Count:
        return c.footerFormat.isEmpty() ? QString::number(v.toLongLong()) : formatNumber(v, c.footerFormat);
    case FooterKind::Sum: {
        // The pattern is the footer's own, else the column's, else one by field type. Sums are
        // Currency whatever the field is, so an integer column needs "0" to show no decimals.
        // Other types keep the empty pattern and get the shortest text.
        QString pattern = c.footerFormat.isEmpty() ? c.displayFormat : c.footerFormat;
        if (pattern.isEmpty()) {
            const Field* f = columnField(column);
            if (f && f->type() == FieldType::Currency)
                pattern = QStringLiteral("0.00");
            else if (f && f->type() == FieldType::Integer)
                pattern = QStringLiteral("0");
        }
        return formatNumber(v, pattern);
    }
    case FooterKind::None:
        break;
    }
    return QString();
}

int DataGridModel::findRow(const QString& text, const QList<int>& columns, int startRow, bool wholeCell,
                           Qt::CaseSensitivity cs) const
{
    const int rows = rowCount();
    // An empty text is contained in every cell, so it is treated as not found.
    if (text.isEmpty() || rows == 0)
        return -1;
    startRow = qBound(0, startRow, rows);
    for (int step = 0; step < rows; ++step) {
        // Each row is visited once, wrapping at the end: with 5 rows and startRow 3 the order is
        // 3, 4, 0, 1, 2. A startRow equal to the row count begins at 0.
        const int r = (startRow + step) % rows;
        for (int c : columns) {
            if (fieldIndex(c) < 0)
                continue;
            // Compares what the cell shows and not what is stored, so under "#,##0" the text
            // "1,234" is found and "1234" is not.
            const QString cell = displayText(r, c);
            if (wholeCell ? cell.compare(text, cs) == 0 : cell.contains(text, cs))
                return r;
        }
    }
    return -1;
}

} // namespace zd
