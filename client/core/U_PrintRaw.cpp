/*
 * Builds the 58 mm receipts as GBK bytes and printer commands and sends each one to a raw printer
 * as one document. A receipt function makes a local RawReceipt, which loads the settings of its
 * kind, and must get true from start() before writing anything. It then reads what it needs from
 * the database once and loops over the copies, each made of head, body and tail; the destructor
 * ends the document. All bytes pass through PrinterHandle, whose failure flag is the shared state:
 * the first failure shows a message and later writes do nothing, so the body lines go unchecked
 * and the copy loops test ok().
 */
#include "client/core/U_PrintRaw.h"

#include "client/core/CommonRoutines.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/GbkText.h"
#include "platform/devices/PrintBmp.h"
#include "platform/devices/RawPrinter.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"

#include <QDebug>
#include <optional>
#include <utility>

// The join drops a bill line whose T_ID has no row in Services, so such a line is missing from the
// receipt and from its totals. The aliases yj, sl, zje and tcbz are the field names billSection
// reads; they must stay the same here and in the product query.
QString consumptionServicesSql(const QString& billId)
{
    return QStringLiteral("select a.T_ID, b.S_Name, a.dj, a.sl, a.dj*a.sl as zje, a.tcyg as tcbz, "
                          "b.S_Price as yj from Member_Consumption a, Services b "
                          "where a.T_ID = b.S_id and a.zt = 1 and a.Consumption_id = ") +
           QuotedStr(billId) + QStringLiteral(" order by a.id");
}

// Same shape as the services query but for zt = 2 and the Product table, so that billSection can
// print both; only the name field, P_Name here, differs and is passed in by the caller.
QString consumptionProductsSql(const QString& billId)
{
    return QStringLiteral("select a.T_ID, b.P_Name, a.dj, a.sl, a.dj*a.sl as zje, a.tcyg as tcbz, "
                          "b.P_S_Price as yj from Member_Consumption a, Product b "
                          "where a.T_ID = b.P_id and a.zt = 2 and a.Consumption_id = ") +
           QuotedStr(billId) + QStringLiteral(" order by a.id");
}

// Package uses are stored under two zt values, 3 for services and 4 for products, each needing its
// own name table. The second half renames P_Name to S_Name so both halves line up, and "union all"
// keeps equal rows, which a plain union would merge and so lower the XFCS total. There is no
// "order by", so the row order is up to the database.
QString consumptionPackagesSql(const QString& billId)
{
    const QString id = QuotedStr(billId);
    return QStringLiteral("select a.T_ID, b.S_Name, a.dj, a.sl as XFCS, a.SYCS, a.dj*a.sl as zje, "
                          "a.tcyg as tcbz, b.S_Price as yj from Member_Consumption a, Services b "
                          "where a.T_ID = b.S_id and a.zt = 3 and a.Consumption_id = ") +
           id +
           QStringLiteral(" union all "
                          "select a.T_ID, b.P_Name as S_Name, a.dj, a.sl as XFCS, a.SYCS, a.dj*a.sl as zje, "
                          "a.tcyg as tcbz, b.P_S_Price as yj from Member_Consumption a, Product b "
                          "where a.T_ID = b.P_id and a.zt = 4 and a.Consumption_id = ") +
           id;
}

// Package_lx picks the table that s_id points into: 0 for Services, 1 for Product. Used-up
// packages (Package_SYCS of 0) are left out, and a member with nothing remaining gives no rows,
// which drops the whole section from the receipt.
QString remainingPackagesSql(const QString& memberId)
{
    const QString id = QuotedStr(memberId);
    return QStringLiteral("select b.s_name, a.Package_SYCS from Member_Package a, Services b "
                          "where a.s_id = b.s_id and a.Package_lx = 0 and a.Package_SYCS <> 0 "
                          "and a.Member_ID = ") +
           id +
           QStringLiteral(" union all "
                          "select b.p_name as s_name, a.Package_SYCS from Member_Package a, Product b "
                          "where a.s_id = b.p_id and a.Package_lx = 1 and a.Package_SYCS <> 0 "
                          "and a.Member_ID = ") +
           id;
}

