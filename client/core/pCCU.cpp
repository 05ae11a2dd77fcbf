/*
 * Turns typed C++ calls into generic server calls. A wrapper method packs its arguments with in()
 * or var(), in declaration order, and passes them to a command object made once per server method.
 * The command checks them against a table built from the shared declaration, sends the bare values
 * through the connection together with the thread's request id, and then writes the var values
 * back into the caller's variables. Those variables are held by reference or pointer, so they must
 * stay alive until the call returns. Bad data from the server raises zd::WireError, a badly formed
 * argument list std::logic_error.
 */
#include "client/core/pCCU.h"

#include "client/core/ServerConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"

#include <QCborArray>
#include <QUuid>
#include <limits>
#include <stdexcept>

using Kind = ProxyParam::Kind;

namespace {

// Keeps the order of zd::serverMethods() and skips nothing, because commands look their entry up
// by the numeric value of ServerMethodId. The names are kept as plain pointers, so the
// declaration's strings must live as long as the table.
QList<ProxyMethod> buildTable()
{
    QList<ProxyMethod> table;
    for (const zd::MethodDecl& decl : zd::serverMethods()) {
        ProxyMethod method{decl.name, {}, decl.result == zd::ResultKind::Text};
        for (const zd::MethodParam& p : decl.params)
            method.params.append({p.name, p.kind, p.isVar});
        table.append(std::move(method));
    }
    return table;
}

// Being noreturn, it lets the checkers below go straight on to their conversion: code after a
// failed check is never reached.
[[noreturn]] void badAnswer(const QString& what)
{
    throw zd::WireError(QStringLiteral("the server answered %1").arg(what));
}

QString textOf(const QCborValue& v, const char* name)
{
    // Checked first because toString() gives an empty string for a value of another type, which
    // would pass for a genuine empty text.
    if (!v.isString()) {
        badAnswer(QStringLiteral("%1 with a value that is not text").arg(QLatin1String(name)));
    }
    return v.toString();
}

int integerOf(const QCborValue& v, const char* name)
{
    // The range is tested on the 64-bit value before it is narrowed: 2147483647 passes, while
    // 2147483648 is refused instead of wrapping to a negative int. A floating-point value is
    // refused too, even a whole one such as 5.0.
    if (!v.isInteger() || v.toInteger() < std::numeric_limits<qint32>::min() ||
        v.toInteger() > std::numeric_limits<qint32>::max()) {
        badAnswer(QStringLiteral("%1 with a value that is not a 32-bit integer").arg(QLatin1String(name)));
    }
    return int(v.toInteger());
}

// The in() overloads pick the Kind from the C++ type, so a wrapper's parameter types decide
// whether its call matches the declaration. Their readBack stays empty, which is allowed because
// execute() calls it for var arguments only.
ProxyArg in(const QString& v)
{
    return {Kind::Text, false, QCborValue(v), {}};
}
ProxyArg in(int v)
{
    return {Kind::Integer, false, QCborValue(qint64(v)), {}};
}
// An amount travels as its raw integer of ten-thousandths, not as a floating-point number, so no
// digits are lost: 12.50 goes out as 125000.
ProxyArg in(zd::Currency v)
{
    return {Kind::Currency, false, QCborValue(v.raw()), {}};
}
// The value goes out unchanged. The Kind tag says only that it is a Variant, so whether it holds a
// packet, bytes or a text is not checked here.
ProxyArg in(const Variant& v)
{
    return {Kind::Variant, false, v, {}};
}
// The variable's present value is sent as well, and the closure later overwrites it through the
// reference. textOf() throws before the assignment, so a bad answer leaves the old text in place.
ProxyArg var(QString& v)
{
    return {Kind::Text, true, QCborValue(v), [&v](const QCborValue& back) { v = textOf(back, "a text"); }};
}
// The int is read here to be sent, so the caller must give it a value beforehand even when only
// the returned number matters.
ProxyArg var(int& v)
{
    return {Kind::Integer, true, QCborValue(qint64(v)),
            [&v](const QCborValue& back) { v = integerOf(back, "an integer"); }};
}
ProxyArg var(zd::Currency& v)
{
    return {Kind::Currency, true, QCborValue(v.raw()), [&v](const QCborValue& back) {
                // Unlike integerOf() there is no 32-bit limit, since raw amounts use the full 64
                // bits. An answer of 125000 becomes 12.50.
                if (!back.isInteger()) {
                    badAnswer(QStringLiteral("an amount that is not an integer of ten-thousandths"));
                }
                v = zd::Currency::fromRaw(back.toInteger());
            }};
}
ProxyArg var(Variant& v)
{
    // No type check: whatever CBOR value comes back replaces the variable, so the caller has to
    // test its type before using it.
    return {Kind::Variant, true, v, [&v](const QCborValue& back) { v = back; }};
}
// Sent as an empty packet; the answer's value comes back as its bytes.
ProxyArg var(zd::EncodedValue& v)
{
    // readBack is left empty and the target goes into `encoded` instead. execute() must therefore
    // skip this argument when reading back, as calling an empty std::function throws.
    return {Kind::Variant, true, zd::DataPacket().toCbor(), {}, &v};
}

} // namespace

