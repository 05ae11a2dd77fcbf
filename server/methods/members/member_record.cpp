/*
 * Registers new members, changes existing ones, and books recharges and refunds of their stored
 * value. Each handler first turns the client's packets into a checked struct, refusing bad input
 * by throwing Refusal, and then writes through the shared ledger helpers. Money goes through
 * bookPayment, which gives one payment number to every posting of the payment. A registration may
 * book twice: once for the member's own payment and once for the referrer's reward. The member row
 * has to be written before points, password, payment and follower binding, since these refer to it
 * by card number.
 */
#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ServerTime.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Commission.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/ledger/Numbers.h"
#include "server/methods/ledger/Points.h"
#include "server/methods/ledger/Tender.h"
#include "server/methods/members/MemberPayments.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Connection.h"
#include "server/store/MemberPasswords.h"
#include "server/store/Statement.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace zd::server {

namespace {

// Both prefixes mark a payment's remark. The refund strips its own again by length, so it relies
// on readCardMoney having put it in front.
const QString kRechargePrefix = QStringLiteral("储值卡交费;");
const QString kCardRefundPrefix = QStringLiteral("储值退费;");
constexpr int kDescriptionWidth = 100;

// Reads from row 0, so the caller must have required a row first. Zero passes; only a value below
// zero is refused, with the caption naming the field to the user.
Currency nonNegative(const PacketReader& packet, const char* field, const QString& caption)
{
    const Currency value = packet.currency(0, field);
    if (value < Currency())
        throw Refusal(caption + QStringLiteral("不能为负数！"));
    return value;
}

// The tender of a member payment, checked as a bill's is: the member windows take no stored
// value for it.
Tender readPaymentTender(const PacketReader& p)
{
    Tender t = readTender(p);
    // Cleared before the check, so that checkBillTender judges the tender without any stored-value
    // amount the packet may have carried.
    t.czk = Currency();
    checkBillTender(t);
    return t;
}

// The follower's row says whom he is bound to; a follower is bound to one member at most.
void bindFollower(store::Connection& db, const QString& memberId, const QString& oldOpenId,
                  const QString& openId, const QString& memberName)
{
    store::Connection::ServerScope server(db);
    // The old follower is released only when the binding really changes. A new member has no old
    // binding and passes an empty oldOpenId.
    if (!oldOpenId.isEmpty() && oldOpenId != openId)
        store::execute(db, QStringLiteral("UPDATE WeChatUser SET usehyxx = 0, Hyxx_mc = '' WHERE OpenID = ?"),
                       {oldOpenId});
    // An empty openId means the member is now unbound, and the release above was all there was to
    // do. Going on would match the other members whose OpenID is empty and blank their NickName.
    if (openId.isEmpty())
        return;
    // The latest binding wins: another member holding this OpenID loses it. The caller has already
    // written it into this member's own row, which is why that row is excluded.
    store::execute(
        db,
        QStringLiteral("UPDATE Member SET OpenID = '', NickName = '' WHERE OpenID = ? AND Member_ID <> ?"),
        {openId, memberId});
    store::execute(db, QStringLiteral("UPDATE WeChatUser SET usehyxx = 1, Hyxx_mc = ? WHERE OpenID = ?"),
                   {memberName, openId});
}

// The registration record's descriptive fields, which a modification may change too.
struct MemberFields
{
    QString id;
    QString name;
    QString sex;
    QString birthday;
    // 0 is a solar date, 1 a lunar one, 3 no birthday at all; other values are refused on reading.
    int birthdayKind = 3;
    // 0 is usable, 1 disabled, 2 expired. Only a member with 0 can be rewarded as a referrer.
    int status = 0;
    QString tel;
    QString endDate;
    QString skin;
    QString nursing;
    QString remark;
    QString innerNumber;
    QString openId;
    QString nickName;
};

// Shared by registration and modification, so it touches only fields that both send. The caller
// has already required the row and every field except the optional OpenID pair.
MemberFields readMemberFields(const PacketReader& p)
{
    MemberFields f;
    f.id = fitWidth(p.text(0, "Member_id").trimmed(), 20, QStringLiteral("会员卡号"));
    if (f.id.isEmpty())
        throw Refusal(QStringLiteral("会员卡号不能为空！"));
    f.name = fitWidth(p.text(0, "Member_Name").trimmed(), 100, QStringLiteral("会员姓名"));
    if (f.name.isEmpty())
        throw Refusal(QStringLiteral("会员姓名不能为空！"));
    f.sex = fitWidth(p.text(0, "Member_XB"), 20, QStringLiteral("性别"));
    f.birthday = fitWidth(p.text(0, "hysr").trimmed(), 20, QStringLiteral("会员生日"));
    // Without a date the kind is forced to 3 and srzt is not read: an empty hysr sent with srzt 1
    // is stored as "no birthday", not as an empty lunar date.
    f.birthdayKind = f.birthday.isEmpty() ? 3 : p.integer(0, "srzt");
    if (f.birthdayKind != 0 && f.birthdayKind != 1 && f.birthdayKind != 3)
        throw Refusal(QStringLiteral("生日类型srzt应为0（公历）、1（农历）或3（无）！"));
    // The reverse case: a date sent with kind 3 is dropped, so date and kind cannot contradict
    // each other in the row.
    if (f.birthdayKind == 3)
        f.birthday.clear();
    f.status = p.integer(0, "Member_zt");
    if (f.status < 0 || f.status > 2)
        throw Refusal(QStringLiteral("会员状态应为0（可用）、1（禁用）或2（到期）！"));
    f.tel = fitWidth(p.text(0, "Member_Tel"), 50, QStringLiteral("联系电话"));
    f.endDate = fitWidth(p.text(0, "Member_EndDate").trimmed(), 20, QStringLiteral("到期日期"));
    f.skin = fitWidth(p.text(0, "Member_Skin"), 500, QStringLiteral("皮肤状况"));
    f.nursing = fitWidth(p.text(0, "Member_Nursing"), 500, QStringLiteral("护理计划"));
    f.remark = fitWidth(p.text(0, "Member_bz"), 500, QStringLiteral("备注信息"));
    f.innerNumber = fitWidth(p.text(0, "Member_U_ID").trimmed(), 20, QStringLiteral("ID卡内号"));
    // The member import sends no binding.
    if (p.hasField("OpenID")) {
        f.openId = fitWidth(p.text(0, "OpenID").trimmed(), 50, QStringLiteral("OpenID"));
        f.nickName = fitWidth(p.text(0, "NickName"), 50, QStringLiteral("微信呢称"));
    }
    // A nickname belongs to a binding, so it is not kept without an OpenID.
    if (f.openId.isEmpty())
        f.nickName.clear();
    return f;
}

// One service or product in the package sold with the card. uses is at least 1, price and cycle
// may be 0, and type is 0 for a service or 1 for a product.
struct PackageRow
{
    QString id;
    int uses = 0;
    Currency price;
    int cycle = 0;
    QString remark;
    int type = 0;
};

// The checked content of one Update_Hyxx call. For a modification only isNew, fields and the
// password pair are filled; the other members keep their defaults and modifyMember does not read
// them.
struct Registration
{
    bool isNew = true;
    MemberFields fields;
    QString password; // typed, trimmed; empty keeps a modified member's own
    QString stored;   // its stored form, made before the write lock
    QString staff;
    QString cardName;
    // cardPrice is what the card costs, credited what is put onto it; the two may differ, as when
    // a card is sold for 500 with 600 on it.
    Currency cardPrice, packagePrice, credited, referrerMoney;
    Tender t;
    int points = 0;
    int referrerPoints = 0;
    QString referrerId;
    QString referrerName;
    QString accountBz;
    QString nr;
    QList<PackageRow> packages;
};

// Works on the packets alone and needs no database, so it can run before the writing part of the
// call. It either returns a complete Registration or throws.
Registration readRegistration(const PacketReader& p, const PacketReader& rows)
{
    p.requireRows(1);
    p.requireFields({"zt", "Member_id", "Member_Name", "Member_XB", "hysr", "srzt", "Member_zt", "Member_Tel",
                     "Member_EndDate", "Member_Skin", "Member_Nursing", "Member_bz", "Member_U_ID",
                     "Member_Pass"});
    const int zt = p.integer(0, "zt");
    if (zt != 0 && zt != 1)
        throw Refusal(QStringLiteral("会员数据的状态zt应为0（增加）或1（修改）！"));
    Registration r;
    r.isNew = zt == 0;
    r.fields = readMemberFields(p);
    r.password = fitWidth(p.text(0, "Member_Pass").trimmed(), 20, QStringLiteral("消费密码"));
    // A modification ends here: its packet need not carry the money fields required below, and its
    // package rows are not looked at.
    if (!r.isNew)
        return r;
    p.requireFields({"Staff_Name", "Card_Name", "Czk_Sj", "Package_Sj", "ys", "ss", "yh", "Member_Integral",
                     "Member_Money", "jsr_id", "jsr_name", "Account_Bz", "ssxj", "DJQ", "XYK", "NR", "jsr_jf",
                     "jsr_je"});
    r.staff = fitWidth(p.text(0, "Staff_Name").trimmed(), 50, QStringLiteral("美容顾问"));
    if (r.staff.isEmpty())
        r.staff = QStringLiteral("无");
    r.cardName = p.text(0, "Card_Name").trimmed();
    r.cardPrice = nonNegative(p, "Czk_Sj", QStringLiteral("销售价格"));
    r.packagePrice = nonNegative(p, "Package_Sj", QStringLiteral("套餐售价"));
    r.t = readPaymentTender(p);
    r.credited = nonNegative(p, "Member_Money", QStringLiteral("卡内金额"));
    r.referrerMoney = nonNegative(p, "jsr_je", QStringLiteral("赠送金额"));
    r.points = p.integer(0, "Member_Integral");
    r.referrerPoints = p.integer(0, "jsr_jf");
    if (r.points < 0 || r.referrerPoints < 0)
        throw Refusal(QStringLiteral("积分不能为负数！"));
    // registrationPayment depends on this sum when it splits the payment by the two prices and
    // divides by ys. A card at 200 and a package at 400 must come with ys 600.
    if (r.t.ys != r.cardPrice + r.packagePrice)
        throw Refusal(QStringLiteral("应收金额与销售价格、套餐售价之和不符！"));
    r.referrerId = p.text(0, "jsr_id").trimmed();
    // A referrer's name without his card number is dropped, so the row never names a referrer it
    // cannot identify.
    r.referrerName = r.referrerId.isEmpty() ? QString() : p.text(0, "jsr_name");
    r.accountBz = fitWidth(p.text(0, "Account_Bz"), 100, QStringLiteral("交费备注"));
    // The description is the client's own text, cut to its field as the client cuts it.
    r.nr = p.text(0, "NR").left(kDescriptionWidth);
    rows.requireFields({"S_ID", "Package_CS", "Package_DJ", "BZ", "Package_LX", "Package_ZQ"});
    for (int i = 0; i < rows.rowCount(); ++i) {
        // The values are matched to PackageRow by position. uses, cycle and type are all int, so
        // reordering the struct without reordering this list would still compile and store them in
        // the wrong columns.
        PackageRow row{rows.text(i, "S_ID").trimmed(),
                       rows.integer(i, "Package_CS"),
                       rows.currency(i, "Package_DJ"),
                       rows.integer(i, "Package_ZQ"),
                       fitWidth(rows.text(i, "BZ"), 100, QStringLiteral("套餐备注")),
                       rows.integer(i, "Package_LX")};
        if (row.id.isEmpty())
            throw Refusal(QStringLiteral("套餐项目编号不能为空！"));
        if (row.uses <= 0 || row.price < Currency() || row.cycle < 0)
            throw Refusal(QStringLiteral("套餐项目“%1”的次数或单价不正确！").arg(row.id));
        if (row.type != 0 && row.type != 1)
            throw Refusal(QStringLiteral("套餐项目“%1”的类型应为0（服务）或1（产品）！").arg(row.id));
        r.packages << row;
    }
    return r;
}

// Rewards the member who brought the new one. It runs after the new member's rows are written, so
// its refusals count on the call's transaction to undo them. Without a referrer number, any points
// or money sent for him are ignored.
void creditReferrer(store::Connection& db, const Actor& actor, const Registration& r, const QDateTime& at)
{
    if (r.referrerId.isEmpty())
        return;
    // The new member is already in the table, so the lookup below would find him and let him
    // reward himself. Case is ignored: "vip01" and "VIP01" count as the same card.
    if (QString::compare(r.referrerId, r.fields.id, Qt::CaseInsensitive) == 0)
        throw Refusal(QStringLiteral("介绍人不能是会员本人！"));
    const std::optional<MemberState> referrer = findMember(db, r.referrerId);
    if (!referrer || referrer->status != 0)
        throw Refusal(QStringLiteral("介绍人“") + r.referrerId + QStringLiteral("”不存在或不可用！"));
    addPoints(db, actor, r.referrerId, r.referrerPoints,
              QStringLiteral("介绍会员“") + r.fields.id + QStringLiteral("”赠送积分"), timestampOf(at));
    // The reward is booked as a recharge with an empty tender, because the referrer gets money on
    // his card without paying any. It goes through a bookPayment call of its own, apart from the
    // new member's payment.
    if (r.referrerMoney > Currency()) {
        Posting reward;
        reward.memberId = r.referrerId;
        reward.kind = JournalKind::Recharge;
        reward.credited = r.referrerMoney;
        reward.bz = kRechargePrefix + QStringLiteral("介绍会员赠送");
        reward.nr = QStringLiteral("介绍会员“") + r.fields.id + QStringLiteral("”赠送金额：") +
                    r.referrerMoney.format2() + QStringLiteral("元");
        bookPayment(db, actor, {reward}, at);
    }
}

// Rounds to two decimals, halves away from zero, so a proportional share becomes an amount that
// can be paid: 3.3333 gives 3.33.
Currency toCents(double amount)
{
    return Currency::fromDouble(std::round(amount * 100) / 100);
}

// The payment of a registration. Sold together and paid in full, the card and the package are
// booked as the statistics read them: the card part (and the money put on the card) as a
// recharge, the package part as a package purchase, the discount shared by their prices and the
// tenders filling the card part first. Otherwise one posting, a package purchase only when
// nothing goes onto the card.
QList<Posting> registrationPayment(const Registration& r)
{
    Posting whole{r.fields.id, QString(), JournalKind::Recharge, false, r.t, r.credited, r.accountBz, r.nr};
    // Money put on the card makes a card part even when the card itself is free.
    const bool cardPart = !r.cardPrice.isZero() || !r.credited.isZero();
    if (!cardPart)
        whole.kind = JournalKind::PackagePurchase;
    // One posting is enough when only one part was sold. A payment with a debt also stays whole,
    // so the debt is not divided. Past this point packagePrice is above zero, and so is ys, which
    // makes the division below valid.
    if (!cardPart || r.packagePrice.isZero() || !r.t.debt().isZero())
        return {whole};

    Posting card = whole;
    // Both start as copies and so share member, remark and description. The package then gives up
    // the credited amount, which would otherwise be booked twice.
    Posting package = whole;
    package.kind = JournalKind::PackagePurchase;
    package.credited = Currency();
    Tender& c = card.tender;
    Tender& k = package.tender;
    // The card's tender starts empty and is filled below, while the package's is still a copy of
    // the whole and has the card's share taken out.
    c = Tender{};
    c.ys = r.cardPrice;
    // Example: card 200, package 400, ys 600, yh 60, ss 540 paid as xj 100 and wx 440. The card's
    // yh is 60 * 200 / 600 = 20 and its ss 180. It takes all 100 of xj and 80 of wx; the package
    // is left with wx 360, yh 40 and ss 360.
    c.yh = toCents(r.t.yh.toDouble() * r.cardPrice.toDouble() / r.t.ys.toDouble());
    c.ss = c.ys - c.yh;
    Currency left = c.ss;
    // The order of this list decides which tender goes to the card first. Once left reaches 0, the
    // remaining tenders fall to the package in full.
    for (auto field : {&Tender::xj, &Tender::xyk, &Tender::djq, &Tender::wx, &Tender::zfb}) {
        const Currency taken = std::min(left, r.t.*field);
        c.*field = taken;
        k.*field = r.t.*field - taken;
        left -= taken;
    }
    // The package takes the remainder instead of a rounded share of its own, so the two postings
    // add up exactly to the whole. With yh 10 on prices 100 and 200, the card gets 3.33 and the
    // package 6.67.
    k.ys = r.packagePrice;
    k.yh = r.t.yh - c.yh;
    k.ss = r.t.ss - c.ss;
    return {card, package};
}

// Inserts the member with points, money and payment totals at 0 and leaves the real amounts to
// addPoints and bookPayment. Putting them into the INSERT as well would count them twice.
void registerMember(store::Connection& db, const Actor& actor, const Registration& r)
{
    store::Connection::ServerScope server(db);
    const MemberFields& f = r.fields;
    // Checked inside the writing part of the call, where the row is inserted right after, so the
    // refusal can name the card number.
    if (findMember(db, f.id))
        throw Refusal(QStringLiteral("会员卡号“") + f.id + QStringLiteral("”已存在，请换一个卡号！"));
    if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Card_Type WHERE Card_Name = ?"), {r.cardName})
             .isValid())
        throw Refusal(QStringLiteral("会员卡类型“") + r.cardName + QStringLiteral("”不存在！"));
    // One moment serves the join date, the package rows, the points, the payment and the
    // referrer's reward, so they all carry the same time.
    const QDateTime at = serverNow();
    const QString now = timestampOf(at);
    store::execute(
        db,
        QStringLiteral(
            "INSERT INTO Member (Member_ID, Member_Name, Member_Name_Code, Member_XB, Member_Birthday, "
            "Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, Member_EndDate, Member_Money, "
            "Member_YS, Member_SS, Member_YH, Member_xfje, Member_Card_Type, Member_Staff, Member_Skin, "
            "Member_Nursing, Member_bz, Member_U_ID, Member_Pass, Member_JoinDate, jsr_id, jsr_name, "
            "OpenID, NickName, Chain_ID, Chain_Name, Member_HasPass) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, "
            "?, 0)"),
        {f.id,
         f.name,
         GetStrPYIndex(f.name),
         f.sex,
         f.birthday,
         f.birthdayKind,
         f.status,
         f.tel,
         f.endDate,
         r.cardName,
         r.staff,
         f.skin,
         f.nursing,
         f.remark,
         f.innerNumber,
         now,
         r.referrerId,
         fitWidth(r.referrerName, 50, QStringLiteral("介绍人")),
         f.openId,
         f.nickName,
         actor.chainId,
         actor.chainName});
    // Needs the row just inserted, which holds an empty Member_Pass and Member_HasPass 0. Unlike
    // in modifyMember, it is also called when no password was typed.
    store::storeMemberPassword(db, f.id, r.stored);
    // uses is bound twice, so Package_CS and Package_SYCS start out equal.
    for (const PackageRow& row : r.packages)
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_ZQ, "
                           "BZ, U_Name, Package_SYCS, Package_lx, Member_Package_Yxts, Member_Package_Jrrq, "
                           "Package_XFCS, xzzt, ygtc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, '')"),
            {f.id, row.id, row.uses, row.price.toDouble(), row.cycle, row.remark, actor.name, row.uses,
             row.type, now});
    addPoints(db, actor, f.id, r.points, QStringLiteral("添加会员时赠送积分"), now);
    // A registration with nothing due, paid or credited books no payment and takes no payment
    // number. A free card with money on it is still booked.
    if (!r.t.ys.isZero() || !r.credited.isZero() || !r.t.ss.isZero())
        bookPayment(db, actor, registrationPayment(r), at);
    creditReferrer(db, actor, r, at);
    bindFollower(db, f.id, QString(), f.openId, f.name);
}