QString memberMoneySql(const QString& memberId)
{
    return QStringLiteral("select Member_Integral, Member_Money from member where Member_ID = ") +
           QuotedStr(memberId);
}

QString newMemberSql(const QString& memberId)
{
    return QStringLiteral("select Member_ID, Member_Name, Member_Card_Type, Member_Tel, Member_Integral, "
                          "Member_Money, Member_EndDate, Member_JoinDate, Member_Staff from member "
                          "where Member_ID = ") +
           QuotedStr(memberId);
}

namespace {

// The line width in bytes, used for the star and dash lines and for centring titles. The column
// widths in the row code (14 + 6 + 6 and the like) are plain numbers chosen within it, so a change
// here does not move them.
constexpr int kLineBytes = 32;
const QByteArray kStarLine(kLineBytes, '*');
const QByteArray kDashLine(kLineBytes, '-');
const QByteArray kDoubleHeight("\x1b\x21\x10", 3);
// The length must be given for this command and the next because they contain a zero byte. Built
// from the literal alone, QByteArray would stop at that zero and keep two bytes of each.
const QByteArray kNormalSize("\x1b\x21\x00", 3);
const QByteArray kDrawerPulse("\x1b\x70\x00\x3c\x3f", 5);
const QByteArray kLineFeed("\n", 1);

// Widths are counted on this result, not on the QString, because GBK takes two bytes for a Chinese
// character and one for an ASCII one: "25元" has 3 characters but 4 bytes.
QByteArray gbk(const QString& text)
{
    return zd::toGbk(text);
}

// The text fitted to a column of that many GBK bytes.
QByteArray column(const QString& text, int bytes)
{
    return LeftStrEx(gbk(text), bytes);
}

QString now()
{
    return zd::Clock::now().toString(QLatin1String(kDateTimeFormat));
}

// A field of the first row, "" when the read failed or found nothing.
QString firstRecordText(const zd::ClientDataSet& ds, const char* field)
{
    // The field is looked up as well as the row, so a result without that column also gives "" and
    // the receipt prints the label with nothing after it.
    if (ds.isEmpty() || !ds.findField(field))
        return {};
    return ds.record(0).asString(field);
}

// The picture's bit image, or empty after one message when it cannot be printed.
QByteArray pictureDocument(const QString& path)
{
    TPosPrintBmp bmp(path);
    QByteArray document;
    if (bmp.GetDocument(document))
        return document;
    qWarning().noquote() << "receipt picture" << path << "left out:" << bmp.errorString();
    if (bmp.failure() == TPosPrintBmp::Failure::TooLarge)
        zd::MessageBox::showMessage(QStringLiteral("图片“") + path +
                                    QStringLiteral("”太大，未能打印。图片像素不能超过500*500。"));
    else
        zd::MessageBox::showMessage(QStringLiteral("图片“") + path + QStringLiteral("”无法读取，未能打印。"));
    return {};
}

// Writes a picture document; an empty one (left out) writes nothing.
bool writePicture(PrinterHandle& h, const QByteArray& document)
{
    // An empty document counts as success, so a picture that could not be read does not pass for a
    // printer failure and the rest of the receipt still prints.
    return document.isEmpty() || h.write(document);
}

// One receipt: the kind's settings, the printer, and the pictures made once for all copies (so a
// bad picture gives one message, not one per copy).
class RawReceipt
{
public:
    explicit RawReceipt(int kind) { Get_Print_Record(m_rec, kind); }
    // Ends the document on every way out of a receipt function. m_h is null when the printer could
    // not be opened, and Print_End does nothing on a handle that has already failed, so no second
    // message appears.
    ~RawReceipt()
    {
        if (m_h)
            Print_End(*m_h);
    }

    const TPrint_Record& settings() const { return m_rec; }

    // Opens the printer, begins the document and, when asked and the kind says so, pulses the
    // drawer; false (the message shown) when the printer failed.
    bool start(bool withDrawer)
    {
        // The order matters: the document must be begun before the drawer pulse, which is written
        // into it like any other bytes. The pulse comes ahead of the first copy and outside the
        // copy loop, so it is sent once however many copies follow.
        m_h = PrinterHandle::open(m_rec.P_Name);
        if (!m_h || !Print_Begin(*m_h))
            return false;
        if (withDrawer && m_rec.qx)
            Print_qx(*m_h);
        return m_h->ok();
    }

