/*
 * Checks ClientDataSet, an in-memory table with a cursor, from creation to the signals it sends.
 * Records come in through loadPacket or through append, insert and edit followed by post; the view
 * then shows them in natural or index order, less those a filter rejects, and the cursor, locate
 * and recordCount work on that view. Posted changes gather in a change log until they are merged
 * or cancelled, and toPacket hands out the rows with or without that log. Positions given to
 * setRecNo count from 1, while rows passed to value, record and the signals count from 0.
 */
#include "platform/data/ClientDataSet.h"
#include "tests/platform/data/DataTestValues.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using zd::ClientDataSet;
using zd::Currency;
using zd::DataPacket;
using zd::FieldDef;
using zd::FieldType;

namespace {

QVariant parsedMoney(const char* text)
{
    // The parse result is dereferenced without a check, so the text given here must be a valid
    // amount.
    return QVariant::fromValue(*Currency::parse(QString::fromUtf8(text)));
}
QVariant text(const char* utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

// The package items of the member desk, defined in code and created empty.
void defineTcxxXf(ClientDataSet& ds)
{
    // The creation test counts these thirteen definitions and expects zje at index 12, so adding
    // or moving one means changing the numbers there.
    ds.addFieldDef("xzzt", FieldType::Boolean);
    ds.addFieldDef("S_ID", FieldType::String, 20);
    ds.addFieldDef("S_Name", FieldType::String, 100);
    ds.addFieldDef("S_Price", FieldType::Float);
    ds.addFieldDef("Package_SYCS", FieldType::Integer);
    ds.addFieldDef("Package_XFCS", FieldType::Integer);
    ds.addFieldDef("Package_DJ", FieldType::Float);
    ds.addFieldDef("ygtc", FieldType::String, 200);
    ds.addFieldDef("Package_LX", FieldType::Integer);
    ds.addFieldDef("Lx", FieldType::String, 20);
    ds.addFieldDef("ID", FieldType::Integer);
    ds.addFieldDef("jzrq", FieldType::String, 20);
    ds.addFieldDef("zje", FieldType::Currency);
}

// One row for itemsPacket. The columns other than the id are variants so that a case can leave
// them null.
struct Item
{
    qint64 id;
    QVariant name;
    QVariant count;
    QVariant amount;
    QVariant price;
    QVariant flag;
};

// Builds a packet whose column order the tests use as plain numbers: ID is 0, Name 1, Count 2,
// Amount 3, Price 4, Flag 5 and Photo 6. Photo is null in each row; it is there as a blob column,
// which an index must refuse.
DataPacket itemsPacket(const std::vector<Item>& items)
{
    DataPacket p;
    p.fields = {FieldDef{"ID", FieldType::Integer, 0},    FieldDef{"Name", FieldType::String, 40},
                FieldDef{"Count", FieldType::Integer, 0}, FieldDef{"Amount", FieldType::Currency, 0},
                FieldDef{"Price", FieldType::Float, 0},   FieldDef{"Flag", FieldType::Boolean, 0},
                FieldDef{"Photo", FieldType::Blob, 0}};
    for (const Item& i : items)
        p.rows.append({integer(i.id), i.name, i.count, i.amount, i.price, i.flag, QVariant()});
    return p;
}

// The ids match the positions, so in natural order recNo equals the id. The rows hold a null in
// each column from Name to Flag, three equal counts, two names that differ only in case, equal
// amounts written as 12.50 and 12.5, and the largest and smallest amounts a 64-bit integer with
// four decimals can hold. The expected id lists below depend on these values.
const std::vector<Item> kItems = {
    {1, text("banana"), integer(3), parsedMoney("12.50"), QVariant(2.5), QVariant(true)},
    {2, text("Apple"), integer(1), parsedMoney("-3"), QVariant(-1.0), QVariant(false)},
    {3, text("张三"), integer(3), parsedMoney("922337203685477.5807"), QVariant(10.0), QVariant(true)},
    {4, text("apple"), QVariant(), parsedMoney("0.0001"), QVariant(2.5), QVariant()},
    {5, text("李四"), integer(-2), QVariant(), QVariant(), QVariant(false)},
    {6, QVariant(), integer(3), parsedMoney("12.5"), QVariant(0.5), QVariant(true)},
    {7, text("王五"), integer(10), parsedMoney("-922337203685477.5808"), QVariant(1e10), QVariant(false)},
};

// Reads by row number and leaves the cursor alone, so a test can look at the order without
// disturbing the current record.
std::vector<qint64> idsInView(const ClientDataSet& ds)
{
    std::vector<qint64> ids;
    const int col = ds.fieldIndex(u"ID");
    for (int r = 0; r < ds.recordCount(); ++r)
        ids.push_back(ds.value(r, col).toLongLong());
    return ids;
}

// Walks the view with the cursor and leaves it on the last record with eof set. A test that needs
// a certain current record afterwards has to locate it again.
std::vector<qint64> idsByCursor(ClientDataSet& ds)
{
    std::vector<qint64> ids;
    for (ds.first(); !ds.eof(); ds.next())
        ids.push_back(ds.fieldByName(u"id").asInteger());
    return ids;
}

// Gives each test its own dataset with the seven records of kItems, in natural order, with the
// cursor on the first and no index, filter or logged change.
class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override { ds.loadPacket(itemsPacket(kItems)); }
    ClientDataSet ds;
};

TEST(DataSetCreate, CreatesEmptyFromStoredDefinitions)
{
    ClientDataSet ds;
    defineTcxxXf(ds);
    // Adding definitions does not open the dataset; createDataSet does.
    EXPECT_FALSE(ds.active());
    ds.createDataSet();
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    ASSERT_EQ(ds.fieldCount(), 13);
    // The lookup ignores case, but the field reports its name as it was defined.
    EXPECT_EQ(ds.fieldByName(u"s_id").name(), "S_ID");
    EXPECT_EQ(ds.fieldByName(u"S_ID").size(), 20);
    EXPECT_EQ(ds.fieldByName(u"ZJE").type(), FieldType::Currency);
    EXPECT_EQ(ds.fieldByName(u"xzzt").type(), FieldType::Boolean);
    // Both ways of access must lead to the same object, not to equal copies, because callers keep
    // references to fields.
    EXPECT_EQ(&ds.field(12), &ds.fieldByName(u"zje"));
    EXPECT_TRUE(ds.fieldByName(u"zje").isNull());

    // Names as plain literals, QString or UTF-16 alike.
    ds.append();
    ds.fieldByName("S_ID").setAsString("A01");
    ds.fieldByName(QStringLiteral("zje")).setAsString("99.95");
    ds.fieldByName(u"xzzt").setAsBoolean(true);
    ds.fieldByName("Package_SYCS").setAsInteger(4);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName("zje").asCurrency().format2(), "99.95");
    EXPECT_EQ(ds.fieldByName("package_sycs").asInteger(), 4);
    EXPECT_TRUE(ds.locate("s_id", "a01"));

