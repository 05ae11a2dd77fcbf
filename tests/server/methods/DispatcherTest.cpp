/*
 * Tests how a Dispatcher turns a method name and a list of CBOR parameters into an answer and a
 * text for the log. An answer has one of two shapes: "result" with "params", when the method gave
 * a valid result or has no handler, or "error" alone, when the call doesn't fit the table or the
 * handler misbehaves. The log text is empty only for a call that went well. Tests build their own
 * Dispatcher and register the handlers they need, while worker and session belong to the fixture
 * and last through a test.
 */
#include "DeclaredMethods.h"

#include "server/methods/Dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zd::server;

namespace {

class server_Dispatcher : public ::testing::Test
{
protected:
    server_Dispatcher()
    {
        // Values that are easy to recognise when a handler hands them back. The path is only a
        // text here; the fixture opens no database.
        worker.index = 3;
        worker.databasePath = QStringLiteral("/tmp/shop.db");
        session.id = 9;
        session.opened = true;
        session.connectionId = QStringLiteral("marovi-ABC");
    }

    CallOutcome call(const Dispatcher& d, const QString& method, const QCborArray& params)
    {
        // The context is new for each call but refers to the fixture's session, so what a handler
        // writes there is still present in the next call. serverMethod turns the table's short
        // name into the full one dispatch expects.
        CallContext context{worker, session};
        return d.dispatch(context, {zd::serverMethod(method), params});
    }

    // Valid input for every parameter of a method.
    static QCborArray sampleParams(const MethodSpec& spec)
    {
        QCborArray a;
        for (const ParamSpec& p : spec.params) {
            // The values differ by kind and the texts also by name, such as "t-SqlStr", so a text
            // that came back in the wrong place would show.
            switch (p.type) {
            case ParamType::Text:
                a.append(p.name == kResultStr ? QStringLiteral("in") : QStringLiteral("t-") + p.name);
                break;
            case ParamType::Integer:
                a.append(-7);
                break;
            case ParamType::Currency:
                // Currency travels as an integer; a text such as "1.00" is refused, as a later
                // test shows.
                a.append(123456);
                break;
            case ParamType::Variant:
                a.append(QCborMap{{QStringLiteral("rows"), QCborArray{}}});
                break;
            }
        }
        return a;
    }

