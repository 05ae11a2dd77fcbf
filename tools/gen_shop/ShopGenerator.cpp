/*
 * Fills a new SQLite file with invented shop data whose tables agree with each other, repeatably
 * for a given seed. generateShop writes the master data first and keeps it in vectors; the bills
 * then pick from those vectors and collect member totals, sold quantities and payments in memory.
 * The stock ledger, the members and finally writePaymentJournal work from those collected figures,
 * so this order cannot be changed freely. Rows go through Insert, which binds by position and
 * throws store::StoreError when a statement fails. Choices come from one Random stream, except in
 * the journal, so adding or moving a draw shifts the ones after it.
 */
#include "tools/gen_shop/ShopGenerator.h"

#include "common/PYIndexUnit.h"
#include "server/store/Connection.h"
#include "server/store/Startup.h"
#include "server/store/Transaction.h"
#include "server/store/Upgrade.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace zd::tools {

namespace {

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class Random
{
public:
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        // Only the increment is kept in the state; the shifts and multiplications work on the copy
        // z. Unsigned overflow wraps at 64 bits, and the sequence depends on that.
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The remainder gives 0 to n - 1. n must be at least 1: zero would divide by zero, and a
    // negative n would turn into a huge unsigned number.
    int below(int n) { return int(next() % quint64(n)); }
    // Both ends are included: between(1, 5) is 1 + below(5), so 1 to 5. hi must not be less than
    // lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for the draws 0 to percent - 1, so chance(30) holds for 0 to 29. It uses up one draw
    // whatever the outcome.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The result refers to the element inside the vector, and
    // generateShop subtracts data() from its address to get the index back, so it must not be
    // copied first and the vector must not grow while it is held.
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[size_t(below(int(items.size())))];
    }

private:
    quint64 state_;
};

