/*
 * Checks the client's proxy for the server methods, from its table of signatures up to calls
 * answered by a running server. The table is compared with a hand-written declaration, and a list
 * with one call for each operation shows that the arguments passed fit the table. The later tests
 * go through a connected proxy and look at what comes back: var parameters, command objects,
 * answers to repeated requests and calls from two threads. Request ids are not passed as
 * arguments; a scope object sets them for the calls made by its thread.
 */
#include "ClientTestSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/wire/WireError.h"
#include "tests/fixtures/BillPackets.h"
#include "tests/server/methods/DeclaredMethods.h"

#include <QUuid>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace zd::test;
using zd::Currency;

namespace {

// One call of every proxy operation, with throw-away arguments.
QList<std::pair<ServerMethodId, std::function<void(TServerMethods1Client&)>>> everyOperation()
{
    using M = ServerMethodId;
    // Static, so that the lambdas can use them without a capture and so that the var parameters
    // still have something to refer to after this function has returned. All calls share them, so
    // their values mean nothing afterwards.
    static QString r;
    static QString t;
    static int n = 0;
    static Currency c;
    static Variant v;
    // A local that ends with this function, so the lambdas using it capture by value.
    const Variant in;
    // The entries have to stand in the order of the ServerMethodId values, without a gap, because
    // the test compares each id with its position. A new method needs its entry at the same place
    // as in the enum.
    return {
        {M::EchoString, [](auto& s) { s.EchoString(""); }},
        {M::ReverseString, [](auto& s) { s.ReverseString(""); }},
        {M::Exe_SQL, [](auto& s) { s.Exe_SQL(r, ""); }},
        {M::GetSearchData, [](auto& s) { s.GetSearchData(r, "", v); }},
        {M::czydl, [](auto& s) { s.czydl(r, "", "", 0, ""); }},
        {M::Update_Date, [](auto& s) { s.Update_Date(r); }},
        {M::Update_Date_Client, [](auto& s) { s.Update_Date_Client(r); }},
        {M::Update_Xtqsh, [](auto& s) { s.Update_Xtqsh(r); }},
        {M::Update_Initialization, [](auto& s) { s.Update_Initialization(r, 0, "", "", "", ""); }},
        {M::Update_Product, [=](auto& s) { s.Update_Product(r, in, in); }},
        {M::Delete_Product, [](auto& s) { s.Delete_Product(r, "", "", ""); }},
        {M::Update_Services, [=](auto& s) { s.Update_Services(r, in); }},
        {M::Update_Card_type, [=](auto& s) { s.Update_Card_type(r, in); }},
        {M::Update_Chain, [=](auto& s) { s.Update_Chain(r, in); }},
        {M::Update_Users, [=](auto& s) { s.Update_Users(r, in); }},
        {M::Update_Staff_Lb, [=](auto& s) { s.Update_Staff_Lb(r, in); }},
        {M::Update_Staff, [=](auto& s) { s.Update_Staff(r, in); }},
        {M::Update_Package, [=](auto& s) { s.Update_Package(r, in, in); }},
        {M::Update_Promotions, [=](auto& s) { s.Update_Promotions(r, in, in); }},
        {M::Update_Deduct_Program, [=](auto& s) { s.Update_Deduct_Program(r, in, in); }},
        {M::Update_Stock, [=](auto& s) { s.Update_Stock(r, in, in); }},
        {M::Update_Stock_Exchange, [=](auto& s) { s.Update_Stock_Exchange(r, "", in); }},
        {M::Update_Stock_Exchange_Sh, [](auto& s) { s.Update_Stock_Exchange_Sh(r, "", ""); }},
        {M::Update_Stock_Kcpd, [=](auto& s) { s.Update_Stock_Kcpd(r, "", "", "", in); }},
        {M::Update_Hyxx, [=](auto& s) { s.Update_Hyxx(r, in, in); }},
        {M::Update_Image, [=](auto& s) { s.Update_Image(r, "", "", "", in); }},
        {M::Delete_Member, [](auto& s) { s.Delete_Member(r, "", "", ""); }},
        {M::Update_MemberChange, [=](auto& s) { s.Update_MemberChange(r, in, in, in, in); }},
        {M::Update_Member_HK, [=](auto& s) { s.Update_Member_HK(r, in, in); }},
        {M::Update_Member_Card_Money, [=](auto& s) { s.Update_Member_Card_Money(r, in, in); }},
        {M::Update_Member_Card_Money_TF, [=](auto& s) { s.Update_Member_Card_Money_TF(r, in); }},
        {M::Update_Member_Package_Money, [=](auto& s) { s.Update_Member_Package_Money(r, in, in, in); }},
        {M::Update_Member_Package_Money_TF, [=](auto& s) { s.Update_Member_Package_Money_TF(r, in, in); }},
        {M::Select_ServicesMoney, [](auto& s) { s.Select_ServicesMoney(r, "", "", "", 0, c, c, t); }},
        {M::Update_TempSave_Consumption,
         [=](auto& s) { s.Update_TempSave_Consumption(r, "", "", in, in, in); }},
        {M::Update_Save_Consumption, [=](auto& s) { s.Update_Save_Consumption(r, t, in, in, in, in, in); }},
        {M::Update_Member_Integral, [](auto& s) { s.Update_Member_Integral(r, "", "", "", 0); }},
        {M::Delete_Consumption, [](auto& s) { s.Delete_Consumption(r, "", "", "", "", 0); }},
        {M::Select_Ygyj, [](auto& s) { s.Select_Ygyj(r, "", "", "", v); }},
        {M::Update_Reservation, [=](auto& s) { s.Update_Reservation(r, in, in, in); }},
        {M::Select_ProductMoney, [](auto& s) { s.Select_ProductMoney(r, "", "", "", 0, c, c, t); }},
        {M::Select_wxSelectUser, [](auto& s) { s.Select_wxSelectUser(r, "", 0, v); }},
        {M::Wx_Initialization, [](auto& s) { s.Wx_Initialization(r); }},
        {M::AddTemplate, [](auto& s) { s.AddTemplate(r, n, v); }},
        {M::UpdateFansAll, [](auto& s) { s.UpdateFansAll(r); }},
        {M::Load_Template, [](auto& s) { s.Load_Template(r, v); }},
        {M::DelTemplate, [](auto& s) { s.DelTemplate(r, ""); }},
        {M::Load_Material_News, [](auto& s) { s.Load_Material_News(r, 0, v, n); }},
        {M::Load_Material_Other, [](auto& s) { s.Load_Material_Other(r, 0, v, n, ""); }},
        {M::CreateWeChatMenus, [=](auto& s) { s.CreateWeChatMenus(r, "", in); }},
        {M::FindWeChatLog, [](auto& s) { s.FindWeChatLog(r, "", t); }},
        {M::Change_Password, [](auto& s) { s.Change_Password(r, "", "", ""); }},
        {M::Get_PassEmpty, [](auto& s) { s.Get_PassEmpty(r, "", n); }},
        {M::Select_Jbtj, [](auto& s) { s.Select_Jbtj(r, "", "", "", "", v); }},
        {M::Update_Jbtj, [](auto& s) { s.Update_Jbtj(r, "", "", "", t); }},
        {M::Delete_Users, [](auto& s) { s.Delete_Users(r, ""); }},
        {M::Check_Member_Pass, [](auto& s) { s.Check_Member_Pass(r, "", ""); }},
        {M::Delete_Package, [](auto& s) { s.Delete_Package(r, ""); }},
        {M::Log_Pay_Attempt, [](auto& s) { s.Log_Pay_Attempt(r, n, "", "", zd::Currency(), "", ""); }},
        {M::Link_Pay_Attempt, [](auto& s) { s.Link_Pay_Attempt(r, "", "", ""); }},
        {M::Update_Stock_CBJ, [](auto& s) { s.Update_Stock_CBJ(r, "", "", zd::Currency()); }},
        {M::Import_Member_Package, [](auto& s) { s.Import_Member_Package(r, "", "", 0); }},
        {M::Logout, [](auto& s) { s.Logout(r); }},
    };
}

} // namespace

