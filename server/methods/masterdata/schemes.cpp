/*
 * Saves promotion and staff commission schemes, each sent as a header packet plus a grid of
 * per-target rows. Reading comes first and turns the packets into a save structure, refusing bad
 * kinds, types and targets before the database is asked for anything. Saving then checks the
 * right, finds the items covered, settles the list of targets (card types or staff categories) and
 * writes one row per item and target in place of the item's former rows. Both schemes share the
 * item lookup and the rule reader, and differ in their field names, limits and price arithmetic.
 */
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/Rights.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Money.h"
#include "server/methods/masterdata/MasterdataMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QDate>
#include <QList>
#include <QSet>

namespace zd::server {

namespace {

// Where the items of one kind live: code, list price and, for services and products, category.
struct ItemTable
{
    // Table and column names are joined into the SQL text, because a placeholder cannot stand for
    // them. They must therefore stay constants of this code; values from a packet go in through
    // bind.
    const char* table;
    const char* codeColumn;
    const char* priceColumn;
    const char* categoryColumn; // nullptr: the kind has no categories
    // Chinese text for the user, so it is read as UTF-8, while the names above are read as
    // Latin-1.
    const char* missing;        // the refusal for an item that is not there
};

const ItemTable kSchemeServices{"Services", "S_ID", "S_Price", "Services_Lb", "该服务项目不存在！"};
const ItemTable kSchemeProducts{"Product", "P_ID", "P_S_Price", "Product_Lb", "该产品不存在！"};
// Without a category column this kind cannot be saved with Scope::ItsCategory; the same holds for
// packages.
const ItemTable kSchemeCardTypes{"Card_Type", "id", "Card_Price", nullptr, "该会员卡类型不存在！"};
const ItemTable kPackages{"Package", "Package_ID", "Package_Price", nullptr, "该套餐不存在！"};

// Promotions.zt 1 service, 2 product, 3 package.
const ItemTable* promotionItems(int zt)
{
    switch (zt) {
    case 1:
        return &kSchemeServices;
    case 2:
        return &kSchemeProducts;
    case 3:
        return &kPackages;
    default:
        return nullptr;
    }
}

// Deduct_Program.zt 1 service, 2 product, 3 member card, 4 package.
const ItemTable* commissionItems(int zt)
{
    // The numbering differs from promotionItems: 3 is a card type here but a package there, so a
    // zt value only has meaning together with its scheme. An unknown zt gives nullptr, which the
    // reader turns into a refusal.
    switch (zt) {
    case 1:
        return &kSchemeServices;
    case 2:
        return &kSchemeProducts;
    case 3:
        return &kSchemeCardTypes;
    case 4:
        return &kPackages;
    default:
        return nullptr;
    }
}

// The order matters: readPromotion casts Save_zt straight to this type, so 0, 1 and 2 must stay
// this item, all of the kind and its category.
enum class Scope
{
    ThisItem,
    AllOfKind,
    ItsCategory,
};

// An item to write rows for, with its list price, from which percentage rules are worked out.
struct Item
{
    QString code;
    Currency price;
};

// The items a save covers: the edited one (refused when it is gone), every item of its kind, or
// every item of its category.
QList<Item> itemsInScope(store::Connection& db, const ItemTable& t, const QString& code, Scope scope)
{
    const QString table = QString::fromLatin1(t.table);
    const QString codeColumn = QString::fromLatin1(t.codeColumn);
    const QString select = QStringLiteral("SELECT ") + codeColumn + QStringLiteral(", ") +
                           QString::fromLatin1(t.priceColumn) + QStringLiteral(" FROM ") + table;
    // The edited item is read on its own first, so a vanished item is refused under every scope
    // and the result always holds at least that item.
    store::Statement own(db, select + QStringLiteral(" WHERE ") + codeColumn + QStringLiteral(" = ?"));
    own.bind(1, code);
    if (!own.step())
        throw Refusal(QString::fromUtf8(t.missing));
    QList<Item> items{{own.text(0), moneyOf(own.value(1))}};
    if (scope == Scope::ThisItem)
        return items;

    // The edited item is already in the list, so it is left out here; otherwise it would be
    // written twice.
    QString sql = select + QStringLiteral(" WHERE ") + codeColumn + QStringLiteral(" <> ?");
    QVariantList binds{code};
    if (scope == Scope::ItsCategory) {
        // Callers must rule this out beforehand, since Q_ASSERT checks nothing in a release build.
        // readPromotion refuses the category scope for kinds without one, and commissions do not
        // use it.
        Q_ASSERT(t.categoryColumn);
        const QString category = QString::fromLatin1(t.categoryColumn);
        // The category is looked up from the edited item inside the query, so the code is bound a
        // second time. If that category is NULL, the comparison matches no row and only the edited
        // item is covered.
        sql += QStringLiteral(" AND ") + category + QStringLiteral(" = (SELECT ") + category +
               QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + codeColumn +
               QStringLiteral(" = ?)");
        binds << code;
    }
    store::Statement others(db, sql + QStringLiteral(" ORDER BY ") + codeColumn);
    for (int i = 0; i < binds.size(); ++i)
        others.bind(i + 1, binds.at(i));
    while (others.step())
        items << Item{others.text(0), moneyOf(others.value(1))};
    return items;
}

// One rule as a window sends it: the unified header or one row of the per-target grid.
struct Rule
{
    QString target; // card type code / staff category name; empty for the unified rule
    int type = 0;
    // The unit depends on the scheme: a promotion takes a fraction of the price (0.8 leaves 80%),
    // a commission a percentage (5 means 5%).
    double factor = 0; // Promotions_dzl / Deduct_Proportion
    Currency money;    // Promotions_Money / Deduct_Money, computed by the client for its item
    QString note;
};

// The value computations treat everything except 1 and 2 as type 0, so an unknown type has to be
// stopped here. The argument where begins the message and names the scheme or row.
int ruleType(int type, const QString& where)
{
    if (type < 0 || type > 2)
        throw Refusal(where + QStringLiteral("的方式应为0、1或2！"));
    return type;
}

// Packet rows count from 0, messages from 1: row 0 is shown as 第1行.
QString rowName(int row)
{
    return QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行");
}

// The fields a rule travels in, and how messages name the scheme and its targets.
struct RuleFields
{
    const char* target;
    const char* type;
    const char* factor;
    const char* money;
    const char* note;
    const char* scheme;     // "促销方案"
    const char* targetName; // "会员卡类型"
};

// The order follows the members of RuleFields: target, type, factor, money, note, then the two
// names used in messages.
const RuleFields kPromotionFields{"C_ID",          "Promotions_Type", "Promotions_dzl", "Promotions_Money",
                                  "Promotions_bz", "促销方案",        "会员卡类型"};
const RuleFields kCommissionFields{"Staff_LB",  "Deduct_Type", "Deduct_Proportion", "Deduct_Money",
                                   "Deduct_bz", "提成方案",    "员工类别"};

// The rule of one row without its target: the header's unified rule or a per-target row's.
Rule readRule(const PacketReader& p, int row, const RuleFields& f, const QString& where)
{
    // The target stays empty; readRules or the save functions fill it in.
    Rule r;
    r.type = ruleType(p.integer(row, f.type), where);
    r.factor = p.number(row, f.factor);
    r.money = p.currency(row, f.money);
    r.note = p.text(row, f.note);
    return r;
}

// Every per-target row; a target named twice would get two rows of one item.
QList<Rule> readRules(const PacketReader& rows, const RuleFields& f)
{
    rows.requireFields({f.target, f.type, f.factor, f.money, f.note});
    const QString scheme = QString::fromUtf8(f.scheme);
    const QString targetName = QString::fromUtf8(f.targetName);
    QList<Rule> out;
    QSet<QString> seen;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Trimmed before the duplicate check, so a code with a stray space counts as the same
        // target and is also stored without it.
        const QString target = rows.text(r, f.target).trimmed();
        if (target.isEmpty())
            throw Refusal(scheme + rowName(r) + QStringLiteral("没有") + targetName + QStringLiteral("！"));
        if (seen.contains(target))
            throw Refusal(targetName + QStringLiteral("“") + target + QStringLiteral("”重复！"));
        seen.insert(target);
        Rule rule = readRule(rows, r, f, scheme + rowName(r));
        rule.target = target;
        out << rule;
    }
    return out;
}

// A promotion as read and checked, not yet compared with the database. The rows are filled only
// when perCardType is set; otherwise the unified rule applies to every card type.
struct PromotionSave
{
    int kind = 0;
    QString code;
    Scope scope = Scope::ThisItem;
    bool perCardType = false;
    Rule unified;
    QList<Rule> rows;
    QString dateBegin;
    QString dateEnd;
};

// Empty, or a real day as "yyyy-mm-dd": the price methods compare these as text.
QString schemeDay(const QString& text, const char* which)
{
    // Parsing as a date also catches days that do not exist, such as 2023-02-30.
    const QString day = text.trimmed();
    if (!day.isEmpty() && !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        throw Refusal(QString::fromUtf8(which) + QStringLiteral("“") + day +
                      QStringLiteral("”格式有误，应为yyyy-mm-dd！"));
    return day;
}

void checkPromotion(const Rule& r, const QString& where)
{
    // Each limit applies only to the type that uses the value. With type 1 a factor of 0.85
    // passes, while 85 or 0 is refused.
    if (r.type == 1 && (r.factor <= 0 || r.factor > 1))
        throw Refusal(where + QStringLiteral("按折扣率优惠，折扣率应大于0且不能大于1！"));
    if (r.type == 2 && r.money < Currency())
        throw Refusal(where + QStringLiteral("的优惠售价不能小于0！"));
}

PromotionSave readPromotion(const PacketReader& head, const PacketReader& rows)
{
    head.requireRows(1);
    head.requireFields({"Save_zt", "zt", "t_id", "Promotions_zt", "Promotions_Type", "Promotions_dzl",
                        "Promotions_Money", "Promotions_bz", "Date_Begin", "Date_End"});
    PromotionSave s;
    s.kind = head.integer(0, "zt");
    // Later calls dereference promotionItems(s.kind) without a test, so this check has to come
    // first.
    if (!promotionItems(s.kind))
        throw Refusal(QStringLiteral("促销方案的项目类型zt应为1（服务）、2（产品）或3（套餐）！"));
    s.code = head.text(0, "t_id").trimmed();
    if (s.code.isEmpty())
        throw Refusal(QStringLiteral("促销方案没有指定项目！"));
    const int scope = head.integer(0, "Save_zt");
    // Save_zt 2 needs a kind with categories: it is accepted for services and products and refused
    // for packages.
    if (scope < 0 || scope > 2 || (scope == 2 && !promotionItems(s.kind)->categoryColumn))
        throw Refusal(QStringLiteral("促销方案的保存方式Save_zt有误！"));
    s.scope = Scope(scope);
    s.perCardType = head.integer(0, "Promotions_zt") != 0;
    // Read even when the grid applies, so the header's type must be 0, 1 or 2 in either case.
    s.unified = readRule(head, 0, kPromotionFields, QStringLiteral("促销方案"));
    s.dateBegin = schemeDay(head.text(0, "Date_Begin"), "开始日期");
    s.dateEnd = schemeDay(head.text(0, "Date_End"), "结束日期");
    // Comparing text works because the year comes first and the parts are zero-padded. Equal days
    // pass, giving a scheme of one day.
    if (!s.dateBegin.isEmpty() && !s.dateEnd.isEmpty() && s.dateBegin > s.dateEnd)
        throw Refusal(QStringLiteral("促销方案的开始日期不能晚于结束日期！"));
    // The unified rule is held to its limits only when it will be used; the grid is then not read
    // at all.
    if (!s.perCardType) {
        checkPromotion(s.unified, QString());
        return s;
    }

    s.rows = readRules(rows, kPromotionFields);
    for (int r = 0; r < s.rows.size(); ++r)
        checkPromotion(s.rows.at(r), QStringLiteral("促销方案") + rowName(r));
    return s;
}

// One stored row: the edited item keeps what the window computed for it (a row switched to
// "不优惠" keeps its former price); the other items of the scope get the rule on their own price.
struct RowValues
{
    double factor;
    Currency money;
};

RowValues promotionValues(const Rule& r, const Item& item, bool edited)
{
    switch (r.type) {
    // With a factor of 0.8, another item priced 200 is stored at 160, while the edited item keeps
    // the amount sent by the window.
    case 1:
        return {r.factor, edited ? r.money : item.price * r.factor};
    case 2:
        // A fixed price goes unchanged to every item of the scope, whatever its own price.
        return {1.0, r.money};
    default:
        return {1.0, edited ? r.money : item.price};
    }
}

void savePromotion(store::Connection& db, const PromotionSave& s)
{
    store::Connection::ServerScope server(db);
    const QList<Item> items = itemsInScope(db, *promotionItems(s.kind), s.code, s.scope);

    // The card types each item gets a row for, with the rule of each; names from the table.
    QList<std::pair<Rule, QString>> targets;
    // All targets are settled before the first DELETE below, so a missing card type is refused
    // while the stored schemes are still untouched.
    if (s.perCardType) {
        for (const Rule& r : s.rows) {
            const QVariant name = store::queryValue(
                db, QStringLiteral("SELECT Card_Name FROM Card_Type WHERE id = ?"), {r.target});
            if (!name.isValid())
                throw Refusal(QStringLiteral("会员卡类型“") + r.target +
                              QStringLiteral("”不存在，可能已被删除！"));
            targets.append({r, name.toString()});
        }
    } else {
        // The unified rule is written out as one row per card type existing now; a card type added
        // later gets no row from this save.
        store::Statement cards(db, QStringLiteral("SELECT id, Card_Name FROM Card_Type ORDER BY id"));
        while (cards.step()) {
            Rule r = s.unified;
            r.target = cards.text(0);
            targets.append({r, cards.text(1)});
        }
    }

    // Taken once, so all rows of one save carry the same time.
    const QString when = serverTimestamp();
    // Three items and four card types give twelve rows. An item for which there are no targets
    // ends up without any.
    for (const Item& item : items) {
        // A re-save replaces the item's scheme: card types it no longer names lose theirs.
        store::execute(db, QStringLiteral("DELETE FROM Promotions WHERE T_ID = ? AND zt = ?"),
                       {item.code, s.kind});
        for (const auto& [rule, cardName] : targets) {
            const RowValues v = promotionValues(rule, item, item.code == s.code);
            store::execute(db,
                           QStringLiteral("INSERT INTO Promotions (T_ID, zt, C_ID, C_Name, Promotions_Type, "
                                          "Promotions_dzl, Promotions_Money, Promotions_bz, Promotions_zt, "
                                          "Date_Begin, Date_End, Promotions_RQ) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {item.code, s.kind, rule.target, cardName, rule.type, v.factor,
                            storedMoney(v.money), rule.note, s.perCardType ? 1 : 0, s.dateBegin, s.dateEnd,
                            when});
        }
    }
}

// Header first, per-card-type rows second.
QCborValue updatePromotions(CallContext& context, CallArgs& args)
{
    // Filled by the first lambda and used by the second, both by reference, so reading must finish
    // before saving starts.
    PromotionSave save;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存促销方案失败")},
        [&](DedicatedCall& call) {
            save = readPromotion(call.packet("v0", QStringLiteral("促销方案")),
                                 call.packet("v1", QStringLiteral("会员卡类型优惠")));
        },
        [&](DedicatedCall& call) {
            // The right is checked before the scheme tables are read or changed.
            requireRight(call, {rights::kPromotionSettings});
            savePromotion(call.db(), save);
            return ResultCode::Ok;
        });
}

// A commission as read from its packets. It has no dates, and its scope is a plain choice between
// one item and all of its kind.
struct CommissionSave
{
    int kind = 0;
    QString code;
    bool allOfKind = false;
    bool perCategory = false;
    Rule unified;
    QList<Rule> rows;
};

CommissionSave readCommission(const PacketReader& head, const PacketReader& rows)
{
    head.requireRows(1);
    head.requireFields({"Save_zt", "zt", "t_id", "Deduct_zt", "Deduct_Type", "Deduct_Proportion",
                        "Deduct_Money", "Deduct_bz"});
    CommissionSave s;
    s.kind = head.integer(0, "zt");
    // saveCommission dereferences the result for this kind without a test, so an unknown kind must
    // be refused here.
    if (!commissionItems(s.kind))
        throw Refusal(
            QStringLiteral("提成方案的项目类型zt应为1（服务）、2（产品）、3（会员卡）或4（套餐）！"));
    s.code = head.text(0, "t_id").trimmed();
    if (s.code.isEmpty())
        throw Refusal(QStringLiteral("提成方案没有指定项目！"));
    s.allOfKind = head.boolean(0, "Save_zt");
    s.perCategory = head.integer(0, "Deduct_zt") != 0;
    s.unified = readRule(head, 0, kCommissionFields, QStringLiteral("提成方案"));
    // The grid is read only when it applies; otherwise rows stays empty and the unified rule
    // serves every staff category.
    if (s.perCategory)
        s.rows = readRules(rows, kCommissionFields);
    return s;
}

// Percentage and amount as stored: a percentage of the item's own price for the other items of
// the scope; the edited item keeps what the window computed.
RowValues commissionValues(const Rule& r, const Item& item, bool edited)
{
    switch (r.type) {
    case 1:
        // The factor is a percentage, hence the division: 5 on an item priced 200 gives 10.
        return {r.factor, edited ? r.money : item.price * r.factor / 100};
    case 2:
        return {0.0, r.money};
    default:
        // Type 0 still gets a row, with both values zero, whereas a promotion of type 0 stores a
        // price.
        return {0.0, Currency()};
    }
}

void saveCommission(store::Connection& db, const CommissionSave& s)
{
    store::Connection::ServerScope server(db);
    const QList<Item> items =
        itemsInScope(db, *commissionItems(s.kind), s.code, s.allOfKind ? Scope::AllOfKind : Scope::ThisItem);

    // As with promotions, unknown staff categories are refused before anything is deleted.
    QList<Rule> targets;
    if (s.perCategory) {
        for (const Rule& r : s.rows) {
            // Staff categories are matched by name, not by id; the table and its name column are
            // both called Staff_LB.
            if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Staff_LB WHERE Staff_LB = ?"),
                                   {r.target})
                     .isValid())
                throw Refusal(QStringLiteral("员工类别“") + r.target +
                              QStringLiteral("”不存在，可能已被修改或删除！"));
            targets << r;
        }
    } else {
        // One copy of the unified rule for each staff category existing at the time of the save.
        store::Statement categories(db, QStringLiteral("SELECT Staff_LB FROM Staff_LB ORDER BY id"));
        while (categories.step()) {
            Rule r = s.unified;
            r.target = categories.text(0);
            targets << r;
        }
    }

    for (const Item& item : items) {
        // The kind belongs in the condition because T_ID alone does not tell a service from a
        // product or card type with the same code.
        store::execute(db, QStringLiteral("DELETE FROM Deduct_Program WHERE T_ID = ? AND zt = ?"),
                       {item.code, s.kind});
        for (const Rule& rule : targets) {
            // Only the edited item takes the amount computed by the window; for the others a
            // percentage is worked out on their own price.
            const RowValues v = commissionValues(rule, item, item.code == s.code);
            store::execute(db,
                           QStringLiteral("INSERT INTO Deduct_Program (T_ID, zt, Staff_Lb, Deduct_Type, "
                                          "Deduct_Proportion, Deduct_Money, Deduct_bz, Deduct_zt) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {item.code, s.kind, rule.target, rule.type, v.factor, storedMoney(v.money),
                            rule.note, s.perCategory ? 1 : 0});
        }
    }
}

// Header first, per-category rows second.
QCborValue updateDeductProgram(CallContext& context, CallArgs& args)
{
    // Shared by both lambdas as in updatePromotions: the first fills it, the second saves it.
    CommissionSave save;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存提成方案失败")},
        [&](DedicatedCall& call) {
            save = readCommission(call.packet("v0", QStringLiteral("提成方案")),
                                  call.packet("v1", QStringLiteral("员工类别提成")));
        },
        [&](DedicatedCall& call) {
            requireRight(call, {rights::kCommissionSettings});
            saveCommission(call.db(), save);
            return ResultCode::Ok;
        });
}

} // namespace

// Makes both saves reachable through the dispatcher; the handlers themselves are visible only
// inside this source file.
void registerSchemeMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Promotions, updatePromotions);
    d.handle(MethodId::Update_Deduct_Program, updateDeductProgram);
}

} // namespace zd::server