namespace {
// One id per thread, so a scope opened on one thread does not mark calls made on another, and no
// lock is needed.
thread_local QString currentRequest;
}

// The old id is saved in the initializer list, before the body overwrites it.
CallRequestScope::CallRequestScope(const QString& id) : m_previous(currentRequest)
{
    currentRequest = id;
}

// Puts back the id that was current at construction. Scopes must therefore end in reverse order
// and on the thread that made them, as local objects do: with A outside and B inside, calls carry
// B, then A again once the inner scope ends, then whatever was set before A.
CallRequestScope::~CallRequestScope()
{
    currentRequest = m_previous;
}

QString CallRequestScope::current()
{
    return currentRequest;
}

// Each call gives a different id, so code that repeats an attempt has to keep the first id and not
// ask for a new one. The text has 36 characters, hyphens included.
QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Builds a packet from the dataset and gives its CBOR form, the same form in which
// var(zd::EncodedValue&) sends its empty packet.
Variant datasetVariant(const zd::ClientDataSet& dataSet)
{
    return dataSet.toPacket().toCbor();
}

const QList<ProxyMethod>& proxyMethodTable()
{
    // Built on first use; the language makes this initialization happen once even when several
    // threads arrive together. Commands keep references to the entries, so the list must stay
    // unchanged after that.
    static const QList<ProxyMethod> table = buildTable();
    return table;
}

// text_ is made from method_, which works because method_ is declared before it in the class;
// members are initialized in declaration order. The connection is held by reference and must
// outlive the command.
ServerMethodCommand::ServerMethodCommand(ServerConnection& connection, ServerMethodId id)
    : connection_(connection), method_(proxyMethodTable().at(int(id))),
      text_(zd::serverMethod(QString::fromLatin1(method_.name)))
{
}