    // Re-creating drops the content, as callers do before filling a packet to send.
    ds.close();
    ds.createDataSet();
    // Closing and creating again loses the record posted above but keeps the definitions, which
    // therefore need not be added a second time.
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fieldCount(), 13);
}

TEST(DataSetCreate, RefusesUnusableDefinitions)
{
    // With no definitions there is no structure to open, so createDataSet and open both refuse.
    ClientDataSet none;
    EXPECT_THROW(none.createDataSet(), zd::DataSetError);
    EXPECT_THROW(none.open(), zd::DataSetError);

    ClientDataSet dup;
    dup.addFieldDef("Name", FieldType::String, 10);
    // addFieldDef accepts the repeated name; the clash shows only in createDataSet, which must
    // then leave the dataset closed.
    dup.addFieldDef("NAME", FieldType::Integer);
    EXPECT_THROW(dup.createDataSet(), zd::DataSetError);
    EXPECT_FALSE(dup.active());
}

TEST_F(DataSetTest, SettingAFieldInBrowseStateGivesTheExactError)
{
    // The garbage text checks the order of the tests inside a setter: the state has to be looked
    // at before the text is converted, or the caller would get a conversion error instead of the
    // state error.
    const std::vector<std::pair<const char*, std::function<void(zd::Field&)>>> setters = {
        {"setAsString", [](zd::Field& f) { f.setAsString("9"); }},
        {"setAsString garbage", [](zd::Field& f) { f.setAsString("not a number"); }},
        {"setAsInteger", [](zd::Field& f) { f.setAsInteger(9); }},
        {"setAsFloat", [](zd::Field& f) { f.setAsFloat(9.5); }},
        {"setAsCurrency", [](zd::Field& f) { f.setAsCurrency(Currency(9)); }},
        {"setAsBoolean", [](zd::Field& f) { f.setAsBoolean(true); }},
        {"setValue", [](zd::Field& f) { f.setValue(integer(9)); }},
        {"clear", [](zd::Field& f) { f.clear(); }},
    };
    // Record 2 has a count of 1, which none of the setters writes, so a value that slips through
    // is noticed below.
    ds.setRecNo(2);
    for (const auto& [name, set] : setters) {
        try {
            set(ds.fieldByName(u"Count"));
            ADD_FAILURE() << name << " was accepted in browse state";
        } catch (const zd::DataSetStateError& e) {
            EXPECT_EQ(std::string(e.what()), "Dataset not in edit or insert mode") << name;
        }
        EXPECT_EQ(ds.fieldByName(u"Count").asInteger(), 1) << name << " changed the record";
    }
    try {
        ds.post();
        ADD_FAILURE() << "post in browse state was accepted";
    } catch (const zd::DataSetStateError& e) {
        EXPECT_EQ(std::string(e.what()), "Dataset not in edit or insert mode");
    }
    // The dataset's name leads the text, so that a message on screen says which dataset refused.
    ds.setObjectName("CDS_Tcxx_Xf");
    try {
        ds.fieldByName(u"Count").setAsInteger(1);
        ADD_FAILURE() << "accepted in browse state";
    } catch (const zd::DataSetStateError& e) {
        EXPECT_EQ(std::string(e.what()), "CDS_Tcxx_Xf: Dataset not in edit or insert mode");
    }
}

