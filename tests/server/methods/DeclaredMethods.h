/*
 * Holds a hand-written list of method names, each paired with its parameters as one text, and
 * helpers that let a test compare that list with a method table kept elsewhere. The text has a
 * fixed form: parameters in call order, joined by a comma and a space, each as "name: Kind", with
 * "var " in front where the handler may write the value back. A comparison is one of plain text,
 * so spacing and letter case count as much as the names. Everything is inline, so several test
 * sources can include the header without clashing definitions.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <iterator>

// The server class's methods written out by hand, apart from their declaration in common/, as
// the independent check of both programs' tables.
namespace zd::test {

// The class's declaration, written out once more by hand: Result_Str is spelled out.
inline const char* const kDeclared[][2] = {
    {"EchoString", "Value: Text"},
    {"ReverseString", "Value: Text"},
    {"Exe_SQL", "var Result_Str: Text, SqlStr: Text"},
    {"GetSearchData", "var Result_Str: Text, SqlStr: Text, var V1: Variant"},
    {"czydl", "var Result_Str: Text, U_Name: Text, AppID: Text, Client_Ver: Integer, U_Pass: Text"},
    {"Update_Date", "var Result_Str: Text"},
    {"Update_Date_Client", "var Result_Str: Text"},
    {"Update_Xtqsh", "var Result_Str: Text"},
    {"Update_Initialization",
     "var Result_Str: Text, zt: Integer, rq1: Text, rq2: Text, u_name: Text, Chain_ID: Text"},
    {"Update_Product", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Delete_Product", "var Result_Str: Text, id: Text, u_name: Text, Chain_ID: Text"},
    {"Update_Services", "var Result_Str: Text, v0: Variant"},
    {"Update_Card_type", "var Result_Str: Text, v0: Variant"},
    {"Update_Chain", "var Result_Str: Text, v0: Variant"},
    {"Update_Users", "var Result_Str: Text, v0: Variant"},
    {"Update_Staff_Lb", "var Result_Str: Text, v0: Variant"},
    {"Update_Staff", "var Result_Str: Text, v0: Variant"},
    {"Update_Package", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Promotions", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Deduct_Program", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Stock", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Stock_Exchange", "var Result_Str: Text, U_Name: Text, v0: Variant"},
    {"Update_Stock_Exchange_Sh", "var Result_Str: Text, U_Name: Text, ID: Text"},
    {"Update_Stock_Kcpd",
     "var Result_Str: Text, U_Name: Text, Chain_ID: Text, Chain_Name: Text, v0: Variant"},
    {"Update_Hyxx", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Image", "var Result_Str: Text, Member_id: Text, Tempxxsm: Text, Tempjysm: Text, v1: Variant"},
    {"Delete_Member", "var Result_Str: Text, M_ID: Text, u_name: Text, Chain_ID: Text"},
    {"Update_MemberChange", "var Result_Str: Text, OldMember_ID: Variant, NewMember_ID: Variant, U_Name: "
                            "Variant, Chain_ID: Variant"},
    {"Update_Member_HK", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Member_Card_Money", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Update_Member_Card_Money_TF", "var Result_Str: Text, v0: Variant"},
    {"Update_Member_Package_Money", "var Result_Str: Text, v0: Variant, v1: Variant, v3: Variant"},
    {"Update_Member_Package_Money_TF", "var Result_Str: Text, v0: Variant, v1: Variant"},
    {"Select_ServicesMoney", "var Result_Str: Text, Card_Name: Text, S_id: Text, RQ: Text, zt: Integer, "
                             "var S_Price: Currency, var dzl: Currency, var S_bz: Text"},
    {"Update_TempSave_Consumption",
     "var Result_Str: Text, Member_ID: Text, U_name: Text, V_Fw: Variant, V_Cp: Variant, V_Tc: Variant"},
    {"Update_Save_Consumption",
     "var Result_Str: Text, var ID: Text, V_Fw: Variant, V_Cp: Variant, V_Tc: Variant, "
     "V_Dj: Variant, V_Ygtc: Variant"},
    {"Update_Member_Integral",
     "var Result_Str: Text, Member_ID: Text, U_Name: Text, bz: Text, hyjf: Integer"},
    {"Delete_Consumption",
     "var Result_Str: Text, Member_ID: Text, dj_id: Text, u_name: Text, Chain_ID: Text, "
     "Consumption_Integral: Integer"},
    {"Select_Ygyj", "var Result_Str: Text, rq1: Text, rq2: Text, ygmc: Text, var v0: Variant"},
    {"Update_Reservation",
     "var Result_Str: Text, v_dj: Variant, v_Member_Servers: Variant, v_All_Servers: Variant"},
    {"Select_ProductMoney", "var Result_Str: Text, Card_Name: Text, S_id: Text, RQ: Text, zt: Integer, "
                            "var S_Price: Currency, var dzl: Currency, var S_bz: Text"},
    {"Select_wxSelectUser", "var Result_Str: Text, str: Text, wxSelect: Integer, var v0: Variant"},
    {"Wx_Initialization", "var Result_Str: Text"},
    {"AddTemplate", "var Result_Str: Text, var failure: Integer, var Template: Variant"},
    {"UpdateFansAll", "var Result_Str: Text"},
    {"Load_Template", "var Result_Str: Text, var Template: Variant"},
    {"DelTemplate", "var Result_Str: Text, template_id: Text"},
    {"Load_Material_News",
     "var Result_Str: Text, offset: Integer, var Material: Variant, var total_count: Integer"},
    {"Load_Material_Other",
     "var Result_Str: Text, offset: Integer, var Material: Variant, var total_count: Integer, "
     "Materialtype: Text"},
    {"CreateWeChatMenus", "var Result_Str: Text, WeChatMenuJson: Text, WeChatMenu: Variant"},
    {"FindWeChatLog", "var Result_Str: Text, rq: Text, var LogStr: Text"},
    {"Change_Password", "var Result_Str: Text, U_Name: Text, Old_Pass: Text, New_Pass: Text"},
    {"Get_PassEmpty", "var Result_Str: Text, U_Name: Text, var Pass_Empty: Integer"},
    {"Select_Jbtj",
     "var Result_Str: Text, rq1: Text, rq2: Text, U_Name: Text, Chain_ID: Text, var v0: Variant"},
    {"Update_Jbtj", "var Result_Str: Text, Rq_Begin: Text, U_Name: Text, Chain_ID: Text, var Rq_End: Text"},
    {"Delete_Users", "var Result_Str: Text, id: Text"},
    {"Check_Member_Pass", "var Result_Str: Text, Member_ID: Text, Pass: Text"},
    {"Delete_Package", "var Result_Str: Text, Package_ID: Text"},
    {"Log_Pay_Attempt",
     "var Result_Str: Text, var ID: Integer, Order_No: Text, Channel: Text, Amount: Currency, Outcome: Text, "
     "Message: Text"},
    {"Link_Pay_Attempt", "var Result_Str: Text, Order_No: Text, Request_ID: Text, DJ_ID: Text"},
    {"Update_Stock_CBJ", "var Result_Str: Text, P_ID: Text, Chain_ID: Text, P_CBJ: Currency"},
    {"Import_Member_Package", "var Result_Str: Text, Member_ID: Text, S_ID: Text, Package_CS: Integer"},
    {"Logout", "var Result_Str: Text"},
};

// Taken from the array's own size, so a row added or removed above changes the count with no
// second number to keep in step. The cast from the unsigned size to int lets a test compare it
// with signed counts, such as a container's size() in Qt, without a sign warning.
inline constexpr int kDeclaredCount = int(std::size(kDeclared));

// Methods whose result is an integer: all but the two that answer text.
inline int declaredIntegerMethods()
{
    // Counted from the list on every call rather than written as a number; the dispatcher's test
    // holds it against the number of integer methods it met in the server's own table.
    int n = 0;
    // The parameter text decides, not the method's name or its place in the list. "Value: Text"
    // adds 0; "var Result_Str: Text, SqlStr: Text" adds 1; Logout, whose whole text is the prefix,
    // adds 1 as well. The comparison is case-sensitive, so a row for an integer method has to
    // begin with exactly this spelling or it drops out of the count.
    for (const auto& m : kDeclared)
        n += QString::fromLatin1(m[1]).startsWith(QLatin1String("var Result_Str: Text")) ? 1 : 0;
    return n;
}

// One parameter in the form of the list above: "var name: Kind" or "name: Kind".
inline QString renderParam(const QString& name, int kind, bool isVar)
{
    // The kind is the index into this array, so the order here is a contract with the caller's
    // numbering: 0 is Text, 1 Integer, 2 Currency and 3 Variant. Reordering the names, or the
    // enumeration a caller casts from, changes the rendered text without any compile error. The
    // caller must keep to 0 to 3, as the index is used as it comes.
    static const char* const kinds[] = {"Text", "Integer", "Currency", "Variant"};
    // For example, "dzl" with kind 2 and isVar true gives "var dzl: Currency", and "zt" with kind
    // 1 and isVar false gives "zt: Integer", just as both stand in the row of
    // Select_ServicesMoney. An input parameter gets an empty string in front, not a space. The ",
    // " between parameters is not added here; whoever joins several has to put it in to match a
    // row.
    return (isVar ? QStringLiteral("var ") : QString()) + name + QStringLiteral(": ") +
           QString::fromLatin1(kinds[kind]);
}

} // namespace zd::test