// Works in three passes: check and collect all arguments, make the call, then read the var values
// back. The command itself is not modified, as the working state is in locals.
QCborValue ServerMethodCommand::execute(std::initializer_list<ProxyArg> args)
{
    // The count is compared first so that the loop can index method_.params without running past
    // its end, and so that no declared parameter goes unsent.
    if (qsizetype(args.size()) != method_.params.size()) {
        throw std::logic_error(
            QStringLiteral("%1 takes %2 parameters, the proxy gave %3")
                .arg(text_, QString::number(method_.params.size()), QString::number(args.size()))
                .toStdString());
    }
    QCborArray params;
    int ordinal = 0;
    int encodedAt = -1;
    zd::EncodedValue* encoded = nullptr;
    for (const ProxyArg& arg : args) {
        // Notes the position before `ordinal` moves on, so it counts from 0: in GetSearchData the
        // arguments are resultText 0, SqlStr 1 and V1 2, giving encodedAt 2. There is a single
        // slot, hence at most one such argument per call.
        if (arg.encoded) {
            encodedAt = ordinal;
            encoded = arg.encoded;
        }
        const ProxyParam& p = method_.params.at(ordinal++);
        // Compares kind and direction, not names. Two neighbouring texts in the wrong order would
        // match, so the order written in each wrapper is what ties a value to its parameter.
        if (arg.kind != p.kind || arg.isVar != p.isVar) {
            throw std::logic_error(QStringLiteral("%1: the proxy's parameter %2 does not match the method")
                                       .arg(text_, p.name)
                                       .toStdString());
        }
        params.append(arg.value);
    }

    // Nothing has been sent before this point. The request id is read on the calling thread, the
    // one whose scope applies. If the call throws, no readBack has run.
    zd::CallAnswer answer =
        encoded ? connection_.call(text_, params, CallRequestScope::current(), encodedAt, encoded)
                : connection_.call(text_, params, CallRequestScope::current());
    // Counting restarts because the answer's params are indexed by the same positions as the
    // request's.
    ordinal = 0;
    for (const ProxyArg& arg : args) {
        // Values are written one by one in argument order. If a later one has the wrong type, the
        // exception leaves the earlier variables already changed.
        if (arg.isVar && !arg.encoded) {
            arg.readBack(answer.params.at(ordinal));
        }
        // Advances for in arguments too, otherwise the next var argument would read its
        // neighbour's value.
        ++ordinal;
    }
    // Handed on unchecked; integerCall() and textCall() test its type, by which time the var
    // variables have been written.
    return answer.result;
}

TServerMethods1Client::TServerMethods1Client(ServerConnection* ADBXConnection) : connection_(ADBXConnection)
{
    // Refused here because command() dereferences the pointer without a further test.
    if (!connection_) {
        throw std::invalid_argument("a server proxy needs a connection");
    }
}

// Delegates, so the null check applies here as well. The flag has no influence on ownership: with
// either value the connection stays the caller's to delete.
TServerMethods1Client::TServerMethods1Client(ServerConnection* ADBXConnection, bool /*AInstanceOwner*/)
    : TServerMethods1Client(ADBXConnection)
{
}

// Frees the command objects but not the connection, which is a plain pointer and must outlive the
// proxy.
TServerMethods1Client::~TServerMethods1Client() = default;

int TServerMethods1Client::commandCount() const
{
    // Another thread may be filling a slot in command() at the same moment, so even this count
    // takes the lock.
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : commands_) {
        n += c ? 1 : 0;
    }
    return n;
}

// The lock covers both the test and the creation, so two threads calling the same method for the
// first time share one command. It is released before execute() runs, so a slow call does not hold
// up lookups. The returned reference stays valid for the proxy's life, because a filled slot is
// never replaced.
ServerMethodCommand& TServerMethods1Client::command(ServerMethodId id)
{
    std::lock_guard lock(mutex_);
    std::unique_ptr<ServerMethodCommand>& slot = commands_[size_t(id)];
    if (!slot) {
        slot = std::make_unique<ServerMethodCommand>(*connection_, id);
    }
    return *slot;
}

// The argument list may be passed down by value because its elements live until the wrapper's
// return expression is finished, after the read-back.
int TServerMethods1Client::integerCall(ServerMethodId id, std::initializer_list<ProxyArg> args)
{
    return integerOf(command(id).execute(args), "a result");
}

QString TServerMethods1Client::textCall(ServerMethodId id, std::initializer_list<ProxyArg> args)
{
    return textOf(command(id).execute(args), "a result");
}

using M = ServerMethodId;

// Has no resultText, unlike the integer methods: a failure reaches the caller only as an
// exception.
QString TServerMethods1Client::EchoString(const QString& Value)
{
    return textCall(M::EchoString, {in(Value)});
}

