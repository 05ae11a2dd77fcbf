#include "common/PYIndexUnit.h"
#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/members/MembersMethods.h"
#include "server/methods/ServerTime.h"
#include "server/methods/operators.h"
#include "server/store/Connection.h"
#include "server/store/MemberPasswords.h"
#include "server/store/Statement.h"

#include <QDate>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>

namespace zd::server {

namespace {

// Kinds of the payment journal (Member_Account_FKJL.Fk_zt).
constexpr int kRechargeKind = 0;
constexpr int kPackageKind = 1;
constexpr int kRefundKind = 4;
// Member_Account and the journal: a member payment record, not a bill.
constexpr int kPaymentRecord = 1;
// StaffTC.kind of a commission on a stored-value recharge.
constexpr int kRechargeCommission = 10;

const QString kRechargePrefix = QStringLiteral("储值卡交费;");
const QString kRefundPrefix = QStringLiteral("储值退费;");

// The operator of the session with his branch and the two rights groups these methods need.
struct Actor
{
    QString name;
    QString chainId;
    QString chainName;
    QString mConsume;
    QString member;
};

Actor actorOf(DedicatedCall& call)
{
    store::Connection::ServerScope server(call.db());
    store::Statement s(call.db(),
                       QStringLiteral("SELECT U_Name, Chain_ID, Chain_Name, M_Consume, Member FROM Users "
                                      "WHERE U_Name = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, call.operatorName());
    if (!s.step())
        throw Refusal(QStringLiteral("当前操作员已不存在，请重新登录！"));
    Actor a{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
    const QVariant branch = store::queryValue(
        call.db(), QStringLiteral("SELECT Chain_Name FROM Chain WHERE Chain_ID = ?"), {a.chainId});
    if (branch.isValid())
        a.chainName = branch.toString();
    return a;
}

// The client's rule: a '0' at the position refuses, a shorter string allows; "admin" may all.
bool allows(const Actor& actor, const QString& flags, int position)
{
    return isAdminName(actor.name) || position > flags.size() || flags.at(position - 1) != u'0';
}

// Each window that books through a method is opened under a right of its own; any one of them
// lets the call through.
void requireAnyRight(const Actor& actor, std::initializer_list<std::pair<const QString*, int>> rights)
{
    for (const auto& [flags, position] : rights)
        if (allows(actor, *flags, position))
            return;
    throw Refusal(QStringLiteral("您没有权限操作该功能！"));
}

QString money(Currency amount)
{
    return QString::number(amount.toDouble(), 'f', 2);
}

Currency nonNegative(const PacketReader& packet, const char* field, const QString& caption)
{
    const Currency value = packet.currency(0, field);
    if (value < Currency())
        throw Refusal(caption + QStringLiteral("不能为负数！"));
    return value;
}

// The amounts of a tender split as both payment packets carry them; wx and zfb may be missing
// (the member import sends neither).
struct TenderAmounts
{
    Currency ys, ss, yh, xj, xyk, djq, wx, zfb;
};

TenderAmounts readTenderAmounts(const PacketReader& p)
{
    TenderAmounts t;
    t.ys = nonNegative(p, "ys", QStringLiteral("应收金额"));
    t.ss = nonNegative(p, "ss", QStringLiteral("实收金额"));
    t.yh = nonNegative(p, "yh", QStringLiteral("优惠金额"));
    t.xj = nonNegative(p, "ssxj", QStringLiteral("现金"));
    t.xyk = nonNegative(p, "XYK", QStringLiteral("信用卡"));
    t.djq = nonNegative(p, "DJQ", QStringLiteral("代金券"));
    t.wx = p.hasField("wx") ? nonNegative(p, "wx", QStringLiteral("微信")) : Currency();
    t.zfb = p.hasField("zfb") ? nonNegative(p, "zfb", QStringLiteral("支付宝")) : Currency();
    if (t.yh > t.ys)
        throw Refusal(QStringLiteral("优惠金额不能大于应收金额！"));
    return t;
}

// A refund's amounts, stored negative.
TenderAmounts negated(const TenderAmounts& t)
{
    return {-t.ys, -t.ss, -t.yh, -t.xj, -t.xyk, -t.djq, -t.wx, -t.zfb};
}

// Refuses a text wider than its column instead of cutting it.
QString fitting(const QString& text, int width, const QString& caption)
{
    if (text.size() > width)
        throw Refusal(QStringLiteral("%1超过%2个字符，请修改！").arg(caption, QString::number(width)));
    return text;
}

// The next payment number of the branch: branch id, "FK", the day and its sequence; unique across
// branches because the branch id leads it.
QString nextPaymentNumber(store::Connection& db, const QString& chainId)
{
    store::Connection::ServerScope server(db);
    const QString day = serverDay();
    const QString name = QStringLiteral("FK") + chainId;
    store::execute(db,
                   QStringLiteral("INSERT INTO srv_sequence (Name, Day, Value) VALUES (?, ?, 1) "
                                  "ON CONFLICT (Name, Day) DO UPDATE SET Value = Value + 1"),
                   {name, day});
    const qint64 value =
        store::queryValue(db, QStringLiteral("SELECT Value FROM srv_sequence WHERE Name = ? AND Day = ?"),
                          {name, day})
            .toLongLong();
    const QString number =
        chainId + QStringLiteral("FK") +
        QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("yyMMdd")) +
        QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
    if (number.size() > 20)
        throw Refusal(QStringLiteral("分店编号过长，无法生成交费单号！"));
    return number;
}

// One payment as both payment tables keep it. Refunds come in with their amounts already negative.
struct Payment
{
    QString memberId;
    TenderAmounts t;
    Currency credited;
    QString bz;
    QString nr;
    int kind = kRechargeKind;
};

// The payment record (Member_Account) and its journal row, with the member's aggregates; the
// payment number.
QString bookPayment(store::Connection& db, const Actor& actor, const Payment& p, const QString& now)
{
    store::Connection::ServerScope server(db);
    const QString number = nextPaymentNumber(db, actor.chainId);
    const QVariantList common{p.memberId,
                              now,
                              p.t.ys.toDouble(),
                              p.t.ss.toDouble(),
                              p.t.yh.toDouble(),
                              number,
                              p.bz,
                              p.nr,
                              actor.name,
                              actor.chainId,
                              actor.chainName,
                              p.t.xj.toDouble(),
                              p.t.xyk.toDouble(),
                              p.t.djq.toDouble(),
                              p.t.wx.toDouble(),
                              p.t.zfb.toDouble(),
                              p.credited.toDouble()};
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, U_Name, "
                       "Chain_ID, Chain_Name, xj, xyk, djq, wx, zfb, Member_Money, czk, Consumption_ZT, "
                       "Consumption_Integral, hkzt) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0)"),
        common + QVariantList{kPaymentRecord});
    store::execute(
        db,
        QStringLiteral("INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, NR, "
                       "U_Name, Chain_ID, Chain_Name, xj, xyk, djq, wx, zfb, Member_Money, czk, Fk_zt, "
                       "Consumption_ZT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        common + QVariantList{p.kind, kPaymentRecord});
    store::execute(
        db,
        QStringLiteral("UPDATE Member SET Member_Money = round(Member_Money + ?, 4), "
                       "Member_YS = round(Member_YS + ?, 4), Member_SS = round(Member_SS + ?, 4), "
                       "Member_YH = round(Member_YH + ?, 4) WHERE Member_ID = ?"),
        {p.credited.toDouble(), p.t.ys.toDouble(), p.t.ss.toDouble(), p.t.yh.toDouble(), p.memberId});
    return number;
}

struct MemberState
{
    int status = 0;
    Currency balance;
    int points = 0;
    QString openId;
};

std::optional<MemberState> findMember(store::Connection& db, const QString& memberId)
{
    store::Connection::ServerScope server(db);
    store::Statement s(db, QStringLiteral("SELECT Member_zt, round(Member_Money, 4), Member_Integral, OpenID "
                                          "FROM Member WHERE Member_ID = ? ORDER BY rowid LIMIT 1"));
    s.bind(1, memberId);
    if (!s.step())
        return std::nullopt;
    return MemberState{int(s.integer(0)), Currency::fromDouble(s.real(1)), int(s.integer(2)), s.text(3)};
}

// A member money may go to or come from: existing and usable.
MemberState usableMember(store::Connection& db, const QString& memberId)
{
    const std::optional<MemberState> m = findMember(db, memberId);
    if (!m)
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
    if (m->status != 0)
        throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”已被禁用或到期！"));
    return *m;
}

// The follower's row says whom he is bound to; a follower is bound to one member at most.
void bindFollower(store::Connection& db, const QString& memberId, const QString& oldOpenId,
                  const QString& openId, const QString& memberName)
{
    store::Connection::ServerScope server(db);
    if (!oldOpenId.isEmpty() && oldOpenId != openId)
        store::execute(db, QStringLiteral("UPDATE WeChatUser SET usehyxx = 0, Hyxx_mc = '' WHERE OpenID = ?"),
                       {oldOpenId});
    if (openId.isEmpty())
        return;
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
    int birthdayKind = 3;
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

MemberFields readMemberFields(const PacketReader& p)
{
    MemberFields f;
    f.id = fitting(p.text(0, "Member_id").trimmed(), 20, QStringLiteral("会员卡号"));
    if (f.id.isEmpty())
        throw Refusal(QStringLiteral("会员卡号不能为空！"));
    f.name = fitting(p.text(0, "Member_Name").trimmed(), 100, QStringLiteral("会员姓名"));
    if (f.name.isEmpty())
        throw Refusal(QStringLiteral("会员姓名不能为空！"));
    f.sex = fitting(p.text(0, "Member_XB"), 20, QStringLiteral("性别"));
    f.birthday = fitting(p.text(0, "hysr").trimmed(), 20, QStringLiteral("会员生日"));
    f.birthdayKind = f.birthday.isEmpty() ? 3 : p.integer(0, "srzt");
    if (f.birthdayKind != 0 && f.birthdayKind != 1 && f.birthdayKind != 3)
        throw Refusal(QStringLiteral("生日类型srzt应为0（公历）、1（农历）或3（无）！"));
    if (f.birthdayKind == 3)
        f.birthday.clear();
    f.status = p.integer(0, "Member_zt");
    if (f.status < 0 || f.status > 2)
        throw Refusal(QStringLiteral("会员状态应为0（可用）、1（禁用）或2（到期）！"));
    f.tel = fitting(p.text(0, "Member_Tel"), 50, QStringLiteral("联系电话"));
    f.endDate = fitting(p.text(0, "Member_EndDate").trimmed(), 20, QStringLiteral("到期日期"));
    f.skin = fitting(p.text(0, "Member_Skin"), 500, QStringLiteral("皮肤状况"));
    f.nursing = fitting(p.text(0, "Member_Nursing"), 500, QStringLiteral("护理计划"));
    f.remark = fitting(p.text(0, "Member_bz"), 500, QStringLiteral("备注信息"));
    f.innerNumber = fitting(p.text(0, "Member_U_ID").trimmed(), 20, QStringLiteral("ID卡内号"));
    // The member import sends no binding.
    if (p.hasField("OpenID")) {
        f.openId = fitting(p.text(0, "OpenID").trimmed(), 50, QStringLiteral("OpenID"));
        f.nickName = fitting(p.text(0, "NickName"), 50, QStringLiteral("微信呢称"));
    }
    if (f.openId.isEmpty())
        f.nickName.clear();
    return f;
}

struct PackageRow
{
    QString id;
    int uses = 0;
    Currency price;
    int cycle = 0;
    QString remark;
    int type = 0;
};

struct Registration
{
    bool isNew = true;
    MemberFields fields;
    QString password; // typed, trimmed; empty keeps a modified member's own
    QString stored;   // its stored form, made before the write lock
    QString staff;
    QString cardName;
    Currency cardPrice, packagePrice, credited, referrerMoney;
    TenderAmounts t;
    int points = 0;
    int referrerPoints = 0;
    QString referrerId;
    QString referrerName;
    QString accountBz;
    QString nr;
    QList<PackageRow> packages;
};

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
    r.password = fitting(p.text(0, "Member_Pass").trimmed(), 20, QStringLiteral("消费密码"));
    if (!r.isNew)
        return r;
    p.requireFields({"Staff_Name", "Card_Name", "Czk_Sj", "Package_Sj", "ys", "ss", "yh", "Member_Integral",
                     "Member_Money", "jsr_id", "jsr_name", "Account_Bz", "ssxj", "DJQ", "XYK", "NR", "jsr_jf",
                     "jsr_je"});
    r.staff = fitting(p.text(0, "Staff_Name").trimmed(), 50, QStringLiteral("美容顾问"));
    if (r.staff.isEmpty())
        r.staff = QStringLiteral("无");
    r.cardName = p.text(0, "Card_Name").trimmed();
    r.cardPrice = nonNegative(p, "Czk_Sj", QStringLiteral("销售价格"));
    r.packagePrice = nonNegative(p, "Package_Sj", QStringLiteral("套餐售价"));
    r.t = readTenderAmounts(p);
    r.credited = nonNegative(p, "Member_Money", QStringLiteral("卡内金额"));
    r.referrerMoney = nonNegative(p, "jsr_je", QStringLiteral("赠送金额"));
    r.points = p.integer(0, "Member_Integral");
    r.referrerPoints = p.integer(0, "jsr_jf");
    if (r.points < 0 || r.referrerPoints < 0)
        throw Refusal(QStringLiteral("积分不能为负数！"));
    if (r.t.ys != r.cardPrice + r.packagePrice)
        throw Refusal(QStringLiteral("应收金额与销售价格、套餐售价之和不符！"));
    r.referrerId = p.text(0, "jsr_id").trimmed();
    r.referrerName = r.referrerId.isEmpty() ? QString() : p.text(0, "jsr_name");
    r.accountBz = fitting(p.text(0, "Account_Bz"), 100, QStringLiteral("交费备注"));
    r.nr = p.text(0, "NR");
    rows.requireFields({"S_ID", "Package_CS", "Package_DJ", "BZ", "Package_LX", "Package_ZQ"});
    for (int i = 0; i < rows.rowCount(); ++i) {
        PackageRow row{rows.text(i, "S_ID").trimmed(),
                       rows.integer(i, "Package_CS"),
                       rows.currency(i, "Package_DJ"),
                       rows.integer(i, "Package_ZQ"),
                       fitting(rows.text(i, "BZ"), 100, QStringLiteral("套餐备注")),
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

void creditReferrer(store::Connection& db, const Actor& actor, const Registration& r, const QString& now)
{
    if (r.referrerId.isEmpty())
        return;
    if (QString::compare(r.referrerId, r.fields.id, Qt::CaseInsensitive) == 0)
        throw Refusal(QStringLiteral("介绍人不能是会员本人！"));
    const std::optional<MemberState> referrer = findMember(db, r.referrerId);
    if (!referrer || referrer->status != 0)
        throw Refusal(QStringLiteral("介绍人“") + r.referrerId + QStringLiteral("”不存在或不可用！"));
    store::Connection::ServerScope server(db);
    if (r.referrerPoints > 0) {
        store::execute(
            db, QStringLiteral("UPDATE Member SET Member_Integral = Member_Integral + ? WHERE Member_ID = ?"),
            {r.referrerPoints, r.referrerId});
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, "
                           "Integral, U_Name, bz) VALUES (?, ?, ?, 0, ?, ?, ?)"),
            {r.referrerId, now, r.referrerPoints, referrer->points + r.referrerPoints, actor.name,
             QStringLiteral("介绍会员“") + r.fields.id + QStringLiteral("”赠送积分")});
    }
    if (r.referrerMoney > Currency()) {
        Payment reward;
        reward.memberId = r.referrerId;
        reward.credited = r.referrerMoney;
        reward.bz = kRechargePrefix + QStringLiteral("介绍会员赠送");
        reward.nr = QStringLiteral("介绍会员“") + r.fields.id + QStringLiteral("”赠送金额：") +
                    money(r.referrerMoney) + QStringLiteral("元");
        bookPayment(db, actor, reward, now);
    }
}

void registerMember(store::Connection& db, const Actor& actor, const Registration& r)
{
    store::Connection::ServerScope server(db);
    const MemberFields& f = r.fields;
    if (findMember(db, f.id))
        throw Refusal(QStringLiteral("会员卡号“") + f.id + QStringLiteral("”已存在，请换一个卡号！"));
    if (!store::queryValue(db, QStringLiteral("SELECT 1 FROM Card_Type WHERE Card_Name = ?"), {r.cardName})
             .isValid())
        throw Refusal(QStringLiteral("会员卡类型“") + r.cardName + QStringLiteral("”不存在！"));
    const QString now = serverTimestamp();
    store::execute(
        db,
        QStringLiteral(
            "INSERT INTO Member (Member_ID, Member_Name, Member_Name_Code, Member_XB, Member_Birthday, "
            "Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, Member_EndDate, Member_Money, "
            "Member_YS, Member_SS, Member_YH, Member_xfje, Member_Card_Type, Member_Staff, Member_Skin, "
            "Member_Nursing, Member_bz, Member_U_ID, Member_Pass, Member_JoinDate, jsr_id, jsr_name, "
            "OpenID, NickName, Chain_ID, Chain_Name, Member_HasPass) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, "
            "?, 0)"),
        {f.id,
         f.name,
         GetStrPYIndex(f.name),
         f.sex,
         f.birthday,
         f.birthdayKind,
         r.points,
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
         fitting(r.referrerName, 50, QStringLiteral("介绍人")),
         f.openId,
         f.nickName,
         actor.chainId,
         actor.chainName});
    store::storeMemberPassword(db, f.id, r.stored);
    for (const PackageRow& row : r.packages)
        store::execute(
            db,
            QStringLiteral("INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_DJ, Package_ZQ, "
                           "BZ, U_Name, Package_SYCS, Package_lx, Member_Package_Yxts, Member_Package_Jrrq, "
                           "Package_XFCS, xzzt, ygtc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, '')"),
            {f.id, row.id, row.uses, row.price.toDouble(), row.cycle, row.remark, actor.name, row.uses,
             row.type, now});
    if (!r.t.ys.isZero() || !r.credited.isZero() || !r.t.ss.isZero()) {
        Payment p{f.id,       r.t,
                  r.credited, r.accountBz,
                  r.nr,       r.cardPrice.isZero() && r.credited.isZero() ? kPackageKind : kRechargeKind};
        bookPayment(db, actor, p, now);
    }
    creditReferrer(db, actor, r, now);
    bindFollower(db, f.id, QString(), f.openId, f.name);
}

// Only the descriptive fields: money, points, card type, consultant, referrer and branch stay.
void modifyMember(store::Connection& db, const Registration& r)
{
    store::Connection::ServerScope server(db);
    const MemberFields& f = r.fields;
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
    if (!r.password.isEmpty())
        store::storeMemberPassword(db, f.id, r.stored);
    bindFollower(db, f.id, before->openId, f.openId, f.name);
}

// Registration (zt 0: the member list's "增加", the desk's "添加会员", the import) and
// modification (zt 1).
QCborValue updateHyxx(CallContext& context, CallArgs& args)
{
    Registration r;
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("保存会员失败")},
        [&](DedicatedCall& call) {
            r = readRegistration(call.packet("v0", QStringLiteral("会员")),
                                 call.packet("v1", QStringLiteral("套餐")));
            r.stored = store::memberPasswordForm(r.password);
        },
        [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            if (r.isNew) {
                requireAnyRight(actor, {{&actor.mConsume, 1}, {&actor.member, 1}, {&actor.member, 6}});
                registerMember(call.db(), actor, r);
            } else {
                requireAnyRight(actor, {{&actor.mConsume, 2}, {&actor.member, 2}});
                modifyMember(call.db(), r);
            }
            return int(ResultCode::Ok);
        });
}

// The header both stored-value dialogs send.
struct CardMoney
{
    QString memberId;
    TenderAmounts t;
    Currency charged, amount;
    QString bz;
    QString nr;
};

CardMoney readCardMoney(const PacketReader& p, const QString& prefix)
{
    p.requireRows(1);
    p.requireFields({"Member_ID", "ys", "ss", "yh", "bz", "Czk_Sj", "Member_Money", "ssxj", "DJQ", "XYK",
                     "NR", "wx", "zfb"});
    CardMoney m;
    m.memberId = p.text(0, "Member_ID").trimmed();
    m.t = readTenderAmounts(p);
    m.charged = nonNegative(p, "Czk_Sj", QStringLiteral("金额"));
    m.amount = nonNegative(p, "Member_Money", QStringLiteral("金额"));
    m.bz = fitting(p.text(0, "bz"), 100, QStringLiteral("备注"));
    if (!m.bz.startsWith(prefix))
        m.bz = fitting(prefix + m.bz, 100, QStringLiteral("备注"));
    m.nr = p.text(0, "NR");
    return m;
}

QCborValue updateMemberCardMoney(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员储值交费失败")}, [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            requireAnyRight(actor, {{&actor.mConsume, 13}, {&actor.member, 8}});
            const CardMoney m = readCardMoney(call.packet("v0", QStringLiteral("储值交费")), kRechargePrefix);
            const PacketReader staff = call.packet("v1", QStringLiteral("员工提成"));
            usableMember(call.db(), m.memberId);
            const QString now = serverTimestamp();
            const QString number =
                bookPayment(call.db(), actor, {m.memberId, m.t, m.amount, m.bz, m.nr, kRechargeKind}, now);
            if (staff.rowCount() > 0)
                staff.requireFields({"ygmc", "tcje"});
            store::Connection::ServerScope server(call.db());
            for (int i = 0; i < staff.rowCount(); ++i) {
                const Currency commission = staff.currency(i, "tcje");
                if (commission.isZero())
                    continue;
                if (commission < Currency())
                    throw Refusal(QStringLiteral("提成金额不能为负数！"));
                store::execute(
                    call.db(),
                    QStringLiteral(
                        "INSERT INTO StaffTC (Staff_name, tcje, tcbz, T_ID, T_Name, dj, sl, Member_ID, "
                        "U_Name, Date_Time, DJ_ID, kind, Chain_ID) "
                        "VALUES (?, ?, ?, '', ?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                    {staff.text(i, "ygmc"), commission.toDouble(), QStringLiteral("储值卡交费"),
                     QStringLiteral("储值卡交费"), m.charged.toDouble(), m.memberId, actor.name, now, number,
                     kRechargeCommission, actor.chainId});
            }
            return int(ResultCode::Ok);
        });
}

// The refund's amounts are stored negative. Money paid out never leaves a debt behind, and the
// balance after is the server's own, also in the content text.
QCborValue updateMemberCardMoneyTF(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员储值退费失败")}, [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            requireAnyRight(actor, {{&actor.mConsume, 14}, {&actor.member, 8}});
            const CardMoney m = readCardMoney(call.packet("v0", QStringLiteral("储值退费")), kRefundPrefix);
            const MemberState member = usableMember(call.db(), m.memberId);
            const Currency paidOut = m.t.ss + m.t.xyk + m.t.djq + m.t.wx + m.t.zfb + m.t.xj;
            if (m.amount.isZero() && !paidOut.isZero())
                throw Refusal(QStringLiteral("卡内扣除金额为0，不能退款！"));
            if (m.amount > member.balance)
                throw Refusal(QStringLiteral("会员储值退费金额大于卡内金额（卡内余额") +
                              money(member.balance) + QStringLiteral("元），请重新输入！"));
            if (m.t.ys - m.t.ss - m.t.yh > Currency())
                throw Refusal(QStringLiteral("实际退回金额未付足，退费不能留下欠款！"));
            const Currency after = member.balance - m.amount;
            const QString remark = m.bz.mid(kRefundPrefix.size());
            const QString nr = QStringLiteral("卡内扣除：") + money(m.amount) +
                               QStringLiteral(";实际退回：") + money(m.t.ys) +
                               QStringLiteral(" ;卡内余额：") + money(after) + QStringLiteral(";") + remark;
            // The content text keeps its column's width, as the dialog's own text does.
            constexpr int kContentWidth = 100;
            bookPayment(call.db(), actor,
                        {m.memberId, negated(m.t), -m.amount, m.bz, nr.left(kContentWidth), kRefundKind},
                        serverTimestamp());
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerMemberRecordMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Hyxx, updateHyxx);
    d.handle(MethodId::Update_Member_Card_Money, updateMemberCardMoney);
    d.handle(MethodId::Update_Member_Card_Money_TF, updateMemberCardMoneyTF);
}

} // namespace zd::server
