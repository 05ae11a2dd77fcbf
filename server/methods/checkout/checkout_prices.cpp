#include "platform/data/Currency.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/checkout/CheckoutMethods.h"
#include "server/methods/ledger/Money.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QDate>
#include <optional>

namespace zd::server {

namespace {

// Where the two kinds of item keep their list price and their card-type factor.
struct PricedKind
{
    int zt; // Promotions.zt
    const char* priceSql;
    const char* factorColumn;
    const char* missingText;
};

const PricedKind kServiceKind{1, "SELECT S_Price FROM Services WHERE S_ID = ?", "Services_DZL",
                              "该服务项目不存在！"};
const PricedKind kProductKind{2, "SELECT P_S_Price FROM Product WHERE P_ID = ?", "Product_DZL",
                              "该产品不存在！"};

// The text the bill shows as the promotion when none applies.
const QString kNoPromotion = QStringLiteral("无");

struct MemberPrice
{
    Currency price;
    Currency rate = Currency(1);
    QString promotion = kNoPromotion;
};

// The member price of an item: the card type's promotion for it that is undated or holds on
// `day` (type 1 the factor on the list price, type 2 its fixed price, type 0 the list price);
// without one the card type's factor for the kind on the list price; without a card type of
// that name the list price.
MemberPrice memberPrice(store::Connection& db, const PricedKind& kind, const QString& cardName,
                        const QString& itemId, const QString& day)
{
    store::Connection::ServerScope server(db);
    const QVariant listValue = store::queryValue(db, QString::fromLatin1(kind.priceSql), {itemId});
    if (!listValue.isValid())
        throw Refusal(QString::fromUtf8(kind.missingText));
    MemberPrice out;
    const Currency list = moneyOf(listValue);
    out.price = list;

    const QVariant cardId =
        store::queryValue(db, QStringLiteral("SELECT id FROM Card_Type WHERE Card_Name = ?"), {cardName});
    if (!cardId.isValid())
        return out;

    store::Statement promotion(
        db, QStringLiteral("SELECT Promotions_Type, Promotions_dzl, Promotions_Money, Promotions_bz "
                           "FROM Promotions WHERE T_ID = ? AND zt = ? AND C_ID = ? "
                           "AND (coalesce(Date_Begin, '') = '' OR Date_Begin <= ?) "
                           "AND (coalesce(Date_End, '') = '' OR Date_End >= ?) "
                           "ORDER BY id DESC LIMIT 1"));
    promotion.bind(1, itemId).bind(2, qint64(kind.zt)).bind(3, cardId).bind(4, day).bind(5, day);
    if (promotion.step()) {
        const qint64 type = promotion.integer(0);
        // A row switched to "不优惠" keeps its former price and text: the list price holds.
        out.promotion = type == 0 ? QStringLiteral("不优惠") : promotion.text(3);
        if (type == 1) {
            out.rate = moneyOf(promotion.value(1));
            out.price = list * out.rate.toDouble();
        } else if (type == 2) {
            out.price = moneyOf(promotion.value(2));
        }
        return out;
    }

    const QVariant factor = store::queryValue(
        db,
        QStringLiteral("SELECT %1 FROM Card_Type WHERE id = ?").arg(QString::fromLatin1(kind.factorColumn)),
        {cardId});
    if (factor.isValid()) {
        out.rate = moneyOf(factor);
        out.price = list * out.rate.toDouble();
    }
    return out;
}

QCborValue priceCall(CallContext& context, CallArgs& args, const PricedKind& kind)
{
    const QString cardName = args.text(QStringLiteral("Card_Name"));
    const QString itemId = args.text(QStringLiteral("S_id"));
    const QString day = args.text(QStringLiteral("RQ"));
    return runDedicated(context, args,
                        {.failureLead = QStringLiteral("读取会员价格失败"), .replay = false, .writes = false},
                        [&](DedicatedCall& call) {
                            // Dates compare as text, so only the fixed form may take part.
                            if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
                                throw Refusal(QStringLiteral("消费日期“%1”格式有误！").arg(day));
                            const MemberPrice p = memberPrice(call.db(), kind, cardName, itemId, day);
                            call.args().setCurrency(QStringLiteral("S_Price"), p.price.raw());
                            call.args().setCurrency(QStringLiteral("dzl"), p.rate.raw());
                            call.args().setText(QStringLiteral("S_bz"), p.promotion);
                            return int(ResultCode::Ok);
                        });
}

} // namespace

void registerCheckoutPriceMethods(Dispatcher& d)
{
    d.handle(MethodId::Select_ServicesMoney,
             [](CallContext& context, CallArgs& args) { return priceCall(context, args, kServiceKind); });
    d.handle(MethodId::Select_ProductMoney,
             [](CallContext& context, CallArgs& args) { return priceCall(context, args, kProductKind); });
}

} // namespace zd::server
