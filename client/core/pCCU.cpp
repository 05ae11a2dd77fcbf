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

[[noreturn]] void badAnswer(const QString& what)
{
    throw zd::WireError(QStringLiteral("the server answered %1").arg(what));
}

QString textOf(const QCborValue& v, const char* name)
{
    if (!v.isString()) {
        badAnswer(QStringLiteral("%1 with a value that is not text").arg(QLatin1String(name)));
    }
    return v.toString();
}

int integerOf(const QCborValue& v, const char* name)
{
    if (!v.isInteger() || v.toInteger() < std::numeric_limits<qint32>::min() ||
        v.toInteger() > std::numeric_limits<qint32>::max()) {
        badAnswer(QStringLiteral("%1 with a value that is not a 32-bit integer").arg(QLatin1String(name)));
    }
    return int(v.toInteger());
}

ProxyArg in(const QString& v)
{
    return {Kind::Text, false, QCborValue(v), {}};
}
ProxyArg in(int v)
{
    return {Kind::Integer, false, QCborValue(qint64(v)), {}};
}
ProxyArg in(zd::Currency v)
{
    return {Kind::Currency, false, QCborValue(v.raw()), {}};
}
ProxyArg in(const Variant& v)
{
    return {Kind::Variant, false, v, {}};
}
ProxyArg var(QString& v)
{
    return {Kind::Text, true, QCborValue(v), [&v](const QCborValue& back) { v = textOf(back, "a text"); }};
}
ProxyArg var(int& v)
{
    return {Kind::Integer, true, QCborValue(qint64(v)),
            [&v](const QCborValue& back) { v = integerOf(back, "an integer"); }};
}
ProxyArg var(zd::Currency& v)
{
    return {Kind::Currency, true, QCborValue(v.raw()), [&v](const QCborValue& back) {
                if (!back.isInteger()) {
                    badAnswer(QStringLiteral("an amount that is not an integer of ten-thousandths"));
                }
                v = zd::Currency::fromRaw(back.toInteger());
            }};
}
ProxyArg var(Variant& v)
{
    return {Kind::Variant, true, v, [&v](const QCborValue& back) { v = back; }};
}
// Sent as an empty packet; the answer's value comes back as its bytes.
ProxyArg var(zd::EncodedValue& v)
{
    return {Kind::Variant, true, zd::DataPacket().toCbor(), {}, &v};
}

} // namespace

namespace {
thread_local QString currentRequest;
}

CallRequestScope::CallRequestScope(const QString& id) : m_previous(currentRequest)
{
    currentRequest = id;
}

CallRequestScope::~CallRequestScope()
{
    currentRequest = m_previous;
}

QString CallRequestScope::current()
{
    return currentRequest;
}

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Variant datasetVariant(const zd::ClientDataSet& dataSet)
{
    return dataSet.toPacket().toCbor();
}

const QList<ProxyMethod>& proxyMethodTable()
{
    static const QList<ProxyMethod> table = buildTable();
    return table;
}

ServerMethodCommand::ServerMethodCommand(ServerConnection& connection, ServerMethodId id)
    : connection_(connection), method_(proxyMethodTable().at(int(id))),
      text_(zd::serverMethod(QString::fromLatin1(method_.name)))
{
}

QCborValue ServerMethodCommand::execute(std::initializer_list<ProxyArg> args)
{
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
        if (arg.encoded) {
            encodedAt = ordinal;
            encoded = arg.encoded;
        }
        const ProxyParam& p = method_.params.at(ordinal++);
        if (arg.kind != p.kind || arg.isVar != p.isVar) {
            throw std::logic_error(QStringLiteral("%1: the proxy's parameter %2 does not match the method")
                                       .arg(text_, p.name)
                                       .toStdString());
        }
        params.append(arg.value);
    }

    zd::CallAnswer answer =
        encoded ? connection_.call(text_, params, CallRequestScope::current(), encodedAt, encoded)
                : connection_.call(text_, params, CallRequestScope::current());
    ordinal = 0;
    for (const ProxyArg& arg : args) {
        if (arg.isVar && !arg.encoded) {
            arg.readBack(answer.params.at(ordinal));
        }
        ++ordinal;
    }
    return answer.result;
}