    bool ok() const { return m_h && m_h->ok(); }
    // Zero or a negative number in the settings makes the copy loops run no rounds; the document
    // is still begun and ended, and the drawer pulse, if wanted, has been sent by then.
    int copies() const { return m_rec.fs; }

    // Needs a start() that returned true, since m_h is used without a check. The result of write()
    // is dropped on purpose: after a failure the handle ignores further writes, and the copy loop
    // stops at its next ok() test.
    void line(const QByteArray& text) { m_h->write(text + kLineFeed); }
    void line(const QString& text) { line(gbk(text)); }
    void star() { line(kStarLine); }
    void dash() { line(kDashLine); }

    // The start of every copy: empty lines, logo, titles, the kind title between star lines.
    void head(const QString& kindTitle, int emptyLines)
    {
        Print_kh(*m_h, emptyLines);
        if (m_rec.XP_Image1)
            writePicture(*m_h, picture(m_logo, m_rec.Image_Str1));
        Print_Bt(*m_h, m_rec.bt1, m_rec.bt2);
        star();
        line(kindTitle);
        star();
    }

    // "会员卡号：" with its full-width colon, as every kind but the consumption receipt has it.
    void memberBlock(const QString& card, const QString& name, const QString& type, const QString& phone)
    {
        line(QStringLiteral("会员卡号：") + card);
        line(QStringLiteral("会员姓名:") + name);
        line(QStringLiteral("会员类型:") + type);
        // The phone needs both the setting and a number on record, so a member without one gets no
        // empty label.
        if (m_rec.Print_Tel && !phone.isEmpty())
            line(QStringLiteral("联系电话:") + phone);
    }

    // The amount after its label and before "元", left out when it is zero.
    void amount(const QString& label, zd::Currency value, bool twoDecimals)
    {
        if (!value.isZero())
            line(label + (twoDecimals ? value.format2() : value.toString()) + QStringLiteral("元"));
    }

    // The parts of a payment that are not zero, each labelled by its kind and the verb ("交费"
    // or "退费"): cash, stored value, bank card, voucher, WeChat, Alipay.
    void tenders(const QString& verb, std::initializer_list<zd::Currency> parts, bool twoDecimals)
    {
        // The order of this table is the contract with the callers, who pass cash, stored value,
        // bank card, voucher, WeChat and Alipay in that order and never more than these six. The
        // index moves on for zero parts too, which keeps the labels matched: parts 0, 50, 0, 0, 0,
        // 0 with "交费" print the single line "储值卡交费:50元".
        static const char* const kinds[] = {"现金", "储值卡", "信用卡", "代金券", "微信", "支付宝"};
        int i = 0;
        for (zd::Currency part : parts)
            amount(QString::fromUtf8(kinds[i++]) + verb + u':', part, twoDecimals);
    }

    // The end of a copy's body: operator, the time of the payment or bill, the print time and the
    // closing dash line.
    void signOff(const QString& operatorName, const QString& timeLabel, const QString& time)
    {
        line(QStringLiteral("操作员:") + operatorName);
        line(timeLabel + time);
        line(QStringLiteral("打印时间:") + now());
        dash();
    }

    // The package rows of kinds 1, 3 and 5: name, count, price and total, each followed by an
    // empty line.
    void packageRows(const zd::ClientDataSet& rows, const char* countField, bool skipZeroCount)
    {
        for (int i = 0; i < rows.recordCount(); ++i) {
            const zd::RecordRef row = rows.record(i);
            // Refunds set skipZeroCount because their dataset also holds packages from which
            // nothing was returned; the other receipts list every row.
            if (skipZeroCount && row.asFloat(countField) == 0)
                continue;
            // The three fitted columns take 14 + 6 + 6 = 26 of the 32 bytes. The total comes last
            // and is not cut, so a total of more than 6 bytes makes the line longer than 32
            // instead of losing digits.
            line(column(row.asString("S_Name"), 14) + column(row.asString(countField), 6) +
                 column(row.asString("Package_dj"), 6) + gbk(row.asString("zje")));
            line(QByteArray());
        }
    }