class client_Proxy : public ConnectedClientTest
{
};

TEST_F(client_Proxy, MethodListMatchesTheHandWrittenDeclaration)
{
    const QList<ProxyMethod>& ours = proxyMethodTable();
    // Checked before the loop, since the loop uses one index for both lists and would otherwise
    // read past the shorter one.
    ASSERT_EQ(ours.size(), zd::test::kDeclaredCount);
    ASSERT_EQ(kServerMethodCount, zd::test::kDeclaredCount);
    for (int i = 0; i < ours.size(); ++i) {
        const ProxyMethod& m = ours[i];
        SCOPED_TRACE(m.name);
        // Each declared row holds the method's name first and its parameter list as one text
        // second.
        EXPECT_STREQ(m.name, zd::test::kDeclared[i][0]);
        QStringList params;
        for (const ProxyParam& p : m.params)
            params << zd::test::renderParam(QString::fromLatin1(p.name), int(p.kind), p.isVar);
        EXPECT_EQ(params.join(", "), QString::fromLatin1(zd::test::kDeclared[i][1]));
        // A method returns text exactly when its list does not begin with the var Result_Str
        // parameter. An empty list gives an empty first item here and so counts as returning text.
        EXPECT_EQ(m.textResult, !params.value(0).startsWith(QLatin1String("var Result_Str")));
    }
}

