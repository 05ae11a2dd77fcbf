#pragma once

#include <array>
#include <cstddef>
#include <span>

// The methods of the server class TServerMethods1, declared once for both programs: the
// server's dispatch table, the client's proxy table and the method ids are all made from the
// list below. Every parameter is listed in declaration order, Result_Str included.
namespace zd {

enum class ParamKind
{
    Text,
    Integer,
    Currency, // an integer of ten-thousandths on the wire
    Variant   // a data packet, a picture's bytes, a text: any value
};

enum class ResultKind
{
    Integer, // 0 for success, otherwise a code of ResultCodes.h with the reason in Result_Str
    Text     // EchoString and ReverseString
};

struct MethodParam
{
    const char* name;
    ParamKind kind;
    bool isVar; // the server may change it and the client reads it back
};

namespace method_list {

constexpr MethodParam in(ParamKind kind, const char* name)
{
    return {name, kind, false};
}
constexpr MethodParam var(ParamKind kind, const char* name)
{
    return {name, kind, true};
}
inline constexpr MethodParam Result_Str = var(ParamKind::Text, "Result_Str");

} // namespace method_list

// X(name, result kind, parameters...), in the order the class declares them; the parameters
// are written with in(), var() and Result_Str of method_list, kinds by their bare names.
#define ZD_SERVER_METHODS(X)                                                                                 \
    X(EchoString, Text, in(Text, "Value"))                                                                   \
    X(ReverseString, Text, in(Text, "Value"))                                                                \
    X(Exe_SQL, Integer, Result_Str, in(Text, "SqlStr"))                                                      \
    X(GetSearchData, Integer, Result_Str, in(Text, "SqlStr"), var(Variant, "V1"))                            \
    X(czydl, Integer, Result_Str, in(Text, "U_Name"), in(Text, "AppID"), in(Integer, "Client_Ver"),          \
      in(Text, "U_Pass"))                                                                                    \
    X(Update_Date, Integer, Result_Str)                                                                      \
    X(Update_Date_Client, Integer, Result_Str)                                                               \
    X(Update_Xtqsh, Integer, Result_Str)                                                                     \
    X(Update_Initialization, Integer, Result_Str, in(Integer, "zt"), in(Text, "rq1"), in(Text, "rq2"),       \
      in(Text, "u_name"), in(Text, "Chain_ID"))                                                              \
    X(Update_Product, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                             \
    X(Delete_Product, Integer, Result_Str, in(Text, "id"), in(Text, "u_name"), in(Text, "Chain_ID"))         \
    X(Update_Services, Integer, Result_Str, in(Variant, "v0"))                                               \
    X(Update_Card_type, Integer, Result_Str, in(Variant, "v0"))                                              \
    X(Update_Chain, Integer, Result_Str, in(Variant, "v0"))                                                  \
    X(Update_Users, Integer, Result_Str, in(Variant, "v0"))                                                  \
    X(Update_Staff_Lb, Integer, Result_Str, in(Variant, "v0"))                                               \
    X(Update_Staff, Integer, Result_Str, in(Variant, "v0"))                                                  \
    X(Update_Package, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                             \
    X(Update_Promotions, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                          \
    X(Update_Deduct_Program, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                      \
    X(Update_Stock, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                               \
    X(Update_Stock_Exchange, Integer, Result_Str, in(Text, "U_Name"), in(Variant, "v0"))                     \
    X(Update_Stock_Exchange_Sh, Integer, Result_Str, in(Text, "U_Name"), in(Text, "ID"))                     \
    X(Update_Stock_Kcpd, Integer, Result_Str, in(Text, "U_Name"), in(Text, "Chain_ID"),                      \
      in(Text, "Chain_Name"), in(Variant, "v0"))                                                             \
    X(Update_Hyxx, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                                \
    X(Update_Image, Integer, Result_Str, in(Text, "Member_id"), in(Text, "Tempxxsm"), in(Text, "Tempjysm"),  \
      in(Variant, "v1"))                                                                                     \
    X(Delete_Member, Integer, Result_Str, in(Text, "M_ID"), in(Text, "u_name"), in(Text, "Chain_ID"))        \
    X(Update_MemberChange, Integer, Result_Str, in(Variant, "OldMember_ID"), in(Variant, "NewMember_ID"),    \
      in(Variant, "U_Name"), in(Variant, "Chain_ID"))                                                        \
    X(Update_Member_HK, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                           \
    X(Update_Member_Card_Money, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))                   \
    X(Update_Member_Card_Money_TF, Integer, Result_Str, in(Variant, "v0"))                                   \
    X(Update_Member_Package_Money, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"),                \
      in(Variant, "v3"))                                                                                     \
    X(Update_Member_Package_Money_TF, Integer, Result_Str, in(Variant, "v0"), in(Variant, "v1"))             \
    X(Select_ServicesMoney, Integer, Result_Str, in(Text, "Card_Name"), in(Text, "S_id"), in(Text, "RQ"),    \
      in(Integer, "zt"), var(Currency, "S_Price"), var(Currency, "dzl"), var(Text, "S_bz"))                  \
    X(Update_TempSave_Consumption, Integer, Result_Str, in(Text, "Member_ID"), in(Text, "U_name"),           \
      in(Variant, "V_Fw"), in(Variant, "V_Cp"), in(Variant, "V_Tc"))                                         \
    X(Update_Save_Consumption, Integer, Result_Str, var(Text, "ID"), in(Variant, "V_Fw"),                    \
      in(Variant, "V_Cp"), in(Variant, "V_Tc"), in(Variant, "V_Dj"), in(Variant, "V_Ygtc"))                  \
    X(Update_Member_Integral, Integer, Result_Str, in(Text, "Member_ID"), in(Text, "U_Name"),                \
      in(Text, "bz"), in(Integer, "hyjf"))                                                                   \
    X(Delete_Consumption, Integer, Result_Str, in(Text, "Member_ID"), in(Text, "dj_id"), in(Text, "u_name"), \
      in(Text, "Chain_ID"), in(Integer, "Consumption_Integral"))                                             \
    X(Select_Ygyj, Integer, Result_Str, in(Text, "rq1"), in(Text, "rq2"), in(Text, "ygmc"),                  \
      var(Variant, "v0"))                                                                                    \
    X(Update_Reservation, Integer, Result_Str, in(Variant, "v_dj"), in(Variant, "v_Member_Servers"),         \
      in(Variant, "v_All_Servers"))                                                                          \
    X(Select_ProductMoney, Integer, Result_Str, in(Text, "Card_Name"), in(Text, "S_id"), in(Text, "RQ"),     \
      in(Integer, "zt"), var(Currency, "S_Price"), var(Currency, "dzl"), var(Text, "S_bz"))                  \
    X(Select_wxSelectUser, Integer, Result_Str, in(Text, "str"), in(Integer, "wxSelect"),                    \
      var(Variant, "v0"))                                                                                    \
    X(Wx_Initialization, Integer, Result_Str)                                                                \
    X(AddTemplate, Integer, Result_Str, var(Integer, "failure"), var(Variant, "Template"))                   \
    X(UpdateFansAll, Integer, Result_Str)                                                                    \
    X(Load_Template, Integer, Result_Str, var(Variant, "Template"))                                          \
    X(DelTemplate, Integer, Result_Str, in(Text, "template_id"))                                             \
    X(Load_Material_News, Integer, Result_Str, in(Integer, "offset"), var(Variant, "Material"),              \
      var(Integer, "total_count"))                                                                           \
    X(Load_Material_Other, Integer, Result_Str, in(Integer, "offset"), var(Variant, "Material"),             \
      var(Integer, "total_count"), in(Text, "Materialtype"))                                                 \
    X(CreateWeChatMenus, Integer, Result_Str, in(Text, "WeChatMenuJson"), in(Variant, "WeChatMenu"))         \
    X(FindWeChatLog, Integer, Result_Str, in(Text, "rq"), var(Text, "LogStr"))                               \
    /* Our own: the password checks stay on the server. */                                                   \
    X(Change_Password, Integer, Result_Str, in(Text, "U_Name"), in(Text, "Old_Pass"), in(Text, "New_Pass"))  \
    X(Get_PassEmpty, Integer, Result_Str, in(Text, "U_Name"), var(Integer, "Pass_Empty"))                    \
    /* Our own: the takings figures of a range, and the handover row at the server's second. */              \
    X(Select_Jbtj, Integer, Result_Str, in(Text, "rq1"), in(Text, "rq2"), in(Text, "U_Name"),                \
      in(Text, "Chain_ID"), var(Variant, "v0"))                                                              \
    X(Update_Jbtj, Integer, Result_Str, in(Text, "Rq_Begin"), in(Text, "U_Name"), in(Text, "Chain_ID"),      \
      var(Text, "Rq_End"))                                                                                   \
    /* Our own: an operator leaves the list only through the server's right check. */                        \
    X(Delete_Users, Integer, Result_Str, in(Text, "id"))                                                     \
    /* Our own: the desk's password prompt asks the server. */                                               \
    X(Check_Member_Pass, Integer, Result_Str, in(Text, "Member_ID"), in(Text, "Pass"))                       \
    /* Our own: a package leaves with its items in one transaction. */                                       \
    X(Delete_Package, Integer, Result_Str, in(Text, "Package_ID"))                                           \
    /* Our own: every scan-to-pay attempt is kept, and linked to the journal row it paid. */                 \
    X(Log_Pay_Attempt, Integer, Result_Str, var(Integer, "ID"), in(Text, "Order_No"), in(Text, "Channel"),   \
      in(Currency, "Amount"), in(Text, "Outcome"), in(Text, "Message"))                                      \
    X(Link_Pay_Attempt, Integer, Result_Str, in(Text, "Order_No"), in(Text, "Request_ID"),                   \
      in(Text, "DJ_ID"))                                                                                     \
    /* Our own: the cost edit and its log line land together. */                                             \
    X(Update_Stock_CBJ, Integer, Result_Str, in(Text, "P_ID"), in(Text, "Chain_ID"), in(Currency, "P_CBJ"))  \
    /* Our own: imported remaining uses, checked and booked by the session's operator. */                    \
    X(Import_Member_Package, Integer, Result_Str, in(Text, "Member_ID"), in(Text, "S_ID"),                   \
      in(Integer, "Package_CS"))                                                                             \
    /* Our own: the run's login ends when its operator logs out or the client closes. */                     \
    X(Logout, Integer, Result_Str)

// One id per method, in declaration order; Count is the number of methods.
// clang-format off
enum class MethodId
{
#define ZD_METHOD_ID(name, result, ...) name,
    ZD_SERVER_METHODS(ZD_METHOD_ID)
#undef ZD_METHOD_ID
    Count
};
// clang-format on

inline constexpr int kMethodCount = int(MethodId::Count);

struct MethodDecl
{
    MethodId id;
    const char* name;
    ResultKind result;
    std::span<const MethodParam> params;
};

// Every method, indexed by MethodId.
const std::array<MethodDecl, kMethodCount>& serverMethods();

} // namespace zd