// One prepared INSERT, bound by position and run once per row.
class Insert
{
public:
    // SQLite compiles the text during this call and keeps no pointer to it, so callers may pass
    // the bytes of a temporary QByteArray. The connection is held by reference and must outlive
    // this object. If preparing fails, stmt_ is null and there is nothing to finalize.
    Insert(store::Connection& db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw store::StoreError(db.errorText());
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& text(const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this method
        // returns, long before run() steps the statement.
        sqlite3_bind_text(stmt_, ++column_, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& whole(qint64 v)
    {
        sqlite3_bind_int64(stmt_, ++column_, v);
        return *this;
    }
    Insert& real(double v)
    {
        sqlite3_bind_double(stmt_, ++column_, v);
        return *this;
    }
    // Money as the store keeps it: REAL with at most four places, here whole cents.
    Insert& cents(qint64 v) { return real(double(v) / 100.0); }
    Insert& null()
    {
        sqlite3_bind_null(stmt_, ++column_);
        return *this;
    }
    // Ends one row and makes the statement ready for the next. Resetting does not clear the bound
    // values, so a row that binds too few columns would silently repeat the previous row's value
    // in the rest.
    void run()
    {
        const int rc = sqlite3_step(stmt_);
        // The reset and the column counter come before the check, so the statement is ready again
        // even when the step failed and the exception is caught.
        sqlite3_reset(stmt_);
        column_ = 0;
        if (rc != SQLITE_DONE)
            throw store::StoreError(db_.errorText());
    }

private:
    store::Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
    // SQLite numbers parameters from 1, hence the increment before each bind. The binds must
    // follow the order of the question marks in the SQL.
    int column_ = 0;
};

// Names are drawn by index below the list's length, so adding or removing a word changes the names
// that a given seed produces.
const QStringList kSurnames =
    QString::fromUtf8("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 林 罗 高").split(u' ');
const QStringList kGiven =
    QString::fromUtf8("芳 丽 敏 静 娜 婷 雪 梅 琳 燕 红 霞 玲 倩 颖 洁 佳 欣 悦 薇 兰 娟 慧 蓉").split(u' ');
// Service and product words are taken in turn by running number, not drawn, and the number is
// appended, so a word that comes round again still gives a different name.
const QStringList kServiceWords =
    QString::fromUtf8("洗发 护发 染发 烫发 面部护理 补水 美白 按摩 足疗 美甲 脱毛 去角质").split(u' ');
const QStringList kProductWords =
    QString::fromUtf8("洗发水 护发素 面膜 精华 乳液 爽肤水 眼霜 防晒霜 洁面乳 身体乳").split(u' ');

// Services and products share this type so that a bill line can refer to either in the same way.
struct Item
{
    QString id;
    QString name;
    qint64 cents = 0;
};

// Serves for staff and for branches. For a branch only chainId and chainName are read; a bill line
// takes a staff member's name and uses the bill's own branch, not the one stored here.
struct Person
{
    QString name;
    QString chainId;
    QString chainName;
};

struct StockTotals
{
    qint64 left = 0;
    qint64 sold = 0;
};

// A product line's sale, booked in the ledger once the opening stock is known.
struct Sale
{
    // Positions in the products and chains vectors, not the IDs stored in the database.
    size_t product = 0;
    size_t chain = 0;
    // Positive here; the ledger writes it with a minus sign.
    int quantity = 0;
    QString when;
    QString number;
};

// Sums in cents over one member's bills: ys before the reduction, yh the reduction, ss the amount
// paid.
struct MemberTotals
{
    qint64 ys = 0;
    qint64 ss = 0;
    qint64 yh = 0;
};

// A bill as its payment journal row needs it; member -1 for a walk-in.
struct BillPayment
{
    // Counted from 0, while the stored Member_ID is this plus one, padded to six digits: member 0
    // is 000001.
    int member = -1;
    size_t chain = 0;
    QDate day;
    QString when;
    QString number;
    qint64 ys = 0, ss = 0, yh = 0;
    // One of these holds the bill's ss and the other two are 0; czk is the part that lowers a card
    // balance.
    qint64 xj = 0, czk = 0, wx = 0;
};

// The width is a minimum: pad(7, 4) gives 0007, but pad(12345, 4) gives all five digits.
QString pad(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Takes seconds since midnight and does not carry into the next day, so they must stay below
// 86400. 34215 gives 09:30:15. The fixed width makes text order the same as time order.
QString stamp(const QDate& day, int seconds)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" %1:%2:%3")
               .arg(pad(seconds / 3600, 2), pad(seconds / 60 % 60, 2), pad(seconds % 60, 2));
}

// The payments journal the bills and balances imply, as the server writes it: each bill's row of
// kind 2, and stored-value recharges, each with its payment record in Member_Account. A member
// tops his card up on the morning of a bill his balance does not cover, and his last recharge of
// the final year leaves exactly the balance his row holds, so that balance = sum of Member_Money
// - sum of czk over his rows and never goes below 0. Drawn from a stream of its own, so the rows
// made before stay as they were.
void writePaymentJournal(store::Connection& db, quint64 seed, const std::vector<Person>& chains,
                         const std::vector<BillPayment>& bills, const std::vector<qint64>& balances,
                         const std::vector<size_t>& homes, ShopCounts& counts)
{
    Random rng(seed ^ 0x6A6F75726E616CULL);
    // Both tables take these columns in this order, which lets the recharge below bind both rows
    // with one chain. A change here needs the same change in both VALUES lists and in the binds.
    const char* const columns =
        "Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, Chain_ID, Chain_Name, "
        "xj, czk, xyk, djq, wx, zfb, Member_Money, Consumption_ZT";
    Insert journal(db, (QStringLiteral("INSERT INTO Member_Account_FKJL (") + QLatin1String(columns) +
                        QStringLiteral(", Fk_zt) VALUES (?, ?, ?, ?, ?, ?, ?, '', 'admin', ?, ?, ?, ?, 0, 0, "
                                       "?, ?, ?, ?, ?)"))
                           .toUtf8()
                           .constData());
    Insert record(db,
                  (QStringLiteral("INSERT INTO Member_Account (") + QLatin1String(columns) +
                   QStringLiteral(", Consumption_Integral, Temp_M_Name, Temp_M_Tel, Temp_M_Add, hkzt) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, '', 'admin', ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, "
                                  "0, '', '', '', 0)"))
                      .toUtf8()
                      .constData());
    const QString memberNote = QString::fromUtf8("会员消费;");
    const QString walkInNote = QString::fromUtf8("散客消费;");
    const QString rechargeNote = QString::fromUtf8("储值卡交费;");

    // Payment numbers as the server makes them: branch, "FK", the day and its serial per branch.
    QHash<QString, int> serials;
    // Books one recharge in both tables under the same number, branch and time, and counts it
    // once. Member_Money gets the amount while czk stays 0, so the row only adds to the balance.
    const auto recharge = [&](int member, const QDate& day, int seconds, qint64 amount) {
        const Person& chain = chains[homes[size_t(member)]];
        // Branch and day together form the key, so the serial starts again for each branch every
        // day. A new key starts at 0 and is incremented before use: the first recharge of branch
        // 02 on 2024-03-05 is 02FK2403050001.
        const QString key = chain.chainId + day.toString(QStringLiteral("yyMMdd"));
        const QString number = chain.chainId + QStringLiteral("FK") + day.toString(QStringLiteral("yyMMdd")) +
                               pad(++serials[key], 4);
        // 0 to 59 is cash, 60 to 84 goes to wx and 85 to 99 to zfb. Cash is written as what the
        // other two leave over, so the three always add up to the amount.
        const int way = rng.below(100);
        const qint64 wx = way >= 60 && way < 85 ? amount : 0;
        const qint64 zfb = way >= 85 ? amount : 0;
        for (Insert* row : {&journal, &record}) {
            row->text(pad(member + 1, 6))
                .text(stamp(day, seconds))
                .cents(amount)
                .cents(amount)
                .cents(0)
                .text(number)
                .text(rechargeNote)
                .text(chain.chainId)
                .text(chain.chainName)
                .cents(amount - wx - zfb)
                .cents(0)
                .cents(wx)
                .cents(zfb)
                .cents(amount)
                .whole(1);
            // Fk_zt exists only in the journal's statement and is its last parameter, so this bind
            // has to follow the shared ones.
            if (row == &journal)
                row->whole(0);
            row->run();
        }
        ++counts.recharges;
    };

    // What each member still has on his card, and what he has put on it so far and must in all.
    std::vector<qint64> held(balances.size());
    // Starts as the total of stored value a member will spend and falls with each bill, so inside
    // the loop below it means what is still to be spent, the current bill included.
    std::vector<qint64> spent(balances.size());
    // Stays an invalid date for members who never pay by card.
    std::vector<QDate> lastSpent(balances.size());
    for (const BillPayment& b : bills)
        if (b.member >= 0)
            spent[size_t(b.member)] += b.czk;

    // Relies on the bills being in order of day, as generateShop makes them. Within a day their
    // times are not sorted, which does no harm because top-ups are stamped before nine and bills
    // from nine on.
    for (const BillPayment& b : bills) {
        const Person& chain = chains[b.chain];
        if (b.member >= 0 && b.czk > 0) {
            const size_t m = size_t(b.member);
            if (held[m] < b.czk) {
                // A round sum, never more than the card must still take in all.
                const qint64 missing = b.czk - held[m];
                // Rounds the missing sum up to a multiple of 500.00 and adds none to three more.
                // With 12300 cents missing, (12300 + 49999) / 50000 is 1, so 50000; a draw of 2
                // makes it 150000.
                const qint64 topUp = (missing + 49999) / 50000 * 50000 + 50000 * rng.below(4);
                // The cap is what the card must still take in. With 80000 still to spend, a final
                // balance of 10000 and 5000 held, it is 85000, so a top-up of 150000 is cut to
                // that. It still covers the bill, because the spending to come includes this bill
                // and final balances are not negative.
                const qint64 amount = std::min(topUp, spent[m] + balances[m] - held[m]);
                recharge(b.member, b.day, 8 * 3600 + rng.below(3600), amount);
                held[m] += amount;
            }
            // held and spent fall together, so a bill leaves the cap's value unchanged. Once the
            // loop ends spent is 0, and held cannot be above the final balance.
            held[m] -= b.czk;
            spent[m] -= b.czk;
            lastSpent[m] = b.day;
        }
        // Each bill gets a journal row, walk-ins and cash included. Its Member_Money is 0, so only
        // czk takes anything off a balance.
        journal.text(b.member >= 0 ? pad(b.member + 1, 6) : QString::fromUtf8("无"))
            .text(b.when)
            .cents(b.ys)
            .cents(b.ss)
            .cents(b.yh)
            .text(b.number)
            .text(b.member >= 0 ? memberNote : walkInNote)
            .text(chain.chainId)
            .text(chain.chainName)
            .cents(b.xj)
            .cents(b.czk)
            .cents(b.wx)
            .cents(0)
            .cents(0)
            .whole(2)
            .whole(2)
            .run();
        ++counts.journal;
    }

    // The final year's last recharge leaves each card holding what its member row says.
    const QDate yearStart = (bills.empty() ? QDate(2024, 12, 31) : bills.back().day).addDays(-364);
    for (size_t m = 0; m < balances.size(); ++m) {
        // Zero when the capped top-ups already brought in everything; such a member needs no
        // further row.
        const qint64 rest = balances[m] - held[m];
        if (rest <= 0)
            continue;
        // An offset of 0 to 364 covers the 365 days that end on the day of the last bill.
        QDate day = yearStart.addDays(rng.below(365));
        int seconds = 9 * 3600 + rng.below(12 * 3600);
        // A day on or before the member's last card payment is moved to that payment's day, after
        // 22:00. Bills end before 21:00, so this recharge stays the last movement on the card.
        // With a last payment on 2024-06-10, a draw of 2024-03-02 becomes the evening of
        // 2024-06-10.
        if (lastSpent[m].isValid() && day <= lastSpent[m]) {
            day = lastSpent[m];
            seconds = 22 * 3600 + rng.below(3600);
        }
        recharge(int(m), day, seconds, rest);
    }
}

} // namespace

// The draws need something to draw from: with any bill lines, the size must give at least one
// member, staff member, service and product; packages need a service, and members need a card type
// and a staff member.
ShopCounts generateShop(const QString& path, quint64 seed, const ShopSize& size)
{
    // Checked before the connection is opened, so data in an existing file is never touched.
    if (QFileInfo::exists(path))
        throw store::StoreError(
            QStringLiteral("%1 exists already; the generator only makes new files").arg(path));
    store::Connection db = store::openConnection(path);
    store::upgradeDatabase(db);
    // A file that is made in one go can simply be made again: no journal, no syncs, a large cache.
    db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-524288"));
    Random rng(seed);
    ShopCounts counts;
    const QDate firstDay(2023, 1, 1);
    // Day offsets run from 0 to 729, which is 2023-01-01 to 2024-12-30.
    const int days = 730;

    store::Transaction transaction(db);
    // Indexes built once over the finished rows are far cheaper than kept up row by row.
    {
        // The names are gathered first and the query finalized before anything is dropped, since
        // DROP INDEX changes the very table the query reads.
        QStringList indexes;
        sqlite3_stmt* stmt = nullptr;
        // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE constraints have no SQL text
        // and cannot be dropped, so the condition leaves them out.
        sqlite3_prepare_v2(db.handle(),
                           "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1,
                           &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            indexes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        for (const QString& name : indexes)
            db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
    }

    // The head office stands at position 0 with ID 01 and goes only into the vector; the loop
    // below inserts from 02 on. It also keeps the list from being empty when size.branches is 1 or
    // less.
    std::vector<Person> chains = {
        {QString::fromUtf8("总店"), QStringLiteral("01"), QString::fromUtf8("总店")}};
    {
        Insert chain(db, "INSERT INTO Chain (Chain_ID, Chain_Name, Chain_Tel, Chain_Address, Chain_BZ) "
                         "VALUES (?, ?, ?, '', '')");
        // size.branches counts the head office, so 5 inserts the four rows 02 to 05.
        for (int i = 2; i <= size.branches; ++i) {
            const Person c{QString(), pad(i, 2), QString::fromUtf8("第%1分店").arg(i)};
            chain.text(c.chainId)
                .text(c.chainName)
                .text(QStringLiteral("0571-%1").arg(pad(8000 + i, 6)))
                .run();
            chains.push_back(c);
        }
    }

    const QStringList staffKinds = QString::fromUtf8("美容师 美发师 顾问").split(u' ');
    std::vector<Person> staff;
    {
        Insert kind(db, "INSERT INTO Staff_LB (Staff_LB) VALUES (?)");
        for (const QString& k : staffKinds)
            kind.text(k).run();
        Insert person(
            db, "INSERT INTO Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB, Staff_zt, Staff_bz, "
                "Chain_ID, Chain_Name) VALUES (?, ?, ?, ?, 0, '', ?, ?)");
        for (int i = 1; i <= size.staff; ++i) {
            const Person& c = rng.pick(chains);
            // The running number makes each name unique, which matters because bill lines,
            // commissions and members refer to staff by name alone.
            const QString name = kSurnames[rng.below(int(kSurnames.size()))] +
                                 kGiven[rng.below(int(kGiven.size()))] + QString::number(i);
            person.text(pad(i, 4))
                .text(name)
                .text(GetStrPYIndex(name))
                .text(staffKinds[i % staffKinds.size()])
                .text(c.chainId)
                .text(c.chainName)
                .run();
            staff.push_back({name, c.chainId, c.chainName});
        }
    }

    // Categories 00000002.. under the root of each tree.
    for (const char* table : {"Services_Lb", "Product_Lb"}) {
        // The category column has the same name as its table, so the one placeholder is filled in
        // at both places.
        Insert category(
            db, QStringLiteral("INSERT INTO %1 (Father_Num, Child_Num, NoteName, Folder, FileType, %1) "
                               "VALUES ('00000001', ?, ?, 0, 0, ?)")
                    .arg(QLatin1String(table))
                    .toUtf8()
                    .constData());
        // Makes the eight categories 2 to 9. Services and products choose theirs as 2 + i % 8,
        // which gives just this range; the two must change together.
        for (int i = 2; i <= 9; ++i)
            category.text(pad(i, 8)).text(QString::fromUtf8("类别%1").arg(i)).text(pad(i, 8)).run();
    }

    std::vector<Item> services;
    {
        Insert service(db,
                       "INSERT INTO Services (S_ID, S_Name, S_Name_Code, Services_Lb, S_ZT, S_Price, S_Time, "
                       "S_Bz, S_HF, S_Hlzq, S_Jfzt, S_Jf) VALUES (?, ?, ?, ?, 0, ?, ?, '', ?, ?, 0, 0)");
        for (int i = 1; i <= size.services; ++i) {
            const QString name = kServiceWords[i % kServiceWords.size()] + QString::number(i);
            // Prices are whole units, 20.00 to 600.00, as are the product costs below. That keeps
            // the later shares exact in integer cents: the tenth for commission, the 80 percent
            // package price, the tenth off a bill and half of the rest.
            const Item item{QStringLiteral("F%1").arg(pad(i, 4)), name, qint64(rng.between(20, 600)) * 100};
            service.text(item.id)
                .text(name)
                .text(GetStrPYIndex(name))
                .text(pad(2 + i % 8, 8))
                .cents(item.cents)
                .whole(rng.between(15, 120))
                .whole(rng.chance(30) ? rng.between(3, 30) : 0)
                .whole(rng.chance(30) ? rng.between(7, 60) : 0)
                .run();
            services.push_back(item);
        }
    }

    std::vector<Item> products;
    // Runs parallel to products: the same position belongs to the same product.
    std::vector<qint64> costs;
    // What each product has left in each branch at the end, [product * branches + branch]; the
    // opening stock is that plus what the bills sell.
    std::vector<StockTotals> stock;
    {
        Insert product(db,
                       "INSERT INTO Product (P_ID, P_Name, P_Name_Code, P_Tm, Product_Lb, P_Unit, "
                       "P_Specification, P_P_Price, P_S_Price, P_ZT, P_Set, P_BZ, P_Jfzt, P_Jf, ZJ_Price) "
                       "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, 0, 0, '', 0, 0, ?)");
        const QStringList units = QString::fromUtf8("瓶 支 盒 片").split(u' ');
        for (int i = 1; i <= size.products; ++i) {
            const QString name = kProductWords[i % kProductWords.size()] + QString::number(i);
            const qint64 cost = qint64(rng.between(5, 300)) * 100;
            const Item item{QStringLiteral("P%1").arg(pad(i, 5)), name, cost * 2};
            // The sale price is twice the cost. The bar code is 69 and the number padded to eleven
            // digits, thirteen in all, so product 7 has 6900000000007.
            product.text(item.id)
                .text(name)
                .text(GetStrPYIndex(name))
                .text(QStringLiteral("69%1").arg(pad(i, 11)))
                .text(pad(2 + i % 8, 8))
                .text(units[i % units.size()])
                .cents(cost)
                .cents(item.cents)
                .cents(cost)
                .run();
            // One entry per branch, in the order of chains, right after the previous product's
            // entries. With 5 branches, product 2 in branch 3 is at 2 * 5 + 3 = 13. chains must
            // not change from here on, or the positions would point to other rows.
            for (size_t c = 0; c < chains.size(); ++c)
                stock.push_back({rng.between(0, 200), 0});
            products.push_back(item);
            costs.push_back(cost);
        }
    }

    std::vector<QString> cardNames;
    {
        Insert card(
            db, "INSERT INTO Card_Type (id, Card_Name, Card_Name_Code, Card_Money, Card_Price, Services_DZL, "
                "Product_DZL, Card_BZ, Card_zt) VALUES (?, ?, ?, ?, ?, ?, ?, '', 0)");
        // Value, price and both rates follow from the number: card 2 holds 1000.00, sells for
        // 900.00 and has the rates 0.90 and 0.94.
        for (int i = 1; i <= size.cardTypes; ++i) {
            const QString name = QString::fromUtf8("会员卡%1").arg(i);
            card.text(pad(i, 2))
                .text(name)
                .text(GetStrPYIndex(name))
                .cents(i * 50000)
                .cents(i * 45000)
                .real(1.0 - 0.05 * i)
                .real(1.0 - 0.03 * i)
                .run();
            cardNames.push_back(name);
        }
    }

    {
        Insert package(db, "INSERT INTO Package (Package_ID, Package_Name, Package_Name_Code, Package_Value, "
                           "Package_Price, Package_zt, Package_bz, Package_QX, Package_mx) "
                           "VALUES (?, ?, ?, ?, ?, 0, '', ?, ?)");
        Insert line(db, "INSERT INTO Package_MX (Package_id, s_id, Package_cs, Package_dj, Package_zq, bz, "
                        "Package_lx) VALUES (?, ?, ?, ?, 0, '', 0)");
        for (int i = 1; i <= size.packages; ++i) {
            const QString id = QStringLiteral("TC%1").arg(pad(i, 3));
            const QString name = QString::fromUtf8("护理套餐%1").arg(i);
            // Built up over the lines, so the package row can only be written after them.
            qint64 value = 0;
            QStringList content;
            // The three draws are independent, so a package may list the same service twice.
            for (int k = 0; k < 3; ++k) {
                const Item& s = rng.pick(services);
                const int times = rng.between(5, 20);
                line.text(id).text(s.id).whole(times).cents(s.cents * 8 / 10).run();
                // Each use counts at 80 percent of the service price. A service at 100.00 taken 10
                // times adds 800.00; the package itself then sells for 90 percent of the sum.
                value += s.cents * 8 / 10 * times;
                content << s.name + QString::number(times) + QStringLiteral("次");
            }
            package.text(id)
                .text(name)
                .text(GetStrPYIndex(name))
                .cents(value)
                .cents(value * 9 / 10)
                .whole(rng.chance(50) ? 365 : 0)
                .text(content.join(u';'))
                .run();
        }
    }

    // Bills first, so that each member's totals can be written with the member.
    std::vector<MemberTotals> totals(size_t(size.members));
    std::vector<Sale> sales;
    std::vector<BillPayment> payments;
    {
        Insert bill(
            db, "INSERT INTO Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, "
                "Chain_ID, Chain_Name, xj, czk, xyk, djq, wx, zfb, Consumption_ZT, Consumption_Integral, "
                "Temp_M_Name, Temp_M_Tel, Temp_M_Add, hkzt, Member_Money) VALUES (?, ?, ?, ?, ?, ?, ?, '', "
                "'admin', ?, ?, ?, ?, 0, 0, ?, 0, 2, ?, ?, ?, '', 0, 0)");
        Insert line(
            db, "INSERT INTO Member_Consumption (Consumption_id, Member_ID, T_ID, T_Name, dj, sl, tcyg, zt, "
                "Date_Time, Chain_ID, Chain_Name, u_name, SYCS, Package_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, 'admin', 0, 0)");
        Insert commission(
            db, "INSERT INTO StaffTC (Staff_name, tcje, tcbz, T_ID, T_Name, dj, sl, Member_ID, U_Name, "
                "Date_Time, DJ_ID, kind, Chain_ID) VALUES (?, ?, '10%', ?, ?, ?, ?, ?, 'admin', ?, ?, "
                "?, ?)");
        QDate lastDay;
        int daySequence = 0;
        // Runs until the exact number of lines is written; the number of bills follows from the
        // lines drawn per bill.
        while (counts.billLines < size.billLines) {
            const QDate day = firstDay.addDays(counts.billLines * days / size.billLines);
            // The serial starts again at 1 when the day changes and runs across the branches.
            // lastDay begins invalid, so the first bill also gets 1. This works only because the
            // bills of a day come one after another.
            daySequence = day == lastDay ? daySequence + 1 : 1;
            lastDay = day;
            const QString when = stamp(day, 9 * 3600 + rng.below(12 * 3600));
            const QString number =
                QStringLiteral("XF%1%2").arg(day.toString(QStringLiteral("yyyyMMdd")), pad(daySequence, 4));
            const Person& chain = rng.pick(chains);
            // chain refers to the element in the vector, so the distance from its start is the
            // branch's index.
            const size_t chainIndex = size_t(&chain - chains.data());
            const bool walkIn = rng.chance(10);
            // Drawn for walk-ins too, though it is then not used as the bill's member.
            const int member = rng.below(size.members);
            const QString memberId = walkIn ? QString::fromUtf8("无") : pad(member + 1, 6);

            // The last bill is cut to what is left: with 3 lines to go, a draw of 5 gives 3.
            const int lines = int(std::min<qint64>(rng.between(1, 5), size.billLines - counts.billLines));
            qint64 ys = 0;
            for (int k = 0; k < lines; ++k) {
                const bool service = rng.chance(70);
                // Both sides are references to const Item, so no copy is made. The product index
                // below is worked out from this address and would be meaningless for a copy.
                const Item& item = service ? rng.pick(services) : rng.pick(products);
                const int quantity = service ? 1 : rng.between(1, 3);
                // Null for about 40 percent of the lines, which then name no staff and earn no
                // commission.
                const Person* worker = rng.chance(60) ? &rng.pick(staff) : nullptr;
                ys += item.cents * quantity;
                line.text(number)
                    .text(memberId)
                    .text(item.id)
                    .text(item.name)
                    .cents(item.cents)
                    .real(quantity)
                    .text(worker ? worker->name + u';' : QString())
                    .whole(service ? 1 : 2)
                    .text(when)
                    .text(chain.chainId)
                    .text(chain.chainName)
                    .run();
                ++counts.billLines;
                if (!service) {
                    // Valid only in this branch, where item refers to an element of products.
                    const size_t p = size_t(&item - products.data());
                    stock[p * chains.size() + chainIndex].sold += quantity;
                    // The sale is only noted here. Its ledger row needs the running quantity, and
                    // the opening stock is not known until the last bill is made.
                    sales.push_back({p, chainIndex, quantity, when, number});
                }
                if (worker) {
                    // The commission is a tenth of the line at full price; a reduction on the bill
                    // as a whole does not lower it.
                    commission.text(worker->name)
                        .cents(item.cents * quantity / 10)
                        .text(item.id)
                        .text(item.name)
                        .cents(item.cents)
                        .real(quantity)
                        .text(memberId)
                        .text(when)
                        .text(number)
                        .whole(service ? 1 : 2)
                        .text(chain.chainId)
                        .run();
                    ++counts.commissions;
                }
            }
            // One bill in ten on average gets a tenth off.
            const qint64 yh = rng.chance(10) ? ys / 10 : 0;
            // About 3 percent of member bills are paid only by half. With ys 20000 and yh 2000, ss
            // is 18000, or 9000 for such a bill; walk-ins pay in full.
            const qint64 ss = !walkIn && rng.chance(3) ? (ys - yh) / 2 : ys - yh;
            // Paid in one way: stored value (members only), WeChat or cash.
            const int way = !walkIn && rng.chance(50) ? 1 : rng.chance(20) ? 2 : 0;
            // Written after its lines, because the sums are known only now. The points are one for
            // each full 10.00 of ys: 18600 cents give 18.
            bill.text(memberId)
                .text(when)
                .cents(ys)
                .cents(ss)
                .cents(yh)
                .text(number)
                .text(QString::fromUtf8("消费"))
                .text(chain.chainId)
                .text(chain.chainName)
                .cents(way == 0 ? ss : 0)
                .cents(way == 1 ? ss : 0)
                .cents(way == 2 ? ss : 0)
                .whole(ys / 1000)
                .text(walkIn ? kSurnames[rng.below(int(kSurnames.size()))] + QString::fromUtf8("先生")
                             : QString())
                .text(walkIn ? QStringLiteral("13%1").arg(pad(rng.below(1000000000), 9)) : QString())
                .text(QString())
                .run();
            ++counts.bills;
            payments.push_back({walkIn ? -1 : member, chainIndex, day, when, number, ys, ss, yh,
                                way == 0 ? ss : 0, way == 1 ? ss : 0, way == 2 ? ss : 0});
            // Walk-in bills are left out, so a member's totals cover only his own bills.
            if (!walkIn) {
                totals[size_t(member)].ys += ys;
                totals[size_t(member)].ss += ss;
                totals[size_t(member)].yh += yh;
            }
        }
    }

    // The ledger as the server keeps it: an opening row per stock row the day before the first
    // bill, then each product line's sale, so that P_SL is the sum of its rows.
    {
        Insert row(db, "INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) VALUES (?, ?, ?, ?, ?)");
        Insert move(db,
                    "INSERT INTO StockChange (Date_Time, zt, ztsm, p_id, dj, sl, dzl, cb, u_name, kc_sl, "
                    "Chain_ID, Chain_Name, DW_ID, Bill_ID) VALUES (?, ?, ?, ?, ?, ?, 1, ?, 'admin', ?, ?, ?, "
                    "?, ?)");
        const QString opening = QString::fromUtf8("期初建账");
        const QString sale = QString::fromUtf8("产品销售");
        const QString openingTime = stamp(firstDay.addDays(-1), 8 * 3600);
        std::vector<qint64> held(stock.size());
        for (size_t p = 0; p < products.size(); ++p) {
            for (size_t c = 0; c < chains.size(); ++c) {
                const size_t k = p * chains.size() + c;
                // Opening with what is left plus what was sold makes the running quantity end at
                // the Stock row's value and never fall below it: 40 left and 7 sold opens with 47.
                held[k] = stock[k].left + stock[k].sold;
                row.text(products[p].id)
                    .text(chains[c].chainId)
                    .text(chains[c].chainName)
                    .real(double(stock[k].left))
                    .cents(costs[p])
                    .run();
                move.text(openingTime)
                    .whole(1)
                    .text(opening)
                    .text(products[p].id)
                    .cents(costs[p])
                    .real(double(held[k]))
                    .cents(costs[p])
                    .real(double(held[k]))
                    .text(chains[c].chainId)
                    .text(chains[c].chainName)
                    .text(opening)
                    .text(QString())
                    .run();
                ++counts.stockMovements;
            }
        }
        for (const Sale& s : sales) {
            const size_t k = s.product * chains.size() + s.chain;
            // Lowered before the row is written, so kc_sl shows the stock after the sale, just as
            // the opening row shows it after the opening.
            held[k] -= s.quantity;
            move.text(s.when)
                .whole(6)
                .text(sale)
                .text(products[s.product].id)
                .cents(products[s.product].cents)
                .real(-s.quantity)
                .cents(costs[s.product])
                .real(double(held[k]))
                .text(chains[s.chain].chainId)
                .text(chains[s.chain].chainName)
                .text(QString())
                .text(s.number)
                .run();
            ++counts.stockMovements;
        }
    }

    // Balances and branch indexes are filled in the member loop and read by writePaymentJournal,
    // which must therefore run after it.
    std::vector<qint64> balances(size_t(size.members));
    std::vector<size_t> homes(size_t(size.members));
    {
        Insert member(
            db, "INSERT INTO Member (Member_ID, Member_Name, Member_Name_Code, Member_XB, Member_Birthday, "
                "Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, Member_EndDate, Member_Money, "
                "Member_YS, Member_SS, Member_YH, Member_xfje, Member_Card_Type, Member_Staff, Member_Skin, "
                "Member_Nursing, Member_bz, Member_U_ID, Member_Pass, Member_JoinDate, jsr_id, jsr_name, "
                "OpenID, NickName, Chain_ID, Chain_Name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, '', '', '', '', '', ?, '', '', '', '', ?, ?)");
        Insert package(
            db, "INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_ZQ, BZ, "
                "U_Name, Package_SYCS, Package_lx, Member_Package_Yxts, Member_Package_Jrrq, Package_XFCS, "
                "xzzt, ygtc) VALUES (?, ?, ?, ?, 0, '', 'admin', ?, 0, ?, ?, 0, 0, '')");
        for (int i = 0; i < size.members; ++i) {
            const QString id = pad(i + 1, 6);
            QString name =
                kSurnames[rng.below(int(kSurnames.size()))] + kGiven[rng.below(int(kGiven.size()))];
            if (rng.chance(60))
                name += kGiven[rng.below(int(kGiven.size()))];
            // Days stop at 28 so that the date is valid in every month.
            const QDate birthday(rng.between(1960, 2005), rng.between(1, 12), rng.between(1, 28));
            // About 85 percent get kind 0, 10.5 percent kind 1 and 4.5 percent kind 3, for which
            // the birthday is left empty.
            const int birthdayKind = rng.chance(85) ? 0 : rng.chance(70) ? 1 : 3;
            const int state = rng.chance(95) ? 0 : rng.chance(60) ? 1 : 2;
            // The offset runs from -365 to 364, so members join between 2022-01-01 and 2023-12-31.
            const QDate joined = firstDay.addDays(rng.below(days) - 365);
            const Person& chain = rng.pick(chains);
            homes[size_t(i)] = size_t(&chain - chains.data());
            const MemberTotals& t = totals[size_t(i)];
            // The balance, 0.00 to 4999.99, is stored in balances within the same expression that
            // binds it, so the journal later works towards the very figure in this row. The sum ys
            // fills both Member_YS and Member_xfje.
            member.text(id)
                .text(name)
                .text(GetStrPYIndex(name))
                .text(rng.chance(80) ? QString::fromUtf8("女") : QString::fromUtf8("男"))
                .text(birthdayKind == 3 ? QString() : birthday.toString(QStringLiteral("yyyy-MM-dd")))
                .whole(birthdayKind)
                .whole(rng.below(5000))
                .whole(state)
                .text(QStringLiteral("13%1").arg(pad(rng.below(1000000000), 9)))
                .text(rng.chance(30) ? joined.addYears(2).toString(QStringLiteral("yyyy-MM-dd")) : QString())
                .cents(balances[size_t(i)] = qint64(rng.below(500000)))
                .cents(t.ys)
                .cents(t.ss)
                .cents(t.yh)
                .cents(t.ys)
                .text(cardNames[size_t(rng.below(int(cardNames.size())))])
                .text(rng.chance(50) ? rng.pick(staff).name : QString::fromUtf8("无"))
                .text(stamp(joined, 9 * 3600 + rng.below(12 * 3600)))
                .text(chain.chainId)
                .text(chain.chainName)
                .run();
            ++counts.members;
            if (rng.chance(30)) {
                const Item& s = rng.pick(services);
                // The remaining count drawn below lies between 0 and this number, both included,
                // so untouched and used-up items both occur.
                const int times = rng.between(5, 20);
                package.text(id)
                    .text(s.id)
                    .whole(times)
                    .cents(s.cents * 8 / 10)
                    .whole(rng.between(0, times))
                    .whole(rng.chance(50) ? 365 : 0)
                    .text(stamp(joined, 10 * 3600))
                    .run();
                ++counts.memberPackages;
            }
        }
    }

    // The journal has its own random stream, so its draws leave the rows above as they are.
    writePaymentJournal(db, seed, chains, payments, balances, homes, counts);

    // Comes after the last insert, so that an index built here is made once over the finished
    // rows, and before the commit, so that it belongs to the same transaction.
    store::ensureSchema(db);
    transaction.commit();
    // SQLite cannot switch to WAL inside a transaction, so this has to follow the commit. WAL is
    // recorded in the file and holds for later connections, while synchronous applies to this
    // connection only.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL"));
    return counts;
}

} // namespace zd::tools