TEST_F(DataSetTest, OnlyEditStateRefusalsAreStateErrors)
{
    // Created and then closed, so it has a structure but refuses record work. That refusal must be
    // a plain DataSetError, not a state error.
    ClientDataSet closed;
    closed.addFieldDef("ID", FieldType::Integer);
    closed.createDataSet();
    closed.close();
    struct Case
    {
        const char* what;
        std::function<void()> op;
        bool stateError;
    };
    // The seven fields have the indexes 0 to 6, so 7 is the first one out of range.
    const Case cases[] = {
        {"set in browse state", [&] { ds.fieldByName(u"Count").setAsInteger(3); }, true},
        {"post in browse state", [&] { ds.post(); }, true},
        {"missing field", [&] { ds.fieldByName(u"Nope"); }, false},
        {"field index", [&] { ds.field(7); }, false},
        {"closed dataset", [&] { closed.append(); }, false},
        {"unknown index", [&] { ds.setIndexName("nothing"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two flags instead of one tell a wrong type of error from no error at all: if nothing is
        // thrown, both stay false and one of the expectations fails. The state error is caught
        // first, so that the second handler gets only the other refusals.
        bool state = false;
        bool plain = false;
        try {
            c.op();
        } catch (const zd::DataSetStateError&) {
            state = true;
        } catch (const zd::DataSetError&) {
            plain = true;
        }
        EXPECT_EQ(state, c.stateError);
        EXPECT_EQ(plain, !c.stateError);
    }
}

// Names given as UTF-16, Latin-1 or UTF-8, in any case, also beyond ASCII and of other lengths.
TEST(DataSetFieldNames, AreFoundWithoutRegardToCaseInEveryEncoding)
{
    ClientDataSet ds;
    ds.addFieldDef(QString::fromUtf8("Größe"), FieldType::Integer);
    ds.addFieldDef("ID", FieldType::String, 10);
    ds.addFieldDef("Id2", FieldType::String, 10);
    ds.addFieldDef(QString::fromUtf8("会员"), FieldType::String, 10);
    ds.createDataSet();
    // GRÖSSE is not found because ß matches only itself and is not expanded to SS. Id23 and 会
    // check that a name sharing just its beginning with a definition does not match. The Latin-1
    // literal is split after \xdf because the e that follows would otherwise be read as part of
    // the hex escape.
    const struct
    {
        QAnyStringView name;
        // Index in the order of the definitions above, or -1 for a name that is not found.
        int want;
    } cases[] = {
        {u"grÖße", 0},
        {"GRÖSSE", -1},
        {"größe", 0},
        {QLatin1String("gr\xd6\xdf"
                       "e"),
         0},
        {u"id", 1},
        {QLatin1String("iD"), 1},
        {"ID2", 2},
        {"会员", 3},
        {u"会", -1},
        {u"", -1},
        {"Id23", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toString().toStdString());
        EXPECT_EQ(ds.fieldIndex(c.name), c.want);
    }
}

// Of several repeated names, the one refused is the first repeat in the definitions' order.
TEST(DataSetFieldNames, TheFirstRepeatedNameIsRefused)
{
    // What counts is where the second occurrence stands, not the first. In x, a, b, a, x the
    // answer is 3, because the second a comes before the second x at 4, although x was the first
    // name to appear.
    const struct
    {
        QStringList names;
        qsizetype want;
    } cases[] = {
        {{"a", "b", "c"}, -1},
        {{"Id", "x", "ID"}, 2},
        {{"a", "B", "b", "A"}, 2},
        {{"ab", "a", "AB", "A"}, 2},
        {{QString::fromUtf8("Ä"), QString::fromUtf8("ä")}, 1},
        {{}, -1},
        {{"x", "a", "b", "a", "x"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(u',').toStdString());
        QList<FieldDef> defs;
        for (const QString& n : c.names)
            defs.append(FieldDef{n, FieldType::Integer, 0});
        EXPECT_EQ(zd::repeatedFieldName(defs), c.want);
        // Lists without a repeat end here. The remaining ones must also make createDataSet fail.
        if (c.want < 0)
            continue;
        ClientDataSet ds;
        ds.setFieldDefs(defs);
        try {
            ds.createDataSet();
            ADD_FAILURE() << "repeated names were taken";
        } catch (const zd::DataSetError& e) {
            // The message quotes the repeat in its own spelling: for Id, x, ID it must contain
            // 'ID', not 'Id'.
            const std::string name = "'" + c.names[c.want].toStdString() + "'";
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST_F(DataSetTest, FieldLookupIgnoresCaseAndNamesAMissingField)
{
    EXPECT_EQ(ds.fieldIndex(u"amount"), 3);
    EXPECT_EQ(ds.findField(u"AMOUNT"), &ds.field(3));
    // findField answers a missing name with a null pointer, for callers that can do without the
    // field; fieldByName throws and names it.
    EXPECT_EQ(ds.findField(u"Nope"), nullptr);
    try {
        ds.fieldByName(u"Nope");
        FAIL() << "a missing field was found";
    } catch (const zd::DataSetError& e) {
        EXPECT_NE(std::string(e.what()).find("'Nope'"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ds.field(7), zd::DataSetError);
    EXPECT_THROW(ds.field(-1), zd::DataSetError);
    ASSERT_EQ(ds.fields().size(), 7);
    EXPECT_EQ(ds.fields()[1]->name(), "Name");
}

TEST_F(DataSetTest, ClosedDatasetRefusesRecordWork)
{
    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.recordCount(), 0);
    // Reading a field counts as record work too, since there is no current record to read from.
    // recordCount above does not throw on a closed dataset; it gives 0.
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { ds.first(); }, [&] { ds.next(); }, [&] { ds.append(); }, [&] { ds.edit(); },
             [&] { ds.del(); }, [&] { ds.fieldByName(u"ID").asInteger(); }, [&] { ds.locate(u"ID", 1); }})
        EXPECT_THROW(op(), zd::DataSetError);
    // The definitions stay, so opening again gives the same structure, empty.
    ds.open();
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fieldCount(), 7);
}

TEST_F(DataSetTest, CursorWalksTheViewForwardAndBack)
{
    EXPECT_EQ(ds.recNo(), 1) << "loading puts the cursor on the first record";
    EXPECT_EQ(idsByCursor(ds), (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7}));
    // eof turns true when next is called on the last record, not on arriving there by next. That
    // lets the usual loop read the last record before it ends.
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 7) << "next past the end stays on the last record";

    std::vector<qint64> back;
    // The mirror image: bof turns true when prior is called on the first record, so the loop still
    // reads id 1.
    for (ds.last(); !ds.bof(); ds.prior())
        back.push_back(ds.fieldByName(u"ID").asInteger());
    EXPECT_EQ(back, (std::vector<qint64>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ds.recNo(), 1);

    // last sets eof at once, although record 7 is current and can be read. A loop that tests eof
    // before reading would therefore see nothing after last.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_FALSE(ds.bof());
    ds.setRecNo(3);
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 3);
    EXPECT_FALSE(ds.eof());
    // With seven records 0 and 8 are the nearest positions outside. They neither throw nor move
    // the cursor to the closest record.
    for (int outside : {0, -1, 8})
        ds.setRecNo(outside);
    EXPECT_EQ(ds.recNo(), 3) << "positions outside the view are ignored";
    EXPECT_EQ(ds.fieldByName(u"Name").asString(), QString::fromUtf8("张三"));
}

TEST_F(DataSetTest, ReadsByRowWithoutMovingTheCursor)
{
    ds.setRecNo(2);
    // Row 4 counted from 0 is the fifth record, the one with id 5, while recNo stays at 2.
    EXPECT_EQ(ds.value(4, 1), text("李四"));
    EXPECT_FALSE(ds.value(5, 1).isValid());
    // value gives an invalid variant for a row or column outside the table, the same as for a
    // null; record throws instead, as checked below.
    EXPECT_FALSE(ds.value(99, 0).isValid());
    EXPECT_FALSE(ds.value(0, 99).isValid());
    // This amount needs 63 bits, more than a double holds exactly, so its last digits would be
    // lost if it passed through floating point.
    EXPECT_EQ(ds.record(2).asCurrency(u"amount").toString(), "922337203685477.5807");
    EXPECT_THROW(ds.record(7), zd::DataSetError);
    EXPECT_EQ(ds.recNo(), 2);
}

// One search and the id it must stop on. An empty foundId means that locate must return false.
struct LocateCase
{
    QStringList fields;
    QVariantList values;
    std::optional<qint64> foundId;
    const char* what;
};

TEST_F(DataSetTest, LocateFindsTheFirstMatchInTheView)
{
    const std::vector<LocateCase> cases = {
        {{"Name"}, {"APPLE"}, 2, "text without regard to case"},
        {{"name"}, {text("王五")}, 7, "Chinese text"},
        {{"Count"}, {3}, 1, "int for an integer field"},
        {{"Count"}, {"10"}, 7, "text for an integer field"},
        {{"Amount"}, {parsedMoney("12.5")}, 1, "money"},
        {{"Amount"}, {"0.0001"}, 4, "text for money"},
        {{"Price"}, {10}, 3, "integer for a float field"},
        {{"Flag"}, {false}, 2, "boolean"},
        {{"Count"}, {QVariant()}, 4, "null"},
        {{"Name"}, {QVariant()}, 6, "null text"},
        {{"Count", "Amount"}, {3, "12.5"}, 1, "two fields, first match"},
        {{"Count", "Price"}, {3, 0.5}, 6, "two fields"},
        {{"Name"}, {"appl"}, std::nullopt, "no partial match"},
        {{"Count"}, {"three"}, std::nullopt, "a value that is no integer matches nothing"},
        {{"Count"}, {99}, std::nullopt, "absent value"},
    };
    for (const LocateCase& c : cases) {
        // Starting from record 5 shows that the search covers the whole view and not just what
        // follows the cursor: most matches expected here lie before it. It also gives failed
        // searches a position to keep.
        ds.setRecNo(5);
        const bool found = ds.locate(c.fields, c.values);
        EXPECT_EQ(found, c.foundId.has_value()) << c.what;
        if (c.foundId) {
            EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), *c.foundId) << c.what;
        } else {
            EXPECT_EQ(ds.recNo(), 5) << c.what << ": a failed locate must not move the cursor";
        }
    }
    EXPECT_TRUE(ds.locate(u"id", 6));
    EXPECT_EQ(ds.recNo(), 6);
    // A value that is not there gives false, but a field that is not there is an error.
    EXPECT_THROW(ds.locate(u"Missing", 1), zd::DataSetError);
}

TEST_F(DataSetTest, AppendInsertPostAndCancel)
{
    // append puts the new record last wherever the cursor stands, and starting from record 3 gives
    // cancel a place to return to that is neither end.
    ds.setRecNo(3);
    ds.append();
    EXPECT_EQ(ds.state(), ClientDataSet::State::Insert);
    EXPECT_EQ(ds.recordCount(), 8) << "the new record is visible while it is edited";
    EXPECT_EQ(ds.recNo(), 8);
    EXPECT_TRUE(ds.fieldByName(u"Name").isNull());
    ds.cancel();
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(ds.recordCount(), 7);
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 3) << "cancel returns to the record current before";

    ds.insert();
    ds.fieldByName(u"ID").setAsInteger(100);
    ds.post();
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 2, 100, 3, 4, 5, 6, 7}))
        << "insert goes before the current record";
    // The new record took position 3, and the record that held it moved on to 4.
    EXPECT_EQ(ds.recNo(), 3);

    ds.append();
    ds.fieldByName(u"ID").setAsInteger(200);
    ds.post();
    EXPECT_EQ(idsInView(ds).back(), 200);

    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName(u"Name").setAsString("cherry");
    EXPECT_EQ(ds.value(0, 1), text("cherry")) << "an edited value shows at once";
    // The edited value was already visible, so cancel has to put the old one back as well as leave
    // the edit state.
    ds.cancel();
    EXPECT_EQ(ds.fieldByName(u"Name").asString(), "banana");
    ds.edit();
    ds.fieldByName(u"Name").setAsString("cherry");
    ds.post();
    EXPECT_EQ(ds.fieldByName(u"Name").asString(), "cherry");

    // Moving the cursor posts a modified record and drops an untouched new one.
    ds.edit();
    ds.fieldByName(u"Count").setAsInteger(42);
    ds.next();
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    // next ended the edit without a call to post, and the value was kept in the record the cursor
    // left.
    EXPECT_EQ(ds.value(0, 2), integer(42));
    const int before = ds.recordCount();
    // Nothing is set in the new record, so first drops it instead of posting an empty row.
    ds.append();
    ds.first();
    EXPECT_EQ(ds.recordCount(), before);
}