    WorkerContext worker;
    SessionState session;
};

// A method the table knows but nobody has registered still gets a regular answer: result 1 and an
// explanation in Result_Str.
TEST_F(server_Dispatcher, MethodWithoutHandlerAnswersOneAndSaysSo)
{
    const Dispatcher bare;
    int checked = 0;
    for (const MethodSpec& spec : methodTable()) {
        // Methods that answer text have no Result_Str to carry the explanation.
        if (spec.result != ResultType::Integer) {
            continue;
        }
        const QCborArray in = sampleParams(spec);
        const CallOutcome out = call(bare, spec.name, in);
        const QCborArray params = out.answer.value(QStringLiteral("params")).toArray();
        EXPECT_EQ(out.answer.value(QStringLiteral("result")), QCborValue(1)) << spec.name.toStdString();
        ASSERT_EQ(params.size(), in.size()) << spec.name.toStdString();
        EXPECT_EQ(params.at(0).toString(), Dispatcher::notAvailableText(spec.name));
        EXPECT_TRUE(params.at(0).toString().contains(spec.name));
        // Every parameter comes back as sent, but a password, which comes back empty.
        for (int i = 1; i < in.size(); ++i) {
            // Passwords are recognised by "Pass" in the name of an input parameter. U_Pass and
            // Old_Pass come back empty, while Pass_Empty, a var parameter holding a number, comes
            // back as sent.
            const bool password =
                !spec.params[i].isVar && spec.params[i].name.contains(QLatin1String("Pass"));
            EXPECT_EQ(params.at(i), password ? QCborValue(QString()) : in.at(i))
                << spec.name.toStdString() << " " << i;
        }
        EXPECT_FALSE(out.failure.isEmpty());
        ++checked;
    }
    // Guards against a loop that checked too little: the number of methods must match the list
    // written out by hand.
    EXPECT_EQ(checked, zd::test::declaredIntegerMethods());
}

TEST_F(server_Dispatcher, EchoAndReverse)
{
    Dispatcher d;
    registerCoreMethods(d);
    // The last case holds a character outside the basic plane, which a QString keeps as two units.
    // Reversing unit by unit would swap the halves and spoil it, so the pair has to move as one.
    const struct
    {
        const char* method;
        const char* in;
        const char* out;
    } cases[] = {{"EchoString", "", ""},
                 {"EchoString", "会员 x", "会员 x"},
                 {"ReverseString", "", ""},
                 {"ReverseString", "abc", "cba"},
                 {"ReverseString", "美容院", "院容美"},
                 {"ReverseString", "x😀y", "y😀x"}};
    for (const auto& c : cases) {
        const CallOutcome out = call(d, c.method, {QString::fromUtf8(c.in)});
        EXPECT_EQ(out.answer.value(QStringLiteral("result")), QCborValue(QString::fromUtf8(c.out))) << c.in;
        // The text is an input parameter, so it returns unchanged even where the result is
        // reversed.
        EXPECT_EQ(out.answer.value(QStringLiteral("params")),
                  QCborValue(QCborArray{QString::fromUtf8(c.in)}));
        EXPECT_TRUE(out.failure.isEmpty());
    }
}

// A call that must be refused, with the pieces its error text has to contain; the full wording is
// left open.
struct Mismatch
{
    const char* method;
    QCborArray params;
    std::vector<const char*> parts;
};

TEST_F(server_Dispatcher, RefusesCallsThatDoNotFitTheTable)
{
    Dispatcher d;
    bool ran = false;
    // Every method gets a handler, so a refusal can't come from a missing one, and ran would show
    // if a bad call got through.
    for (const MethodSpec& spec : methodTable()) {
        d.handle(spec.name, [&ran](CallContext&, CallArgs&) -> QCborValue {
            ran = true;
            return 0;
        });
    }
    // For a wrong number of parameters the error names the method and the counts: Exe_SQL needs 2
    // and got 0. For a wrong type it names the parameter as well. The floating-point 2.0 is
    // refused for an Integer although it is whole, and 3000000000 because it lies above
    // 2147483647, the largest 32-bit value.
    const Mismatch cases[] = {
        {"Exe_SQL", {}, {"Exe_SQL", "2", "0"}},
        {"Exe_SQL", {"", "x", "y"}, {"Exe_SQL", "3"}},
        {"GetSearchData", {"", "select 1"}, {"GetSearchData", "3", "2"}},
        {"Exe_SQL", {QCborValue(nullptr), "x"}, {"Exe_SQL", "Result_Str", "null"}},
        {"Exe_SQL", {"", QCborValue(QByteArray("x"))}, {"Exe_SQL", "SqlStr", "byte string"}},
        {"czydl", {"", "u", "a", "1", ""}, {"czydl", "Client_Ver", "text"}},
        {"czydl", {"", "u", "a", 2.0, ""}, {"czydl", "Client_Ver"}},
        {"czydl", {"", "u", "a", qint64(3000000000), ""}, {"czydl", "Client_Ver", "3000000000"}},
        {"Select_ServicesMoney", {"", "c", "s", "d", 0, "1.00", 0, ""}, {"Select_ServicesMoney", "S_Price"}},
        {"Update_Member_Integral", {"", "m", "u", "b", true}, {"Update_Member_Integral", "hyjf", "Boolean"}},
        {"ReverseString", {"a", "b"}, {"ReverseString", "1"}},
    };
    for (const Mismatch& c : cases) {
        const CallOutcome out = call(d, c.method, c.params);
        const QString error = out.answer.value(QStringLiteral("error")).toString();
        // The error stands alone, with neither "result" nor "params" beside it.
        EXPECT_EQ(out.answer.size(), 1) << c.method;
        EXPECT_EQ(out.failure, error);
        for (const char* part : c.parts) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(part))) << c.method << ": " << error.toStdString();
        }
    }
    EXPECT_FALSE(ran);

    // Calls dispatch directly, because call() would complete the name. The two empty texts fit
    // Exe_SQL, so only the name can be at fault: unknown, in the wrong case, without its class,
    // with another class, or empty.
    for (const char* name : {"TServerMethods1.Nope", "TServerMethods1.exe_sql", "Exe_SQL", "X.Exe_SQL", ""}) {
        CallContext context{worker, session};
        const CallOutcome out = d.dispatch(context, {QString::fromLatin1(name), {"", ""}});
        EXPECT_TRUE(out.answer.value(QStringLiteral("error")).toString().contains("unknown")) << name;
    }
    EXPECT_FALSE(ran);
}

// Handlers address parameters by name, and the dispatcher puts the values back in the order of the
// call.
TEST_F(server_Dispatcher, HandlerReadsAndWritesByName)
{
    Dispatcher d;
    d.handle("Select_ServicesMoney", [](CallContext& c, CallArgs& a) -> QCborValue {
        EXPECT_EQ(a.text("Card_Name"), QStringLiteral("VIP"));
        EXPECT_EQ(a.integer("zt"), 2);
        // 125000 comes in and 250000 goes back; the amounts are whole numbers throughout, with no
        // rounding.
        a.setCurrency("S_Price", a.currency("S_Price") * 2);
        a.setCurrency("dzl", 8500);
        a.setText("S_bz", a.text("RQ") + " " + c.session.connectionId);
        a.setResultStr("ok");
        return 0;
    });
    const CallOutcome out =
        call(d, "Select_ServicesMoney", {"", "VIP", "S01", "2024-05-01", 2, 125000, 0, ""});
    EXPECT_EQ(out.answer.value(QStringLiteral("result")), QCborValue(0));
    // Result_Str, S_Price, dzl and S_bz carry what the handler wrote. The four inputs between them
    // stand as they were sent.
    EXPECT_EQ(
        out.answer.value(QStringLiteral("params")),
        QCborValue(QCborArray{"ok", "VIP", "S01", "2024-05-01", 2, 250000, 8500, "2024-05-01 marovi-ABC"}));
    EXPECT_TRUE(out.failure.isEmpty());
}

