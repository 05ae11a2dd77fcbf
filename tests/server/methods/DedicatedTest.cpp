/*
 * Tests runDedicated, which runs a method's work as one transaction and turns the way it ends into
 * a result code, a text and the var parameters. The fixture works on a real database file in a
 * temporary folder. Most tests pass book() as the work, which leaves three traces: the counter
 * worked, a row in Sys_Log and a number in ID. The counter also keeps runs that were undone, while
 * the row and the number stay only after a commit, so comparing them tells "never ran" from "ran
 * and was rolled back".
 */
#include "server/methods/Dedicated.h"
#include "server/methods/MethodTable.h"
#include "server/methods/WorkerStore.h"
#include "server/methods/operators.h"
#include "server/store/SharedFile.h"
#include "server/store/Statement.h"
#include "tests/server/methods/TestValues.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace zd::server;
namespace ResultCode = zd::ResultCode;

namespace {

// One fixed id, so that several calls within a test count as the same request. Tests don't disturb
// each other with it, because each has its own database file.
const QString kRequest = QStringLiteral("6f1c2a3e-8b4d-4e5f-9a01-23456789abcd");

// One worker's connection to a prepared file, a session with "admin" logged in, and a method with
// two var parameters (Result_Str and ID) to run work under the wrapper with.
class server_Dedicated : public ::testing::Test
{
protected:
    // The file has to be prepared before the worker opens its connection to it, and both have to
    // name the same path.
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a folder to put the database in.
        ASSERT_TRUE(dir.isValid());
        prepareStoreAtStart(dir.filePath(QStringLiteral("shop.db")));
        worker.store = openWorkerStore(dir.filePath(QStringLiteral("shop.db")));
        // Stored answers are tied to this id as well as to the request id: the repeat test changes
        // it to "marovi-0B" and is refused.
        session.connectionId = QStringLiteral("marovi-0A");
        session.operatorName = QStringLiteral("admin");
        // The session starts out level with the operator list's current version.
        session.operatorsSeen = operatorListVersion();
    }

    // The worker's own connection, which the preparation also uses. The work runs on another one,
    // the file's shared writer, and must write through call.db().
    zd::store::Connection& db() { return storeOf(context); }
    qint64 logRows()
    {
        // Read on the worker's own connection while the work writes on the shared writer, so a row
        // counts here only once it has been committed.
        return zd::store::queryValue(db(), QStringLiteral("SELECT count(*) FROM Sys_Log")).toLongLong();
    }

    // Update_Save_Consumption's parameters: var Result_Str, var ID, five packets.
    CallArgs args(const QString& request = {}, const char* method = "Update_Save_Consumption")
    {
        // The pointer is used unchecked, so the name must be one the method table has.
        const MethodSpec* spec = findMethod(QString::fromLatin1(method));
        QCborArray values;
        // Text parameters get "sent " and their own name, so ID goes in as "sent ID" and a test
        // can tell an untouched value from one the work wrote. The others get the text "input",
        // which suits Variant parameters; a method with Integer or Currency parameters would need
        // other values here.
        for (const ParamSpec& p : spec->params)
            values.append(p.type == ParamType::Text ? QCborValue(u8("sent ") + p.name)
                                                    : QCborValue(u8("input")));
        return CallArgs(*spec, values, request);
    }

    // Work that books one log row and hands out a number in ID.
    int book(DedicatedCall& call, const char* number = "XF0001")
    {
        // Counted before anything that can throw, and outside the database, so a rollback doesn't
        // take it back.
        ++worked;
        // A named object, so the scope lasts until the function returns and covers the INSERT.
        zd::store::Connection::ServerScope server(call.db());
        zd::store::execute(call.db(), QStringLiteral("INSERT INTO Sys_Log (U_Name, nr) VALUES (?, 'booked')"),
                           {call.operatorName()});
        // Needs a method with a var parameter called ID; work for a method without one has to do
        // its own booking.
        call.args().setText(QStringLiteral("ID"), QString::fromLatin1(number));
        return ResultCode::Ok;
    }

    // The default rules give only the lead for failure texts, which leaves the operator check and
    // the replay of repeated requests switched on. An answer that is no integer comes out as -1.
    qint64 run(CallArgs& a, const DedicatedWork& work, DedicatedRules rules = {.failureLead = u8("保存失败")})
    {
        return runDedicated(context, a, rules, work).toInteger(-1);
    }