TEST_F(client_Proxy, EveryOperationSendsTheParametersOfItsMethod)
{
    // Without a connection an operation fails only after its arguments were checked against
    // the method's list, which raises logic_error on a mismatch.
    ServerConnection unconnected;
    TServerMethods1Client proxy(&unconnected);
    const auto operations = everyOperation();
    // Together with the position check below this proves that no method is missing from the list
    // and none is in it twice.
    ASSERT_EQ(operations.size(), kServerMethodCount);
    int index = 0;
    for (const auto& [id, call] : operations) {
        SCOPED_TRACE(proxyMethodTable().at(int(id)).name);
        EXPECT_EQ(int(id), index++);
        // A WireError means the arguments passed the check and only the connection was lacking. A
        // wrong number or kind of arguments would raise logic_error instead and fail here.
        EXPECT_THROW(call(proxy), zd::WireError);
    }
    // The command object is made although the call itself fails, so there is one for each method
    // by now.
    EXPECT_EQ(proxy.commandCount(), kServerMethodCount);
}

TEST_F(client_Proxy, CommandObjectsAreMadeOnFirstUseAndKept)
{
    TServerMethods1Client proxy(DM->Con1);
    EXPECT_EQ(proxy.commandCount(), 0);
    EXPECT_EQ(proxy.ReverseString("abc"), "cba");
    // The text is reversed by characters and not by bytes, so Chinese text survives the way there
    // and back.
    EXPECT_EQ(proxy.ReverseString("美容院"), "院容美");
    // Two calls of the same method share one command object.
    EXPECT_EQ(proxy.commandCount(), 1);
    proxy.EchoString("x");
    EXPECT_EQ(proxy.commandCount(), 2);
}

TEST_F(client_Proxy, VarParametersAreReadBackByOrdinal)
{
    // FindWeChatLog replaces both of its var texts.
    QString result = QStringLiteral("from the client");
    // Filled beforehand, so that a var text the proxy failed to read back would be noticed.
    QString log = QStringLiteral("stale text");
    EXPECT_EQ(_Server->FindWeChatLog(result, "2001-01-01", log), 0) << result.toStdString();
    EXPECT_TRUE(log.isEmpty());

    // GetSearchData's packet comes back in its var Variant.
    Variant packet;
    // The packet lists its fields by name, so the values are looked up through fieldIndex and do
    // not depend on the column order.
    result.clear();
    ASSERT_EQ(_Server->GetSearchData(result, "select 7 as seven, 'x' as t", packet), 0)
        << result.toStdString();
    const zd::DataPacket p = zd::DataPacket::fromCbor(packet);
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0][p.fieldIndex(u"seven")].toLongLong(), 7);
    EXPECT_EQ(p.rows[0][p.fieldIndex(u"t")].toString(), "x");

    // A method the server leaves alone sends its var values back as they were, each in place.
    zd::ClientDataSet ds;
    // One field and no rows are enough: the packet only has to be recognisable when it comes back.
    ds.addFieldDef("a", zd::FieldType::Integer);
    ds.createDataSet();
    const Variant material = datasetVariant(ds);
    Variant sent = material;
    // An unusual number, so that a total that was zeroed or mixed up with another parameter would
    // show.
    int total = 41;
    result = QStringLiteral("before");
    const int code = _Server->Load_Material_Other(result, 3, sent, total, "image");
    // The call is refused, and the refusal replaces the result text only; the total and the packet
    // come back unchanged.
    EXPECT_NE(code, 0);
    EXPECT_NE(result, "before");
    EXPECT_EQ(total, 41);
    EXPECT_EQ(sent, material);
}

// Calls inside a request scope carry its id, so the server answers a repeated save with its first
// answer; the scope belongs to its thread and ends with its block.
TEST_F(client_Proxy, CallsOfARequestScopeCarryItsId)
{
    ASSERT_TRUE(loginAdmin());
    OperatorSpec op{"chen", "c-1"};
    const QString id = newRequestId();
    // A text that is not a well-formed UUID would parse to a null one.
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_NE(newRequestId(), id);
    {
        CallRequestScope scope(id);
        EXPECT_EQ(CallRequestScope::current(), id);
        // The preset text tells a thread that never ran from one that saw no id.
        QString seenByOtherThread = QStringLiteral("unset");
        // Joined at once, because the thread writes to a local variable that is read on the next
        // line.
        std::thread([&] { seenByOtherThread = CallRequestScope::current(); }).join();
        EXPECT_EQ(seenByOtherThread, QString());
        ASSERT_EQ(addOperator(op), 0);
        // Without the shared id this would be a second insert of the same operator and would be
        // refused, as the calls below are.
        EXPECT_EQ(addOperator(op), 0) << "answered again, not saved again";
        {
            // The inner scope hides the outer id until its block ends; the outer id is then
            // current again.
            CallRequestScope inner(newRequestId());
            EXPECT_NE(addOperator(op), 0) << "a new request is saved, and refused as a duplicate";
        }
        EXPECT_EQ(CallRequestScope::current(), id);
    }
    EXPECT_TRUE(CallRequestScope::current().isEmpty());
    // Outside any scope the call is carried out anew, so the operator is found to exist already.
    EXPECT_NE(addOperator(op), 0);
    zd::ClientDataSet users;
    ASSERT_TRUE(Select_SQL("select count(*) as n from Users where U_Name = 'chen'", users));
    // Of the four calls one has saved the operator.
    EXPECT_EQ(users.fieldByName(u"n").asInteger(), 1);
}