TServerMethods1Client::TServerMethods1Client(ServerConnection* ADBXConnection) : connection_(ADBXConnection)
{
    if (!connection_) {
        throw std::invalid_argument("a server proxy needs a connection");
    }
}

TServerMethods1Client::TServerMethods1Client(ServerConnection* ADBXConnection, bool /*AInstanceOwner*/)
    : TServerMethods1Client(ADBXConnection)
{
}

TServerMethods1Client::~TServerMethods1Client() = default;

int TServerMethods1Client::commandCount() const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : commands_) {
        n += c ? 1 : 0;
    }
    return n;
}

ServerMethodCommand& TServerMethods1Client::command(ServerMethodId id)
{
    std::lock_guard lock(mutex_);
    std::unique_ptr<ServerMethodCommand>& slot = commands_[size_t(id)];
    if (!slot) {
        slot = std::make_unique<ServerMethodCommand>(*connection_, id);
    }
    return *slot;
}

int TServerMethods1Client::integerCall(ServerMethodId id, std::initializer_list<ProxyArg> args)
{
    return integerOf(command(id).execute(args), "a result");
}

QString TServerMethods1Client::textCall(ServerMethodId id, std::initializer_list<ProxyArg> args)
{
    return textOf(command(id).execute(args), "a result");
}

using M = ServerMethodId;

QString TServerMethods1Client::EchoString(const QString& Value)
{
    return textCall(M::EchoString, {in(Value)});
}

QString TServerMethods1Client::ReverseString(const QString& Value)
{
    return textCall(M::ReverseString, {in(Value)});
}

int TServerMethods1Client::Exe_SQL(QString& Result_Str, const QString& SqlStr)
{
    return integerCall(M::Exe_SQL, {var(Result_Str), in(SqlStr)});
}

int TServerMethods1Client::GetSearchData(QString& Result_Str, const QString& SqlStr, Variant& V1)
{
    return integerCall(M::GetSearchData, {var(Result_Str), in(SqlStr), var(V1)});
}

int TServerMethods1Client::GetSearchData(QString& Result_Str, const QString& SqlStr, zd::EncodedValue& V1)
{
    return integerCall(M::GetSearchData, {var(Result_Str), in(SqlStr), var(V1)});
}

int TServerMethods1Client::czydl(QString& Result_Str, const QString& U_Name, const QString& AppID,
                                 int Client_Ver, const QString& U_Pass)
{
    return integerCall(M::czydl, {var(Result_Str), in(U_Name), in(AppID), in(Client_Ver), in(U_Pass)});
}

int TServerMethods1Client::Update_Date(QString& Result_Str)
{
    return integerCall(M::Update_Date, {var(Result_Str)});
}

int TServerMethods1Client::Update_Date_Client(QString& Result_Str)
{
    return integerCall(M::Update_Date_Client, {var(Result_Str)});
}

int TServerMethods1Client::Update_Xtqsh(QString& Result_Str)
{
    return integerCall(M::Update_Xtqsh, {var(Result_Str)});
}

int TServerMethods1Client::Update_Initialization(QString& Result_Str, int zt, const QString& rq1,
                                                 const QString& rq2, const QString& u_name,
                                                 const QString& Chain_ID)
{
    return integerCall(M::Update_Initialization,
                       {var(Result_Str), in(zt), in(rq1), in(rq2), in(u_name), in(Chain_ID)});
}

