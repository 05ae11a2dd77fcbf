/*
 * Checks how Statement and StatementCache share prepared statements. A Statement takes its handle
 * from the cache when it is constructed and gives it back when it is destroyed, so the scopes and
 * temporaries in these tests decide when a handle is free. The reused() counter shows whether a
 * later use got a kept handle or a newly prepared one.
 */
#include "StoreTestSupport.h"

#include "server/store/Statement.h"
#include "server/store/StatementCache.h"

#include <optional>
#include <sqlite3.h>

namespace zd::store::test {
namespace {

using store_StatementCache = TempDatabase;

// What a kept statement is after the steps of each case: whether the next use of the text
// reuses one, and how many the cache holds.
TEST_F(store_StatementCache, KeepsOneStatementPerTextAndAccessWhateverHappensMeanwhile)
{
    const QString one = QStringLiteral("SELECT 1");
    const QString two = QStringLiteral("SELECT 2");
    // The steps are plain function pointers, so their lambdas capture nothing and get the
    // connection, cache and texts as arguments.
    const struct
    {
        const char* name;
        void (*steps)(Connection& db, StatementCache& cache, const QString& one, const QString& two);
        bool reusedAfter;
        int sizeAfter;
    } cases[] = {
        {"used once",
         [](Connection& db, StatementCache& c, const QString& a, const QString&) {
             // The temporary is destroyed at the end of this line, which puts the statement back
             // for the next use.
             Statement(db, a, c, 0).step();
         },
         true, 1},
        {"another access is another statement",
         [](Connection& db, StatementCache& c, const QString& a, const QString&) { Statement(db, a, c, 1); },
         false, 1},
        {"used twice at once: the second one is not kept",
         [](Connection& db, StatementCache& c, const QString& a, const QString&) {
             // The kept statement is taken while first lives, so second needs a handle of its own.
             // Sharing one would let each move the other's position.
             Statement first(db, a, c, 0);
             Statement second(db, a, c, 0);
             EXPECT_NE(first.handle(), second.handle());
             EXPECT_TRUE(second.step());
         },
         true, 1},
        {"cleared while in use: finalized when it comes back",
         [](Connection& db, StatementCache& c, const QString& a, const QString&) {
             Statement s(db, a, c, 0);
             c.clear();
             // The statement in use still counts until s goes out of scope. Only then does the
             // size drop to 0.
             EXPECT_EQ(c.size(), 1);
             EXPECT_TRUE(s.step());
         },
         false, 0},
        {"a text that does not prepare keeps no slot",
         [](Connection& db, StatementCache& c, const QString& a, const QString&) {
             Statement(db, a, c, 0);
             EXPECT_THROW(Statement(db, QStringLiteral("SELECT FROM"), c, 0), StoreError);
             EXPECT_THROW(Statement(db, QStringLiteral("SELECT FROM"), c, 0), StoreError);
         },
         true, 1},
        {"the oldest not in use makes room, the one in use stays",
         [](Connection& db, StatementCache& c, const QString& a, const QString& b) {
             // With room for two, the third text needs a slot. The statement for a is older but
             // held, so the one for b has to go, and a can still be reused afterwards.
             Statement held(db, a, c, 0);
             Statement(db, b, c, 0);
             Statement(db, QStringLiteral("SELECT 3"), c, 0);
             EXPECT_EQ(c.size(), 2);
         },
         true, 2},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        StatementCache cache(2);
        t.steps(db(), cache, one, two);
        EXPECT_EQ(cache.size(), t.sizeAfter);
        // The steps may have used the cache themselves, so only the difference made by the next
        // use counts.
        const qint64 before = cache.reused();
        {
            // Uses access 0, which is why the case that ran with access 1 expects no reuse.
            Statement again(db(), one, cache, 0);
            ASSERT_TRUE(again.step());
            EXPECT_EQ(again.integer(0), 1);
        }
        EXPECT_EQ(cache.reused() - before, t.reusedAfter ? 1 : 0);
    }
}

// A statement given back is reset and without its bindings, whatever it was left at.
TEST_F(store_StatementCache, HandsOutStatementsResetAndUnbound)
{
    StatementCache cache;
    // Two rows, so that a single step leaves the statement in the middle of its result.
    const QString sql = QStringLiteral("SELECT ?1 UNION ALL SELECT 2");
    {
        Statement s(db(), sql, cache, 0);
        s.bind(1, qint64(7));
        ASSERT_TRUE(s.step());
    }
    Statement again(db(), sql, cache, 0);
    ASSERT_TRUE(again.step());
    // An unbound parameter reads as NULL. A binding left over would give 7 here, and a statement
    // not reset would have gone on to the second row, 2.
    EXPECT_TRUE(again.isNull(0));
    // Proves that this was the kept statement. A newly prepared one would pass the checks above
    // without showing anything.
    EXPECT_EQ(cache.reused(), 1);
}

} // namespace
} // namespace zd::store::test