TEST_F(DataSetTest, DeleteMovesToTheNextRecordAndStopsAScanAtTheEnd)
{
    ds.setRecNo(2);
    ds.del();
    EXPECT_EQ(ds.recordCount(), 6);
    // The record that followed moves up into the freed position and becomes current.
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 3);

    // Deleting while scanning: each record is seen once, the odd ones go, and deleting the last ends it.
    std::vector<qint64> visited;
    // The loop has no step of its own because del already brings up the next record; calling next
    // after it would skip one. Here 1 and 3 are deleted, 4 is stepped over, 5 is deleted, 6 is
    // stepped over, and deleting 7 sets eof. Id 2 was removed before the loop.
    for (ds.first(); !ds.eof();) {
        visited.push_back(ds.fieldByName(u"ID").asInteger());
        if (visited.back() % 2 == 1)
            ds.del();
        else
            ds.next();
        // Stops the test if deleting the last record fails to set eof, as the loop would then not
        // end.
        ASSERT_LT(visited.size(), 20u);
    }
    EXPECT_EQ(visited, (std::vector<qint64>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{4, 6}));

    // Deleting 6 at the end makes 4 current, as there is no next record, and the second del
    // removes that one.
    ds.last();
    ds.del();
    ds.del();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof() && ds.bof());
    EXPECT_THROW(ds.del(), zd::DataSetError);

    // edit() on an empty dataset starts an insert.
    ds.edit();
    EXPECT_EQ(ds.state(), ClientDataSet::State::Insert);
    ds.fieldByName(u"ID").setAsInteger(9);
    ds.post();
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{9}));
    // del() in insert state drops the new record.
    ds.append();
    ds.del();
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{9}));
}

