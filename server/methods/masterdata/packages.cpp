/*
 * Saves and deletes packages, each a header row in Package with its item rows in Package_MX. An
 * update reads the header packet and then the item packet into one PackageEdit, and only after
 * both are accepted does the second callback check the right and call savePackage. That writes the
 * header together with a readable summary of the items built by contentsText, then replaces the
 * item rows. The package code links the two tables, so both are changed together in a save and in
 * a delete.
 */
#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/masterdata/MasterdataMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QList>
#include <QStringList>

namespace zd::server {

namespace {

// These values come in the packet's Package_LX and are stored in Package_lx, so changing them
// would change the meaning of rows already saved.
constexpr int kServiceItem = 0;
constexpr int kProductItem = 1;

struct PackageItem
{
    QString code;
    int count = 0;
    // Unit prices are kept at the store's money precision (four places), so that a total the
    // operator typed comes back from count × price as the same amount at two places.
    double unitPrice = 0;
    // Stays 0 for a product; only a service item takes it from the packet.
    int cycle = 0;
    QString remark;
    int kind = kServiceItem;
    QString name; // the row's own name, for the contents text of an item that has gone
};

// One package as the editor sent it: readHeader fills all but the items, which updatePackage adds
// from the second packet.
struct PackageEdit
{
    bool isNew = true;
    QString code;
    QString name;
    double value = 0;
    double price = 0;
    bool disabled = false;
    QString remark;
    int validDays = 0;
    QList<PackageItem> items;
};

// The editor's header row; U_Name is not kept, the package has no column for it.
PackageEdit readHeader(const PacketReader& packet)
{
    packet.requireRows(1);
    packet.requireFields({"zt", "Package_ID", "Package_Name", "Package_Value", "Package_Price", "Package_zt",
                          "Package_bz", "Package_QX"});
    const int state = packet.integer(0, "zt");
    if (state != 0 && state != 1)
        throw Refusal(QStringLiteral("套餐数据的状态zt应为0（增加）或1（修改）！"));
    PackageEdit edit;
    edit.isNew = state == 0;
    // The trimmed code is the key for both the header and its item rows, so it must not be empty.
    edit.code = packet.text(0, "Package_ID").trimmed();
    if (edit.code.isEmpty())
        throw Refusal(QStringLiteral("套餐编号不能为空！"));
    edit.name = packet.text(0, "Package_Name").trimmed();
    if (edit.name.isEmpty())
        throw Refusal(QStringLiteral("套餐名称不能为空！"));
    edit.value = packet.currency(0, "Package_Value").toDouble();
    edit.price = packet.currency(0, "Package_Price").toDouble();
    edit.disabled = packet.boolean(0, "Package_zt");
    edit.remark = packet.text(0, "Package_bz");
    edit.validDays = packet.integer(0, "Package_QX");
    return edit;
}

// Every item row; a row without a code would be stored as an item that joins nothing.
QList<PackageItem> readItems(const PacketReader& packet)
{
    packet.requireFields({"S_ID", "Package_CS", "Package_DJ", "Package_ZQ", "BZ", "Package_LX"});
    if (packet.rowCount() == 0)
        throw Refusal(QStringLiteral("请选择套餐中包含的项目或产品！"));
    // One bad row refuses the whole package, as nothing has been written yet.
    QList<PackageItem> items;
    for (int r = 0; r < packet.rowCount(); ++r) {
        PackageItem item;
        item.code = packet.text(r, "S_ID").trimmed();
        // Counted from 1 for the message: r = 0 is reported as row 1.
        const QString row = QString::number(r + 1);
        if (item.code.isEmpty())
            throw Refusal(QStringLiteral("套餐第") + row + QStringLiteral("行没有选择服务项目或产品！"));
        item.kind = packet.integer(r, "Package_LX");
        // Checked before the kind is used, because the code below and contentsText treat whatever
        // is not a service as a product.
        if (item.kind != kServiceItem && item.kind != kProductItem)
            throw Refusal(QStringLiteral("套餐第") + row +
                          QStringLiteral("行的类型Package_LX应为0（服务）或1（产品）！"));
        item.count = packet.integer(r, "Package_CS");
        // A total of 100 over 3 uses gives 33.3333 each; 3 × 33.3333 = 99.9999, which is 100.00 at
        // two places.
        item.unitPrice = packet.currency(r, "Package_DJ").toDouble();
        item.cycle = item.kind == kServiceItem ? packet.integer(r, "Package_ZQ") : 0;
        item.remark = packet.text(r, "BZ");
        // The name is optional in the packet and serves only as a fallback in contentsText.
        if (packet.hasField("S_Name"))
            item.name = packet.text(r, "S_Name");
        items << item;
    }
    return items;
}

// "深层补水10次;洗面奶2支": the items in their order, under the names the catalogue has now.
QString contentsText(store::Connection& db, const QList<PackageItem>& items)
{
    QStringList parts;
    for (const PackageItem& item : items) {
        const bool service = item.kind == kServiceItem;
        // The constant '次' gives the service query the same two columns as the product query, name
        // and unit, so one piece of code reads both.
        const QString sql = service ? QStringLiteral("SELECT S_Name, '次' FROM Services WHERE S_ID = ?")
                                    : QStringLiteral("SELECT P_Name, P_Unit FROM Product WHERE P_ID = ?");
        store::Statement s(db, sql);
        s.bind(1, item.code);
        // Defaults for an item no longer in the catalogue: the packet's name, with the unit known
        // only for a service. A missing product 洗面奶 with count 2 becomes "洗面奶2".
        QString name = item.name;
        QString unit = service ? QStringLiteral("次") : QString();
        if (s.step()) {
            name = s.text(0);
            unit = s.text(1);
        }
        parts << name + QString::number(item.count) + unit;
    }
    return parts.join(u';');
}

void savePackage(store::Connection& db, const PackageEdit& edit)
{
    store::Connection::ServerScope server(db);
    // Decides both refusals below. Without the second, an update of a vanished package would match
    // no header, yet its items would still be inserted.
    const bool exists =
        store::queryValue(db, QStringLiteral("SELECT 1 FROM Package WHERE Package_ID = ?"), {edit.code})
            .isValid();
    if (edit.isNew && exists)
        throw Refusal(QStringLiteral("套餐编号“") + edit.code + QStringLiteral("”已存在，请换一个编号！"));
    if (!edit.isNew && !exists)
        throw Refusal(QStringLiteral("要修改的套餐“") + edit.code +
                      QStringLiteral("”不存在，可能已被删除！"));

    // The order must fit both statements: the code comes last because it is the last column of the
    // INSERT and the WHERE value of the UPDATE. The contents text is built here from the current
    // catalogue, so a later rename of a service or product does not reach it until the package is
    // saved again.
    const QVariantList values{edit.name,      GetStrPYIndex(edit.name),     edit.value,
                              edit.price,     edit.disabled ? 1 : 0,        edit.remark,
                              edit.validDays, contentsText(db, edit.items), edit.code};
    if (edit.isNew)
        store::execute(db,
                       QStringLiteral("INSERT INTO Package (Package_Name, Package_Name_Code, Package_Value, "
                                      "Package_Price, Package_zt, Package_bz, Package_QX, Package_mx, "
                                      "Package_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       values);
    else
        store::execute(db,
                       QStringLiteral("UPDATE Package SET Package_Name = ?, Package_Name_Code = ?, "
                                      "Package_Value = ?, Package_Price = ?, Package_zt = ?, Package_bz = ?, "
                                      "Package_QX = ?, Package_mx = ? WHERE Package_ID = ?"),
                       values);

    // The editor sends every item: what it no longer holds goes.
    store::execute(db, QStringLiteral("DELETE FROM Package_MX WHERE Package_id = ?"), {edit.code});
    // Inserted in the editor's order, the same order the contents text follows.
    for (const PackageItem& item : edit.items)
        store::execute(
            db,
            QStringLiteral("INSERT INTO Package_MX (Package_id, s_id, Package_cs, Package_dj, "
                           "Package_zq, bz, Package_lx) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {edit.code, item.code, item.count, item.unitPrice, item.cycle, item.remark, item.kind});
}

// Header first, items second.
QCborValue updatePackage(CallContext& context, CallArgs& args)
{
    PackageEdit edit;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存套餐失败")},
        [&](DedicatedCall& call) {
            // The items are assigned after the header because readHeader returns a whole new
            // PackageEdit, which would discard items read earlier.
            edit = readHeader(call.packet("v0", QStringLiteral("套餐")));
            edit.items = readItems(call.packet("v1", QStringLiteral("套餐项目")));
        },
        [&](DedicatedCall& call) {
            // The right is checked before savePackage, so an operator without it gets no answer
            // about which codes exist.
            requireRight(call, {rights::kPackageSettings});
            savePackage(call.db(), edit);
            return ResultCode::Ok;
        });
}

// The package and its items together. Members who bought it keep their own rows of it.
QCborValue deletePackage(CallContext& context, CallArgs& args)
{
    const QString code = args.text(QStringLiteral("Package_ID"));
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("删除套餐失败")}, [&](DedicatedCall& call) {
            requireRight(call, {rights::kPackageSettings});
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            // The number of deleted rows doubles as the existence test: 0 means no such package,
            // and the refusal comes before the item rows are touched.
            if (store::execute(db, QStringLiteral("DELETE FROM Package WHERE Package_ID = ?"), {code}) == 0)
                throw Refusal(QStringLiteral("要删除的套餐“") + code +
                              QStringLiteral("”不存在，可能已被删除！"));
            store::execute(db, QStringLiteral("DELETE FROM Package_MX WHERE Package_id = ?"), {code});
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerPackagesMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Package, updatePackage);
    d.handle(MethodId::Delete_Package, deletePackage);
}

} // namespace zd::server