    // The end of every copy: footers, QR code, blank lines.
    void tail()
    {
        Print_Jz(*m_h, m_rec.jz1, m_rec.jz2);
        if (m_rec.XP_Image2)
            writePicture(*m_h, picture(m_qr, m_rec.Image_Str2));
        Print_kh(*m_h, m_rec.XP_KH);
    }

private:
    const QByteArray& picture(std::optional<QByteArray>& cache, const QString& path)
    {
        // The optional tells "not tried yet" from "tried and left out". A picture that failed is
        // stored as an empty array, so the next copy finds a value and neither reads the file nor
        // shows the message again. The first copy does the reading, when it reaches the picture.
        if (!cache)
            cache = pictureDocument(path);
        return *cache;
    }

    TPrint_Record m_rec;
    // Null until start() has opened the printer, and still null afterwards if that failed; ok()
    // covers both cases.
    std::unique_ptr<PrinterHandle> m_h;
    std::optional<QByteArray> m_logo;
    std::optional<QByteArray> m_qr;
};

// Sums of a column as exact decimals, printed in their shortest form.
QString columnSum(const zd::ClientDataSet& rows, const char* field)
{
    zd::Currency sum;
    for (int i = 0; i < rows.recordCount(); ++i)
        sum += rows.record(i).asCurrency(field);
    return sum.toString();
}

// The service or product section of the consumption receipt; nothing when there are no lines.
void billSection(RawReceipt& p, const zd::ClientDataSet& rows, const char* nameField, const QString& header,
                 const QString& columns, const QString& unit, const QString& countLabel)
{
    if (rows.isEmpty())
        return;
    p.line(header);
    p.line(columns);
    p.dash();
    for (int i = 0; i < rows.recordCount(); ++i) {
        const zd::RecordRef row = rows.record(i);
        // Each item takes two lines: the name with its list price, uncut, then the fitted price,
        // count and total (10 + 8 + 8 bytes) with the staff name in what is left.
        p.line(row.asString(nameField) + QStringLiteral(";原价:") + row.asString("yj") +
               QStringLiteral("元"));
        p.line(column(row.asString("dj") + QStringLiteral("元"), 10) + column(row.asString("sl") + unit, 8) +
               column(row.asString("zje") + QStringLiteral("元"), 8) + gbk(row.asString("tcbz")));
    }
    p.dash();
    // This counts rows, while the next line adds up sl: two rows with sl 3 and 2 print "共消费2项" and
    // then a count total of 5.
    p.line(QStringLiteral("共消费") + QString::number(rows.recordCount()) + QStringLiteral("项"));
    p.line(countLabel + columnSum(rows, "sl") + QStringLiteral("  金额合计:") + columnSum(rows, "zje") +
           QStringLiteral("元"));
}

// Kinds 2 and 4: one layout, two sets of words.
void storedValueReceipt(const THycz& r, int kind, const QString& title, const QString& paidLabel,
                        const QString& creditedLabel)
{
    RawReceipt p(kind);
    if (!p.start(true))
        return;
    zd::ClientDataSet member;
    // Points and balance come from the member table as it stands at this moment, not from the
    // record, so a payment shows in the balance only if it was stored before printing. The read is
    // done once, after the printer has started, and all copies show the same figures.
    Select_SQL(memberMoneySql(r.hykh), member);
    for (int copy = 0; copy < p.copies() && p.ok(); ++copy) {
        p.head(title, 0);
        p.memberBlock(r.hykh, r.hymx, r.hylx, r.lxdh);
        p.line(QStringLiteral("会员积分:") + firstRecordText(member, "Member_Integral"));
        p.line(paidLabel + r.czje.toString() + QStringLiteral("元"));
        p.line(creditedLabel + r.sjcr.toString() + QStringLiteral("元"));
        p.line(QStringLiteral("卡内余额:") + firstRecordText(member, "Member_Money") + QStringLiteral("元"));
        p.dash();
        p.line(QStringLiteral("销售顾问:") + r.yg);
        p.line(QStringLiteral("备注:") + r.bz);
        p.signOff(r.u_name, QStringLiteral("交费时间:"), r.czrq);
        p.tail();
    }
}

// The heading fills exactly 32 GBK bytes: 4 + 8 spaces + 8 + 1 + 6 + 1 + 4. Another wording must
// keep to that width or the line will wrap or fall short of the dash lines.
const QString kPackageColumns = QStringLiteral("名称        可用次数 优惠价 合计");

// Kinds 3 (purchase) and 5 (refund): one layout; a refund lists only the rows with returned uses
// and has no package value or sales consultant.
void packageReceipt(const THycz_Tcjf& r, const zd::ClientDataSet& packages, bool refund)
{
    // The flag picks the settings section as well as the wording, so purchase and refund can have
    // their own titles, pictures and number of copies.
    RawReceipt p(refund ? 5 : 3);
    if (!p.start(true))
        return;
    const QString verb = refund ? QStringLiteral("退费") : QStringLiteral("交费");
    for (int copy = 0; copy < p.copies() && p.ok(); ++copy) {
        p.head(QStringLiteral("         会员套餐") + verb + u' ', 0);
        p.memberBlock(r.hykh, r.hymx, r.hylx, r.lxdh);
        p.line(QStringLiteral("会员积分:") + QString::number(r.hyjf));
        p.dash();
        p.line(refund ? QStringLiteral("名称        退回次数 优惠价 合计") : kPackageColumns);
        p.dash();
        // The count field differs by direction: Package_cs holds the uses bought, Package_TFCS the
        // uses returned. The dataset passed in must carry the one that matches the flag.
        p.packageRows(packages, refund ? "Package_TFCS" : "Package_cs", refund);
        p.dash();
        if (refund) {
            p.line(QStringLiteral("退费金额:") + r.jfje.toString() + QStringLiteral("元"));
        } else {
            p.line(QStringLiteral("套餐总值:") + r.tcje.toString() + QStringLiteral("元"));
            p.line(QStringLiteral("套餐售价:") + r.jfje.toString() + QStringLiteral("元"));
        }
        // The parts must stay in this order, because tenders() labels them by position alone.
        p.tenders(verb, {r.xj, r.czk, r.xyk, r.djq, r.wx, r.zfb}, false);
        if (!refund)
            p.line(QStringLiteral("销售顾问:") + r.yg);
        p.dash();
        p.line(QStringLiteral("备注:") + r.bz);
        p.signOff(r.u_name, verb + QStringLiteral("时间:"), r.czrq);
        p.tail();
    }
}

} // namespace