// One index on one field, with the ids in the order the view must show them.
struct IndexCase
{
    const char* field;
    bool descending;
    std::vector<qint64> ids;
};

// The counts of records 1 to 7 are 3, 1, 3, null, -2, 3 and 10. Ascending that gives 4 (null), 5,
// 2, then 1, 3 and 6 with equal keys, then 7. Descending is not the reverse of this list: the keys
// turn round, but 1, 3 and 6 keep their order, so a sort that simply reads the index backwards
// fails.
TEST_F(DataSetTest, IndexSortsByTypeStablyAndKeepsTheCurrentRecord)
{
    // Equal keys keep their natural order in both directions; nulls come first ascending.
    const std::vector<IndexCase> cases = {
        {"Count", false, {4, 5, 2, 1, 3, 6, 7}},
        {"Count", true, {7, 1, 3, 6, 2, 5, 4}},
        {"Amount", false, {5, 7, 2, 4, 1, 6, 3}},
        {"Amount", true, {3, 1, 6, 4, 2, 7, 5}},
        {"Price", false, {5, 2, 6, 1, 4, 3, 7}},
        {"Price", true, {7, 3, 1, 4, 6, 2, 5}},
        {"Flag", false, {4, 2, 5, 7, 1, 3, 6}},
        {"Flag", true, {1, 3, 6, 2, 5, 7, 4}},
        // Text: case does not matter (Apple, apple stay in natural order); Chinese sorts by pinyin, and
        // the Chinese collation puts Chinese before Latin letters.
        {"Name", false, {6, 5, 7, 3, 2, 4, 1}},
        {"Name", true, {1, 2, 4, 3, 7, 5, 6}},
        {"ID", true, {7, 6, 5, 4, 3, 2, 1}},
    };
    for (const IndexCase& c : cases) {
        ASSERT_TRUE(ds.locate(u"ID", 5));
        ds.addIndex("px", c.field, c.descending);
        ds.setIndexName("px");
        EXPECT_EQ(ds.indexName(), "px");
        EXPECT_EQ(idsInView(ds), c.ids) << c.field << (c.descending ? " descending" : " ascending");
        EXPECT_EQ(idsByCursor(ds), c.ids) << c.field << ": the cursor walks index order";
        // idsByCursor has left the cursor at the end, so record 5 is located again to learn its
        // position under the index. Moving to the first record beforehand makes locate really move
        // the cursor, unless 5 comes first in this order.
        ds.setRecNo(1);
        ASSERT_TRUE(ds.locate(u"ID", 5));
        const int before = ds.recNo();
        ds.setIndexName("");
        EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 5) << "clearing the index keeps the current record";
        EXPECT_EQ(ds.recNo(), 5);
        // Clearing the selection did not delete the index, so it can be selected again without
        // another addIndex.
        ds.setIndexName("px");
        EXPECT_EQ(ds.recNo(), before) << "selecting the index keeps the current record";
        ds.deleteIndex("px");
        EXPECT_EQ(ds.indexName(), "") << "deleting the selected index returns to natural order";
        EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7}));
    }
}