QString TServerMethods1Client::ReverseString(const QString& Value)
{
    return textCall(M::ReverseString, {in(Value)});
}

// The pattern of the integer methods: resultText goes first as a var argument, and the server's
// integer is returned without being interpreted here. Callers have to look at it themselves.
int TServerMethods1Client::Exe_SQL(QString& resultText, const QString& SqlStr)
{
    return integerCall(M::Exe_SQL, {var(resultText), in(SqlStr)});
}

int TServerMethods1Client::GetSearchData(QString& resultText, const QString& SqlStr, Variant& V1)
{
    return integerCall(M::GetSearchData, {var(resultText), in(SqlStr), var(V1)});
}

// The type of V1 selects the var() overload, and with it the encoded path in execute(). Both
// overloads use the same method id and Kind::Variant, so they pass the same check and share one
// command.
int TServerMethods1Client::GetSearchData(QString& resultText, const QString& SqlStr, zd::EncodedValue& V1)
{
    return integerCall(M::GetSearchData, {var(resultText), in(SqlStr), var(V1)});
}

// userName and AppID are both texts, so exchanging them would go unnoticed by the check in
// execute(); only Client_Ver has a kind of its own.
int TServerMethods1Client::czydl(QString& resultText, const QString& userName, const QString& AppID,
                                 int Client_Ver, const QString& U_Pass)
{
    return integerCall(M::czydl, {var(resultText), in(userName), in(AppID), in(Client_Ver), in(U_Pass)});
}

int TServerMethods1Client::Update_Date(QString& resultText)
{
    return integerCall(M::Update_Date, {var(resultText)});
}

int TServerMethods1Client::Update_Date_Client(QString& resultText)
{
    return integerCall(M::Update_Date_Client, {var(resultText)});
}

int TServerMethods1Client::Update_Xtqsh(QString& resultText)
{
    return integerCall(M::Update_Xtqsh, {var(resultText)});
}

int TServerMethods1Client::Update_Initialization(QString& resultText, int zt, const QString& rq1,
                                                 const QString& rq2, const QString& u_name,
                                                 const QString& chainId)
{
    return integerCall(M::Update_Initialization,
                       {var(resultText), in(zt), in(rq1), in(rq2), in(u_name), in(chainId)});
}