    // Declared first and so destroyed last: the worker's connection is closed before the folder is
    // removed.
    QTemporaryDir dir;
    WorkerContext worker;
    SessionState session;
    // Refers to worker and session rather than copying them. That is why SetUp can still fill both
    // after this line has run, and why a test can change the session between two calls.
    CallContext context{worker, session};
    int worked = 0;
};

// Covers the two results that commit: plain success and success with a notice for the user.
TEST_F(server_Dedicated, CommitsTheWorkAndAnswersItsResult)
{
    CallArgs a = args();
    EXPECT_EQ(run(a, [&](DedicatedCall& c) { return book(c); }), ResultCode::Ok);
    // Result_Str was sent as "sent Result_Str" and book() doesn't touch it, so an empty text here
    // shows that the wrapper clears it before the work.
    EXPECT_EQ(a.resultStr(), QString());
    EXPECT_EQ(a.text(QStringLiteral("ID")), "XF0001");
    EXPECT_EQ(logRows(), 1);

    // A success with a notice is committed too.
    CallArgs b = args();
    EXPECT_EQ(run(b,
                  [&](DedicatedCall& c) {
                      book(c);
                      c.args().setResultStr(u8("请注意"));
                      // Not Ok, yet the row must stay: the count goes from 1 to 2.
                      return int(ResultCode::AdmittedWithNotice);
                  }),
              ResultCode::AdmittedWithNotice);
    EXPECT_EQ(b.resultStr(), u8("请注意"));
    EXPECT_EQ(logRows(), 2);
}