// Only the descriptive fields: money, points, card type, consultant, referrer and branch stay.
void modifyMember(store::Connection& db, const Registration& r)
{
    store::Connection::ServerScope server(db);
    const MemberFields& f = r.fields;
    // Read before the UPDATE, because the old OpenID is needed below to release its follower and
    // the UPDATE overwrites it. The card number is the key here and cannot itself be changed.
    const std::optional<MemberState> before = findMember(db, f.id);
    if (!before)
        throw Refusal(QStringLiteral("要修改的会员“") + f.id + QStringLiteral("”不存在，可能已被删除！"));
    store::execute(
        db,
        QStringLiteral("UPDATE Member SET Member_Name = ?, Member_Name_Code = ?, Member_XB = ?, "
                       "Member_Birthday = ?, Member_Birthday_zt = ?, Member_zt = ?, Member_Tel = ?, "
                       "Member_EndDate = ?, Member_Skin = ?, Member_Nursing = ?, Member_bz = ?, "
                       "Member_U_ID = ?, OpenID = ?, NickName = ? WHERE Member_ID = ?"),
        {f.name, GetStrPYIndex(f.name), f.sex, f.birthday, f.birthdayKind, f.status, f.tel, f.endDate, f.skin,
         f.nursing, f.remark, f.innerNumber, f.openId, f.nickName, f.id});
    // The typed password is tested, not the stored form, since updateHyxx makes the latter in
    // either case.
    if (!r.password.isEmpty())
        store::storeMemberPassword(db, f.id, r.stored);
    bindFollower(db, f.id, before->openId, f.openId, f.name);
}