// Returns null after showing the message itself, so callers just stop without another one. A
// handle is made only around a printer that did open, which is why the other methods use m_printer
// without testing it.
std::unique_ptr<PrinterHandle> PrinterHandle::open(const QString& printerName)
{
    QString error;
    auto printer = zd::RawPrinter::open(printerName, &error);
    if (!printer) {
        qWarning().noquote() << "receipt printer" << printerName << "cannot be opened:" << error;
        zd::MessageBox::showMessage(kPrintFailedText);
        return nullptr;
    }
    return std::unique_ptr<PrinterHandle>(new PrinterHandle(std::move(printer)));
}

PrinterHandle::PrinterHandle(std::unique_ptr<zd::RawPrinter> printer) : m_printer(std::move(printer)) {}

// Defined here, where RawPrinter.h is included, because destroying the unique_ptr needs the
// complete type.
PrinterHandle::~PrinterHandle() = default;

// Always returns false, so that "call || failed()" gives the caller the result and records the
// failure in one expression. The flag keeps it to one message per handle, however many writes
// follow.
bool PrinterHandle::failed()
{
    if (!m_failed) {
        m_failed = true;
        qWarning().noquote() << "receipt printer" << m_printer->name()
                             << "failed:" << m_printer->errorString();
        zd::MessageBox::showMessage(kPrintFailedText);
    }
    return false;
}

bool PrinterHandle::begin()
{
    if (m_failed || m_ended)
        return false;
    return m_printer->beginDocument(QStringLiteral("POS_Print")) || failed();
}

