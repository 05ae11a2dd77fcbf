#include "server/methods/MethodTable.h"

#include <limits>

namespace zd::server {

namespace {

ParamSpec text(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Text, false};
}
ParamSpec integer(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Integer, false};
}
ParamSpec variant(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Variant, false};
}
ParamSpec varText(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Text, true};
}
ParamSpec varInteger(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Integer, true};
}
ParamSpec varCurrency(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Currency, true};
}
ParamSpec varVariant(const char* n)
{
    return {QString::fromLatin1(n), ParamType::Variant, true};
}

// A method with Result_Str in front of its own parameters and an integer result.
MethodSpec m(const char* name, QList<ParamSpec> params = {})
{
    params.prepend(varText(kResultStr));
    return {QString::fromLatin1(name), std::move(params), ResultType::Integer};
}

QList<ParamSpec> memberPrice()
{
    return {text("Card_Name"),      text("S_id"),       text("RQ"),     integer("zt"),
            varCurrency("S_Price"), varCurrency("dzl"), varText("S_bz")};
}

QList<MethodSpec> buildTable()
{
    return {
        {QStringLiteral("EchoString"), {text("Value")}, ResultType::Text},
        {QStringLiteral("ReverseString"), {text("Value")}, ResultType::Text},
        m("Exe_SQL", {text("SqlStr")}),
        m("GetSearchData", {text("SqlStr"), varVariant("V1")}),
        m("czydl", {text("U_Name"), text("AppID"), integer("Client_Ver"), text("U_Pass")}),
        m("Update_Date"),
        m("Update_Date_Client"),
        m("Update_Xtqsh"),
        m("Update_Initialization",
          {integer("zt"), text("rq1"), text("rq2"), text("u_name"), text("Chain_ID")}),
        m("Update_Product", {variant("v0"), variant("v1")}),
        m("Delete_Product", {text("id"), text("u_name"), text("Chain_ID")}),
        m("Update_Services", {variant("v0")}),
        m("Update_Card_type", {variant("v0")}),
        m("Update_Chain", {variant("v0")}),
        m("Update_Users", {variant("v0")}),
        m("Update_Staff_Lb", {variant("v0")}),
        m("Update_Staff", {variant("v0")}),
        m("Update_Package", {variant("v0"), variant("v1")}),
        m("Update_Promotions", {variant("v0"), variant("v1")}),
        m("Update_Deduct_Program", {variant("v0"), variant("v1")}),
        m("Update_Stock", {variant("v0"), variant("v1")}),
        m("Update_Stock_Exchange", {text("U_Name"), variant("v0")}),
        m("Update_Stock_Exchange_Sh", {text("U_Name"), text("ID")}),
        m("Update_Stock_Kcpd", {text("U_Name"), text("Chain_ID"), text("Chain_Name"), variant("v0")}),
        m("Update_Hyxx", {variant("v0"), variant("v1")}),
        m("Update_Image", {text("Member_id"), text("Tempxxsm"), text("Tempjysm"), variant("v1")}),
        m("Delete_Member", {text("M_ID"), text("u_name"), text("Chain_ID")}),
        m("Update_MemberChange",
          {variant("OldMember_ID"), variant("NewMember_ID"), variant("U_Name"), variant("Chain_ID")}),
        m("Update_Member_HK", {variant("v0"), variant("v1")}),
        m("Update_Member_Card_Money", {variant("v0"), variant("v1")}),
        m("Update_Member_Card_Money_TF", {variant("v0")}),
        m("Update_Member_Package_Money", {variant("v0"), variant("v1"), variant("v3")}),
        m("Update_Member_Package_Money_TF", {variant("v0"), variant("v1")}),
        m("Select_ServicesMoney", memberPrice()),
        m("Update_TempSave_Consumption",
          {text("Member_ID"), text("U_name"), variant("V_Fw"), variant("V_Cp"), variant("V_Tc")}),
        m("Update_Save_Consumption", {varText("ID"), variant("V_Fw"), variant("V_Cp"), variant("V_Tc"),
                                      variant("V_Dj"), variant("V_Ygtc")}),
        m("Update_Member_Integral", {text("Member_ID"), text("U_Name"), text("bz"), integer("hyjf")}),
        m("Delete_Consumption", {text("Member_ID"), text("dj_id"), text("u_name"), text("Chain_ID"),
                                 integer("Consumption_Integral")}),
        m("Select_Ygyj", {text("rq1"), text("rq2"), text("ygmc"), varVariant("v0")}),
        m("Update_Reservation", {variant("v_dj"), variant("v_Member_Servers"), variant("v_All_Servers")}),
        m("Select_ProductMoney", memberPrice()),
        m("Select_wxSelectUser", {text("str"), integer("wxSelect"), varVariant("v0")}),
        m("Wx_Initialization"),
        m("AddTemplate", {varInteger("failure"), varVariant("Template")}),
        m("UpdateFansAll"),
        m("Load_Template", {varVariant("Template")}),
        m("DelTemplate", {text("template_id")}),
        m("Load_Material_News", {integer("offset"), varVariant("Material"), varInteger("total_count")}),
        m("Load_Material_Other",
          {integer("offset"), varVariant("Material"), varInteger("total_count"), text("Materialtype")}),
        m("CreateWeChatMenus", {text("WeChatMenuJson"), variant("WeChatMenu")}),
        m("FindWeChatLog", {text("rq"), varText("LogStr")}),
        // Our own: the password checks stay on the server.
        m("Change_Password", {text("U_Name"), text("Old_Pass"), text("New_Pass")}),
        m("Get_PassEmpty", {text("U_Name"), varInteger("Pass_Empty")}),
    };
}

} // namespace

int MethodSpec::indexOf(const QString& param) const
{
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].name == param) {
            return i;
        }
    }
    return -1;
}

const QList<MethodSpec>& methodTable()
{
    static const QList<MethodSpec> table = buildTable();
    return table;
}

const MethodSpec* findMethod(const QString& name)
{
    for (const MethodSpec& spec : methodTable()) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

QString paramTypeName(ParamType type)
{
    switch (type) {
    case ParamType::Text:
        return QStringLiteral("text");
    case ParamType::Integer:
        return QStringLiteral("a 32-bit integer");
    case ParamType::Currency:
        return QStringLiteral("currency (an integer scaled by 10000)");
    case ParamType::Variant:
        return QStringLiteral("a variant");
    }
    return {};
}

bool fitsType(ParamType type, const QCborValue& value)
{
    switch (type) {
    case ParamType::Text:
        return value.isString();
    case ParamType::Integer:
        return value.isInteger() && value.toInteger() >= std::numeric_limits<qint32>::min() &&
               value.toInteger() <= std::numeric_limits<qint32>::max();
    case ParamType::Currency:
        return value.isInteger();
    case ParamType::Variant:
        return true;
    }
    return false;
}

QString describeValue(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        return QStringLiteral("integer %1").arg(value.toInteger());
    case QCborValue::ByteArray:
        return QStringLiteral("byte string");
    case QCborValue::String:
        return QStringLiteral("text");
    case QCborValue::Array:
        return QStringLiteral("array");
    case QCborValue::Map:
        return QStringLiteral("map");
    case QCborValue::False:
    case QCborValue::True:
        return QStringLiteral("Boolean");
    case QCborValue::Null:
        return QStringLiteral("null");
    case QCborValue::Undefined:
        return QStringLiteral("undefined");
    case QCborValue::Double:
        return QStringLiteral("floating-point number");
    default:
        return QStringLiteral("CBOR value of type %1").arg(int(value.type()));
    }
}

} // namespace zd::server
