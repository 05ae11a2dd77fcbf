#include "server/methods/MethodTable.h"

#include <QCborMap>
#include <QSet>
#include <gtest/gtest.h>

using zd::server::MethodSpec;
using zd::server::ParamType;

namespace {

QString render(const MethodSpec& spec)
{
    static const char* names[] = {"Text", "Integer", "Currency", "Variant"};
    QStringList parts;
    for (const auto& p : spec.params) {
        parts << QStringLiteral("%1%2: %3").arg(p.isVar ? "var " : "", p.name, names[int(p.type)]);
    }
    return parts.join(", ");
}

// The class's declaration, written out once more by hand: Result_Str is spelled out.
const char* const kDeclared[][2] = {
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
};

TEST(server_MethodTable, MatchesTheDeclarationInOrder)
{
    const auto& table = zd::server::methodTable();
    ASSERT_EQ(table.size(), 53);
    ASSERT_EQ(std::size(kDeclared), 53u);
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, QString::fromLatin1(kDeclared[i][0])) << i;
        EXPECT_EQ(render(table[i]), QString::fromLatin1(kDeclared[i][1])) << kDeclared[i][0];
    }
}

TEST(server_MethodTable, ResultsAndLookups)
{
    QSet<QString> names;
    for (const MethodSpec& spec : zd::server::methodTable()) {
        names.insert(spec.name);
        const bool text = spec.name == "EchoString" || spec.name == "ReverseString";
        EXPECT_EQ(spec.result, text ? zd::server::ResultType::Text : zd::server::ResultType::Integer)
            << spec.name.toStdString();
        EXPECT_EQ(zd::server::findMethod(spec.name), &spec);
    }
    EXPECT_EQ(names.size(), 53);
    EXPECT_EQ(zd::server::findMethod("exe_sql"), nullptr);
    EXPECT_EQ(zd::server::findMethod("TServerMethods1.Exe_SQL"), nullptr);
    EXPECT_EQ(zd::server::findMethod(""), nullptr);
}

struct FitCase
{
    ParamType type;
    QCborValue value;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << zd::server::paramTypeName(c.type).toStdString() << " "
        << zd::server::describeValue(c.value).toStdString();
}

class server_ParamFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(server_ParamFit, ChecksWireTypes)
{
    EXPECT_EQ(zd::server::fitsType(GetParam().type, GetParam().value), GetParam().fits)
        << zd::server::describeValue(GetParam().value).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, server_ParamFit,
    ::testing::Values(FitCase{ParamType::Text, QStringLiteral(""), true}, FitCase{ParamType::Text, 1, false},
                      FitCase{ParamType::Text, QCborValue(nullptr), false},
                      FitCase{ParamType::Text, QCborValue(QByteArray("x")), false},
                      FitCase{ParamType::Integer, 2147483647, true},
                      FitCase{ParamType::Integer, -2147483647 - 1, true},
                      FitCase{ParamType::Integer, qint64(2147483648), false},
                      FitCase{ParamType::Integer, qint64(-2147483649), false},
                      FitCase{ParamType::Integer, 1.0, false}, FitCase{ParamType::Integer, true, false},
                      FitCase{ParamType::Currency, std::numeric_limits<qint64>::max(), true},
                      FitCase{ParamType::Currency, 12.5, false}, FitCase{ParamType::Currency, "12.5", false},
                      FitCase{ParamType::Variant, QCborValue(nullptr), true},
                      FitCase{ParamType::Variant, QCborMap{}, true},
                      FitCase{ParamType::Variant, QCborValue(QByteArray("\x89PNG")), true},
                      FitCase{ParamType::Variant, QStringLiteral("M001"), true}));

} // namespace