bool PrinterHandle::write(const QByteArray& bytes)
{
    if (m_failed || m_ended)
        return false;
    return m_printer->write(bytes) || failed();
}

bool PrinterHandle::end()
{
    if (m_failed || m_ended)
        return false;
    // Set before the call, so that a second end() or a late write does nothing even when
    // endDocument fails.
    m_ended = true;
    return m_printer->endDocument() || failed();
}

void Get_Print_Record(TPrint_Record& rec, int i)
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    const QString kind = QStringLiteral("Print58_") + QString::number(i);
    // Clears what the caller's record held before, so nothing from another kind survives. The
    // printer name comes from the common section [Print58]; the rest comes from the kind's own,
    // such as [Print58_3] for kind 3. Missing keys give one copy, ten blank lines at the end, and
    // no phone or drawer pulse.
    rec = TPrint_Record();
    rec.P_Name = ini.readString(QStringLiteral("Print58"), QStringLiteral("AdvComboBox1"));
    rec.bt1 = ini.readString(kind, QStringLiteral("AdvEdit1"));
    rec.bt2 = ini.readString(kind, QStringLiteral("AdvEdit2"));
    rec.jz1 = ini.readString(kind, QStringLiteral("AdvEdit3"));
    rec.jz2 = ini.readString(kind, QStringLiteral("AdvEdit4"));
    rec.Image_Str1 = ini.readString(kind, QStringLiteral("AdvEdit11"));
    rec.Image_Str2 = ini.readString(kind, QStringLiteral("AdvEdit12"));
    rec.Print_Tel = ini.readBool(kind, QStringLiteral("CheckBox4"), false);
    rec.fs = ini.readInteger(kind, QStringLiteral("AdvEdit5"), 1);
    rec.XP_KH = ini.readInteger(kind, QStringLiteral("AdvEdit6"), 10);
    rec.qx = ini.readBool(kind, QStringLiteral("CheckBox1"), false);
    // There is no separate switch for the pictures: a path that is not empty turns each one on.
    rec.XP_Image1 = !rec.Image_Str1.isEmpty();
    rec.XP_Image2 = !rec.Image_Str2.isEmpty();
}

bool Print_Begin(PrinterHandle& h)
{
    return h.begin();
}

bool Print_End(PrinterHandle& h)
{
    return h.end();
}

namespace {

// Title bytes after their leading spaces: 16 - bytes / 2 of them, none when that is not positive.
QByteArray centred(const QString& title)
{
    const QByteArray text = gbk(title);
    // A title of five Chinese characters is 10 bytes and gets 16 - 5 = 11 spaces; one of 40 bytes
    // gives 16 - 20 = -4, which qMax turns into none, as a negative count must not reach
    // QByteArray.
    const int spaces = kLineBytes / 2 - int(text.size()) / 2;
    return QByteArray(qMax(0, spaces), ' ') + text + kLineFeed;
}

} // namespace

bool Print_Bt(PrinterHandle& h, const QString& bt1, const QString& bt2)
{
    // kNormalSize has to follow the first title, or the size set for it would carry on into the
    // second title and the body. The "&&" chain stops at the first failed write.
    if (!bt1.isEmpty() && !(h.write(kDoubleHeight) && h.write(centred(bt1)) && h.write(kNormalSize)))
        return false;
    return bt2.isEmpty() || h.write(centred(bt2));
}

bool Print_Jz(PrinterHandle& h, const QString& jz1, const QString& jz2)
{
    for (const QString& footer : {jz1, jz2}) {
        if (!footer.isEmpty() && !h.write(gbk(footer) + kLineFeed))
            return false;
    }
    return true;
}

bool Print_kh(PrinterHandle& h, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!h.write(kLineFeed))
            return false;
    }
    return true;
}

bool Print_qx(PrinterHandle& h)
{
    return h.write(kDrawerPulse);
}

// Reads the picture anew on each call and so repeats the message for a bad one, unlike RawReceipt,
// which keeps the result for its copies. True also comes back when the picture was left out; false
// means the printer failed.
bool Print_Image1(PrinterHandle& h, const QString& path)
{
    return writePicture(h, pictureDocument(path));
}