TEST_F(DataSetTest, TextIndexCollatesChineseByPinyinWithoutRegardToCase)
{
    DataPacket p;
    p.fields = {FieldDef{"ID", FieldType::Integer, 0}, FieldDef{"Name", FieldType::String, 20}};
    const char* names[] = {"张三", "b", "李四", "B", "a", "王五", "阿姨"};
    // The ids follow the list from 1, so natural order is the order of the names: b is 2 and B is
    // 4.
    for (qint64 i = 0; i < qint64(std::size(names)); ++i)
        p.rows.append({integer(i + 1), text(names[i])});
    ds.loadPacket(p);
    ds.addIndex("px", "Name");
    // Selected in another case than it was defined in, because index names ignore case like field
    // names.
    ds.setIndexName("PX");
    std::vector<QString> order;
    for (int r = 0; r < ds.recordCount(); ++r)
        order.push_back(ds.value(r, 1).toString());
    // a, b and B (natural order among equals) keep their relative order; among the Chinese names
    // 阿 (a) < 李 (li) < 王 (wang) < 张 (zhang).
    const auto pos = [&](const char* s) {
        return std::find(order.begin(), order.end(), QString::fromUtf8(s)) - order.begin();
    };
    EXPECT_LT(pos("a"), pos("b"));
    // b and B have equal keys, so they stand side by side, with b first because it comes first in
    // natural order.
    EXPECT_EQ(pos("B"), pos("b") + 1);
    EXPECT_LT(pos("阿姨"), pos("李四"));
    EXPECT_LT(pos("李四"), pos("王五"));
    EXPECT_LT(pos("王五"), pos("张三"));
}

TEST_F(DataSetTest, PostedRecordTakesItsPlaceInTheIndex)
{
    ds.addIndex("px", "Count", false);
    ds.setIndexName("px");
    ASSERT_TRUE(ds.locate(u"ID", 7));
    ds.edit();
    ds.fieldByName(u"Count").setAsInteger(0);
    ds.post();
    // With a count of 0 record 7 leaves the end and goes between 5 with -2 and 2 with 1, which is
    // position 3.
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{4, 5, 7, 2, 1, 3, 6}));
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 7) << "the cursor follows the posted record";
    EXPECT_EQ(ds.recNo(), 3);

    // An equal key lands after the records that come before it in natural order.
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(8);
    ds.fieldByName(u"Count").setAsInteger(3);
    EXPECT_EQ(ds.recNo(), 8) << "an appended record shows at the end until posted";
    ds.post();
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{4, 5, 7, 2, 1, 3, 6, 8}));
    // Position 1 of the index is record 4, the one with the null count. Inserting there puts the
    // new record before 4 in natural order: 1, 2, 3, 9, 4, 5, 6, 7, 8. The index then sorts it by
    // its count and uses natural order only among the 3s.
    ds.setRecNo(1);
    ds.insert();
    ds.fieldByName(u"ID").setAsInteger(9);
    ds.fieldByName(u"Count").setAsInteger(3);
    ds.post();
    // Inserted before record 4 in natural order, so among the 3s it comes after 1 and 3.
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{4, 5, 7, 2, 1, 3, 9, 6, 8}));
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 9);

    // The title-click pattern: drop the selected index, define it again the other way, select it.
    ds.deleteIndex("px");
    ds.addIndex("px", "Count", true);
    ds.setIndexName("px");
    // The records with count 3 keep the order 1, 3, 9, 6, 8 here too, followed by the counts 1, 0
    // and -2 and the null.
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 3, 9, 6, 8, 2, 7, 5, 4}));
    // Redefining the selected index re-sorts at once.
    ds.addIndex("px", "ID", false);
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(DataSetTest, IndexRefusals)
{
    EXPECT_THROW(ds.setIndexName("nothing"), zd::DataSetError);
    // A blob has no order to sort by. The empty name is refused below because selecting it means
    // natural order.
    EXPECT_THROW(ds.addIndex("px", "Photo"), zd::DataSetError);
    EXPECT_THROW(ds.addIndex("px", "Missing"), zd::DataSetError);
    EXPECT_THROW(ds.addIndex("", "ID"), zd::DataSetError);
    EXPECT_THROW(ds.deleteIndex("px"), zd::DataSetError);
    // None of the refused calls may leave a half-defined index behind.
    EXPECT_TRUE(ds.indexNames().isEmpty());
}

TEST_F(DataSetTest, FilterShowsOnlyPassingRecords)
{
    ASSERT_TRUE(ds.locate(u"ID", 3));
    ds.setFilter([](const zd::RecordRef& r) { return r.asInteger(u"Count") == 3; });
    EXPECT_EQ(ds.recordCount(), 7) << "a filter applies only when switched on";
    ds.setFiltered(true);
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 3, 6}));
    EXPECT_EQ(idsByCursor(ds), (std::vector<qint64>{1, 3, 6}));
    // The walk above ended on record 6, so record 3 is made current again for the checks that
    // follow.
    ASSERT_TRUE(ds.locate(u"ID", 3));
    EXPECT_FALSE(ds.locate(u"ID", 2)) << "locate sees only the view";

    // A filter and an index together; the current record stays.
    ds.addIndex("px", "Amount", true);
    ds.setIndexName("px");
    // Records 1 and 6 have the same amount, 12.5, and stay in natural order although the index is
    // descending.
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{3, 1, 6}));
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 3);

    // A posted record that no longer passes leaves the view.
    ds.edit();
    ds.fieldByName(u"Count").setAsInteger(4);
    ds.post();
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 6}));
    // The record left the view on post, so the cursor goes to the one that took its position.
    EXPECT_EQ(ds.fieldByName(u"ID").asInteger(), 1);

    // Replacing the filter while it is switched on takes effect at once. The comparison in this
    // filter is exact, so Apple in record 2 stays out, unlike in locate or an index.
    ds.setFilter([](const zd::RecordRef& r) { return r.isNull(u"Name") || r.asString(u"Name") == "apple"; });
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{6, 4})) << "still by Amount, descending";
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 7);
}

