/*
 * Compares ClientDataSet with a deliberately simple model of its rows and change log, using random
 * data. For each seed a random packet is loaded into both, the same random edits are applied to
 * both, and the packets they produce must be equal. The result then goes through CBOR bytes into a
 * second dataset, which must match the first in content, change count and state after merging.
 * Every edit has to be made on the dataset and the model in step, since the model supplies the
 * expected answer.
 */
#include "platform/data/ClientDataSet.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using zd::ClientDataSet;
using zd::Currency;
using zd::DataPacket;
using zd::FieldDef;
using zd::FieldType;
using zd::PacketRow;

namespace {

// All randomness comes from one engine, so a seed replays the same case. Adding, removing or
// reordering a draw changes everything generated after it for that seed.
class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    QList<FieldDef> fields()
    {
        static const FieldType types[] = {FieldType::String, FieldType::Memo,     FieldType::Integer,
                                          FieldType::Float,  FieldType::Currency, FieldType::Boolean,
                                          FieldType::Blob};
        QList<FieldDef> defs;
        QSet<QString> used;
        const int n = between(1, 8);
        // Loops on the number of accepted fields, not on attempts, so a repeated name is drawn
        // again and the packet still gets n distinct fields.
        while (defs.size() < n) {
            QString name;
            const int len = between(1, 6);
            for (int i = 0; i < len; ++i) {
                static const char16_t letters[] = u"abcXYZ_\u4E2D\u6587";
                // Nine letters, indexes 0 to 8; the terminating zero is left out.
                name += QChar(letters[between(0, 8)]);
            }
            if (used.contains(name.toCaseFolded()))
                continue;
            used.insert(name.toCaseFolded());
            const FieldType t = types[between(0, 6)];
            defs.append(FieldDef{name, t, t == FieldType::String ? between(1, 200) : 0});
        }
        return defs;
    }

    QVariant value(FieldType type)
    {
        // About one value in five is null, whatever the type.
        if (chance(0.2))
            return {};
        switch (type) {
        case FieldType::String:
        case FieldType::Memo: {
            // The ninth piece, index 8, is the written \0, so texts may contain embedded zero
            // characters that must survive the trip.
            static const char16_t pieces[] = u"aZ 0.\u4E2D\u6587\u00E9\0";
            QString s;
            const int len = between(0, type == FieldType::Memo ? 60 : 12);
            for (int i = 0; i < len; ++i)
                s += QChar(pieces[between(0, 8)]);
            // Adds a character outside the basic plane, which takes two UTF-16 units.
            if (chance(0.1))
                s += QString::fromUtf8("\xf0\x9f\x98\x80");
            return s;
        }
        case FieldType::Integer:
            return QVariant::fromValue<qint64>(pick<qint64>(
                {0, 1, -1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}));
        case FieldType::Float: {
            if (chance(0.3)) {
                // Includes values that ordinary comparison handles badly: NaN is not equal to
                // itself, and -0.0 equals 0.0. Rows holding them are therefore compared with
                // sameValue.
                static const double special[] = {0.0,
                                                 -0.0,
                                                 0.1,
                                                 1e308,
                                                 -5e-324,
                                                 std::numeric_limits<double>::infinity(),
                                                 std::numeric_limits<double>::quiet_NaN()};
                return special[between(0, 6)];
            }
            return std::uniform_real_distribution<double>(-1e12, 1e12)(m_rng);
        }
        case FieldType::Currency:
            return QVariant::fromValue(Currency::fromRaw(pick<qint64>(
                {0, -1, 26750, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})));
        case FieldType::Boolean:
            return chance(0.5);
        case FieldType::Blob: {
            QByteArray b;
            const int len = between(0, 16);
            // A quarter of the bytes are forced to zero, so code that stops at a zero byte is
            // noticed.
            for (int i = 0; i < len; ++i)
                b += char(between(0, 3) == 0 ? 0 : between(0, 255));
            return b;
        }
        }
        return {};
    }

    PacketRow row(const QList<FieldDef>& defs)
    {
        PacketRow r;
        for (const FieldDef& d : defs)
            r.append(value(d.type));
        return r;
    }

private:
    // One of the edge values, or any value of the type's range.
    template <typename T> T pick(std::initializer_list<T> edges)
    {
        if (chance(0.3))
            return *(edges.begin() + between(0, int(edges.size()) - 1));
        return std::uniform_int_distribution<T>(std::numeric_limits<T>::min(),
                                                std::numeric_limits<T>::max())(m_rng);
    }

    std::mt19937 m_rng;
};

bool sameRow(const PacketRow& a, const PacketRow& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!zd::sameValue(a[i], b[i]))
            return false;
    return true;
}