// Registration (zt 0: the member list's "增加", the desk's "添加会员", the import) and
// modification (zt 1).
QCborValue updateHyxx(CallContext& context, CallArgs& args)
{
    // Declared outside both callbacks because the first fills it and the second uses it.
    Registration r;
    // The first callback reads and checks the packets and prepares the password; the second checks
    // the rights and writes. Slow or refusable work on the input belongs in the first.
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存会员失败")},
        [&](DedicatedCall& call) {
            r = readRegistration(call.packet("v0", QStringLiteral("会员")),
                                 call.packet("v1", QStringLiteral("套餐")));
            r.stored = store::memberPasswordForm(r.password);
        },
        [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            // The rights asked for depend on zt, so they can only be checked once the packet has
            // been read.
            if (r.isNew) {
                actor.requireAny(
                    {{RightGroup::M_Consume, 1}, {RightGroup::Member, 1}, {RightGroup::Member, 6}});
                registerMember(call.db(), actor, r);
            } else {
                actor.requireAny({{RightGroup::M_Consume, 2}, {RightGroup::Member, 2}});
                modifyMember(call.db(), r);
            }
            return int(ResultCode::Ok);
        });
}

// The header both stored-value dialogs send.
struct CardMoney
{
    QString memberId;
    Tender t;
    // amount is what the card gains in a recharge or loses in a refund. charged is used only as
    // the base amount in the recharge's commission rows.
    Currency charged, amount;
    QString bz;
    QString nr;
};