TEST_F(DataSetTest, ChangeLogRecordsInsertsModificationsAndDeletesUntilMerged)
{
    EXPECT_EQ(ds.changeCount(), 0);
    // Taken before the first change; its rows serve below as the original values the log must
    // report. With nothing changed the log is present but empty.
    const DataPacket before = ds.toPacket(true);
    ASSERT_TRUE(before.changes.has_value());
    EXPECT_TRUE(before.changes->isEmpty());

    // Modify record 2 twice: one change, original from before the first edit.
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(u"Name").setAsString("Pear");
    ds.post();
    ds.edit();
    ds.fieldByName(u"Count").setAsInteger(5);
    ds.post();
    // Modify record 4 and then set it back: no change left.
    ds.setRecNo(4);
    ds.edit();
    ds.fieldByName(u"Amount").setAsString("1");
    ds.post();
    ds.edit();
    ds.fieldByName(u"Amount").setAsString("0.0001");
    ds.post();
    // Modify record 5 and delete it: a delete with the original values.
    ds.setRecNo(5);
    ds.edit();
    ds.fieldByName(u"Name").setAsString("changed");
    ds.post();
    ds.del();
    // Delete record 7 unchanged; insert two, delete one of them: one insert left.
    ds.last();
    ds.del();
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(8);
    ds.post();
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(9);
    ds.post();
    ds.del();
    ds.setRecNo(2);
    EXPECT_EQ(ds.updateStatus(), ClientDataSet::UpdateStatus::Modified);

    // What remains is one modification (2), two deletes (5 and 7) and one insert (8). Record 4 is
    // back at its old value, and record 9 was inserted and deleted within the same log, so neither
    // counts.
    EXPECT_EQ(ds.changeCount(), 4);
    const DataPacket p = ds.toPacket(true);
    ASSERT_TRUE(p.changes.has_value());
    EXPECT_EQ(p.rows.size(), 6);
    // The log refers to rows by their index in the packet: the rows are 1, 2, 3, 4, 6 and 8, so
    // the insert is row 5. Deleted records are not among the rows and are listed with their values
    // instead.
    EXPECT_EQ(p.changes->inserted, (QList<int>{5}));
    ASSERT_EQ(p.changes->modified.size(), 1);
    EXPECT_EQ(p.changes->modified[0].row, 1);
    // Record 2 was posted twice, but the original is the row from before the first post, not the
    // state between the two.
    EXPECT_EQ(p.changes->modified[0].original, before.rows[1]);
    EXPECT_EQ(p.rows[1][1], text("Pear"));
    EXPECT_EQ(p.rows[1][2], integer(5));
    ASSERT_EQ(p.changes->deleted.size(), 2);
    EXPECT_EQ(p.changes->deleted[0], before.rows[4])
        << "a deleted record carries its values from the last merge";
    EXPECT_EQ(p.changes->deleted[1], before.rows[6]);
    // Without the log the member has no value at all, which a receiver can tell from a log with no
    // changes.
    EXPECT_FALSE(ds.toPacket(false).changes.has_value());

    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.updateStatus(), ClientDataSet::UpdateStatus::Unmodified);
    const DataPacket merged = ds.toPacket(true);
    EXPECT_TRUE(merged.changes->isEmpty());
    // Merging empties the log and leaves the rows as they are.
    EXPECT_EQ(merged.rows, p.rows);
    EXPECT_EQ(idsInView(ds), (std::vector<qint64>{1, 2, 3, 4, 6, 8}));
}

TEST_F(DataSetTest, CancelUpdatesRestoresTheLastMergedContent)
{
    const DataPacket before = ds.toPacket(false);
    // One change of each kind, a modification, a delete and an insert, so that undoing has to
    // restore a value, bring back a row and drop one.
    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName(u"Price").setAsFloat(99);
    ds.post();
    ds.setRecNo(3);
    ds.del();
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(8);
    ds.post();
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.toPacket(false), before);
}