int TServerMethods1Client::Update_Product(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Product, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Delete_Product(QString& Result_Str, const QString& id, const QString& u_name,
                                          const QString& Chain_ID)
{
    return integerCall(M::Delete_Product, {var(Result_Str), in(id), in(u_name), in(Chain_ID)});
}

int TServerMethods1Client::Update_Services(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Services, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Card_type(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Card_type, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Chain(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Chain, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Users(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Users, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Staff_Lb(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Staff_Lb, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Staff(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Staff, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Package(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Package, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Promotions(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Promotions, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Deduct_Program(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Deduct_Program, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Stock(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Stock, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Stock_Exchange(QString& Result_Str, const QString& U_Name,
                                                 const Variant& v0)
{
    return integerCall(M::Update_Stock_Exchange, {var(Result_Str), in(U_Name), in(v0)});
}

int TServerMethods1Client::Update_Stock_Exchange_Sh(QString& Result_Str, const QString& U_Name,
                                                    const QString& ID)
{
    return integerCall(M::Update_Stock_Exchange_Sh, {var(Result_Str), in(U_Name), in(ID)});
}

int TServerMethods1Client::Update_Stock_Kcpd(QString& Result_Str, const QString& U_Name,
                                             const QString& Chain_ID, const QString& Chain_Name,
                                             const Variant& v0)
{
    return integerCall(M::Update_Stock_Kcpd,
                       {var(Result_Str), in(U_Name), in(Chain_ID), in(Chain_Name), in(v0)});
}

int TServerMethods1Client::Update_Hyxx(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Hyxx, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Image(QString& Result_Str, const QString& Member_id,
                                        const QString& Tempxxsm, const QString& Tempjysm, const Variant& v1)
{
    return integerCall(M::Update_Image, {var(Result_Str), in(Member_id), in(Tempxxsm), in(Tempjysm), in(v1)});
}

int TServerMethods1Client::Delete_Member(QString& Result_Str, const QString& M_ID, const QString& u_name,
                                         const QString& Chain_ID)
{
    return integerCall(M::Delete_Member, {var(Result_Str), in(M_ID), in(u_name), in(Chain_ID)});
}

int TServerMethods1Client::Update_MemberChange(QString& Result_Str, const Variant& OldMember_ID,
                                               const Variant& NewMember_ID, const Variant& U_Name,
                                               const Variant& Chain_ID)
{
    return integerCall(M::Update_MemberChange,
                       {var(Result_Str), in(OldMember_ID), in(NewMember_ID), in(U_Name), in(Chain_ID)});
}

int TServerMethods1Client::Update_Member_HK(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Member_HK, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Member_Card_Money(QString& Result_Str, const Variant& v0, const Variant& v1)
{
    return integerCall(M::Update_Member_Card_Money, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Update_Member_Card_Money_TF(QString& Result_Str, const Variant& v0)
{
    return integerCall(M::Update_Member_Card_Money_TF, {var(Result_Str), in(v0)});
}

int TServerMethods1Client::Update_Member_Package_Money(QString& Result_Str, const Variant& v0,
                                                       const Variant& v1, const Variant& v3)
{
    return integerCall(M::Update_Member_Package_Money, {var(Result_Str), in(v0), in(v1), in(v3)});
}

int TServerMethods1Client::Update_Member_Package_Money_TF(QString& Result_Str, const Variant& v0,
                                                          const Variant& v1)
{
    return integerCall(M::Update_Member_Package_Money_TF, {var(Result_Str), in(v0), in(v1)});
}

int TServerMethods1Client::Select_ServicesMoney(QString& Result_Str, const QString& Card_Name,
                                                const QString& S_id, const QString& RQ, int zt,
                                                zd::Currency& S_Price, zd::Currency& dzl, QString& S_bz)
{
    return integerCall(M::Select_ServicesMoney, {var(Result_Str), in(Card_Name), in(S_id), in(RQ), in(zt),
                                                 var(S_Price), var(dzl), var(S_bz)});
}

int TServerMethods1Client::Update_TempSave_Consumption(QString& Result_Str, const QString& Member_ID,
                                                       const QString& U_name, const Variant& V_Fw,
                                                       const Variant& V_Cp, const Variant& V_Tc)
{
    return integerCall(M::Update_TempSave_Consumption,
                       {var(Result_Str), in(Member_ID), in(U_name), in(V_Fw), in(V_Cp), in(V_Tc)});
}

int TServerMethods1Client::Update_Save_Consumption(QString& Result_Str, QString& ID, const Variant& V_Fw,
                                                   const Variant& V_Cp, const Variant& V_Tc,
                                                   const Variant& V_Dj, const Variant& V_Ygtc)
{
    return integerCall(M::Update_Save_Consumption,
                       {var(Result_Str), var(ID), in(V_Fw), in(V_Cp), in(V_Tc), in(V_Dj), in(V_Ygtc)});
}

int TServerMethods1Client::Update_Member_Integral(QString& Result_Str, const QString& Member_ID,
                                                  const QString& U_Name, const QString& bz, int hyjf)
{
    return integerCall(M::Update_Member_Integral,
                       {var(Result_Str), in(Member_ID), in(U_Name), in(bz), in(hyjf)});
}

int TServerMethods1Client::Delete_Consumption(QString& Result_Str, const QString& Member_ID,
                                              const QString& dj_id, const QString& u_name,
                                              const QString& Chain_ID, int Consumption_Integral)
{
    return integerCall(M::Delete_Consumption, {var(Result_Str), in(Member_ID), in(dj_id), in(u_name),
                                               in(Chain_ID), in(Consumption_Integral)});
}

int TServerMethods1Client::Select_Ygyj(QString& Result_Str, const QString& rq1, const QString& rq2,
                                       const QString& ygmc, Variant& v0)
{
    return integerCall(M::Select_Ygyj, {var(Result_Str), in(rq1), in(rq2), in(ygmc), var(v0)});
}

int TServerMethods1Client::Update_Reservation(QString& Result_Str, const Variant& v_dj,
                                              const Variant& v_Member_Servers, const Variant& v_All_Servers)
{
    return integerCall(M::Update_Reservation,
                       {var(Result_Str), in(v_dj), in(v_Member_Servers), in(v_All_Servers)});
}

int TServerMethods1Client::Select_ProductMoney(QString& Result_Str, const QString& Card_Name,
                                               const QString& S_id, const QString& RQ, int zt,
                                               zd::Currency& S_Price, zd::Currency& dzl, QString& S_bz)
{
    return integerCall(M::Select_ProductMoney, {var(Result_Str), in(Card_Name), in(S_id), in(RQ), in(zt),
                                                var(S_Price), var(dzl), var(S_bz)});
}

int TServerMethods1Client::Select_wxSelectUser(QString& Result_Str, const QString& str, int wxSelect,
                                               Variant& v0)
{
    return integerCall(M::Select_wxSelectUser, {var(Result_Str), in(str), in(wxSelect), var(v0)});
}

int TServerMethods1Client::Wx_Initialization(QString& Result_Str)
{
    return integerCall(M::Wx_Initialization, {var(Result_Str)});
}

int TServerMethods1Client::AddTemplate(QString& Result_Str, int& failure, Variant& Template)
{
    return integerCall(M::AddTemplate, {var(Result_Str), var(failure), var(Template)});
}

int TServerMethods1Client::UpdateFansAll(QString& Result_Str)
{
    return integerCall(M::UpdateFansAll, {var(Result_Str)});
}

int TServerMethods1Client::Load_Template(QString& Result_Str, Variant& Template)
{
    return integerCall(M::Load_Template, {var(Result_Str), var(Template)});
}

int TServerMethods1Client::DelTemplate(QString& Result_Str, const QString& template_id)
{
    return integerCall(M::DelTemplate, {var(Result_Str), in(template_id)});
}

int TServerMethods1Client::Load_Material_News(QString& Result_Str, int offset, Variant& Material,
                                              int& total_count)
{
    return integerCall(M::Load_Material_News, {var(Result_Str), in(offset), var(Material), var(total_count)});
}

int TServerMethods1Client::Load_Material_Other(QString& Result_Str, int offset, Variant& Material,
                                               int& total_count, const QString& Materialtype)
{
    return integerCall(M::Load_Material_Other,
                       {var(Result_Str), in(offset), var(Material), var(total_count), in(Materialtype)});
}

int TServerMethods1Client::CreateWeChatMenus(QString& Result_Str, const QString& WeChatMenuJson,
                                             const Variant& WeChatMenu)
{
    return integerCall(M::CreateWeChatMenus, {var(Result_Str), in(WeChatMenuJson), in(WeChatMenu)});
}

int TServerMethods1Client::FindWeChatLog(QString& Result_Str, const QString& rq, QString& LogStr)
{
    return integerCall(M::FindWeChatLog, {var(Result_Str), in(rq), var(LogStr)});
}

int TServerMethods1Client::Change_Password(QString& Result_Str, const QString& U_Name,
                                           const QString& Old_Pass, const QString& New_Pass)
{
    return integerCall(M::Change_Password, {var(Result_Str), in(U_Name), in(Old_Pass), in(New_Pass)});
}

int TServerMethods1Client::Get_PassEmpty(QString& Result_Str, const QString& U_Name, int& Pass_Empty)
{
    return integerCall(M::Get_PassEmpty, {var(Result_Str), in(U_Name), var(Pass_Empty)});
}

int TServerMethods1Client::Select_Jbtj(QString& Result_Str, const QString& rq1, const QString& rq2,
                                       const QString& U_Name, const QString& Chain_ID, Variant& v0)
{
    return integerCall(M::Select_Jbtj,
                       {var(Result_Str), in(rq1), in(rq2), in(U_Name), in(Chain_ID), var(v0)});
}

int TServerMethods1Client::Update_Jbtj(QString& Result_Str, const QString& Rq_Begin, const QString& U_Name,
                                       const QString& Chain_ID, QString& Rq_End)
{
    return integerCall(M::Update_Jbtj,
                       {var(Result_Str), in(Rq_Begin), in(U_Name), in(Chain_ID), var(Rq_End)});
}

int TServerMethods1Client::Delete_Users(QString& Result_Str, const QString& id)
{
    return integerCall(M::Delete_Users, {var(Result_Str), in(id)});
}

int TServerMethods1Client::Check_Member_Pass(QString& Result_Str, const QString& Member_ID,
                                             const QString& Pass)
{
    return integerCall(M::Check_Member_Pass, {var(Result_Str), in(Member_ID), in(Pass)});
}

int TServerMethods1Client::Delete_Package(QString& Result_Str, const QString& Package_ID)
{
    return integerCall(M::Delete_Package, {var(Result_Str), in(Package_ID)});
}

int TServerMethods1Client::Log_Pay_Attempt(QString& Result_Str, int& ID, const QString& Order_No,
                                           const QString& Channel, zd::Currency Amount,
                                           const QString& Outcome, const QString& Message)
{
    return integerCall(M::Log_Pay_Attempt, {var(Result_Str), var(ID), in(Order_No), in(Channel), in(Amount),
                                            in(Outcome), in(Message)});
}

int TServerMethods1Client::Link_Pay_Attempt(QString& Result_Str, const QString& Order_No,
                                            const QString& Request_ID, const QString& DJ_ID)
{
    return integerCall(M::Link_Pay_Attempt, {var(Result_Str), in(Order_No), in(Request_ID), in(DJ_ID)});
}

int TServerMethods1Client::Update_Stock_CBJ(QString& Result_Str, const QString& P_ID, const QString& Chain_ID,
                                            zd::Currency P_CBJ)
{
    return integerCall(M::Update_Stock_CBJ, {var(Result_Str), in(P_ID), in(Chain_ID), in(P_CBJ)});
}

int TServerMethods1Client::Import_Member_Package(QString& Result_Str, const QString& Member_ID,
                                                 const QString& S_ID, int Package_CS)
{
    return integerCall(M::Import_Member_Package, {var(Result_Str), in(Member_ID), in(S_ID), in(Package_CS)});
}

int TServerMethods1Client::Logout(QString& Result_Str)
{
    return integerCall(M::Logout, {var(Result_Str)});
}