bool Print_Image2(PrinterHandle& h, const QString& path)
{
    return Print_Image1(h, path);
}

// Sends a document holding nothing but the drawer pulse. Kind 6 is only a way to load a record:
// the printer name used here is the same for all kinds, and the qx setting is not consulted, so
// the pulse goes out whatever the setting says.
void Open_Qx()
{
    TPrint_Record rec;
    Get_Print_Record(rec, 6);
    const auto h = PrinterHandle::open(rec.P_Name);
    if (h && Print_Begin(*h) && Print_qx(*h))
        Print_End(*h);
}

void Print_Member_Consumption_58(const THyxx_Print& r)
{
    RawReceipt p(6);
    if (!p.start(true))
        return;
    zd::ClientDataSet services, products, packages, remaining;
    Select_SQL(consumptionServicesSql(r.ID), services);
    Select_SQL(consumptionProductsSql(r.ID), products);
    Select_SQL(consumptionPackagesSql(r.ID), packages);
    Select_SQL(remainingPackagesSql(r.hykh), remaining);
    // The walk-in card stands for no real member, so balance and points are left out for it, both
    // here and below the bill total.
    const bool member = r.hykh != kWalkInCard;
    for (int copy = 0; copy < p.copies() && p.ok(); ++copy) {
        p.head(QStringLiteral("           会员消费 "), 2);
        p.line(QStringLiteral("单号:") + r.ID);
        p.line(QStringLiteral("会员卡号:") + r.hykh);
        p.line(QStringLiteral("会员姓名:") + r.hyxm);
        // Only the setting is tested here, so unlike memberBlock the label is printed even when
        // the number is empty.
        if (p.settings().Print_Tel)
            p.line(QStringLiteral("联系电话:") + r.lxdh);
        p.line(QStringLiteral("会员类型:") + r.hyklx);
        if (member) {
            p.line(QStringLiteral("卡内余额:") + r.knje.format2() + QStringLiteral("元"));
            p.line(QStringLiteral("会员积分:") + QString::number(r.hyjf) + QStringLiteral("分"));
        }
        billSection(p, services, "S_Name", QStringLiteral("===========单项服务消费========="),
                    QStringLiteral("服务名称|单价|次数|总额|服务员工"), QStringLiteral("次"),
                    QStringLiteral("次数合计:"));
        billSection(p, products, "P_Name", QStringLiteral("=============产品消费==========="),
                    QStringLiteral("产品名称|单价|数量|总额|销售员工"), QString(),
                    QStringLiteral("数量合计:"));
        if (!packages.isEmpty()) {
            p.line(QStringLiteral("=============套餐消费==========="));
            p.line(QStringLiteral("服务名称 |消费数|剩余数|服务员工"));
            p.dash();
            for (int i = 0; i < packages.recordCount(); ++i) {
                const zd::RecordRef row = packages.record(i);
                p.line(column(row.asString("S_Name"), 14) + column(row.asString("XFCS"), 5) +
                       column(row.asString("SYCS"), 5) + gbk(row.asString("tcbz")));
            }
            p.dash();
            p.line(QStringLiteral("消费合计:") + columnSum(packages, "XFCS"));
        }
        if (!remaining.isEmpty()) {
            p.line(QStringLiteral("=============剩余套餐==========="));
            p.line(QStringLiteral("服务名称                剩余次数"));
            p.dash();
            for (int i = 0; i < remaining.recordCount(); ++i) {
                const zd::RecordRef row = remaining.record(i);
                p.line(column(row.asString("s_name"), 28) + column(row.asString("Package_SYCS"), 5));
            }
        }
        p.dash();
        p.line(QStringLiteral("消费总额:") + r.xfje.format2() + QStringLiteral("元"));
        if (member)
            p.line(QStringLiteral("本次积分:") + QString::number(r.bcjf) + QStringLiteral("分"));
        p.tenders(QStringLiteral("交费"), {r.xj, r.czk, r.xyk, r.djq, r.wx, r.zfb}, true);
        // At most one of the two lines appears. A zl other than zero wins and qk is then not
        // shown; with zl at zero, amount() prints qk, or nothing if that is zero too. A zl of 5
        // prints "找零金额:5.00元".
        if (!r.zl.isZero())
            p.amount(QStringLiteral("找零金额:"), r.zl, true);
        else
            p.amount(QStringLiteral("挂账金额:"), r.qk, true);
        p.dash();
        p.line(QStringLiteral("备注:") + r.bz);
        p.signOff(r.U_Name, QStringLiteral("消费时间:"), r.xfrq);
        p.tail();
    }
}

