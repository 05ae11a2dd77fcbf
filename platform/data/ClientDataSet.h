#pragma once

#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"

#include <QAnyStringView>
#include <QCollator>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zd {

class ClientDataSet;

// One record of a dataset, read without moving its cursor (filters and grids use it).
class RecordRef
{
public:
    RecordRef(const ClientDataSet& owner, const PacketRow& values) : m_owner(&owner), m_values(&values) {}

    const QVariant& value(int column) const { return (*m_values)[column]; }
    // Throws DataSetError when the dataset has no such field. Names are looked up without regard to
    // case, here and everywhere a dataset takes a field name.
    const QVariant& value(QAnyStringView fieldName) const;
    bool isNull(QAnyStringView fieldName) const { return !value(fieldName).isValid(); }
    QString asString(QAnyStringView fieldName) const;
    qint64 asInteger(QAnyStringView fieldName) const;
    double asFloat(QAnyStringView fieldName) const;
    Currency asCurrency(QAnyStringView fieldName) const;
    bool asBoolean(QAnyStringView fieldName) const;

private:
    const ClientDataSet* m_owner;
    const PacketRow* m_values;
};

// An in-memory table: typed fields, rows, a cursor, edit states, named one-field indexes, a row
// filter and a change log. Rows live in their natural (insertion) order; what the cursor, recNo and
// recordCount see is the view: the rows that pass the filter, in index order when an index is
// selected. Not thread-safe; one thread owns a dataset.
//
// Indexes sort nulls first, numbers as numbers (NaN last), currency as money, false before true, and
// text by the Chinese (pinyin) collation without regard to case, whatever the machine's locale; that
// collation puts Chinese before Latin letters. Equal keys keep their natural order, also in a
// descending index, which is otherwise the exact reverse.
//
// Signal handlers may read the dataset but must not change it.
class ClientDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)
    // Of a record against the last merge of the change log.
    enum class UpdateStatus
    {
        Unmodified,
        Modified,
        Inserted
    };
    using RowFilter = std::function<bool(const RecordRef&)>;

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // Stored field definitions, used by createDataSet() and open(); a packet replaces them.
    const QList<FieldDef>& fieldDefs() const { return m_fieldDefs; }
    void setFieldDefs(const QList<FieldDef>& defs) { m_fieldDefs = defs; }
    void addFieldDef(const QString& name, FieldType type, int size = 0);
    void clearFieldDefs() { m_fieldDefs.clear(); }

    // Opens an empty dataset with the stored definitions, dropping any content and change log.
    // Indexes on fields that still exist, and the filter, are kept.
    void createDataSet();
    // open() on a closed dataset is createDataSet(); close() drops the rows and change log but keeps
    // the definitions, indexes and filter.
    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    State state() const { return m_state; }

    // Replaces field definitions, rows and change log; clears the index and the filter; the cursor
    // goes to the first record. A packet that does not validate throws PacketError and changes nothing.
    void loadPacket(const DataPacket& packet);
    void loadPacket(DataPacket&& packet);
    // The same from a packet's CBOR bytes, each value read once into the dataset's rows.
    void loadPacketBytes(QByteArrayView cbor);
    // The posted content in natural order: an unposted insert is left out, a record being edited
    // gives its values from before edit(). The filter does not apply. A closed dataset gives its
    // definitions and no rows.
    DataPacket toPacket(bool withChanges = false) const;

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) const;
    Field& fieldByName(QAnyStringView name) const;
    Field* findField(QAnyStringView name) const;
    int fieldIndex(QAnyStringView name) const;
    QList<Field*> fields() const;

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof || m_view.empty(); }
    bool bof() const { return m_bof || m_view.empty(); }
    // 1-based position in the view; 0 when the view is empty. setRecNo ignores positions outside it.
    int recNo() const { return m_cur + 1; }
    void setRecNo(int recNo);
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    // Searches the view from its start; moves there and answers true on a match. Text compares
    // without regard to case; a value that cannot be converted to the field's type matches nothing.
    bool locate(QAnyStringView fieldName, const QVariant& value);
    bool locate(const QStringList& fieldNames, const QVariantList& values);

    // append() adds a blank record at the end of the view, insert() before the current record; the
    // record is visible at once and takes its place in the index when posted. edit() on an empty
    // view starts an insert. Moving the cursor posts a modified record and cancels an untouched one.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void del();
    // A field was written since edit(), append() or insert().
    bool modified() const { return m_modified; }
    UpdateStatus updateStatus() const;

    // Removes every row and forgets the change log.
    void emptyDataSet();

    // A name that exists already is redefined. Blob fields cannot be indexed.
    void addIndex(const QString& name, const QString& fieldName, bool descending = false);
    void deleteIndex(const QString& name);
    QStringList indexNames() const;
    // Selecting an index keeps the current record; an empty name returns to natural order.
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }

    // The filter is evaluated for every record when set or switched on, and for a record when it is
    // posted: a posted record that fails the filter leaves the view.
    void setFilter(RowFilter filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Records inserted, modified and deleted since the last merge (net: an insert later deleted
    // counts nothing).
    int changeCount() const;
    void mergeChangeLog();
    // Drops inserts, restores modified records and brings deleted ones back.
    void cancelUpdates();

    // A value by view row and column, for models; a null value outside the view.
    const QVariant& value(int viewRow, int column) const;
    RecordRef record(int viewRow) const;
    // The current record's position in the view, or -1.
    int currentRow() const { return m_cur; }

signals:
    // Field definitions and everything else change (open, close, packets).
    void structureAboutToBeReset();
    void structureReset();
    // The rows of the view change wholesale (index, filter, emptyDataSet, cancelUpdates).
    void rowsAboutToBeReset();
    void rowsReset();
    // View rows first..last, before and after the change.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int viewRow);
    // The cursor is on another record, or its record moved in the view; -1 for none.
    void currentChanged(int viewRow);
    void stateChanged(zd::ClientDataSet::State state);

private:
    friend class Field;
    friend class RecordRef;

    enum class RowStatus : quint8
    {
        Unchanged,
        Inserted,
        Modified,
        Deleted
    };
    struct Row
    {
        PacketRow values;
        PacketRow original; // for Modified: the values at the last merge
        quint64 id = 0;
        RowStatus status = RowStatus::Unchanged;
    };
    struct IndexDef
    {
        QString name;
        QString field;
        bool descending = false;
    };

    QString named(const QString& message) const;
    [[noreturn]] void fail(const QString& message) const;
    [[noreturn]] void failNotEditing() const;
    void requireActive() const;
    void checkWritable() const;
    const QVariant& currentValue(int column) const;
    void setCurrentValue(int column, QVariant v);
    void checkBrowseMode();
    void setState(State s);
    void notifyCurrent();

    void replaceContent(QList<FieldDef> defs, std::vector<Row> rows, bool keepIndexAndFilter);
    void rebuildFields(const QList<FieldDef>& defs);
    std::vector<Row> rowsFromPacket(DataPacket&& packet);
    void rebuildView(quint64 keepId);
    // The new empty row at view position pos is current and being inserted.
    void finishInsert(int pos);
    // The view rebuilt around keepId, then rowsReset; after rowsAboutToBeReset.
    void finishReset(quint64 keepId, const std::function<void()>& dropFilter);
    bool passes(const Row& row) const;
    bool filterActive() const { return m_filtered && m_filter; }
    bool indexLess(int a, int b) const;
    int compareKeys(const QVariant& a, const QVariant& b) const;
    void sortView();
    void insertPhysical(int pos, Row row);
    void erasePhysical(int pos);
    void removeFromView(int viewPos);
    void placeInView(int phys);
    int viewPosOfId(quint64 id) const;
    quint64 currentId() const;
    const IndexDef* findIndex(const QString& name) const;
    void selectIndex(const IndexDef* def);

    QList<FieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<Field>> m_fields;

    std::vector<Row> m_rows;
    std::vector<int> m_view; // view position -> position in m_rows
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    quint64 m_nextId = 1;

    State m_state = State::Inactive;
    PacketRow m_saved;          // the record's values when edit() began
    quint64 m_beforeInsert = 0; // the record that was current when an insert began
    bool m_modified = false;

    QList<IndexDef> m_indexes;
    QString m_indexName;
    int m_indexColumn = -1;
    bool m_indexDescending = false;
    QCollator m_collator;

    RowFilter m_filter;
    bool m_filtered = false;

    int m_notifiedRow = -1;
    quint64 m_notifiedId = 0;
};

} // namespace zd