// v0 and v1 have the same kind, so their order here alone decides which dataset the server takes
// for which.
int TServerMethods1Client::Update_Product(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Product, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Delete_Product(QString& resultText, const QString& id, const QString& u_name,
                                          const QString& chainId)
{
    return integerCall(M::Delete_Product, {var(resultText), in(id), in(u_name), in(chainId)});
}

int TServerMethods1Client::Update_Services(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Services, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Card_type(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Card_type, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Chain(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Chain, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Users(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Users, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Staff_Lb(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Staff_Lb, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Staff(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Staff, {var(resultText), in(v0)});
}

int TServerMethods1Client::Update_Package(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Package, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Promotions(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Promotions, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Deduct_Program(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Deduct_Program, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Stock(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Stock, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Stock_Exchange(QString& resultText, const QString& userName,
                                                 const Variant& v0)
{
    return integerCall(M::Update_Stock_Exchange, {var(resultText), in(userName), in(v0)});
}

int TServerMethods1Client::Update_Stock_Exchange_Sh(QString& resultText, const QString& userName,
                                                    const QString& ID)
{
    return integerCall(M::Update_Stock_Exchange_Sh, {var(resultText), in(userName), in(ID)});
}

int TServerMethods1Client::Update_Stock_Kcpd(QString& resultText, const QString& userName,
                                             const QString& chainId, const QString& chainName,
                                             const Variant& v0)
{
    return integerCall(M::Update_Stock_Kcpd,
                       {var(resultText), in(userName), in(chainId), in(chainName), in(v0)});
}

int TServerMethods1Client::Update_Hyxx(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Hyxx, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Image(QString& resultText, const QString& Member_id,
                                        const QString& Tempxxsm, const QString& Tempjysm, const Variant& v1)
{
    return integerCall(M::Update_Image, {var(resultText), in(Member_id), in(Tempxxsm), in(Tempjysm), in(v1)});
}

int TServerMethods1Client::Delete_Member(QString& resultText, const QString& M_ID, const QString& u_name,
                                         const QString& chainId)
{
    return integerCall(M::Delete_Member, {var(resultText), in(M_ID), in(u_name), in(chainId)});
}

// All four values are Variants here, the names and ids included. Changing one to QString would tag
// it as Kind::Text and make execute() throw unless the shared declaration changes too.
int TServerMethods1Client::Update_MemberChange(QString& resultText, const Variant& OldMember_ID,
                                               const Variant& NewMember_ID, const Variant& userName,
                                               const Variant& chainId)
{
    return integerCall(M::Update_MemberChange,
                       {var(resultText), in(OldMember_ID), in(NewMember_ID), in(userName), in(chainId)});
}

int TServerMethods1Client::Update_Member_HK(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Member_HK, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Member_Card_Money(QString& resultText, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Member_Card_Money, {var(resultText), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Member_Card_Money_TF(QString& resultText, const Variant& v0)
{
    return integerCall(M::Update_Member_Card_Money_TF, {var(resultText), in(v0)});
}

// There is no v2: v3 directly follows v1 and happens to sit at position 3, counting resultText as
// 0.
int TServerMethods1Client::Update_Member_Package_Money(QString& resultText, const Variant& v0,
                                                       const Variant& v1, const Variant& v3)
{
    return integerCall(M::Update_Member_Package_Money, {var(resultText), in(v0), in(v1), in(v3)});
}

int TServerMethods1Client::Update_Member_Package_Money_TF(QString& resultText, const Variant& v0,
                                                          const Variant& v1)
{
    return integerCall(M::Update_Member_Package_Money_TF, {var(resultText), in(v0), in(v1)});
}

// The last three arguments, positions 5 to 7, are read back after resultText. If dzl comes back
// with a wrong type, S_Price already holds its new value while S_bz still has the old one.
int TServerMethods1Client::Select_ServicesMoney(QString& resultText, const QString& Card_Name,
                                                const QString& S_id, const QString& RQ, int zt,
                                                zd::Currency& S_Price, zd::Currency& dzl, QString& S_bz)
{
    return integerCall(M::Select_ServicesMoney, {var(resultText), in(Card_Name), in(S_id), in(RQ), in(zt),
                                                 var(S_Price), var(dzl), var(S_bz)});
}

int TServerMethods1Client::Update_TempSave_Consumption(QString& resultText, const QString& Member_ID,
                                                       const QString& U_name, const Variant& V_Fw,
                                                       const Variant& V_Cp, const Variant& V_Tc)
{
    return integerCall(M::Update_TempSave_Consumption,
                       {var(resultText), in(Member_ID), in(U_name), in(V_Fw), in(V_Cp), in(V_Tc)});
}

// ID goes both ways: the caller's text is sent and then replaced by the server's. Keep a copy if
// the earlier value is still needed after the call.
int TServerMethods1Client::Update_Save_Consumption(QString& resultText, QString& ID, const Variant& V_Fw,
                                                   const Variant& V_Cp, const Variant& V_Tc,
                                                   const Variant& V_Dj, const Variant& V_Ygtc)
{
    return integerCall(M::Update_Save_Consumption,
                       {var(resultText), var(ID), in(V_Fw), in(V_Cp), in(V_Tc), in(V_Dj), in(V_Ygtc)});
}

int TServerMethods1Client::Update_Member_Integral(QString& resultText, const QString& Member_ID,
                                                  const QString& userName, const QString& bz, int hyjf)
{
    return integerCall(M::Update_Member_Integral,
                       {var(resultText), in(Member_ID), in(userName), in(bz), in(hyjf)});
}

int TServerMethods1Client::Delete_Consumption(QString& resultText, const QString& Member_ID,
                                              const QString& dj_id, const QString& u_name,
                                              const QString& chainId, int Consumption_Integral)
{
    return integerCall(M::Delete_Consumption, {var(resultText), in(Member_ID), in(dj_id), in(u_name),
                                               in(chainId), in(Consumption_Integral)});
}

// v0 is replaced by whatever value comes back, so it must be a variable of the caller's and not a
// shared constant.
int TServerMethods1Client::Select_Ygyj(QString& resultText, const QString& rq1, const QString& rq2,
                                       const QString& ygmc, Variant& v0)
{
    return integerCall(M::Select_Ygyj, {var(resultText), in(rq1), in(rq2), in(ygmc), var(v0)});
}

int TServerMethods1Client::Update_Reservation(QString& resultText, const Variant& v_dj,
                                              const Variant& v_Member_Servers, const Variant& v_All_Servers)
{
    return integerCall(M::Update_Reservation,
                       {var(resultText), in(v_dj), in(v_Member_Servers), in(v_All_Servers)});
}

// Same argument shape as Select_ServicesMoney, so only the method id tells the two calls apart; a
// mix-up would pass the argument check.
int TServerMethods1Client::Select_ProductMoney(QString& resultText, const QString& Card_Name,
                                               const QString& S_id, const QString& RQ, int zt,
                                               zd::Currency& S_Price, zd::Currency& dzl, QString& S_bz)
{
    return integerCall(M::Select_ProductMoney, {var(resultText), in(Card_Name), in(S_id), in(RQ), in(zt),
                                                var(S_Price), var(dzl), var(S_bz)});
}

int TServerMethods1Client::Select_wxSelectUser(QString& resultText, const QString& str, int wxSelect,
                                               Variant& v0)
{
    return integerCall(M::Select_wxSelectUser, {var(resultText), in(str), in(wxSelect), var(v0)});
}

int TServerMethods1Client::Wx_Initialization(QString& resultText)
{
    return integerCall(M::Wx_Initialization, {var(resultText)});
}

// failure is sent before it is read back, so set it to a value first. Template is likewise sent
// with its present content.
int TServerMethods1Client::AddTemplate(QString& resultText, int& failure, Variant& Template)
{
    return integerCall(M::AddTemplate, {var(resultText), var(failure), var(Template)});
}

int TServerMethods1Client::UpdateFansAll(QString& resultText)
{
    return integerCall(M::UpdateFansAll, {var(resultText)});
}

int TServerMethods1Client::Load_Template(QString& resultText, Variant& Template)
{
    return integerCall(M::Load_Template, {var(resultText), var(Template)});
}

int TServerMethods1Client::DelTemplate(QString& resultText, const QString& template_id)
{
    return integerCall(M::DelTemplate, {var(resultText), in(template_id)});
}

int TServerMethods1Client::Load_Material_News(QString& resultText, int offset, Variant& Material,
                                              int& total_count)
{
    return integerCall(M::Load_Material_News, {var(resultText), in(offset), var(Material), var(total_count)});
}

// The two var arguments stand at positions 2 and 3 with an in argument after them; read-back goes
// by position, so var arguments need not come last. total_count needs a value before the call.
int TServerMethods1Client::Load_Material_Other(QString& resultText, int offset, Variant& Material,
                                               int& total_count, const QString& Materialtype)
{
    return integerCall(M::Load_Material_Other,
                       {var(resultText), in(offset), var(Material), var(total_count), in(Materialtype)});
}

int TServerMethods1Client::CreateWeChatMenus(QString& resultText, const QString& WeChatMenuJson,
                                             const Variant& WeChatMenu)
{
    return integerCall(M::CreateWeChatMenus, {var(resultText), in(WeChatMenuJson), in(WeChatMenu)});
}

int TServerMethods1Client::FindWeChatLog(QString& resultText, const QString& rq, QString& LogStr)
{
    return integerCall(M::FindWeChatLog, {var(resultText), in(rq), var(LogStr)});
}

int TServerMethods1Client::Change_Password(QString& resultText, const QString& userName,
                                           const QString& Old_Pass, const QString& New_Pass)
{
    return integerCall(M::Change_Password, {var(resultText), in(userName), in(Old_Pass), in(New_Pass)});
}

int TServerMethods1Client::Get_PassEmpty(QString& resultText, const QString& userName, int& Pass_Empty)
{
    return integerCall(M::Get_PassEmpty, {var(resultText), in(userName), var(Pass_Empty)});
}

int TServerMethods1Client::Select_Jbtj(QString& resultText, const QString& rq1, const QString& rq2,
                                       const QString& userName, const QString& chainId, Variant& v0)
{
    return integerCall(M::Select_Jbtj,
                       {var(resultText), in(rq1), in(rq2), in(userName), in(chainId), var(v0)});
}

// Rq_End is a text in both directions: its present content is sent and the server's answer
// overwrites it.
int TServerMethods1Client::Update_Jbtj(QString& resultText, const QString& Rq_Begin, const QString& userName,
                                       const QString& chainId, QString& Rq_End)
{
    return integerCall(M::Update_Jbtj,
                       {var(resultText), in(Rq_Begin), in(userName), in(chainId), var(Rq_End)});
}

int TServerMethods1Client::Delete_Users(QString& resultText, const QString& id)
{
    return integerCall(M::Delete_Users, {var(resultText), in(id)});
}

int TServerMethods1Client::Check_Member_Pass(QString& resultText, const QString& Member_ID,
                                             const QString& Pass)
{
    return integerCall(M::Check_Member_Pass, {var(resultText), in(Member_ID), in(Pass)});
}

int TServerMethods1Client::Delete_Package(QString& resultText, const QString& Package_ID)
{
    return integerCall(M::Delete_Package, {var(resultText), in(Package_ID)});
}

// ID needs a value before the call, since it is sent as well as read back. Amount is passed by
// value and so goes one way, as ten-thousandths: 8.80 is sent as 88000.
int TServerMethods1Client::Log_Pay_Attempt(QString& resultText, int& ID, const QString& Order_No,
                                           const QString& Channel, zd::Currency Amount,
                                           const QString& Outcome, const QString& Message)
{
    return integerCall(M::Log_Pay_Attempt, {var(resultText), var(ID), in(Order_No), in(Channel), in(Amount),
                                            in(Outcome), in(Message)});
}

// Order_No, Request_ID and DJ_ID are all texts, so their order must follow the declaration
// exactly; no check would catch a swap.
int TServerMethods1Client::Link_Pay_Attempt(QString& resultText, const QString& Order_No,
                                            const QString& Request_ID, const QString& DJ_ID)
{
    return integerCall(M::Link_Pay_Attempt, {var(resultText), in(Order_No), in(Request_ID), in(DJ_ID)});
}

// P_CBJ is sent as an integer of ten-thousandths, so 3.25 goes out as 32500.
int TServerMethods1Client::Update_Stock_CBJ(QString& resultText, const QString& P_ID, const QString& chainId,
                                            zd::Currency P_CBJ)
{
    return integerCall(M::Update_Stock_CBJ, {var(resultText), in(P_ID), in(chainId), in(P_CBJ)});
}

int TServerMethods1Client::Import_Member_Package(QString& resultText, const QString& Member_ID,
                                                 const QString& S_ID, int Package_CS)
{
    return integerCall(M::Import_Member_Package, {var(resultText), in(Member_ID), in(S_ID), in(Package_CS)});
}

// An ordinary call like the others: it neither closes the connection here nor drops the cached
// commands.
int TServerMethods1Client::Logout(QString& resultText)
{
    return integerCall(M::Logout, {var(resultText)});
}