// The recharge and the refund send the same fields and differ here only in the prefix their remark
// must carry.
CardMoney readCardMoney(const PacketReader& p, const QString& prefix)
{
    p.requireRows(1);
    p.requireFields({"Member_ID", "ys", "ss", "yh", "bz", "Czk_Sj", "Member_Money", "ssxj", "DJQ", "XYK",
                     "NR", "wx", "zfb"});
    CardMoney m;
    m.memberId = p.text(0, "Member_ID").trimmed();
    m.t = readPaymentTender(p);
    m.charged = nonNegative(p, "Czk_Sj", QStringLiteral("金额"));
    m.amount = nonNegative(p, "Member_Money", QStringLiteral("金额"));
    m.bz = fitWidth(p.text(0, "bz"), 100, QStringLiteral("备注"));
    // The prefix is added only when missing, so a client that already sent it does not get it
    // twice. The width is checked again because the prefix makes the remark longer: 98 characters
    // would fit alone but not with it.
    if (!m.bz.startsWith(prefix))
        m.bz = fitWidth(prefix + m.bz, 100, QStringLiteral("备注"));
    // Cut without a refusal, since this is descriptive text. The refund does not use it and builds
    // its own.
    m.nr = p.text(0, "NR").left(kDescriptionWidth);
    return m;
}