// The bill form's F5 after a lost answer: the same request id gets the same bill number back
// through the proxy's var parameter, and the card is charged once.
TEST_F(client_Proxy, ARepeatedBillSaveAnswersItsFirstBillNumber)
{
    ASSERT_TRUE(loginAdmin());
    // A balance only the server's methods may move: put into the file as earlier bookings left it.
    zd::test::DirectDb(databaseFileOf(*server))
        .exec("insert into Member (Member_ID, Member_Name, Member_zt, Member_Money) values ('R1', 'r', 0, "
              "100)");
    zd::test::BillInput bill;
    bill.header.memberId = QStringLiteral("R1");
    // The same 30 stands in all three amounts and matches the single service line of 30 once, paid
    // from the card.
    bill.header.ys = bill.header.ss = bill.header.czk = 30;
    bill.services = {{7, QStringLiteral("S9"), QStringLiteral("s"), 30, 1, QString()}};
    // Items 1 to 5 are passed on as they are; the result and the bill number are the var texts
    // given by the caller.
    const QCborArray p = zd::test::saveParams(bill);
    const auto save = [&](QString& number) {
        QString result;
        // Emptied before the call, so that a number found afterwards can only have come from the
        // server's answer.
        number.clear();
        const int code =
            _Server->Update_Save_Consumption(result, number, p.at(1), p.at(2), p.at(3), p.at(4), p.at(5));
        EXPECT_EQ(code, 0) << result.toStdString();
    };
    QString first, again, other;
    {
        // Both saves carry one id, so the second is answered from the first and books nothing.
        CallRequestScope scope(newRequestId());
        save(first);
        save(again);
    }
    // The same bill outside the scope is a new request: it gets its own number and is charged
    // again.
    save(other);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
    zd::ClientDataSet member;
    ASSERT_TRUE(Select_SQL("select Member_Money from Member where Member_ID = 'R1'", member));
    // Two of the three saves were booked: 100 - 30 - 30 = 40. Had the repeat been charged as well,
    // 10 would be left.
    EXPECT_EQ(member.fieldByName(u"Member_Money").asCurrency(), Currency(40));
}

TEST_F(client_Proxy, TwoThreadsShareTheProxyOneCallAtATime)
{
    const std::shared_ptr<TServerMethods1Client> proxy = std::make_shared<TServerMethods1Client>(DM->Con1);
    // Counted in atomics and checked after the join, as both threads add to them.
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    // The tag differs by thread, so an answer that reached the wrong thread would not match the
    // text sent.
    auto worker = [&](const QString& tag) {
        for (int i = 0; i < 150; ++i) {
            const QString text = tag + QString::number(i);
            try {
                QString back = proxy->ReverseString(text);
                // Reversing the answer once more has to give the text sent: "desk-0" comes back as
                // "0-ksed" and turns into "desk-0" again.
                std::reverse(back.begin(), back.end());
                if (back != text)
                    ++wrong;
                QString r;
                Variant v;
                // The packet is decoded only when the call returned 0. The value(0) lookups give
                // an empty value for a packet without rows, which counts as wrong instead of
                // reading out of range.
                if (proxy->GetSearchData(r, "select " + QuotedStr(text) + " as v", v) != 0 ||
                    zd::DataPacket::fromCbor(v).rows.value(0).value(0).toString() != text)
                    ++wrong;
            } catch (...) {
                // An exception leaving the second thread's function would end the whole test
                // program, so it is counted instead.
                ++failed;
            }
        }
    };
    std::thread other(worker, QStringLiteral("birthday-"));
    // The test's own thread runs the same loop meanwhile, which makes 300 calls from each side on
    // one connection.
    worker(QStringLiteral("desk-"));
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    // Two methods were used, so there are two command objects, however many threads asked for
    // them.
    EXPECT_EQ(proxy->commandCount(), 2);
}
