#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/KeyedSave.h"
#include "server/methods/Rights.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Stock.h"
#include "server/methods/masterdata/MasterdataMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QSet>
#include <QStringList>
#include <optional>

namespace zd::server {

namespace {

const KeyedTable kProducts{QStringLiteral("Product"), QStringLiteral("P_ID"), QStringLiteral("产品"),
                           QStringLiteral("P_Name"), QStringLiteral("P_Name_Code")};

// One component of a set: the product and how many of it one set holds.
struct Component
{
    QString code;
    double quantity = 0;
};

// What a workbook row brings besides the product: its category as the sheet names it and the
// opening stock of the importing operator's branch.
struct ImportedStock
{
    QString category;
    double quantity = 0;
    Currency cost;
};

struct ProductEdit
{
    KeyedRow row;
    bool isSet = false;
    QList<Component> components;
    std::optional<ImportedStock> imported;
};

// The import packet is the editor's with Splx, sl and cbj added; it only adds products.
std::optional<ImportedStock> readImportedStock(const PacketReader& packet, const KeyedRow& row)
{
    if (!packet.hasField("sl"))
        return std::nullopt;
    packet.requireFields({"Splx", "sl", "cbj"});
    if (!row.isNew)
        throw Refusal(QStringLiteral("导入只能增加新产品！"));
    ImportedStock s{packet.text(0, "Splx").trimmed(), packet.number(0, "sl"), packet.currency(0, "cbj")};
    if (s.quantity < 0)
        throw Refusal(QStringLiteral("库存数量不能为负数！"));
    if (s.cost < Currency())
        throw Refusal(QStringLiteral("成本均价不能为负数！"));
    return s;
}

// A sheet names a category by its code or by its caption; a caption two categories share is
// refused rather than guessed.
QString categoryCode(store::Connection& db, const QString& text)
{
    if (text.isEmpty())
        throw Refusal(QStringLiteral("产品类别不能为空！"));
    store::Connection::ServerScope server(db);
    const QVariant byCode =
        store::queryValue(db, QStringLiteral("SELECT Child_Num FROM Product_Lb WHERE Child_Num = ?"), {text});
    if (byCode.isValid())
        return byCode.toString();
    const QVariant count = store::queryValue(
        db, QStringLiteral("SELECT COUNT(*) FROM Product_Lb WHERE TRIM(NoteName) = ?"), {text});
    if (count.toLongLong() > 1)
        throw Refusal(QStringLiteral("产品类别“") + text +
                      QStringLiteral("”有多个同名类别，请填写类别编号！"));
    const QVariant byName = store::queryValue(
        db, QStringLiteral("SELECT Child_Num FROM Product_Lb WHERE TRIM(NoteName) = ?"), {text});
    if (!byName.isValid())
        throw Refusal(QStringLiteral("产品类别“") + text + QStringLiteral("”不存在！"));
    return byName.toString();
}

// The imported product's opening stock in the operator's own branch, also of quantity 0, which
// makes the product sellable there.
void bookOpeningStock(DedicatedCall& call, const QString& productId, const ImportedStock& s)
{
    const Actor actor = actorOf(call);
    const StockBranch branch = stockBranchOf(call.db(), actor, actor.chainId);
    StockMove m;
    m.productId = productId;
    m.chainId = branch.id;
    m.chainName = branch.name;
    m.kind = StockKind::Opening;
    m.quantity = s.quantity;
    m.price = s.cost;
    m.supplier = stockKindName(StockKind::Opening);
    moveStock(call.db(), actor, m, serverTimestamp());
}

// The editor's product packet. P_Jfzt, P_Jf and ZJ_Price are not the editor's: they are kept.
KeyedRow readProduct(const PacketReader& packet)
{
    KeyedRow row = readKeyedRow(packet, kProducts);
    packet.requireFields({"P_Name", "P_Tm", "Product_Lb", "P_Unit", "P_Specification", "P_P_Price",
                          "P_S_Price", "P_ZT", "P_Set", "P_BZ"});
    const QString name = packet.text(0, "P_Name").trimmed();
    if (name.isEmpty())
        throw Refusal(QStringLiteral("产品名称不能为空！"));
    row.values = {{QStringLiteral("P_Name"), name},
                  {QStringLiteral("P_Tm"), packet.text(0, "P_Tm").trimmed()},
                  {QStringLiteral("Product_Lb"), packet.text(0, "Product_Lb")},
                  {QStringLiteral("P_Unit"), packet.text(0, "P_Unit")},
                  {QStringLiteral("P_Specification"), packet.text(0, "P_Specification")},
                  {QStringLiteral("P_P_Price"), storedMoney(packet, "P_P_Price")},
                  {QStringLiteral("P_S_Price"), storedMoney(packet, "P_S_Price")},
                  {QStringLiteral("P_ZT"), packet.boolean(0, "P_ZT") ? 1 : 0},
                  {QStringLiteral("P_Set"), packet.boolean(0, "P_Set") ? 1 : 0},
                  {QStringLiteral("P_BZ"), packet.text(0, "P_BZ")}};
    return row;
}

// The component rows; only the code and the quantity count, names and prices are the editor's
// display. A set holds each product once, never itself, never a negative quantity.
QList<Component> readComponents(const PacketReader& packet, const QString& setCode)
{
    QList<Component> out;
    if (packet.rowCount() == 0)
        return out;
    packet.requireFields({"p_id", "sl"});
    QSet<QString> seen;
    for (int r = 0; r < packet.rowCount(); ++r) {
        Component c{packet.text(r, "p_id").trimmed(), packet.number(r, "sl")};
        if (c.code.isEmpty())
            throw Refusal(QStringLiteral("套装组合中有产品编号为空的行！"));
        if (c.code.compare(setCode, Qt::CaseInsensitive) == 0)
            throw Refusal(QStringLiteral("套装组合不能包含产品本身！"));
        const QString folded = c.code.toCaseFolded();
        if (seen.contains(folded))
            throw Refusal(QStringLiteral("产品“") + c.code + QStringLiteral("”在套装组合中重复！"));
        if (!(c.quantity >= 0))
            throw Refusal(QStringLiteral("产品“") + c.code + QStringLiteral("”的数量不能小于0！"));
        seen.insert(folded);
        out << c;
    }
    return out;
}

// The set's components as the database stands now: each an existing product that is no set, and
// the set itself no component of another set, so that sets never nest.
void checkSet(store::Connection& db, const QString& setCode, const QList<Component>& components)
{
    const QVariant holder = store::queryValue(
        db,
        QStringLiteral("SELECT t_p_id FROM Product_Tz WHERE p_id = ? AND t_p_id <> ? ORDER BY id LIMIT 1"),
        {setCode, setCode});
    if (holder.isValid())
        throw Refusal(QStringLiteral("该产品是套装“") + holder.toString() +
                      QStringLiteral("”的组成产品，不能设为套装组合！"));
    for (const Component& c : components) {
        const QVariant isSet =
            store::queryValue(db, QStringLiteral("SELECT P_Set FROM Product WHERE P_ID = ?"), {c.code});
        if (!isSet.isValid())
            throw Refusal(QStringLiteral("套装组合中的产品“") + c.code + QStringLiteral("”不存在！"));
        if (isSet.toLongLong() != 0)
            throw Refusal(QStringLiteral("产品“") + c.code +
                          QStringLiteral("”是套装产品，不能加入套装组合！"));
    }
}

// The stored components follow the packet: replaced by its rows for a set, none otherwise.
void saveComponents(store::Connection& db, const ProductEdit& edit)
{
    const QString& code = edit.row.key;
    store::execute(db, QStringLiteral("DELETE FROM Product_Tz WHERE t_p_id = ?"), {code});
    if (!edit.isSet)
        return;
    for (const Component& c : edit.components)
        store::execute(db, QStringLiteral("INSERT INTO Product_Tz (t_p_id, p_id, sl) VALUES (?, ?, ?)"),
                       {code, c.code, c.quantity});
}

QCborValue updateProduct(CallContext& context, CallArgs& args)
{
    ProductEdit edit;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存产品失败")},
        [&](DedicatedCall& call) {
            const PacketReader product = call.packet("v0", QStringLiteral("产品"));
            edit.row = readProduct(product);
            edit.imported = readImportedStock(product, edit.row);
            edit.isSet = edit.row.value(QStringLiteral("P_Set")).toInt() != 0;
            const PacketReader components = call.packet("v1", QStringLiteral("套装组合"));
            if (edit.isSet)
                edit.components = readComponents(components, edit.row.key);
        },
        [&](DedicatedCall& call) {
            requireRight(call, {rights::kProductSettings});
            store::Connection& db = call.db();
            if (edit.imported) {
                const QString code = categoryCode(db, edit.imported->category);
                for (auto& [column, value] : edit.row.values)
                    if (column == QLatin1String("Product_Lb"))
                        value = code;
            }
            saveKeyed(call, kProducts, edit.row);
            if (edit.imported)
                bookOpeningStock(call, edit.row.key, *edit.imported);
            store::Connection::ServerScope server(db);
            if (edit.isSet)
                checkSet(db, edit.row.key, edit.components);
            saveComponents(db, edit);
            return ResultCode::Ok;
        });
}

// What keeps a product from being deleted: a query giving a row while the use lasts (its first
// column, where it has one, names the holder) and the message.
struct ProductUse
{
    const char* sql;
    const char* message; // "%1" stands for the first column of the row
};

// Bills, packages, members' packages and stock read the product by its code; none of them may be
// left pointing at nothing. Package items and consumption lines of kind 2 and 4 are products.
const ProductUse kProductUses[] = {
    {"SELECT t_p_id FROM Product_Tz WHERE p_id = ?1 AND t_p_id <> ?1 ORDER BY id LIMIT 1",
     "该产品是套装“%1”的组成产品，不能删除！"},
    {"SELECT Package_id FROM Package_MX WHERE s_id = ?1 AND Package_lx = 1 ORDER BY id LIMIT 1",
     "该产品已加入套餐“%1”，不能删除！"},
    {"SELECT 1 FROM Member_Package WHERE S_id = ?1 AND Package_lx = 1 AND Package_SYCS > 0 LIMIT 1",
     "该产品在会员套餐中还有剩余数量，不能删除！"},
    {"SELECT 1 FROM Member_Consumption WHERE T_ID = ?1 AND zt IN (2, 4) LIMIT 1",
     "该产品已经在使用，不能删除！"},
    {"SELECT 1 FROM Stock WHERE P_ID = ?1 AND P_SL <> 0 LIMIT 1", "该产品还有库存，不能删除！"},
    {"SELECT 1 FROM StockChange WHERE p_id = ?1 LIMIT 1", "该产品已有库存变动记录，不能删除！"},
    {"SELECT 1 FROM Stock_Exchange WHERE p_id = ?1 LIMIT 1", "该产品已有调拨记录，不能删除！"},
};

// The product with its components and the log line, which names the operator of the session
// and his branch whatever the call says.
int deleteProduct(DedicatedCall& call, const QString& code)
{
    const Actor actor = actorOf(call);
    actor.requireAny({rights::kProductSettings});
    store::Connection& db = call.db();
    store::Connection::ServerScope server(db);
    const QVariant name =
        store::queryValue(db, QStringLiteral("SELECT P_Name FROM Product WHERE P_ID = ?"), {code});
    if (!name.isValid())
        throw Refusal(QStringLiteral("要删除的产品不存在，可能已被删除！"));
    for (const ProductUse& use : kProductUses) {
        const QVariant holder = store::queryValue(db, QString::fromLatin1(use.sql), {code});
        if (holder.isValid())
            throw Refusal(QString::fromUtf8(use.message).replace(QStringLiteral("%1"), holder.toString()));
    }
    store::execute(db, QStringLiteral("DELETE FROM Product_Tz WHERE t_p_id = ?"), {code});
    store::execute(db, QStringLiteral("DELETE FROM Product WHERE P_ID = ?"), {code});
    store::execute(db, QStringLiteral("INSERT INTO Sys_Log (U_Name, rq, nr, Chain_ID) VALUES (?, ?, ?, ?)"),
                   {actor.name, serverTimestamp(),
                    QStringLiteral("删除产品：") + code + u';' + name.toString(), actor.chainId});
    return ResultCode::Ok;
}

QCborValue deleteProductMethod(CallContext& context, CallArgs& args)
{
    const QString code = args.text(QStringLiteral("id"));
    return runDedicated(context, args, {.failureLead = QStringLiteral("删除产品失败")},
                        [&](DedicatedCall& call) { return deleteProduct(call, code); });
}

} // namespace

void registerProductsMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Product, updateProduct);
    d.handle(MethodId::Delete_Product, deleteProductMethod);
}

} // namespace zd::server
