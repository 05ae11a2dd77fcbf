/*
 * Turns a row of an imported workbook into a product on the server. productImport describes the
 * window to the WorkbookImport base: its titles, the target columns and the callback
 * importProduct. The constructor builds two in-memory datasets that serve for the whole life of
 * the window. For a row, importProduct refills CDS with one record and passes it with the empty
 * CDS_TZ to Update_Product. The text it returns is the reason the call reported.
 */
#include "client/masterdata/TF_M_Input_new.h"

#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "platform/data/ClientDataSet.h"

#include <QLocale>

namespace {

using FT = zd::FieldType;

// The targets in the grid's order; their indexes are the row's values.
enum Target
{
    // The order must stay the same as that of c.targets in productImport: Code is 0 and reads the
    // first target, Quantity is 9 and reads the tenth. A target added to one list alone would
    // shift the cells into wrong fields.
    Code,
    Name,
    Unit,
    Category,
    Specification,
    Barcode,
    PurchasePrice,
    SalePrice,
    Remark,
    Quantity,
    Cost
};

// Runs before the window's own members exist, so it works from its parameter and constants alone.
ImportConfig productImport(std::function<QString(const ImportRow&)> row)
{
    ImportConfig c;
    c.objectName = QStringLiteral("F_M_Input_new");
    c.title = QStringLiteral("导入产品信息");
    // The four targets marked true are the ones importProduct reads through numberOf.
    c.targets = {
        {QStringLiteral("产品编号")},       {QStringLiteral("产品名称")},      {QStringLiteral("单位")},
        {QStringLiteral("产品类别")},       {QStringLiteral("规格")},          {QStringLiteral("条码")},
        {QStringLiteral("进价"), true},     {QStringLiteral("售价"), true},    {QStringLiteral("备注")},
        {QStringLiteral("库存数量"), true}, {QStringLiteral("成本均价"), true}};
    c.keyMissing = QStringLiteral("请选产品编码对应字段！");
    c.linePrefix = QStringLiteral("导入商品：");
    c.labelTarget = Name;
    c.importRow = std::move(row);
    return c;
}

double numberOf(const QString& cell)
{
    return QLocale::c().toDouble(decimalText(cell));
}

} // namespace

// The callback captures this while the base is being constructed, before CDS and CDS_TZ are. It
// may therefore be stored at that moment but not run.
TF_M_Input_new::TF_M_Input_new(QWidget* parent)
    : WorkbookImport(productImport([this](const ImportRow& r) { return importProduct(r); }), parent),
      CDS(std::make_unique<zd::ClientDataSet>()), CDS_TZ(std::make_unique<zd::ClientDataSet>())
{
    // The size counts for the text fields; the other types are given 0.
    for (const auto& [name, type, size] :
         std::initializer_list<std::tuple<const char*, FT, int>>{{"P_ID", FT::String, 20},
                                                                 {"P_Name", FT::String, 50},
                                                                 {"P_Tm", FT::String, 20},
                                                                 {"Product_Lb", FT::String, 20},
                                                                 {"P_Unit", FT::String, 50},
                                                                 {"P_Specification", FT::String, 50},
                                                                 {"P_P_Price", FT::Float, 0},
                                                                 {"P_S_Price", FT::Float, 0},
                                                                 {"P_ZT", FT::Boolean, 0},
                                                                 {"P_Set", FT::Boolean, 0},
                                                                 {"P_BZ", FT::String, 300},
                                                                 {"zt", FT::Integer, 0},
                                                                 {"Splx", FT::String, 50},
                                                                 {"sl", FT::Float, 0},
                                                                 {"cbj", FT::Currency, 0},
                                                                 {"Chain_ID", FT::String, 20},
                                                                 {"Chain_Name", FT::String, 100},
                                                                 {"U_Name", FT::String, 20}})
        CDS->addFieldDef(QString::fromLatin1(name), type, size);
    // The field definitions have to be complete before the dataset is created from them.
    CDS->createDataSet();
    // The component list of a set. No row is added to it here, so it goes to the server with its
    // fields and no records.
    for (const auto& [name, type, size] :
         std::initializer_list<std::tuple<const char*, FT, int>>{{"p_id", FT::String, 20},
                                                                 {"p_name", FT::String, 50},
                                                                 {"sl", FT::Float, 0},
                                                                 {"zje", FT::Currency, 0},
                                                                 {"P_S_Price", FT::Float, 0}})
        CDS_TZ->addFieldDef(QString::fromLatin1(name), type, size);
    CDS_TZ->createDataSet();
}

// Defined here because the header only forward-declares zd::ClientDataSet, and unique_ptr needs
// the complete type to delete it.
TF_M_Input_new::~TF_M_Input_new() = default;

// Expects row.values to have an entry for each Target, since at() requires a valid index. The
// product code is trimmed, the other texts are taken as they stand, and the category text goes
// into both Product_Lb and Splx.
QString TF_M_Input_new::importProduct(const ImportRow& row)
{
    const QStringList& v = row.values;
    // Drops the record of the preceding row; without this the packet would carry the earlier
    // products again.
    CDS->emptyDataSet();
    CDS->append();
    const auto set = [&](const char16_t* name) -> zd::Field& { return CDS->fieldByName(name); };
    set(u"P_ID").setAsString(v.at(Code).trimmed());
    set(u"P_Name").setAsString(v.at(Name));
    set(u"P_Tm").setAsString(v.at(Barcode));
    set(u"Product_Lb").setAsString(v.at(Category));
    set(u"P_Unit").setAsString(v.at(Unit));
    set(u"P_Specification").setAsString(v.at(Specification));
    set(u"P_P_Price").setAsFloat(numberOf(v.at(PurchasePrice)));
    set(u"P_S_Price").setAsFloat(numberOf(v.at(SalePrice)));
    set(u"P_ZT").setAsBoolean(false);
    set(u"P_Set").setAsBoolean(false);
    set(u"P_BZ").setAsString(v.at(Remark));
    set(u"zt").setAsInteger(0);
    set(u"Splx").setAsString(v.at(Category));
    set(u"sl").setAsFloat(numberOf(v.at(Quantity)));
    set(u"cbj").setAsCurrency(zd::Currency::fromDouble(numberOf(v.at(Cost))));
    set(u"Chain_ID").setAsString(Chain_ID);
    set(u"Chain_Name").setAsString(Chain_Name);
    set(u"U_Name").setAsString(U_Name);
    // Ends the append, so that the record is part of the dataset before it is packed.
    CDS->post();
    const Variant product = datasetVariant(*CDS);
    const Variant components = datasetVariant(*CDS_TZ);
    QString reason;
    callServerQuietly(
        [&](TServerMethods1Client& server) { return server.Update_Product(Result_Str, product, components); },
        reason);
    // Still empty if the call left no reason behind.
    return reason;
}
