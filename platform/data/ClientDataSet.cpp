/*
 * Keeps a table of records in memory with a cursor, editing, one active index, a filter and a log
 * of changes. m_rows holds every record in natural order, deleted ones too; m_view lists the
 * positions in m_rows that are shown, in index order, and m_cur is a place in m_view. Editing goes
 * from edit(), insert() or append() through setCurrentValue() to post() or cancel(), and moving
 * the cursor ends a pending edit first. Each row's status and original values are the change log,
 * which toPacket() writes out and rowsFromPacket() reads back. Whatever shifts rows in m_rows must
 * renumber m_view as well.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zd {

namespace {

// Lives as long as the program, so that functions returning a reference have something to refer to
// when there is no record or cell.
const QVariant kNull;

const char kNotEditing[] = "Dataset not in edit or insert mode";

// Reads the variant's content in place without checking or converting it: the variant must be
// valid and hold exactly a T, which is why callers test for null and choose T by the field's type.
template <typename T> const T& as(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// Needs only operator<, so it serves numbers, Currency, bool and byte arrays alike; bool puts
// false before true.
template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN after every number, so that sorting stays a strict weak order.
int compareDoubles(double a, double b)
{
    const bool an = std::isnan(a);
    const bool bn = std::isnan(b);
    // Two NaNs count as equal, and one NaN is the greater: with plain < a NaN would seem equal to
    // every number, and std::sort could not work with that.
    if (an || bn)
        return an == bn ? 0 : (an ? 1 : -1);
    return threeWay(a, b);
}

bool sameRow(const PacketRow& a, const PacketRow& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

// Compares one cell for locate(). Null matches null and nothing else. Text must match as a whole
// but without regard to case, so "abc" finds "ABC" and not "abcd". Floats are compared exactly, so
// a NaN is never found.
bool matches(FieldType type, const QVariant& stored, const QVariant& wanted)
{
    if (!stored.isValid() || !wanted.isValid())
        return stored.isValid() == wanted.isValid();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return as<QString>(stored).compare(as<QString>(wanted), Qt::CaseInsensitive) == 0;
    case FieldType::Float:
        return as<double>(stored) == as<double>(wanted);
    default:
        return stored == wanted;
    }
}

// Goes through the definitions in order and hands each problem to `fail`. createDataSet() passes
// one that throws, so the first bad field ends the check before the dataset is touched.
void checkDefs(const QList<FieldDef>& defs, const std::function<void(const QString&)>& fail)
{
    const qsizetype repeated = repeatedFieldName(defs);
    for (qsizetype i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        if (d.name.isEmpty())
            fail(QStringLiteral("A field definition has no name"));
        if (d.size < 0)
            fail(QStringLiteral("Field '%1' has a negative size").arg(d.name));
        if (i == repeated)
            fail(QStringLiteral("Duplicate field name '%1'").arg(d.name));
    }
}

} // namespace

// Looks the column up by name on each call and returns a reference into the row, not a copy. An
// unknown name raises DataSetError.
const QVariant& RecordRef::value(QAnyStringView fieldName) const
{
    const int column = m_owner->fieldIndex(fieldName);
    if (column < 0)
        m_owner->fail(QStringLiteral("Field '%1' not found").arg(fieldName.toString()));
    return (*m_values)[column];
}

// The conversion goes by the field's definition as well as the cell, hence the two lookups by
// name; the other as... methods work the same way.
QString RecordRef::asString(QAnyStringView name) const
{
    return fieldconv::toString(m_owner->fieldByName(name).def(), value(name));
}

qint64 RecordRef::asInteger(QAnyStringView name) const
{
    return fieldconv::toInteger(m_owner->fieldByName(name).def(), value(name));
}

double RecordRef::asFloat(QAnyStringView name) const
{
    return fieldconv::toFloat(m_owner->fieldByName(name).def(), value(name));
}

Currency RecordRef::asCurrency(QAnyStringView name) const
{
    return fieldconv::toCurrency(m_owner->fieldByName(name).def(), value(name));
}

bool RecordRef::asBoolean(QAnyStringView name) const
{
    return fieldconv::toBoolean(m_owner->fieldByName(name).def(), value(name));
}

ClientDataSet::ClientDataSet(QObject* parent)
    : QObject(parent), m_collator(QLocale(QLocale::Chinese, QLocale::China))
{
    // Text is ordered by Chinese collation whatever the system's locale, ignoring case. Digits are
    // compared as characters, so "A10" comes before "A2", and punctuation counts. compareKeys()
    // and sortView() share this collator, which keeps their orders the same.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

ClientDataSet::~ClientDataSet() = default;

QString ClientDataSet::named(const QString& message) const
{
    // Prefixed with the dataset's name, so that a message on screen says which dataset refused.
    const QString name = objectName();
    return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
}

// Does not return: callers go on after it without a return of their own, for example
// fieldByName(), which would otherwise dereference a null pointer.
void ClientDataSet::fail(const QString& message) const
{
    throw DataSetError(named(message));
}

// A type of its own, so that callers can tell a wrong state from other dataset errors.
void ClientDataSet::failNotEditing() const
{
    throw DataSetStateError(named(QString::fromLatin1(kNotEditing)));
}

void ClientDataSet::requireActive() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void ClientDataSet::checkWritable() const
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        failNotEditing();
}

// Returns a reference into the stored row, good only until the rows change. During an edit it
// gives the new, unposted value. An open dataset without a current record gives null.
const QVariant& ClientDataSet::currentValue(int column) const
{
    requireActive();
    if (m_cur < 0)
        return kNull;
    return m_rows[m_view[m_cur]].values[column];
}

// Writes straight into the stored row; the values from before the edit are in m_saved. In the Edit
// and Insert states there is always a current record, since edit() on an empty view inserts one,
// so m_cur needs no check here.
void ClientDataSet::setCurrentValue(int column, QVariant v)
{
    checkWritable();
    m_rows[m_view[m_cur]].values[column] = std::move(v);
    m_modified = true;
    emit rowChanged(m_cur);
}

// Ends a pending edit before the cursor or the view changes: posted if a value was set, otherwise
// cancelled, so a new record nobody filled in disappears. Posting can move or remove the current
// row, so callers take positions only after this call.
void ClientDataSet::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void ClientDataSet::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

void ClientDataSet::notifyCurrent()
{
    // Position and id are both compared. After deleting record 0 the cursor still stands at 0 but
    // on another record, and after a re-sort the same record may stand elsewhere; either must be
    // announced.
    const quint64 id = currentId();
    if (m_cur == m_notifiedRow && id == m_notifiedId)
        return;
    m_notifiedRow = m_cur;
    m_notifiedId = id;
    emit currentChanged(m_cur);
}

// Ids follow a record while its positions in m_rows and m_view change. 0 stands for no record, and
// viewPosOfId() never finds it.
quint64 ClientDataSet::currentId() const
{
    return m_cur >= 0 ? m_rows[m_view[m_cur]].id : 0;
}

int ClientDataSet::viewPosOfId(quint64 id) const
{
    if (id == 0)
        return -1;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_rows[m_view[i]].id == id)
            return int(i);
    return -1;
}

// Only notes the definition; the Field objects are made by createDataSet() or a loaded packet.
void ClientDataSet::addFieldDef(const QString& name, FieldType type, int size)
{
    m_fieldDefs.append(FieldDef{name, type, size});
}

// Keeps the present Field objects when the new definitions are equal in content and order, so that
// pointers to them survive a reload of the same structure. Otherwise all are made anew and old
// pointers become invalid.
void ClientDataSet::rebuildFields(const QList<FieldDef>& defs)
{
    bool same = qsizetype(m_fields.size()) == defs.size();
    for (size_t i = 0; same && i < m_fields.size(); ++i)
        same = m_fields[i]->def() == defs[qsizetype(i)];
    m_fieldDefs = defs;
    if (same)
        return;
    m_fields.clear();
    m_fields.reserve(size_t(defs.size()));
    for (qsizetype i = 0; i < defs.size(); ++i)
        m_fields.push_back(std::unique_ptr<Field>(new Field(this, int(i), defs[i])));
}

// Swaps in new fields and rows for createDataSet() and the packet loaders. A pending edit is
// dropped, not posted. The fields come first because the indexes look up their columns in them,
// and the index is selected before rebuildView() sorts by it.
void ClientDataSet::replaceContent(QList<FieldDef> defs, std::vector<Row> rows, bool keepIndexAndFilter)
{
    emit structureAboutToBeReset();
    m_saved.clear();
    m_modified = false;
    rebuildFields(defs);
    m_rows = std::move(rows);
    if (keepIndexAndFilter) {
        // Kept indexes may name a field that is gone or has become a blob, which addIndex() would
        // refuse too.
        m_indexes.removeIf([this](const IndexDef& d) {
            const Field* f = findField(d.field);
            return !f || f->type() == FieldType::Blob;
        });
        // If the active index was among those removed, the dataset falls back to natural order.
        if (!findIndex(m_indexName))
            m_indexName.clear();
    } else {
        m_indexes.clear();
        m_indexName.clear();
        m_filter = nullptr;
        m_filtered = false;
    }
    selectIndex(findIndex(m_indexName));
    const State before = m_state;
    // Set directly rather than through setState(), so that stateChanged goes out only after
    // structureReset, when fields, rows and view agree again.
    m_state = State::Browse;
    rebuildView(0);
    emit structureReset();
    if (before != m_state)
        emit stateChanged(m_state);
    notifyCurrent();
}

// Also works on an open dataset, whose rows are then thrown away. Indexes and the filter stay, so
// they can be set up before the dataset is created.
void ClientDataSet::createDataSet()
{
    if (m_fieldDefs.isEmpty())
        fail(QStringLiteral("No field definitions to create the dataset from"));
    checkDefs(m_fieldDefs, [this](const QString& m) { fail(m); });
    replaceContent(m_fieldDefs, {}, true);
}

void ClientDataSet::open()
{
    if (active())
        return;
    if (m_fieldDefs.isEmpty())
        fail(QStringLiteral("Missing data packet or field definitions"));
    createDataSet();
}

// Drops rows, change log and any pending edit without posting. Field definitions, indexes and the
// filter stay, so a later open() gives an empty dataset of the same structure.
void ClientDataSet::close()
{
    if (!active())
        return;
    emit structureAboutToBeReset();
    m_rows.clear();
    m_view.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_saved.clear();
    m_modified = false;
    m_state = State::Inactive;
    emit structureReset();
    emit stateChanged(m_state);
    notifyCurrent();
}

// Turns a packet into rows with fresh ids. The live rows go first, in packet order, because the
// change log names them by that position; the deleted ones are appended behind them, where they
// shift nothing.
std::vector<ClientDataSet::Row> ClientDataSet::rowsFromPacket(DataPacket&& packet)
{
    std::vector<Row> rows;
    rows.reserve(size_t(packet.rows.size()) + size_t(packet.changes ? packet.changes->deleted.size() : 0));
    for (PacketRow& values : packet.rows)
        rows.push_back(Row{std::move(values), {}, m_nextId++, RowStatus::Unchanged});
    if (packet.changes) {
        for (int i : packet.changes->inserted)
            rows[size_t(i)].status = RowStatus::Inserted;
        for (ModifiedRow& m : packet.changes->modified) {
            rows[size_t(m.row)].status = RowStatus::Modified;
            rows[size_t(m.row)].original = std::move(m.original);
        }
        for (PacketRow& values : packet.changes->deleted)
            rows.push_back(Row{std::move(values), {}, m_nextId++, RowStatus::Deleted});
    }
    return rows;
}

void ClientDataSet::loadPacket(const DataPacket& packet)
{
    DataPacket copy = packet;
    loadPacket(std::move(copy));
}

// The present content is replaced only in the last step, so an exception from validation or
// conversion leaves the old rows as they were. The fields are moved out before the rest of the
// packet is given away.
void ClientDataSet::loadPacket(DataPacket&& packet)
{
    packet.validate();
    QList<FieldDef> defs = std::move(packet.fields);
    std::vector<Row> rows = rowsFromPacket(std::move(packet));
    replaceContent(std::move(defs), std::move(rows), false);
}

void ClientDataSet::loadPacketBytes(QByteArrayView cbor)
{
    // Read packets hold only values of their fields' types: no second check of every value.
    DataPacket packet = DataPacket::fromCborBytes(cbor);
    QList<FieldDef> defs = std::move(packet.fields);
    std::vector<Row> rows = rowsFromPacket(std::move(packet));
    replaceContent(std::move(defs), std::move(rows), false);
}

// Writes the posted state in natural order, whatever filter or index is active. An unposted edit
// is left out: the edited row goes out with its saved values and a row still being inserted not at
// all.
DataPacket ClientDataSet::toPacket(bool withChanges) const
{
    DataPacket p;
    if (withChanges)
        p.changes = ChangeLog{};
    // A closed dataset still gives its structure, with an empty change log if one was asked for.
    if (!active()) {
        p.fields = m_fieldDefs;
        return p;
    }
    for (const auto& f : m_fields)
        p.fields.append(f->def());
    const int editing = m_state == State::Edit ? m_view[m_cur] : -1;
    const int inserting = m_state == State::Insert ? m_view[m_cur] : -1;
    p.rows.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.status == RowStatus::Deleted) {
            if (withChanges)
                p.changes->deleted.append(row.values);
            continue;
        }
        if (int(i) == inserting)
            continue;
        // The change log needs positions in the packet, which differ from those in m_rows once a
        // row was left out. With rows A, deleted B and modified C, C is row 2 here but position 1
        // in the packet.
        const int pos = int(p.rows.size());
        p.rows.append(int(i) == editing ? m_saved : row.values);
        if (!withChanges)
            continue;
        if (row.status == RowStatus::Inserted)
            p.changes->inserted.append(pos);
        else if (row.status == RowStatus::Modified)
            p.changes->modified.append(ModifiedRow{pos, row.original});
    }
    return p;
}

Field& ClientDataSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return *m_fields[size_t(index)];
}

int ClientDataSet::fieldIndex(QAnyStringView name) const
{
    // A scan, without a folded copy of the name or a hash of it: a dataset has a few dozen fields,
    // and UTF-16 or Latin-1 names equal without regard to case have the same length.
    return name.visit([this, name](auto view) {
        using View = std::decay_t<decltype(view)>;
        // Other encodings, such as UTF-8, may need a different number of units for the same name,
        // so for them the length test is left out.
        constexpr bool sized = std::is_same_v<View, QStringView> || std::is_same_v<View, QLatin1StringView>;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const QString& own = m_fields[i]->name();
            if ((!sized || own.size() == view.size()) &&
                QAnyStringView::compare(own, name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    });
}

Field* ClientDataSet::findField(QAnyStringView name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field& ClientDataSet::fieldByName(QAnyStringView name) const
{
    Field* f = findField(name);
    if (!f)
        fail(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return *f;
}

QList<Field*> ClientDataSet::fields() const
{
    QList<Field*> out;
    for (const auto& f : m_fields)
        out.append(f.get());
    return out;
}

void ClientDataSet::first()
{
    requireActive();
    checkBrowseMode();
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyCurrent();
}

void ClientDataSet::last()
{
    requireActive();
    checkBrowseMode();
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    notifyCurrent();
}

// On the last record the cursor stays where it is and only eof is set, so a loop runs until eof
// after having seen that record. prior() does the same with bof at the first.
void ClientDataSet::next()
{
    requireActive();
    checkBrowseMode();
    if (m_cur + 1 < int(m_view.size())) {
        ++m_cur;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
    notifyCurrent();
}

void ClientDataSet::prior()
{
    requireActive();
    checkBrowseMode();
    if (m_cur > 0) {
        --m_cur;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
    notifyCurrent();
}

// Counts from 1. A number out of range leaves the cursor alone, though a pending edit has been
// ended by then; the range is tested afterwards because that may change the number of records.
void ClientDataSet::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    m_cur = recNo - 1;
    m_bof = m_eof = false;
    notifyCurrent();
}

bool ClientDataSet::locate(QAnyStringView fieldName, const QVariant& value)
{
    return locate(QStringList{fieldName.toString()}, QVariantList{value});
}

// Scans the view in its order for the first record where every field matches; filtered-out and
// deleted rows are not found. Without a match the cursor stays on its record.
bool ClientDataSet::locate(const QStringList& fieldNames, const QVariantList& values)
{
    requireActive();
    if (fieldNames.size() != values.size() || fieldNames.isEmpty())
        fail(QStringLiteral("Locate needs one value for each field"));
    std::vector<const Field*> keys;
    QVariantList wanted;
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        const Field& f = fieldByName(fieldNames[i]);
        keys.push_back(&f);
        try {
            wanted.append(fieldconv::fromVariant(f.def(), values[i]));
        } catch (const std::exception&) {
            // A value that cannot become the field's type matches no record. This answer comes
            // before checkBrowseMode(), so a pending edit stays open.
            return false;
        }
    }
    checkBrowseMode();
    for (size_t pos = 0; pos < m_view.size(); ++pos) {
        const PacketRow& row = m_rows[m_view[pos]].values;
        bool all = true;
        for (size_t k = 0; all && k < keys.size(); ++k)
            all = matches(keys[k]->type(), row[keys[k]->index()], wanted[qsizetype(k)]);
        if (all) {
            m_cur = int(pos);
            m_bof = m_eof = false;
            notifyCurrent();
            return true;
        }
    }
    return false;
}

// Every view entry from pos on moves up by one, which frees the number pos for the new row:
// inserting at 1 turns the view {2, 0, 1} into {3, 0, 2}. The caller adds the new entry.
void ClientDataSet::insertPhysical(int pos, Row row)
{
    m_rows.insert(m_rows.begin() + pos, std::move(row));
    for (int& v : m_view)
        if (v >= pos)
            ++v;
}

// The reverse of insertPhysical(). The view entry for pos itself must be gone already, since it
// would otherwise point at the next row.
void ClientDataSet::erasePhysical(int pos)
{
    m_rows.erase(m_rows.begin() + pos);
    for (int& v : m_view)
        if (v > pos)
            --v;
}

void ClientDataSet::append()
{
    requireActive();
    checkBrowseMode();
    // Remembered by id so that cancel() can return to this record.
    m_beforeInsert = currentId();
    const int pos = int(m_view.size());
    emit rowsAboutToBeInserted(pos, pos);
    // The row counts as Inserted from the start, which is why changeCount() and toPacket() leave
    // it out until it is posted.
    m_rows.push_back(Row{PacketRow(fieldCount()), {}, m_nextId++, RowStatus::Inserted});
    m_view.push_back(int(m_rows.size()) - 1);
    m_cur = pos;
    finishInsert(pos);
}

// The common end of append() and insert(), called with the row in place and m_cur at pos.
// Listeners hear of the row before the state changes to Insert.
void ClientDataSet::finishInsert(int pos)
{
    m_bof = m_eof = false;
    m_modified = false;
    emit rowsInserted(pos, pos);
    setState(State::Insert);
    notifyCurrent();
}

// The new row takes the current record's place both in the view and in m_rows. Under an index this
// place is provisional until post() sorts the record in.
void ClientDataSet::insert()
{
    requireActive();
    checkBrowseMode();
    if (m_view.empty()) {
        append();
        return;
    }
    m_beforeInsert = currentId();
    const int pos = m_cur;
    const int phys = m_view[size_t(pos)];
    emit rowsAboutToBeInserted(pos, pos);
    // insertPhysical() first renumbers the old current row, then its former number enters the view
    // for the new one. With the view {2, 0, 1} and the cursor at 0 the result is {2, 3, 0, 1}.
    insertPhysical(phys, Row{PacketRow(fieldCount()), {}, m_nextId++, RowStatus::Inserted});
    m_view.insert(m_view.begin() + pos, phys);
    finishInsert(pos);
}

// Does nothing when already editing, so that m_saved keeps the values from before the first
// change. On an empty view it starts a new record instead.
void ClientDataSet::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    m_saved = m_rows[m_view[m_cur]].values;
    m_modified = false;
    setState(State::Edit);
}

// Takes the row out of the view only; it stays in m_rows. The caller sets m_cur afterwards.
void ClientDataSet::removeFromView(int viewPos)
{
    emit rowsAboutToBeRemoved(viewPos, viewPos);
    m_view.erase(m_view.begin() + viewPos);
    emit rowsRemoved(viewPos, viewPos);
}

void ClientDataSet::post()
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        failNotEditing();
    const int phys = m_view[m_cur];
    Row& row = m_rows[phys];
    // The filter is the caller's function and may throw, so it runs before anything changes: the
    // edit then stays open with its values.
    const bool stays = !filterActive() || passes(row);
    // The original values are stored at the first real change and kept through later ones; a row
    // edited back to them counts as unchanged again. Inserted rows stay Inserted, because there is
    // no earlier version to log.
    if (m_state == State::Edit) {
        if (row.status == RowStatus::Unchanged && !sameRow(row.values, m_saved)) {
            row.original = m_saved;
            row.status = RowStatus::Modified;
        } else if (row.status == RowStatus::Modified && sameRow(row.values, row.original)) {
            row.original.clear();
            row.status = RowStatus::Unchanged;
        }
    }
    m_saved.clear();
    m_modified = false;
    setState(State::Browse);
    m_bof = m_eof = false;
    // The posted record no longer passes the filter and leaves the view; the cursor goes to the
    // one after it. If it was the last of three, the cursor lands on position 1 with eof set, so a
    // forward scan ends.
    if (!stays) {
        const int pos = m_cur;
        removeFromView(pos);
        m_cur = std::min(pos, int(m_view.size()) - 1);
        m_eof = pos >= int(m_view.size());
    } else if (m_indexColumn >= 0) {
        placeInView(phys);
    } else {
        emit rowChanged(m_cur);
    }
    notifyCurrent();
}

// Moves the current record, just posted, to its place in the index.
void ClientDataSet::placeInView(int phys)
{
    // The record is taken out for the search, because std::lower_bound needs the remaining view
    // sorted and the new key may break that. It is then put back, so that the signals below
    // describe each step from the old arrangement.
    const int from = m_cur;
    m_view.erase(m_view.begin() + from);
    const auto at = std::lower_bound(m_view.begin(), m_view.end(), phys,
                                     [this](int a, int b) { return indexLess(a, b); });
    // Counted without the record itself, so it is also its final position. In a view of four, a
    // record at 0 that belongs after two others gets 2.
    const int to = int(at - m_view.begin());
    m_view.insert(m_view.begin() + from, phys);
    if (to == from) {
        emit rowChanged(from);
        return;
    }
    removeFromView(from);
    // Keeps the cursor on an existing record while listeners handle the signals between removal
    // and insertion.
    m_cur = std::min(from, int(m_view.size()) - 1);
    emit rowsAboutToBeInserted(to, to);
    m_view.insert(m_view.begin() + to, phys);
    m_cur = to;
    emit rowsInserted(to, to);
}

void ClientDataSet::cancel()
{
    if (m_state == State::Insert) {
        const int pos = m_cur;
        const int phys = m_view[size_t(pos)];
        // The view entry goes first, as erasePhysical() requires.
        removeFromView(pos);
        erasePhysical(phys);
        // Searched by id, because positions have shifted. If there was no earlier record, the
        // cursor takes the nearest place, or -1 in an empty view.
        const int back = viewPosOfId(m_beforeInsert);
        m_cur = back >= 0 ? back : std::min(pos, int(m_view.size()) - 1);
    } else if (m_state == State::Edit) {
        m_rows[m_view[m_cur]].values = m_saved;
        emit rowChanged(m_cur);
    } else {
        return;
    }
    m_saved.clear();
    m_modified = false;
    m_bof = m_eof = m_view.empty();
    setState(State::Browse);
    notifyCurrent();
}

// Deletes the current record. A record still being inserted is simply cancelled, and unposted
// changes to an existing one are dropped first.
void ClientDataSet::del()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_view.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const int pos = m_cur;
    const int phys = m_view[size_t(pos)];
    emit rowsAboutToBeRemoved(pos, pos);
    m_view.erase(m_view.begin() + pos);
    Row& row = m_rows[phys];
    // A row added since loading disappears without a trace. Others stay in m_rows marked Deleted,
    // so that the change log can report them and cancelUpdates() can bring them back.
    if (row.status == RowStatus::Inserted) {
        erasePhysical(phys);
    } else {
        // The log must hold the values as they were loaded, not those of a later edit.
        if (row.status == RowStatus::Modified) {
            row.values = std::move(row.original);
            row.original = {};
        }
        row.status = RowStatus::Deleted;
    }
    emit rowsRemoved(pos, pos);
    // Deleting the last record leaves the cursor at the end, so that a scan that deletes stops.
    m_eof = pos >= int(m_view.size());
    m_bof = m_view.empty();
    m_cur = std::min(pos, int(m_view.size()) - 1);
    notifyCurrent();
}

// Gives the status as of the last post: changes to an existing record that are still being typed
// do not show. Deleted rows cannot be current, as the view leaves them out.
ClientDataSet::UpdateStatus ClientDataSet::updateStatus() const
{
    if (m_cur < 0)
        return UpdateStatus::Unmodified;
    switch (m_rows[m_view[m_cur]].status) {
    case RowStatus::Inserted:
        return UpdateStatus::Inserted;
    case RowStatus::Modified:
        return UpdateStatus::Modified;
    default:
        return UpdateStatus::Unmodified;
    }
}

// Throws away all rows together with the change log and any pending edit. Unlike del() it leaves
// no Deleted rows behind, so the next packet does not report them.
void ClientDataSet::emptyDataSet()
{
    requireActive();
    emit rowsAboutToBeReset();
    m_rows.clear();
    m_view.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_saved.clear();
    m_modified = false;
    emit rowsReset();
    setState(State::Browse);
    notifyCurrent();
}

// The pointer refers into m_indexes and is good only until that list changes. An empty name means
// natural order and gives null.
const ClientDataSet::IndexDef* ClientDataSet::findIndex(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const IndexDef& d : m_indexes)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Stores the column number so that comparisons need no lookup by name; it must run again whenever
// the fields or the active index change. -1 means natural order.
void ClientDataSet::selectIndex(const IndexDef* def)
{
    m_indexColumn = def ? fieldIndex(def->field) : -1;
    m_indexDescending = def && def->descending;
}

// An existing index of that name, without regard to case, is replaced in place. The definition
// keeps the field's own spelling of its name.
void ClientDataSet::addIndex(const QString& name, const QString& fieldName, bool descending)
{
    if (name.isEmpty())
        fail(QStringLiteral("An index needs a name"));
    const Field& f = fieldByName(fieldName);
    if (f.type() == FieldType::Blob)
        fail(QStringLiteral("Cannot index the blob field '%1'").arg(f.name()));
    const IndexDef def{name, f.name(), descending};
    auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                           [&](const IndexDef& d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexes.end()) {
        m_indexes.append(def);
        return;
    }
    *it = def;
    // The active index has a new definition, so the view is sorted again by it.
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
        setIndexName(name);
}

void ClientDataSet::deleteIndex(const QString& name)
{
    const IndexDef* def = findIndex(name);
    if (!def)
        fail(QStringLiteral("Index '%1' not found").arg(name));
    // The dataset goes back to natural order before the definition is removed, so that m_indexName
    // never names a missing index.
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
        setIndexName(QString());
    m_indexes.removeIf([&](const IndexDef& d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QStringList ClientDataSet::indexNames() const
{
    QStringList names;
    for (const IndexDef& d : m_indexes)
        names.append(d.name);
    return names;
}

// An unknown name is refused before anything changes. On a closed dataset the choice is only
// remembered. An empty name selects natural order.
void ClientDataSet::setIndexName(const QString& name)
{
    const IndexDef* def = findIndex(name);
    if (!name.isEmpty() && !def)
        fail(QStringLiteral("Index '%1' not found").arg(name));
    // A pending edit must be posted while the old index still holds: placeInView() searches a view
    // that is sorted by it.
    if (active())
        checkBrowseMode();
    m_indexName = def ? def->name : QString();
    selectIndex(def);
    if (!active())
        return;
    const quint64 keep = currentId();
    emit rowsAboutToBeReset();
    rebuildView(keep);
    emit rowsReset();
    notifyCurrent();
}

// Compares two cells of the index column, null below everything else. It must give the same order
// as sortView(), because placeInView() uses it to search a view sorted there.
int ClientDataSet::compareKeys(const QVariant& a, const QVariant& b) const
{
    const bool an = !a.isValid();
    const bool bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (m_fields[size_t(m_indexColumn)]->type()) {
    case FieldType::String:
    case FieldType::Memo:
        return m_collator.compare(as<QString>(a), as<QString>(b));
    case FieldType::Integer:
        return threeWay(as<qint64>(a), as<qint64>(b));
    case FieldType::Float:
        return compareDoubles(as<double>(a), as<double>(b));
    case FieldType::Currency:
        return threeWay(as<Currency>(a), as<Currency>(b));
    case FieldType::Boolean:
        return threeWay(as<bool>(a), as<bool>(b));
    case FieldType::Blob:
        return threeWay(as<QByteArray>(a), as<QByteArray>(b));
    }
    return 0;
}

// Only the keys are reversed for a descending index, so nulls come last there; equal keys keep
// natural order either way. No two rows tie, which gives each record exactly one place.
bool ClientDataSet::indexLess(int a, int b) const
{
    const int c =
        compareKeys(m_rows[size_t(a)].values[m_indexColumn], m_rows[size_t(b)].values[m_indexColumn]);
    if (c != 0)
        return m_indexDescending ? c > 0 : c < 0;
    return a < b;
}

namespace {

// Sorts view positions by keys pulled out once, so that comparisons touch a compact array. Nulls
// are the smallest keys; ties keep natural order in both directions.
template <typename Key, typename Extract, typename Compare>
void sortByKeys(std::vector<int>& view, bool descending, Extract extract, Compare compare)
{
    struct Entry
    {
        // Empty for a null cell.
        std::optional<Key> key;
        int phys;
    };
    std::vector<Entry> entries;
    entries.reserve(view.size());
    for (int phys : view)
        entries.push_back(Entry{extract(phys), phys});
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int c = 0;
        if (!a.key || !b.key)
            c = bool(a.key) == bool(b.key) ? 0 : (!a.key ? -1 : 1);
        else
            c = compare(*a.key, *b.key);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // Makes the order complete, so std::sort, which is not stable, still gives a fixed result.
        return a.phys < b.phys;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        view[i] = entries[i].phys;
}

} // namespace

void ClientDataSet::sortView()
{
    const int col = m_indexColumn;
    const auto cell = [&](int phys) -> const QVariant& { return m_rows[size_t(phys)].values[col]; };
    // The argument only carries the type to read the cells as; its value is not used.
    const auto key = [&](auto tag) {
        using T = decltype(tag);
        return [&](int phys) -> std::optional<T> {
            const QVariant& v = cell(phys);
            return v.isValid() ? std::optional<T>(as<T>(v)) : std::nullopt;
        };
    };
    switch (m_fields[size_t(col)]->type()) {
    case FieldType::String:
    case FieldType::Memo: {
        // Collation keys once per row rather than a collation per comparison; the entries point at
        // them, since the keys themselves are costly to move.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(m_view.size());
        for (int phys : m_view) {
            const QVariant& v = cell(phys);
            if (v.isValid())
                keys.push_back(m_collator.sortKey(as<QString>(v)));
        }
        // Relies on sortByKeys() calling extract once for each row, in view order, before it
        // sorts. That is the order the keys were built in, and null cells are skipped in both
        // places, so next always meets the row's own key.
        size_t next = 0;
        sortByKeys<const QCollatorSortKey*>(
            m_view, m_indexDescending,
            [&](int phys) -> std::optional<const QCollatorSortKey*> {
                if (!cell(phys).isValid())
                    return std::nullopt;
                return &keys[next++];
            },
            [](const QCollatorSortKey* a, const QCollatorSortKey* b) { return a->compare(*b); });
        break;
    }
    case FieldType::Integer:
        sortByKeys<qint64>(m_view, m_indexDescending, key(qint64()), threeWay<qint64>);
        break;
    case FieldType::Float:
        sortByKeys<double>(m_view, m_indexDescending, key(double()), compareDoubles);
        break;
    case FieldType::Currency:
        sortByKeys<Currency>(m_view, m_indexDescending, key(Currency()), threeWay<Currency>);
        break;
    case FieldType::Boolean:
        sortByKeys<bool>(m_view, m_indexDescending, key(bool()), threeWay<bool>);
        break;
    case FieldType::Blob:
        sortByKeys<QByteArray>(m_view, m_indexDescending, key(QByteArray()), threeWay<QByteArray>);
        break;
    }
}

// Callers ask filterActive() first, since m_filter may be empty. The filter sees the row's present
// values, unposted ones too.
bool ClientDataSet::passes(const Row& row) const
{
    return m_filter(RecordRef(*this, row.values));
}

// Ends a reset that the caller opened with rowsAboutToBeReset; rowsReset therefore goes out on the
// failing path too. The exception is then passed on. What dropFilter does is up to the caller:
// setFiltered() switches filtering off but keeps the function, the others discard it.
void ClientDataSet::finishReset(quint64 keepId, const std::function<void()>& dropFilter)
{
    try {
        rebuildView(keepId);
    } catch (...) {
        // A filter that throws is switched off, so the view still shows every row.
        dropFilter();
        rebuildView(keepId);
        emit rowsReset();
        throw;
    }
    emit rowsReset();
    notifyCurrent();
}

// Lists the rows that are not deleted and pass the filter, then sorts them if an index is active.
// The cursor returns to the record with keepId; if that is 0 or no longer shown, it goes to the
// first record with bof set.
void ClientDataSet::rebuildView(quint64 keepId)
{
    std::vector<int> view;
    view.reserve(m_rows.size());
    const bool filtering = filterActive();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].status != RowStatus::Deleted && (!filtering || passes(m_rows[i])))
            view.push_back(int(i));
    // The new list replaces the old one only now, so a filter that throws above leaves m_view as
    // it was.
    m_view.swap(view);
    if (m_indexColumn >= 0)
        sortView();
    const int pos = viewPosOfId(keepId);
    m_cur = pos >= 0 ? pos : (m_view.empty() ? -1 : 0);
    m_bof = pos < 0;
    m_eof = m_view.empty();
}

void ClientDataSet::setFilter(RowFilter filter)
{
    // A pending edit is ended only if the view will change; while filtering is off the function is
    // just stored.
    if (active() && m_filtered)
        checkBrowseMode();
    m_filter = std::move(filter);
    if (!active() || !m_filtered)
        return;
    // Taken after the edit has ended, which may have moved the cursor.
    const quint64 keep = currentId();
    emit rowsAboutToBeReset();
    finishReset(keep, [this] { m_filter = nullptr; });
}

void ClientDataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active())
        checkBrowseMode();
    m_filtered = on;
    if (!active())
        return;
    // By id, so the cursor stays on its record if that is still shown.
    const quint64 keep = currentId();
    emit rowsAboutToBeReset();
    finishReset(keep, [this] { m_filtered = false; });
}

int ClientDataSet::changeCount() const
{
    int n = 0;
    for (const Row& r : m_rows)
        if (r.status != RowStatus::Unchanged)
            ++n;
    // The record being inserted already has the status Inserted but does not count before it is
    // posted.
    return m_state == State::Insert ? n - 1 : n;
}

// Makes the present values the new base: deleted rows go for good and all others count as
// unchanged. What the view shows and its order stay the same, so no reset is signalled.
void ClientDataSet::mergeChangeLog()
{
    requireActive();
    checkBrowseMode();
    std::vector<int> moved(m_rows.size(), -1);
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.status == RowStatus::Deleted)
            continue;
        r.status = RowStatus::Unchanged;
        r.original.clear();
        moved[i] = int(kept.size());
        kept.push_back(std::move(r));
    }
    m_rows.swap(kept);
    // The view never lists a deleted row, so no entry becomes -1. With B deleted out of A, B, C,
    // moved is {0, -1, 1}, and the view {2, 0} becomes {1, 0}.
    for (int& v : m_view)
        v = moved[size_t(v)];
}

// Goes back to the rows as last loaded or merged: added ones go, changed ones get their original
// values and deleted ones return. Unposted changes are dropped first.
void ClientDataSet::cancelUpdates()
{
    requireActive();
    cancel();
    // Read before the rows are moved, while m_view still fits them. If the current record was an
    // added one, the cursor ends on the first record.
    const quint64 keep = currentId();
    std::vector<Row> restored;
    restored.reserve(m_rows.size());
    for (Row& r : m_rows) {
        if (r.status == RowStatus::Inserted)
            continue;
        if (r.status == RowStatus::Modified)
            r.values = std::move(r.original);
        r.original = {};
        r.status = RowStatus::Unchanged;
        restored.push_back(std::move(r));
    }
    emit rowsAboutToBeReset();
    m_rows.swap(restored);
    // The old entries are positions in the former m_rows and mean nothing in the new one.
    m_view.clear();
    finishReset(keep, [this] { m_filter = nullptr; });
}

// Reads any shown cell without moving the cursor or ending an edit. Positions out of range give
// null rather than an error; the reference is good only until the rows change.
const QVariant& ClientDataSet::value(int viewRow, int column) const
{
    if (viewRow < 0 || viewRow >= int(m_view.size()) || column < 0 || column >= fieldCount())
        return kNull;
    return m_rows[size_t(m_view[size_t(viewRow)])].values[column];
}

// Raises an error where value() would give null. viewRow counts from 0 but the message from 1,
// like setRecNo().
RecordRef ClientDataSet::record(int viewRow) const
{
    if (viewRow < 0 || viewRow >= int(m_view.size()))
        fail(QStringLiteral("Record %1 is outside the dataset's %2 records")
                 .arg(viewRow + 1)
                 .arg(m_view.size()));
    return RecordRef(*this, m_rows[size_t(m_view[size_t(viewRow)])].values);
}

} // namespace zd