TEST_F(DataSetTest, PacketOfAnEditInProgressHoldsThePostedValues)
{
    const DataPacket posted = ds.toPacket(true);
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(u"Name").setAsString("unposted");
    // The view shows the edited name at once, but a packet must hold the posted one, or a record
    // that may still be cancelled would be sent.
    EXPECT_EQ(ds.toPacket(true), posted);
    ds.cancel();
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(50);
    EXPECT_EQ(ds.toPacket(true), posted) << "an unposted insert is not content yet";
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(DataSetTest, LoadingAPacketReplacesStructureAndClearsIndexAndFilter)
{
    // An index, a filter and a cursor away from the start are set up first, so that the checks
    // after loading show each of them being reset. Both name fields that the new packet does not
    // have.
    ds.addIndex("px", "Name", true);
    ds.setIndexName("px");
    ds.setFilter([](const zd::RecordRef& r) { return r.asInteger(u"ID") > 2; });
    ds.setFiltered(true);
    ds.setRecNo(3);
    zd::Field* oldId = ds.findField(u"ID");
    ASSERT_NE(oldId, nullptr);

    DataPacket other;
    other.fields = {FieldDef{"Code", FieldType::String, 10}, FieldDef{"Total", FieldType::Currency, 0}};
    other.rows = {{text("b"), parsedMoney("1")}, {text("a"), parsedMoney("2")}, {text("c"), QVariant()}};
    ds.loadPacket(other);
    EXPECT_EQ(ds.indexName(), "");
    EXPECT_TRUE(ds.indexNames().isEmpty());
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.fieldByName(u"code").asString(), "b") << "natural order of the packet";
    EXPECT_EQ(ds.findField(u"ID"), nullptr);
    EXPECT_EQ(ds.fieldDefs(), other.fields);
    EXPECT_EQ(ds.toPacket(false), other);

    // Same structure again: the field objects survive, so references held by a window stay good.
    zd::Field* code = &ds.fieldByName(u"Code");
    // One row fewer, while the field definitions stay equal: the rows may change freely without
    // the field objects being replaced.
    other.rows.removeLast();
    ds.loadPacket(other);
    EXPECT_EQ(&ds.fieldByName(u"Code"), code);
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(DataSetTest, ABadPacketChangesNothing)
{
    ds.setRecNo(4);
    DataPacket bad = itemsPacket(kItems);
    // The fault sits in the third row, behind two good ones. A loader that took over rows while
    // still checking would have replaced part of the content by then.
    bad.rows[2][2] = QVariant(int(3)); // an int where the stored form is qint64
    EXPECT_THROW(ds.loadPacket(bad), zd::PacketError);
    bad = itemsPacket(kItems);
    // A row with fewer values than there are fields is refused as well.
    bad.rows[1].removeLast();
    EXPECT_THROW(ds.loadPacket(bad), zd::PacketError);
    EXPECT_EQ(ds.recordCount(), 7);
    // The cursor has to stay where it was too, not just the rows.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.toPacket(false), itemsPacket(kItems));
}

// What a grid model sees: about-to signals come before the change, with the old view still readable.
TEST_F(DataSetTest, SignalsDescribeViewChangesInOrder)
{
    // The handlers write down what the dataset answers while the signal is being sent, such as its
    // record count, so the log shows the order of the signals and also whether the change had
    // already happened.
    std::vector<std::string> log;
    QObject::connect(&ds, &ClientDataSet::rowsAboutToBeInserted, [&](int a, int b) {
        log.push_back("aboutToInsert " + std::to_string(a) + "-" + std::to_string(b) + " count " +
                      std::to_string(ds.recordCount()));
    });
    QObject::connect(&ds, &ClientDataSet::rowsInserted, [&](int a, int) {
        log.push_back("inserted " + std::to_string(a) + " count " + std::to_string(ds.recordCount()));
    });
    // Reads the id from the row that is about to go, which works only if the row is still in the
    // view at this moment.
    QObject::connect(&ds, &ClientDataSet::rowsAboutToBeRemoved, [&](int a, int) {
        log.push_back("aboutToRemove " + std::to_string(a) + " id " +
                      ds.value(a, 0).toString().toStdString());
    });
    QObject::connect(&ds, &ClientDataSet::rowsRemoved, [&](int a, int) {
        log.push_back("removed " + std::to_string(a) + " count " + std::to_string(ds.recordCount()));
    });
    QObject::connect(&ds, &ClientDataSet::rowChanged,
                     [&](int r) { log.push_back("changed " + std::to_string(r)); });
    QObject::connect(&ds, &ClientDataSet::stateChanged, [&](ClientDataSet::State s) {
        log.push_back(std::string("state ") + (s == ClientDataSet::State::Browse   ? "browse"
                                               : s == ClientDataSet::State::Insert ? "insert"
                                               : s == ClientDataSet::State::Edit   ? "edit"
                                                                                   : "inactive"));
    });
    QObject::connect(&ds, &ClientDataSet::currentChanged,
                     [&](int r) { log.push_back("current " + std::to_string(r)); });
    QObject::connect(&ds, &ClientDataSet::rowsAboutToBeReset, [&] { log.push_back("aboutToReset"); });
    QObject::connect(&ds, &ClientDataSet::rowsReset, [&] { log.push_back("reset"); });
    QObject::connect(&ds, &ClientDataSet::structureAboutToBeReset, [&] {
        log.push_back("aboutToResetStructure fields " + std::to_string(ds.fieldCount()));
    });
    QObject::connect(&ds, &ClientDataSet::structureReset,
                     [&] { log.push_back("structureReset fields " + std::to_string(ds.fieldCount())); });

    ds.addIndex("px", "ID", true);
    ds.setIndexName("px"); // 7 6 5 4 3 2 1, current stays on id 1 at row 6
    // Drops what the setup has logged, so that the expected list starts with append.
    log.clear();
    ds.append();
    ds.fieldByName(u"ID").setAsInteger(0);
    ds.post(); // moves from the end (row 7) to its place at the end of the index (row 7): no move
    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName(u"ID").setAsInteger(-1);
    ds.post(); // id 7 becomes -1 and moves from row 0 to row 7
    // A post that leaves the record in place reports the row as changed; one that moves it reports
    // a removal and an insertion instead, then the new current row. The state signal comes before
    // either. The insert position is counted after the removal: with seven rows left, row 7 is the
    // end. The two records appear as rows 7 and 0 because signals count from 0.
    const std::vector<std::string> expected = {"aboutToInsert 7-7 count 7",
                                               "inserted 7 count 8",
                                               "state insert",
                                               "current 7",
                                               "changed 7",
                                               "state browse",
                                               "changed 7",
                                               "current 0",
                                               "state edit",
                                               "changed 0",
                                               "state browse",
                                               "aboutToRemove 0 id -1",
                                               "removed 0 count 7",
                                               "aboutToInsert 7-7 count 7",
                                               "inserted 7 count 8",
                                               "current 7"};
    EXPECT_EQ(log, expected);

    log.clear();
    ds.del();
    ds.setFiltered(false);
    ds.emptyDataSet();
    ds.loadPacket(DataPacket{});
    // Deleting the last row makes row 6 current. Switching off a filter that is not on sends
    // nothing, so the next entries come from emptyDataSet, which resets the rows and reports -1
    // for no current record. Loading a packet without fields resets the structure, with the seven
    // old fields still there in the first signal; it sends no second -1.
    const std::vector<std::string> expected2 = {"aboutToRemove 7 id -1",
                                                "removed 7 count 7",
                                                "current 6",
                                                "aboutToReset",
                                                "reset",
                                                "current -1",
                                                "aboutToResetStructure fields 7",
                                                "structureReset fields 0"};
    EXPECT_EQ(log, expected2);
}

} // namespace