// A non-zero result is still a regular answer to the client; the log gets both the number and the
// text.
TEST_F(server_Dispatcher, NonZeroResultIsLoggedWithItsText)
{
    Dispatcher d;
    d.handle("Exe_SQL", [](CallContext&, CallArgs& a) -> QCborValue {
        a.setResultStr(QString::fromUtf8("余额不足"));
        return 5;
    });
    const CallOutcome out = call(d, "Exe_SQL", {"", "update x"});
    EXPECT_EQ(out.answer.value(QStringLiteral("result")), QCborValue(5));
    EXPECT_TRUE(out.failure.contains("5"));
    EXPECT_TRUE(out.failure.contains(QString::fromUtf8("余额不足")));
}

TEST_F(server_Dispatcher, SessionAndWorkerReachTheHandler)
{
    Dispatcher d;
    // Stores the name in the session itself, which the second handler reads in a later call.
    d.handle("czydl", [](CallContext& c, CallArgs& a) -> QCborValue {
        c.session.operatorName = a.text("U_Name");
        return 0;
    });
    d.handle("Exe_SQL", [](CallContext& c, CallArgs& a) -> QCborValue {
        // The three texts are filled in by one arg() call, so a percent sign inside a value isn't
        // taken for a placeholder.
        a.setResultStr(
            QStringLiteral("%1|%2|%3")
                .arg(c.session.operatorName, c.worker.databasePath, QString::number(c.worker.index)));
        return 0;
    });
    // Has to come first: the next call reads the operator name this one leaves in the session.
    call(d, "czydl", {"", "admin", "marovi-ABC", 65, ""});
    EXPECT_EQ(session.operatorName, QStringLiteral("admin"));
    const CallOutcome out = call(d, "Exe_SQL", {"", "x"});
    EXPECT_EQ(out.answer.value(QStringLiteral("params")).toArray().at(0).toString(),
              QStringLiteral("admin|/tmp/shop.db|3"));
}

// A handler that breaks its contract, and the word by which the error text must show the cause.
struct Misbehaviour
{
    const char* name;
    Handler handler;
    const char* part;
};

TEST_F(server_Dispatcher, HandlerFaultsBecomeErrorAnswers)
{
    // The thrown 42 has no message to pass on, so only a general "failed" is expected. Card_Name
    // is not a var parameter, V1 is not one of this method's, and zt is an Integer read as text. A
    // result must be an integer that fits 32 bits: the text "0", an undefined value and 1 shifted
    // left by 40 are all turned down.
    const Misbehaviour cases[] = {
        {"raises", [](CallContext&, CallArgs&) -> QCborValue { throw std::runtime_error("disk full"); },
         "disk full"},
        {"raises something else", [](CallContext&, CallArgs&) -> QCborValue { throw 42; }, "failed"},
        {"writes an input parameter",
         [](CallContext&, CallArgs& a) -> QCborValue {
             a.setText("Card_Name", "x");
             return 0;
         },
         "Card_Name"},
        {"names a parameter the method lacks",
         [](CallContext&, CallArgs& a) -> QCborValue { return a.integer("V1"); }, "V1"},
        {"reads with the wrong type",
         [](CallContext&, CallArgs& a) -> QCborValue { return a.text("zt").size(); }, "zt"},
        {"returns text", [](CallContext&, CallArgs&) -> QCborValue { return QStringLiteral("0"); }, "result"},
        {"returns nothing", [](CallContext&, CallArgs&) -> QCborValue { return {}; }, "result"},
        {"returns a huge integer", [](CallContext&, CallArgs&) -> QCborValue { return qint64(1) << 40; },
         "result"},
    };
    for (const Misbehaviour& c : cases) {
        // New for each case, so only this case's handler is registered.
        Dispatcher d;
        d.handle("Select_ServicesMoney", c.handler);
        const CallOutcome out = call(d, "Select_ServicesMoney", {"", "VIP", "S01", "d", 2, 1, 0, ""});
        const QString error = out.answer.value(QStringLiteral("error")).toString();
        EXPECT_TRUE(error.contains("Select_ServicesMoney")) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.part))) << c.name << ": " << error.toStdString();
        // What the handler had already written must not reach the client beside an error.
        EXPECT_FALSE(out.answer.contains(QStringLiteral("params"))) << c.name;
    }
}

// A misspelt registration raises an exception at once instead of leaving a method that answers as
// unavailable.
TEST_F(server_Dispatcher, OnlyTableNamesTakeHandlers)
{
    Dispatcher d;
    auto noop = [](CallContext&, CallArgs&) -> QCborValue { return 0; };
    EXPECT_THROW(d.handle("Update_Nothing", noop), std::logic_error);
    // Handlers are registered under the short name; the full one is only for incoming calls.
    EXPECT_THROW(d.handle("TServerMethods1.Exe_SQL", noop), std::logic_error);
    // The refused registrations above left nothing behind under the short name.
    EXPECT_FALSE(d.hasHandler("Exe_SQL"));
    d.handle("Exe_SQL", noop);
    EXPECT_TRUE(d.hasHandler("Exe_SQL"));
}

} // namespace
