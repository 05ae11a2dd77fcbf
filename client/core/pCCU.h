#pragma once

#include "common/ServerMethods.h"
#include "platform/data/Currency.h"
#include "platform/wire/Messages.h"

#include <QCborValue>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

class ServerConnection;
namespace zd {
class ClientDataSet;
}

// The proxy's view of the server's methods, made from their one declaration
// (common/ServerMethods.h): every parameter in declaration order, Result_Str included.
struct ProxyParam
{
    using Kind = zd::ParamKind;
    const char* name;
    Kind kind;
    bool isVar;
};

// A Variant parameter: the CBOR form of a data packet, a picture's bytes, or a text. Declared
// after the parameter kinds, whose Kind::Variant GCC would otherwise report as shadowing it.
using Variant = QCborValue;

// The Variant of a dataset's posted content, as the dedicated methods take it.
Variant datasetVariant(const zd::ClientDataSet& dataSet);

struct ProxyMethod
{
    const char* name;
    QList<ProxyParam> params;
    bool textResult = false;
};

using ServerMethodId = zd::MethodId;
inline constexpr int kServerMethodCount = zd::kMethodCount;

// Indexed by ServerMethodId.
const QList<ProxyMethod>& proxyMethodTable();

// One argument of a proxy call: its wire value and, for a var parameter, where the value that
// comes back goes.
struct ProxyArg
{
    ProxyParam::Kind kind;
    bool isVar;
    QCborValue value;
    std::function<void(const QCborValue&)> readBack;
    // Where a var value that may be large comes back as its bytes instead (at most one per call).
    zd::EncodedValue* encoded = nullptr;
};

// While it lives, every call this thread makes through a proxy carries `id` as its request id,
// so that the server answers a repeated call with the answer it stored instead of booking it
// again. A money window makes the id at the first attempt and keeps it until the call succeeds
// or the input changes. Scopes nest; the inner one wins.
class CallRequestScope
{
public:
    explicit CallRequestScope(const QString& id);
    ~CallRequestScope();
    CallRequestScope(const CallRequestScope&) = delete;
    CallRequestScope& operator=(const CallRequestScope&) = delete;

    // The id the calls of this thread carry now; empty outside every scope.
    static QString current();

private:
    QString m_previous;
};

// A fresh request id (a UUID text).
QString newRequestId();

// A prepared server method on one connection: made on the first call of its method and reused
// for every later one of the same proxy.
class ServerMethodCommand
{
public:
    ServerMethodCommand(ServerConnection& connection, ServerMethodId id);
    const ProxyMethod& method() const { return method_; }
    // "TServerMethods1." + the method name.
    const QString& text() const { return text_; }
    // Sets the parameters by ordinal, runs the method, reads every var parameter back, and
    // gives the result. Raises zd::WireError or zd::ServerError; arguments that do not match
    // the method's parameter list are a programming error (std::logic_error) and send nothing.
    QCborValue execute(std::initializer_list<ProxyArg> args);

private:
    ServerConnection& connection_;
    const ProxyMethod& method_;
    QString text_;
};

// The proxy of the server class: one operation per server method, parameters in declaration
// order, var parameters read back into the caller's variables. Any thread may call it; calls
// run one at a time on the connection.
class TServerMethods1Client
{
public:
    explicit TServerMethods1Client(ServerConnection* ADBXConnection);
    TServerMethods1Client(ServerConnection* ADBXConnection, bool AInstanceOwner);
    ~TServerMethods1Client();
    TServerMethods1Client(const TServerMethods1Client&) = delete;
    TServerMethods1Client& operator=(const TServerMethods1Client&) = delete;

    ServerConnection* connection() const { return connection_; }
    // The command objects made so far.
    int commandCount() const;