QCborValue updateMemberCardMoney(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员储值交费失败")}, [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            actor.requireAny({{RightGroup::M_Consume, 13}, {RightGroup::Member, 8}});
            const CardMoney m = readCardMoney(call.packet("v0", QStringLiteral("储值交费")), kRechargePrefix);
            const PacketReader staff = call.packet("v1", QStringLiteral("员工提成"));
            // The returned state is not needed for a recharge; the call stands here only as a
            // check before anything is booked.
            usableMember(call.db(), m.memberId);
            const QDateTime at = serverNow();
            // The number is kept so that the commission rows below can refer to this payment.
            const QString number = bookPayment(
                call.db(), actor,
                {{m.memberId, QString(), JournalKind::Recharge, false, m.t, m.amount, m.bz, m.nr}}, at);
            // Payments without commission may send an empty packet, so its columns are required
            // only when it has rows.
            if (staff.rowCount() > 0)
                staff.requireFields({"ygmc", "tcje"});
            for (int i = 0; i < staff.rowCount(); ++i) {
                const Currency commission = staff.currency(i, "tcje");
                if (commission.isZero())
                    continue;
                const QString what = QStringLiteral("储值卡交费");
                // Each employee's row carries the full charged amount, not a share of it; only the
                // commission differs from row to row.
                writeCommission(call.db(), actor,
                                {staff.text(i, "ygmc"), commission, what, QString(), what, m.charged, 1,
                                 m.memberId, number, CommissionKind::Recharge},
                                timestampOf(at));
            }
            return int(ResultCode::Ok);
        });
}