// What the dataset's content and change log must be, kept the plain way: rows in natural order,
// deleted ones in place.
class Model
{
public:
    enum Status
    {
        Unchanged,
        Inserted,
        Modified,
        Deleted
    };
    struct Row
    {
        PacketRow values;
        // Holds the values before the first edit, and only while the status is Modified; every
        // other status keeps it empty.
        PacketRow original;
        Status status = Unchanged;
    };

    // The positions in the change log index p.rows, so those rows go in first and in order.
    // Deleted rows are added last because they have no position in the packet and would shift the
    // others.
    explicit Model(const DataPacket& p) : m_fields(p.fields)
    {
        for (const PacketRow& r : p.rows)
            m_rows.push_back(Row{r, {}, Unchanged});
        if (!p.changes)
            return;
        for (int i : p.changes->inserted)
            m_rows[size_t(i)].status = Inserted;
        for (const zd::ModifiedRow& m : p.changes->modified)
            m_rows[size_t(m.row)] = Row{m_rows[size_t(m.row)].values, m.original, Modified};
        for (const PacketRow& d : p.changes->deleted)
            m_rows.push_back(Row{d, {}, Deleted});
    }

    int visibleCount() const { return int(visible().size()); }

    // pos counts visible rows only. The first real change saves the old values: going from 1 to 2
    // makes the row Modified with original 1, and going back to 1 makes it Unchanged again.
    // Writing an equal value to an unchanged row logs nothing, and an inserted row stays Inserted
    // however often it is edited.
    void edit(int pos, int column, const QVariant& v)
    {
        Row& r = m_rows[visible()[size_t(pos)]];
        const PacketRow old = r.values;
        r.values[column] = v;
        if (r.status == Unchanged && !sameRow(r.values, old)) {
            r.original = old;
            r.status = Modified;
        } else if (r.status == Modified && sameRow(r.values, r.original)) {
            r.original.clear();
            r.status = Unchanged;
        }
    }
    void insertAt(int pos, const PacketRow& values)
    {
        const auto v = visible();
        // The new row goes directly before the visible row at pos, so after any deleted rows in
        // front of it. With A, deleted B and C, inserting at 1 lands between B and C. A pos at the
        // end goes behind trailing deleted rows too.
        const size_t at = pos < int(v.size()) ? v[size_t(pos)] : m_rows.size();
        m_rows.insert(m_rows.begin() + long(at), Row{values, {}, Inserted});
    }
    void remove(int pos)
    {
        const size_t at = visible()[size_t(pos)];
        Row& r = m_rows[at];
        // A row that was never in the base data vanishes without a log entry.
        if (r.status == Inserted) {
            m_rows.erase(m_rows.begin() + long(at));
            return;
        }
        // The log of deletions carries the values from before the edits, so the saved original is
        // put back first.
        if (r.status == Modified)
            r.values = r.original;
        r.original.clear();
        r.status = Deleted;
    }
    // Makes the current content the new base: deleted rows go for good and the rest lose their
    // history.
    void merge()
    {
        std::erase_if(m_rows, [](const Row& r) { return r.status == Deleted; });
        for (Row& r : m_rows) {
            r.status = Unchanged;
            r.original.clear();
        }
    }

    DataPacket packet() const
    {
        DataPacket p;
        p.fields = m_fields;
        // Set even when nothing changed, because an empty log and no log at all are different
        // packets.
        p.changes = zd::ChangeLog{};
        for (const Row& r : m_rows) {
            if (r.status == Deleted) {
                p.changes->deleted.append(r.values);
                continue;
            }
            // Positions count only the rows already written, so deleted rows do not shift them:
            // with A, deleted B and inserted C, C is logged at 1.
            const int pos = int(p.rows.size());
            p.rows.append(r.values);
            if (r.status == Inserted)
                p.changes->inserted.append(pos);
            else if (r.status == Modified)
                p.changes->modified.append(zd::ModifiedRow{pos, r.original});
        }
        return p;
    }

private:
    // Maps visible positions to indexes in m_rows. It is rebuilt on each call, as inserting or
    // removing a row makes earlier results stale.
    std::vector<size_t> visible() const
    {
        std::vector<size_t> v;
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].status != Deleted)
                v.push_back(i);
        return v;
    }

    QList<FieldDef> m_fields;
    std::vector<Row> m_rows;
};