    QString EchoString(const QString& Value);
    QString ReverseString(const QString& Value);
    int Exe_SQL(QString& Result_Str, const QString& SqlStr);
    int GetSearchData(QString& Result_Str, const QString& SqlStr, Variant& V1);
    // The same with the packet left as its bytes, read once by whoever loads it.
    int GetSearchData(QString& Result_Str, const QString& SqlStr, zd::EncodedValue& V1);
    int czydl(QString& Result_Str, const QString& U_Name, const QString& AppID, int Client_Ver,
              const QString& U_Pass);
    int Update_Date(QString& Result_Str);
    int Update_Date_Client(QString& Result_Str);
    int Update_Xtqsh(QString& Result_Str);
    int Update_Initialization(QString& Result_Str, int zt, const QString& rq1, const QString& rq2,
                              const QString& u_name, const QString& Chain_ID);
    int Update_Product(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Delete_Product(QString& Result_Str, const QString& id, const QString& u_name,
                       const QString& Chain_ID);
    int Update_Services(QString& Result_Str, const Variant& v0);
    int Update_Card_type(QString& Result_Str, const Variant& v0);
    int Update_Chain(QString& Result_Str, const Variant& v0);
    int Update_Users(QString& Result_Str, const Variant& v0);
    int Update_Staff_Lb(QString& Result_Str, const Variant& v0);
    int Update_Staff(QString& Result_Str, const Variant& v0);
    int Update_Package(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Promotions(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Deduct_Program(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Stock(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Stock_Exchange(QString& Result_Str, const QString& U_Name, const Variant& v0);
    int Update_Stock_Exchange_Sh(QString& Result_Str, const QString& U_Name, const QString& ID);
    int Update_Stock_Kcpd(QString& Result_Str, const QString& U_Name, const QString& Chain_ID,
                          const QString& Chain_Name, const Variant& v0);
    int Update_Hyxx(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Image(QString& Result_Str, const QString& Member_id, const QString& Tempxxsm,
                     const QString& Tempjysm, const Variant& v1);
    int Delete_Member(QString& Result_Str, const QString& M_ID, const QString& u_name,
                      const QString& Chain_ID);
    int Update_MemberChange(QString& Result_Str, const Variant& OldMember_ID, const Variant& NewMember_ID,
                            const Variant& U_Name, const Variant& Chain_ID);
    int Update_Member_HK(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Member_Card_Money(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Update_Member_Card_Money_TF(QString& Result_Str, const Variant& v0);
    int Update_Member_Package_Money(QString& Result_Str, const Variant& v0, const Variant& v1,
                                    const Variant& v3);
    int Update_Member_Package_Money_TF(QString& Result_Str, const Variant& v0, const Variant& v1);
    int Select_ServicesMoney(QString& Result_Str, const QString& Card_Name, const QString& S_id,
                             const QString& RQ, int zt, zd::Currency& S_Price, zd::Currency& dzl,
                             QString& S_bz);
    int Update_TempSave_Consumption(QString& Result_Str, const QString& Member_ID, const QString& U_name,
                                    const Variant& V_Fw, const Variant& V_Cp, const Variant& V_Tc);
    int Update_Save_Consumption(QString& Result_Str, QString& ID, const Variant& V_Fw, const Variant& V_Cp,
                                const Variant& V_Tc, const Variant& V_Dj, const Variant& V_Ygtc);
    int Update_Member_Integral(QString& Result_Str, const QString& Member_ID, const QString& U_Name,
                               const QString& bz, int hyjf);
    int Delete_Consumption(QString& Result_Str, const QString& Member_ID, const QString& dj_id,
                           const QString& u_name, const QString& Chain_ID, int Consumption_Integral);
    int Select_Ygyj(QString& Result_Str, const QString& rq1, const QString& rq2, const QString& ygmc,
                    Variant& v0);
    int Update_Reservation(QString& Result_Str, const Variant& v_dj, const Variant& v_Member_Servers,
                           const Variant& v_All_Servers);
    int Select_ProductMoney(QString& Result_Str, const QString& Card_Name, const QString& S_id,
                            const QString& RQ, int zt, zd::Currency& S_Price, zd::Currency& dzl,
                            QString& S_bz);
    int Select_wxSelectUser(QString& Result_Str, const QString& str, int wxSelect, Variant& v0);
    int Wx_Initialization(QString& Result_Str);
    int AddTemplate(QString& Result_Str, int& failure, Variant& Template);
    int UpdateFansAll(QString& Result_Str);
    int Load_Template(QString& Result_Str, Variant& Template);
    int DelTemplate(QString& Result_Str, const QString& template_id);
    int Load_Material_News(QString& Result_Str, int offset, Variant& Material, int& total_count);
    int Load_Material_Other(QString& Result_Str, int offset, Variant& Material, int& total_count,
                            const QString& Materialtype);
    int CreateWeChatMenus(QString& Result_Str, const QString& WeChatMenuJson, const Variant& WeChatMenu);
    int FindWeChatLog(QString& Result_Str, const QString& rq, QString& LogStr);
    int Change_Password(QString& Result_Str, const QString& U_Name, const QString& Old_Pass,
                        const QString& New_Pass);
    int Get_PassEmpty(QString& Result_Str, const QString& U_Name, int& Pass_Empty);
    // Our own: the takings figures of a range (one row), and the handover row.
    int Select_Jbtj(QString& Result_Str, const QString& rq1, const QString& rq2, const QString& U_Name,
                    const QString& Chain_ID, Variant& v0);
    int Update_Jbtj(QString& Result_Str, const QString& Rq_Begin, const QString& U_Name,
                    const QString& Chain_ID, QString& Rq_End);
    int Delete_Users(QString& Result_Str, const QString& id);
    int Check_Member_Pass(QString& Result_Str, const QString& Member_ID, const QString& Pass);
    // Our own: the package and its items in one transaction.
    int Delete_Package(QString& Result_Str, const QString& Package_ID);
    // Our own: the server's log of scan-to-pay attempts.
    int Log_Pay_Attempt(QString& Result_Str, int& ID, const QString& Order_No, const QString& Channel,
                        zd::Currency Amount, const QString& Outcome, const QString& Message);
    int Link_Pay_Attempt(QString& Result_Str, const QString& Order_No, const QString& Request_ID,
                         const QString& DJ_ID);
    int Update_Stock_CBJ(QString& Result_Str, const QString& P_ID, const QString& Chain_ID,
                         zd::Currency P_CBJ);
    int Import_Member_Package(QString& Result_Str, const QString& Member_ID, const QString& S_ID,
                              int Package_CS);
    // Our own: ends the run's login on the server.
    int Logout(QString& Result_Str);

private:
    ServerMethodCommand& command(ServerMethodId id);
    int integerCall(ServerMethodId id, std::initializer_list<ProxyArg> args);
    QString textCall(ServerMethodId id, std::initializer_list<ProxyArg> args);

    ServerConnection* connection_;
    mutable std::mutex mutex_;
    std::array<std::unique_ptr<ServerMethodCommand>, kServerMethodCount> commands_;
};