// The refund's amounts are stored negative. Money paid out never leaves a debt behind and is
// never more than the card gives up, and the balance after is the server's own, also in the
// content text.
QCborValue updateMemberCardMoneyTF(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员储值退费失败")}, [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            actor.requireAny({{RightGroup::M_Consume, 14}, {RightGroup::Member, 8}});
            const CardMoney m =
                readCardMoney(call.packet("v0", QStringLiteral("储值退费")), kCardRefundPrefix);
            const MemberState member = usableMember(call.db(), m.memberId);
            // Taking nothing off the card while paying money out is refused. With no money paid
            // either, this check lets the call pass.
            if (m.amount.isZero() && !(m.t.ss + m.t.tendered()).isZero())
                throw Refusal(QStringLiteral("卡内扣除金额为0，不能退款！"));
            // Taking the whole balance is allowed and leaves the card at 0.
            if (m.amount > member.balance)
                throw Refusal(QStringLiteral("会员储值退费金额大于卡内金额（卡内余额") +
                              member.balance.format2() + QStringLiteral("元），请重新输入！"));
            // Less may be paid back than the card loses: for 500 taken off, paying 450 is accepted
            // and 510 is refused.
            if (m.t.ys > m.amount)
                throw Refusal(QStringLiteral("实际退回金额（") + m.t.ys.format2() +
                              QStringLiteral("元）不能大于卡内扣除金额（") + m.amount.format2() +
                              QStringLiteral("元），请重新输入！"));
            if (m.t.debt() > Currency())
                throw Refusal(QStringLiteral("实际退回金额未付足，退费不能留下欠款！"));
            // Computed from the balance read in this call, not from what the dialog showed: 800 on
            // the card less 500 leaves 300.
            const Currency after = member.balance - m.amount;
            const QString remark = m.bz.mid(kCardRefundPrefix.size());
            // The remark comes last, so when the text is cut to its width below, the remark is
            // shortened before the amounts. Its prefix is removed because the text already tells
            // what was done.
            const QString nr = QStringLiteral("卡内扣除：") + m.amount.format2() +
                               QStringLiteral(";实际退回：") + m.t.ys.format2() +
                               QStringLiteral(" ;卡内余额：") + after.format2() + QStringLiteral(";") +
                               remark;
            // The content text keeps its column's width, as the dialog's own text does.
            constexpr int kRefundNoteWidth = 100;
            // The amounts are handed over as positive; the posting's kind is what marks them as a
            // refund.
            bookPayment(call.db(), actor,
                        {{m.memberId, QString(), JournalKind::StoredValueRefund, false, m.t, m.amount, m.bz,
                          nr.left(kRefundNoteWidth)}},
                        serverNow());
            return int(ResultCode::Ok);
        });
}

} // namespace

// Books all parts under one payment number and one time, which keeps the card and package halves
// of a registration together. The list is taken by value because each part gets the number written
// into it, replacing whatever the caller had set. An empty list would still use up a number.
QString bookPayment(store::Connection& db, const Actor& actor, QList<Posting> parts, const QDateTime& at)
{
    store::Connection::ServerScope server(db);
    const QString now = timestampOf(at);
    const QString number = nextNumber(db, NumberKind::Payment, actor.chainId, at);
    for (Posting& p : parts) {
        p.number = number;
        writeAccount(db, actor, p, now);
        postJournal(db, actor, p, now);
    }
    return number;
}

// Update_Hyxx serves both registration and modification, told apart by zt in the packet; recharge
// and refund each have a method of their own.
void registerMemberRecordMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Hyxx, updateHyxx);
    d.handle(MethodId::Update_Member_Card_Money, updateMemberCardMoney);
    d.handle(MethodId::Update_Member_Card_Money_TF, updateMemberCardMoneyTF);
}

} // namespace zd::server