// Borrows the settings of kind 2, so a change to the stored-value receipt's titles, pictures or
// copies changes this one too. It passes false to start(), so no drawer pulse is sent even if that
// kind asks for one. The three amounts are printed even when zero.
void Print_Member_Money_Pd_58(const THycz_Tcjf& r)
{
    RawReceipt p(2);
    if (!p.start(false))
        return;
    for (int copy = 0; copy < p.copies() && p.ok(); ++copy) {
        p.head(QStringLiteral("           会员交费 "), 2);
        p.memberBlock(r.hykh, r.hymx, r.hylx, r.lxdh);
        p.line(QStringLiteral("会员积分:") + QString::number(r.hyjf));
        p.dash();
        p.line(QStringLiteral("应收金额:") + r.ys.toString());
        p.line(QStringLiteral("实收金额:") + r.Ss.toString());
        p.line(QStringLiteral("优惠金额:") + r.yh.toString());
        p.line(r.Sm + QStringLiteral("  ") + r.bz);
        p.dash();
        p.signOff(r.u_name, QStringLiteral("交费时间:"), r.czrq);
        p.tail();
    }
}

void Print_hyjf_Czk_58(const THycz& r)
{
    storedValueReceipt(r, 2, QStringLiteral("            会员交费 "), QStringLiteral("交费金额:"),
                       QStringLiteral("实际存入:"));
}

void Print_hyjf_Czk_58_TF(const THycz& r)
{
    storedValueReceipt(r, 4, QStringLiteral("            会员退费 "), QStringLiteral("退费金额:"),
                       QStringLiteral("实际退费:"));
}

void Print_hyjf_Tcjf_58(const THycz_Tcjf& r, const zd::ClientDataSet& packages)
{
    packageReceipt(r, packages, false);
}

void Print_hyjf_Tcjf_58_TF(const THycz_Tcjf& r, const zd::ClientDataSet& packages)
{
    packageReceipt(r, packages, true);
}

void Print_58_hyxx(const QString& hykh, const zd::ClientDataSet& packages)
{
    RawReceipt p(1);
    if (!p.start(false))
        return;
    zd::ClientDataSet m;
    // The member is read by card number rather than passed in. If no row is found, the receipt
    // still prints, with labels but no values, and without the phone and consultant lines.
    Select_SQL(newMemberSql(hykh), m);
    const QString staff = firstRecordText(m, "Member_Staff");
    for (int copy = 0; copy < p.copies() && p.ok(); ++copy) {
        p.head(QStringLiteral("            会员信息 "), 0);
        p.memberBlock(firstRecordText(m, "Member_ID"), firstRecordText(m, "Member_Name"),
                      firstRecordText(m, "Member_Card_Type"), firstRecordText(m, "Member_Tel"));
        p.line(QStringLiteral("会员积分:") + firstRecordText(m, "Member_Integral"));
        p.line(QStringLiteral("到期日期:") + firstRecordText(m, "Member_EndDate"));
        p.line(QStringLiteral("卡内余额:") + firstRecordText(m, "Member_Money") + QStringLiteral("元"));
        p.dash();
        p.line(kPackageColumns);
        p.dash();
        p.packageRows(packages, "Package_cs", false);
        p.dash();
        if (!staff.isEmpty())
            p.line(QStringLiteral("销售顾问:") + staff);
        // Written out here instead of through signOff(), because there is no payment time to show;
        // the operator is the global U_Name, not a field of a record.
        p.line(QStringLiteral("操作员：") + U_Name);
        p.line(QStringLiteral("打印时间：") + now());
        p.tail();
    }
}