// About half the packets carry no change log. In the others a row is marked inserted or modified,
// never both, and the originals and deleted rows are drawn independently of the current values.
DataPacket randomPacket(Generator& g)
{
    DataPacket p;
    p.fields = g.fields();
    const int rows = g.between(0, 30);
    for (int r = 0; r < rows; ++r)
        p.rows.append(g.row(p.fields));
    if (g.chance(0.5)) {
        zd::ChangeLog log;
        for (int r = 0; r < rows; ++r) {
            const int kind = g.between(0, 5);
            if (kind == 0)
                log.inserted.append(r);
            else if (kind == 1)
                log.modified.append(zd::ModifiedRow{r, g.row(p.fields)});
        }
        const int deleted = g.between(0, 4);
        for (int d = 0; d < deleted; ++d)
            log.deleted.append(g.row(p.fields));
        p.changes = log;
    }
    return p;
}

// Expects a record already opened by append or insert, and leaves the post to the caller.
void setRecord(ClientDataSet& ds, const PacketRow& values)
{
    for (int c = 0; c < ds.fieldCount(); ++c)
        ds.field(c).setValue(values[c]);
}

// Random edits through the dataset's own API, mirrored in the model.
void applyRandomEdits(Generator& g, ClientDataSet& ds, Model& model, const QList<FieldDef>& fields)
{
    const int ops = g.between(0, 25);
    for (int i = 0; i < ops; ++i) {
        const int count = model.visibleCount();
        // An ASSERT here only leaves this function; the calling test has to look for the failure
        // itself.
        ASSERT_EQ(ds.recordCount(), count);
        const int op = g.between(0, 9);
        // With rows present, 0 to 3 edits, 4 and 5 append, 6 inserts, 7 and 8 delete, and 9
        // sometimes merges. On an empty dataset 0 to 5 all append, since there is nothing to edit,
        // and 6 to 8 do nothing.
        if (count > 0 && op < 4) {
            const int pos = g.between(0, count - 1);
            const int col = g.between(0, int(fields.size()) - 1);
            const QVariant v = g.value(fields[col].type);
            // Record numbers start at 1, model positions at 0.
            ds.setRecNo(pos + 1);
            ds.edit();
            ds.field(col).setValue(v);
            ds.post();
            model.edit(pos, col, v);
        } else if (op < 6) {
            const PacketRow values = g.row(fields);
            ds.append();
            setRecord(ds, values);
            ds.post();
            model.insertAt(count, values);
        } else if (count > 0 && op < 7) {
            const int pos = g.between(0, count - 1);
            const PacketRow values = g.row(fields);
            ds.setRecNo(pos + 1);
            // The new record must take the place of the current one and push it down, which is
            // what insertAt does with pos.
            ds.insert();
            setRecord(ds, values);
            ds.post();
            model.insertAt(pos, values);
        } else if (count > 0 && op < 9) {
            const int pos = g.between(0, count - 1);
            ds.setRecNo(pos + 1);
            ds.del();
            model.remove(pos);
        } else if (op == 9 && g.chance(0.3)) {
            ds.mergeChangeLog();
            model.merge();
        }
    }
}

TEST(DataPacketRoundTrip, RandomDatasetsSurvivePacketBytesAndReload)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        const DataPacket start = randomPacket(g);

        ClientDataSet ds;
        ds.loadPacket(start);
        Model model(start);
        // Compared before any edit, so a fault in loading is not mistaken for one in editing.
        ASSERT_EQ(ds.toPacket(true), model.packet()) << "loading a packet with a change log";
        applyRandomEdits(g, ds, model, start.fields);
        // Stops after a failed helper; otherwise the later checks would run on a dataset and model
        // that no longer agree.
        if (::testing::Test::HasFatalFailure())
            return;

        const DataPacket sent = ds.toPacket(true);
        ASSERT_EQ(sent, model.packet()) << "content and change log after the edits";
        EXPECT_EQ(ds.changeCount(), sent.changes->count());

        const QByteArray bytes = sent.toCborBytes();
        const DataPacket received = DataPacket::fromCborBytes(bytes);
        ASSERT_EQ(received, sent);

        ClientDataSet other;
        other.loadPacket(received);
        EXPECT_EQ(other.toPacket(true), sent);
        EXPECT_EQ(other.changeCount(), ds.changeCount());
        ASSERT_EQ(other.recordCount(), ds.recordCount());
        // Reads each cell through value as well, so the check does not rest on toPacket alone.
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int c = 0; c < ds.fieldCount(); ++c)
                ASSERT_TRUE(zd::sameValue(other.value(r, c), ds.value(r, c)))
                    << "row " << r << " column " << c;

        // Merging must leave both datasets in the same state, which shows that the reloaded change
        // log works like the one built by edits.
        ds.mergeChangeLog();
        other.mergeChangeLog();
        EXPECT_EQ(other.toPacket(true), ds.toPacket(true));
        EXPECT_EQ(DataPacket::fromCborBytes(ds.toPacket(false).toCborBytes()), ds.toPacket(false));
    }
}

} // namespace