// Whatever stops the work, nothing of it stays and the var parameters go back as they were sent.
TEST_F(server_Dedicated, RefusalsAndFailuresLeaveNothingBehind)
{
    // The causes the wrapper turns into an answer. A Refusal brings its own text and, if given,
    // its own code; a StoreError brings only the database's message.
    const struct
    {
        const char* what;
        std::function<void()> fail;
        qint64 code;
        const char* text;
    } cases[] = {
        {"refusal", [] { throw Refusal(u8("余额不足！")); }, ResultCode::Refused, "余额不足！"},
        {"refusal with its code", [] { throw Refusal(u8("密码错误"), ResultCode::WrongPassword); },
         ResultCode::WrongPassword, "密码错误"},
        {"database failure", [] { throw zd::store::StoreError(QStringLiteral("disk I/O error")); },
         ResultCode::NotStored, "保存失败：disk I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool committed = false;
        CallArgs a = args(kRequest);
        EXPECT_EQ(run(a,
                      [&](DedicatedCall& call) {
                          // Books first and fails afterwards, so there is a row, a number in ID
                          // and a waiting callback to be undone.
                          book(call);
                          // Callbacks registered here belong to the commit. With the rollback this
                          // one must be dropped, not run.
                          call.afterCommit([&] { committed = true; });
                          c.fail();
                          return int(ResultCode::Ok);
                      }),
                  c.code);
        // A refusal's text stands alone, while a database failure is put behind the rule's lead:
        // "保存失败", a full-width colon and "disk I/O error" give the expected text.
        EXPECT_EQ(a.resultStr(), u8(c.text));
        // book() had already set ID to "XF0001"; the client must not receive the number of a
        // booking that was undone.
        EXPECT_EQ(a.text(QStringLiteral("ID")), u8("sent ID"));
        EXPECT_EQ(logRows(), 0);
        EXPECT_FALSE(committed);
        // Non-zero means that no transaction is open on this connection.
        EXPECT_TRUE(sqlite3_get_autocommit(db().handle()));
    }
    // Nothing was stored under the request id: once the cause is gone the same id books.
    CallArgs again = args(kRequest);
    EXPECT_EQ(run(again, [&](DedicatedCall& c) { return book(c); }), ResultCode::Ok);
    EXPECT_EQ(logRows(), 1);

    // A fault of the method is no answer of its own; it is still undone.
    CallArgs faulty = args();
    // An exception that is neither a Refusal nor a StoreError passes through the wrapper to the
    // caller, after the rollback.
    EXPECT_THROW(run(faulty,
                     [&](DedicatedCall& c) -> int {
                         book(c);
                         throw std::logic_error("bug");
                     }),
                 std::logic_error);
    // Still the one row booked by the repeat above; the faulty call's row is gone.
    EXPECT_EQ(logRows(), 1);
}

// The answer waits for the commit's sync: the booking is there for the other connections at once,
// the result comes only once the sync has ended; a failed sync answers that nothing was stored.
TEST_F(server_Dedicated, AnswersOnlyOnceItsCommitIsOnDisk)
{
    // The syncs belong to the shared file, not to this connection, so a hook set here also takes
    // effect for the commits of the shared writer.
    zd::store::WalSyncs& syncs = db().sharedFile().syncs;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> syncing{false};
    // The hook stands in the path of the sync and its return value decides the outcome: true lets
    // the sync go on, false makes it fail. This one blocks until the test releases it, which holds
    // the commit in the state "written but not yet synced".
    syncs.beforeSync = [&](std::uint64_t) {
        syncing = true;
        released.wait();
        return true;
    };
    CallArgs a = args();
    // Runs on a thread of its own, because the call can't return while the hook blocks.
    std::future<qint64> answer =
        std::async(std::launch::async, [&] { return run(a, [&](DedicatedCall& c) { return book(c); }); });
    // Waits at most 1000 times 10 ms, about ten seconds. If the sync is never reached, the check
    // below fails instead of the test hanging.
    for (int i = 0; i < 1000 && !syncing; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(syncing.load());
    // A fresh connection opened while the sync is still held up; it already sees the one committed
    // row.
    zd::store::Connection reader = zd::store::openConnection(dir.filePath(QStringLiteral("shop.db")));
    EXPECT_EQ(zd::store::queryValue(reader, QStringLiteral("SELECT count(*) FROM Sys_Log")).toLongLong(), 1);
    // A timeout is the wanted outcome: the answer must still be pending after 200 ms.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "answered before the sync ended";
    // Has to come before get(), which would otherwise wait for ever on the blocked hook.
    release.set_value();
    EXPECT_EQ(answer.get(), ResultCode::Ok);

    // Replaces the first hook, which refers to locals of this test, once the call that used it has
    // ended.
    syncs.beforeSync = [](std::uint64_t) { return false; };
    CallArgs b = args();
    EXPECT_EQ(run(b, [&](DedicatedCall& c) { return book(c); }), ResultCode::NotStored);
    // Only the lead is compared, as the rest is the wording of the sync's own error.
    EXPECT_TRUE(b.resultStr().startsWith(u8("保存失败："))) << b.resultStr().toStdString();
    syncs.beforeSync = nullptr;
}

// An empty operator name stands for a session in which nobody has logged in.
TEST_F(server_Dedicated, NeedsAnOperatorWhereTheRulesSaySo)
{
    session.operatorName.clear();
    CallArgs a = args();
    EXPECT_EQ(run(a, [&](DedicatedCall& c) { return book(c); }), ResultCode::Refused);
    EXPECT_EQ(a.resultStr(), notLoggedInText());
    // The refusal comes before the work starts, not by undoing it afterwards.
    EXPECT_EQ(worked, 0);
    CallArgs login = args();
    // A login has to run while nobody is logged in, so its rules switch the check off; the same
    // session that was just refused now books.
    EXPECT_EQ(run(login, [&](DedicatedCall& c) { return book(c); },
                  {.failureLead = u8("登录失败"), .needsOperator = false}),
              ResultCode::Ok);
    EXPECT_EQ(logRows(), 1);
}

// The preparation runs before the write lock, the work inside it; a refusal in the preparation
// stops the call before any work.
TEST_F(server_Dedicated, PreparationRunsOutsideTheTransaction)
{
    // Both flags start as false, so a step that is never run fails the test as well.
    bool prepareOutside = false;
    bool workInside = false;
    CallArgs a = args();
    // Called directly, because run() takes no preparation. The preparation comes before the work
    // in the argument list, as it does in time.
    EXPECT_EQ(runDedicated(
                  context, a, {},
                  [&](DedicatedCall& c) { prepareOutside = sqlite3_get_autocommit(c.db().handle()) != 0; },
                  [&](DedicatedCall& c) {
                      // Zero means that a transaction is open on the connection the work was
                      // given.
                      workInside = sqlite3_get_autocommit(c.db().handle()) == 0;
                      return book(c);
                  }),
              QCborValue(ResultCode::Ok));
    EXPECT_TRUE(prepareOutside);
    EXPECT_TRUE(workInside);

    CallArgs b = args();
    EXPECT_EQ(runDedicated(
                  context, b, {}, [](DedicatedCall&) { throw Refusal(u8("数据不全")); },
                  [&](DedicatedCall& c) { return book(c); }),
              QCborValue(ResultCode::Refused));
    EXPECT_EQ(b.resultStr(), u8("数据不全"));
    // Still 1 from the first call, so the refused preparation kept the second call's work from
    // running.
    EXPECT_EQ(worked, 1);
}

// Every worker of the file does its work on the file's one shared writer, whose page cache stays
// warm from one worker's commit to the next; each prepares on its own connection.
TEST_F(server_Dedicated, EveryWorkerWorksOnTheFilesSharedWriter)
{
    // Stands for a second worker thread on the same file, with its own connection and the same
    // session.
    WorkerContext second;
    second.store = openWorkerStore(dir.filePath(QStringLiteral("shop.db")));
    CallContext secondContext{second, session};
    CallContext* contexts[] = {&context, &secondContext};
    // The raw handles serve only as identities to compare. Both workers stay open until the end,
    // so equal pointers mean the same connection.
    sqlite3* prepared[2] = {};
    sqlite3* workedOn[2] = {};
    for (int i = 0; i < 2; ++i) {
        CallArgs a = args();
        EXPECT_EQ(runDedicated(
                      *contexts[i], a, {}, [&](DedicatedCall& c) { prepared[i] = c.db().handle(); },
                      [&](DedicatedCall& c) {
                          workedOn[i] = c.db().handle();
                          return book(c);
                      }),
                  QCborValue(ResultCode::Ok));
        // The preparation got the connection of the worker that made the call.
        EXPECT_EQ(prepared[i], storeOf(*contexts[i]).handle());
    }
    // One writer for both workers, and different from the connection of either.
    EXPECT_EQ(workedOn[0], workedOn[1]);
    EXPECT_NE(workedOn[0], prepared[0]);
    EXPECT_NE(workedOn[0], prepared[1]);
    EXPECT_EQ(logRows(), 2);
}

// A repeat is recognised by request id, connection id and method together; the cases below change
// one of them at a time.
TEST_F(server_Dedicated, RepeatedRequestGetsTheStoredAnswerWithoutBookingAgain)
{
    CallArgs first = args(kRequest);
    ASSERT_EQ(run(first, [&](DedicatedCall& c) { return book(c, "XF0001"); }), ResultCode::Ok);
    // The repeat: the client never saw the first answer, so it sends its old values again.
    CallArgs repeat = args(kRequest);
    // If the work ran again, ID would come back as "XF0002". The stored answer brings "XF0001"
    // instead, and worked stays at 1.
    EXPECT_EQ(run(repeat, [&](DedicatedCall& c) { return book(c, "XF0002"); }), ResultCode::Ok);
    EXPECT_EQ(repeat.values(), first.values());
    EXPECT_EQ(worked, 1);
    EXPECT_EQ(logRows(), 1);

    // Only the var parameters are kept, never the input.
    const QByteArray stored =
        zd::store::queryValue(db(), QStringLiteral("SELECT Answer FROM srv_request")).toByteArray();
    // The stored answer is searched as raw bytes. At this point it is the table's only row, so the
    // query needs no condition.
    EXPECT_TRUE(stored.contains("XF0001"));
    // "input" is what args() sends for the five packets.
    EXPECT_FALSE(stored.contains("input"));
    EXPECT_FALSE(stored.contains("sent V_Fw"));

    const struct
    {
        const char* what;
        QString request;
        const char* method;
        const char* connection;
        bool replayRule;
        qint64 code;
        // A running total over the cases, which therefore depend on their order. It starts from
        // the 1 row booked above: 2 and 3 for the two calls that book, 3 and 3 for the two
        // refusals, 4 for the method without replay.
        int booked; // log rows afterwards
    } cases[] = {
        {"another request", u8("1b4e28ba-2fa1-41d2-883f-0016d3cca427"), "Update_Save_Consumption",
         "marovi-0A", true, ResultCode::Ok, 2},
        {"no request", QString(), "Update_Save_Consumption", "marovi-0A", true, ResultCode::Ok, 3},
        {"the id by another client run", kRequest, "Update_Save_Consumption", "marovi-0B", true,
         ResultCode::Refused, 3},
        {"the id for another method", kRequest, "Update_Member_Card_Money", "marovi-0A", true,
         ResultCode::Refused, 3},
        {"a method without replay", kRequest, "Update_Save_Consumption", "marovi-0A", false, ResultCode::Ok,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session.connectionId = QString::fromLatin1(c.connection);
        CallArgs a = args(c.request, c.method);
        // Update_Member_Card_Money has no ID, so book() can't be used for it; the other branch
        // leaves the same traces without writing a parameter.
        const bool hasId = a.spec().indexOf(QStringLiteral("ID")) >= 0;
        EXPECT_EQ(run(a,
                      [&](DedicatedCall& call) {
                          if (hasId)
                              return book(call, "XF0009");
                          ++worked;
                          zd::store::Connection::ServerScope server(call.db());
                          zd::store::execute(call.db(),
                                             QStringLiteral("INSERT INTO Sys_Log (nr) VALUES ('x')"));
                          return int(ResultCode::Ok);
                      },
                      {.failureLead = u8("保存失败"), .replay = c.replayRule}),
                  c.code);
        if (c.code == ResultCode::Refused) {
            // The refusal has to say that the request id is the cause, whichever of the two
            // mismatches it was.
            EXPECT_TRUE(a.resultStr().contains(u8("请求编号"))) << a.resultStr().toStdString();
        }
        EXPECT_EQ(logRows(), c.booked);
    }
    // One row for kRequest and one for the other id. The call without an id, the refusals and the
    // method without replay stored nothing.
    EXPECT_EQ(zd::store::queryValue(db(), QStringLiteral("SELECT count(*) FROM srv_request")).toInt(), 2);
}

// No clean-up is called by name: booking under a request id is what drops the old answers.
TEST_F(server_Dedicated, StoredAnswersAreKeptAWeek)
{
    // Gives a time the stated days back, moved by some seconds, as local time in the form the
    // table uses.
    const auto stamp = [](int daysAgo, int seconds) {
        return QDateTime::currentDateTime().addDays(-daysAgo).addSecs(seconds).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The limit is approached from both sides: stamp(7, -60) is a minute older than seven days and
    // must go, stamp(7, 60) is a minute younger and must stay. The minute leaves room for the time
    // the test itself takes.
    const struct
    {
        const char* id;
        QString storedAt;
        bool kept;
    } stored[] = {
        {"00000000-0000-4000-8000-000000000001", stamp(8, 0), false},
        {"00000000-0000-4000-8000-000000000002", stamp(7, -60), false},
        {"00000000-0000-4000-8000-000000000003", stamp(7, 60), true},
        {"00000000-0000-4000-8000-000000000004", stamp(1, 0), true},
    };
    {
        // Closed at the end of this block, before the call under test begins.
        zd::store::Connection::ServerScope server(db());
        for (const auto& s : stored)
            zd::store::execute(
                db(),
                QStringLiteral("INSERT INTO srv_request (Request_ID, AppID, Method, Result, Answer, "
                               "Stored_At) VALUES (?, 'marovi-0A', 'Update_Save_Consumption', 0, "
                               "x'80', ?)"),
                {QString::fromLatin1(s.id), s.storedAt});
    }
    CallArgs a = args(kRequest);
    ASSERT_EQ(run(a, [&](DedicatedCall& c) { return book(c); }), ResultCode::Ok);
    for (const auto& s : stored) {
        SCOPED_TRACE(s.id);
        zd::store::Connection::ServerScope server(db());
        // Asks for each id by itself, so a failure names the row that was wrongly kept or dropped.
        EXPECT_EQ(zd::store::queryValue(
                      db(), QStringLiteral("SELECT count(*) FROM srv_request WHERE Request_ID = ?"),
                      {QString::fromLatin1(s.id)})
                      .toInt(),
                  s.kept ? 1 : 0);
    }
}

} // namespace
