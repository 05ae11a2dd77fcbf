/*
 * Keeps the SMS settings, talks to the gateway, and turns bill and member records into messages
 * that are sent and logged. SMS_dl(caller) loads the account, switches and templates into one
 * mutex-guarded SmsValues, then logs in if automatic login is on; the gateway calls go through the
 * single SmsGateway instance. SMS_Send_ts fills a template, then hands it to the confirmation
 * window or checks it and passes it to TF_Send_SMS::SendSms. Database steps take an SmsCaller,
 * which picks the shared call layer or the job's own proxy, whose failures end in the log and as
 * an empty optional.
 */
#include "client/peripherals/U_SMS.h"

#include "client/core/CommonRoutines.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "client/peripherals/Send_Hysr.h"
#include "client/peripherals/TF_Send_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingSecret.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <mutex>

Q_LOGGING_CATEGORY(lcSms, "zd.sms")

namespace {

constexpr char kSection[] = "SMS";
// The key that seals the gateway password, beside the settings files.
constexpr char kKeyFile[] = "SysSetup.key";
constexpr char kDefaultHost[] = "127.0.0.1";
// Characters a message should not exceed; the counters may go below zero.
constexpr int kMessageLength = 60;

// values is read and written with mutex held; smsValues, setSmsValues and updateSmsValues are the
// ways in.
struct SharedValues
{
    std::mutex mutex;
    SmsValues values;
};

SharedValues& shared()
{
    static SharedValues s;
    return s;
}

zd::IniFile settingsFile(const char* name)
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(name)));
}

QString setting2(const char* key, const QString& defaultValue = {})
{
    return settingsFile(zd::SettingsDir::kSysSetup2)
        .readString(kSection, QString::fromLatin1(key), defaultValue);
}

zd::SettingSecret passwordSecret()
{
    return zd::SettingSecret(zd::SettingsDir::filePath(QString::fromLatin1(kKeyFile)));
}

// "Sys_Setup.ini" [SMS] CAFile: the CA the gateway's certificate must chain to; a relative name is
// taken in the settings folder. Empty: the system's CAs.
QString caFile()
{
    const QString name = setting2("CAFile").trimmed();
    // An empty name has to stay empty, since that is what selects the system's CAs; filePath would
    // turn it into a path.
    if (name.isEmpty() || QDir::isAbsolutePath(name)) {
        return name;
    }
    return zd::SettingsDir::filePath(name);
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs fn on the user-interface thread: at once there, posted from any other.
void onUi(std::function<void()> fn)
{
    if (onUiThread()) {
        fn();
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        // The application object lives on the user-interface thread, so the queued call runs there
        // later and the caller does not wait. With no application object fn is dropped.
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

void setStatusText(const QString& text)
{
    // The text is captured by value because the lambda may run after this function has returned;
    // Form1 is tested at that moment, not when the text is posted.
    onUi([text] {
        if (Form1) {
            Form1->setStatusPanel(3, text);
        }
    });
}

// A query into the dataset: the shared call layer on the user-interface thread, the job's own
// call in the job.
bool smsQuery(const SmsCaller& caller, const QString& sql, zd::ClientDataSet& ds)
{
    if (!caller.job) {
        return Select_SQL(sql, ds);
    }
    std::optional<zd::DataPacket> packet = smsJobQuery(caller, sql);
    if (!packet) {
        return false;
    }
    ds.loadPacket(std::move(*packet));
    return true;
}

bool smsExec(const SmsCaller& caller, const QString& sql)
{
    if (!caller.job) {
        zd::HourglassGuard hourglass;
        return Exec_SQL(sql);
    }
    // A statement that changes 0 rows still counts as done: the optional then holds 0, and only a
    // missing value means failure.
    return smsJobExec(caller, sql).has_value();
}

// Gives empty text for a code outside the table; SMS_Send takes that as the sign to leave its
// caller's text alone.
QString sendResultText(int code)
{
    static const std::pair<int, const char*> texts[] = {
        {zd::SmsCode::Ok, "发送完成！"},
        {zd::SmsCode::DataError, "数据校验错误！"},
        {zd::SmsCode::NoBalance, "余额不足！"},
        {zd::SmsCode::InvalidContent, "短信内容无效！"},
        {zd::SmsCode::NumbersRefused, "部分号码或全部号码群发被拒绝！"},
        {zd::SmsCode::SendNotLoggedIn, "用户未登录，请先登录！"},
        {zd::SmsCode::BadFormat, "发送格式不正确！"},
        {zd::SmsCode::NothingToSend, "号码为空或发送内容为空！"},
        {zd::SmsCode::NetworkError, "网络错误，或调用组件错误！"},
    };
    for (const auto& [known, text] : texts) {
        if (known == code) {
            return QString::fromUtf8(text);
        }
    }
    return {};
}

// Runs one call of the job on its proxy; nothing when the server cannot be reached or the call
// fails, each told in the log under the name of what was asked.
template <typename Call>
auto onJobServer(const SmsCaller& caller, const char* what, Call call)
    -> decltype(call(std::declval<TServerMethods1Client&>()))
{
    // Standard exceptions stop here, so a broken connection does not end the job's thread; the
    // same catch covers one thrown while call decodes the reply.
    try {
        const std::shared_ptr<TServerMethods1Client> server = caller.server ? caller.server() : nullptr;
        if (!server) {
            qCInfo(lcSms) << "job: the server cannot be reached";
            return std::nullopt;
        }
        return call(*server);
    } catch (const std::exception& e) {
        qCInfo(lcSms) << "job:" << what << "failed:" << e.what();
        return std::nullopt;
    }
}

QString money(const zd::Currency& value)
{
    return value.toString();
}

} // namespace

SmsValues smsValues()
{
    std::lock_guard lock(shared().mutex);
    return shared().values;
}

void setSmsValues(const SmsValues& v)
{
    std::lock_guard lock(shared().mutex);
    shared().values = v;
}

// change runs with the mutex held, and std::mutex is not recursive: calling smsValues or
// setSmsValues inside it would deadlock.
void updateSmsValues(const std::function<void(SmsValues&)>& change)
{
    std::lock_guard lock(shared().mutex);
    change(shared().values);
}

QString smsNetworkEndpoint(int net)
{
    // The port carries its colon and is shared by both hosts of net 1. With nothing set, net 1
    // gives two entries for this machine on port 9902 joined by ";", and any other value gives the
    // single entry of net 0.
    const QString port = u':' + setting2("Net_Port", QString::number(kSmsGatewayPort)).trimmed();
    if (net == 1) {
        return setting2("Net1_Host1", QString::fromLatin1(kDefaultHost)) + port + u';' +
               setting2("Net1_Host2", QStringLiteral("localhost")) + port;
    }
    return setting2("Net0_Host", QString::fromLatin1(kDefaultHost)) + port;
}

QString readSmsPassword()
{
    const QString stored =
        settingsFile(zd::SettingsDir::kSysSetup).readString(kSection, QStringLiteral("SMS_Pass"));
    // A value sealed under a different key file does not open. Callers then get empty text and the
    // reason stands in the log, without the password.
    const std::optional<QString> clear = passwordSecret().reveal(stored);
    if (!clear) {
        qCWarning(lcSms) << "the stored gateway password does not open with this installation's key";
        return {};
    }
    return *clear;
}

bool saveSmsPassword(const QString& password)
{
    const std::optional<QString> stored = passwordSecret().protect(password);
    if (!stored) {
        qCWarning(lcSms) << "the gateway password could not be protected; it was not stored";
        return false;
    }
    return settingsFile(zd::SettingsDir::kSysSetup)
        .writeString(kSection, QStringLiteral("SMS_Pass"), *stored);
}

SmsAccountSettings readSmsAccountSettings()
{
    const zd::IniFile sysSetup = settingsFile(zd::SettingsDir::kSysSetup);
    SmsAccountSettings s;
    s.name = sysSetup.readString(kSection, QStringLiteral("SMS_Name"));
    s.password = readSmsPassword();
    s.netIndex = sysSetup.readInteger(kSection, QStringLiteral("netIndex"), 0);
    s.autoLogin = sysSetup.readBool(kSection, QStringLiteral("Auto_dl"), false);
    return s;
}

void saveSmsLogin(const QString& name, const QString& password, int netIndex, const QString& endpoint)
{
    zd::IniFile sysSetup = settingsFile(zd::SettingsDir::kSysSetup);
    sysSetup.writeString(kSection, QStringLiteral("SMS_Name"), name);
    saveSmsPassword(password);
    sysSetup.writeInteger(kSection, QStringLiteral("netIndex"), netIndex);
    // The endpoint goes to the other settings file, under the key SMS_dl(caller) reads at its next
    // run in place of the built-in one.
    settingsFile(zd::SettingsDir::kSysSetup2).writeString(kSection, QStringLiteral("Net"), endpoint);
}

void saveSmsAutoLogin(bool on)
{
    settingsFile(zd::SettingsDir::kSysSetup).writeBool(kSection, QStringLiteral("Auto_dl"), on);
}

QString smsCounterText(const QString& text)
{
    // QString::size counts UTF-16 units, so a common Chinese character is 1 like a Latin letter:
    // 45 give 15 left, 65 give -5. Blanks at both ends are not counted.
    return QStringLiteral("您还可以输入") + QString::number(kMessageLength - text.trimmed().size()) +
           QStringLiteral("个字");
}

int smsLineCount(const QString& text)
{
    if (text.isEmpty()) {
        return 0;
    }
    const int breaks = int(text.count(u'\n'));
    // Two numbers with one break between them give 1 + 1 = 2; with a break after the second as
    // well there are 2 breaks and still 2 lines. A blank line in the middle counts as a line.
    return text.endsWith(u'\n') ? breaks : breaks + 1;
}

QString smsNumberCountText(const QString& text)
{
    return QStringLiteral("共有") + QString::number(smsLineCount(text)) + QStringLiteral("个电话");
}

SmsCaller SmsCaller::forJob(const QString& operatorName)
{
    SmsCaller caller;
    caller.job = true;
    caller.operatorName = operatorName;
    caller.server = []() -> std::shared_ptr<TServerMethods1Client> {
        // The link test comes first, so the proxy taken is the one current after it. This runs
        // anew for each server call of the job.
        return Test_Net() ? _Server.get() : nullptr;
    };
    return caller;
}

std::optional<zd::DataPacket> smsJobQuery(const SmsCaller& caller, const QString& sql)
{
    return onJobServer(caller, "query", [&](TServerMethods1Client& server) -> std::optional<zd::DataPacket> {
        QString result;
        Variant v1 = zd::DataPacket().toCbor();
        if (const int code = server.GetSearchData(result, sql, v1); code != 0) {
            qCInfo(lcSms) << "job: query refused" << code << result;
            return std::nullopt;
        }
        return zd::DataPacket::fromCbor(v1);
    });
}

std::optional<int> smsJobExec(const SmsCaller& caller, const QString& sql)
{
    return onJobServer(caller, "statement", [&](TServerMethods1Client& server) -> std::optional<int> {
        QString result;
        if (const int code = server.Exe_SQL(result, sql); code != 0) {
            qCInfo(lcSms) << "job: statement refused" << code << result;
            return std::nullopt;
        }
        bool ok = false;
        // On success result carries the row count as text: "3" gives 3, "0" gives 0. Text that is
        // no number is reported as a failure, although the server accepted the statement.
        const int changed = result.toInt(&ok);
        if (!ok) {
            qCInfo(lcSms) << "job: the server did not say how many rows changed";
            return std::nullopt;
        }
        return changed;
    });
}

int SMS_dl(const QByteArray& account, const QByteArray& password, const QByteArray& endpoint)
{
    zd::SmsGateway& gateway = zd::SmsGateway::instance();
    gateway.setCaCertificatesFile(caFile());
    // The login ends the previous one itself: a logout first would leave the job's thread a
    // moment without any login.
    return gateway.login(endpoint, account, password);
}

int SMS_Cxye(int& balance)
{
    return zd::SmsGateway::instance().queryBalance(&balance);
}

int SMS_Xgmm(const QByteArray& newPassword)
{
    return zd::SmsGateway::instance().changePassword(newPassword);
}

int SMS_CheckContent(const QByteArray& message, QString& errorText, const SmsCaller& caller)
{
    SMS_dl(caller);
    QByteArray reason;
    const int code = zd::SmsGateway::instance().checkContent(message, &reason);
    errorText = zd::fromGbk(reason);
    return code;
}

int SMS_Send(const QString& numbers, const QString& message, QStringList& failed, QString& resultText)
{
    QList<QByteArray> refused;
    const int code = zd::SmsGateway::instance().multiSend(zd::toGbk(numbers), zd::toGbk(message), &refused);
    failed.clear();
    for (const QByteArray& number : refused) {
        failed << zd::fromGbk(number);
    }
    const QString text = sendResultText(code);
    // An unknown code would otherwise wipe the caller's text; a caller that wants no stale reply
    // clears it first, as TF_yybb_sms::send does.
    if (!text.isEmpty()) {
        resultText = text;
    }
    return code;
}

QString fillSmsTemplate(const Thyxx_SMS& r, const QDateTime& now)
{
    const std::pair<const char*, QString> fillers[] = {
        {"<会员卡号>", r.hykh},
        {"<会员姓名>", r.hymc},
        {"<交费金额>", money(r.jfje)},
        {"<消费金额>", money(r.xfje)},
        {"<累计消费>", money(r.ljxf)},
        {"<本次积分>", QString::number(r.bcjf)},
        {"<当前积分>", QString::number(r.dqjf)},
        {"<卡内余额>", money(r.knje)},
        {"<实际存入>", money(r.zsje)},
        {"<消费次数>", QString::number(r.xfcs)},
        {"<当前日期>", now.toString(QString::fromLatin1(kDateFormat))},
        {"<当前时间>", now.toString(QString::fromLatin1(kTimeFormat))},
        {"<生日日期>", r.hysr},
        {"<兑换积分>", QString::number(r.dhjf)},
        {"<客户名称>", r.khmc},
        {"<应收金额>", money(r.ysje)},
        {"<实收金额>", money(r.ssje)},
        {"<优惠金额>", money(r.yhje)},
        {"<欠款金额>", money(r.qkje)},
        {"<项目名称>", r.xfmc},
        {"<剩余次数>", QString::number(r.sycs)},
    };
    QString text = r.SMS_nr;
    for (const auto& [placeholder, value] : fillers) {
        // The replacements run one after the other over the whole text, so a value that itself
        // contains a later placeholder has that replaced too. "还剩<剩余次数>次" with sycs 3 becomes
        // "还剩3次"; a placeholder outside the table stays as typed.
        text.replace(QString::fromUtf8(placeholder), value, Qt::CaseSensitive);
    }
    return text;
}

std::optional<SmsTextProblem> checkSmsText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return SmsTextProblem{QStringLiteral("短信内容不能为空,请重新输入！"), -1};
    }
    for (const QChar c : {u'#', u'%', u'&', u'[', u']'}) {
        // The order of the list decides, not the place in the text: "a&b#" reports "#" at position
        // 3, though "&" stands at 1.
        const qsizetype at = text.indexOf(c);
        if (at >= 0) {
            return SmsTextProblem{
                QStringLiteral("短信内容中存在非法字符“") + c + QStringLiteral("”，请修改后再保存！"), at};
        }
    }
    return std::nullopt;
}

bool SMS_Send_ts(const Thyxx_SMS& sms, const SmsCaller& caller)
{
    if (sms.SMS_nr.trimmed().isEmpty()) {
        return false;
    }
    // Outside the job, SMS_Send off with Send_zt true opens the window; any other pair sends at
    // once.
    const bool sendNow =
        settingsFile(zd::SettingsDir::kSysSetup).readBool(kSection, QStringLiteral("SMS_Send"), false) ||
        !sms.Send_zt;
    const QString text = fillSmsTemplate(sms, zd::Clock::now());
    // The job cannot show a window, so it sends directly even when the record asks for
    // confirmation. The window gets the number as it stands, blank or not.
    if (!sendNow && !caller.job) {
        TF_Send_SMS window(Form1);
        window.fill(sms.Sms_lx, sms.hykh, sms.hymc, sms.lxdh, text);
        return zd::execModal(window) == QDialog::Accepted && window.sent();
    }
    // Nobody is there to type a number: a walk-in customer's notice goes nowhere.
    if (sms.lxdh.trimmed().isEmpty()) {
        qCInfo(lcSms) << "no phone number: nothing sent for" << sms.Sms_lx;
        return false;
    }
    // The filled text is checked, not the template, because a member's or item's name can bring in
    // a refused character.
    if (const std::optional<SmsTextProblem> problem = checkSmsText(text)) {
        if (caller.job) {
            qCInfo(lcSms) << "job: not sent:" << problem->message;
        } else {
            zd::MessageBox::showMessage(problem->message);
        }
        return false;
    }
    return TF_Send_SMS::SendSms(sms.lxdh, text, sms.Sms_lx, caller);
}

void Getxfcm(const zd::ClientDataSet& packages, const zd::ClientDataSet& services, const QString& memberId,
             QString& names, int& uses, int& remaining)
{
    names.clear();
    uses = 0;
    remaining = 0;
    // Read by row, so the cursor and the grids on these datasets do not move.
    for (int i = 0; i < packages.recordCount(); ++i) {
        const zd::RecordRef row = packages.record(i);
        const int taken = int(row.asInteger("Package_XFCS"));
        if (!row.asBoolean("xzzt") || taken == 0) {
            continue;
        }
        names += row.asString("S_Name") + u';';
        uses += taken;
        remaining += GetTcSycs(memberId, row.asString("S_ID"));
    }
    // Service lines add to the names and uses but not to remaining: two ticked packages with 2 and
    // 1 uses and a service line with sl 3 give uses 6 and three names.
    for (int i = 0; i < services.recordCount(); ++i) {
        const zd::RecordRef row = services.record(i);
        names += row.asString("S_Name") + u';';
        uses += int(row.asInteger("sl"));
    }
    names.chop(1);
}

QString updateSmsSql(const TUpdate_SMS& row, const QString& userName, const QDateTime& now)
{
    // Text values go in through QuotedStr so that a quote in a message does not end the SQL
    // literal; sl is a number and stands bare. The values follow the order of the column list, so
    // a new column needs its place in both.
    return QStringLiteral("insert into SMS_Record (Date_Time,Tel,nr,M_Name,zt,U_Name,sl,bz) values (") +
           QuotedStr(now.toString(QString::fromLatin1(kDateTimeFormat))) + u',' + QuotedStr(row.Tel) + u',' +
           QuotedStr(row.nr) + u',' + QuotedStr(row.M_Name) + u',' + QuotedStr(row.zt) + u',' +
           QuotedStr(userName) + u',' + QString::number(row.sl) + u',' + QuotedStr(row.bz) + u')';
}

bool Update_SMS(const TUpdate_SMS& row, const SmsCaller& caller)
{
    // The job logs under the operator taken when it started, so a change of U_Name while it runs
    // does not matter.
    const QString userName = caller.job ? caller.operatorName : U_Name;
    return smsExec(caller, updateSmsSql(row, userName, zd::Clock::now()));
}

QString smsLoginStatusText(int code, int balanceTenths)
{
    switch (code) {
    case zd::SmsCode::Ok:
        // The balance comes in tenths and is cut by whole-number division: 1239 gives 123
        // messages. No other case reads balanceTenths.
        return QStringLiteral("短信用户登录成功;剩余条数:") + QString::number(balanceTenths / 10) +
               QStringLiteral("条");
    case zd::SmsCode::NoSuchAccount:
        return QStringLiteral("短信账号登录失败：用户不存在！");
    case zd::SmsCode::WrongPassword:
        return QStringLiteral("短信账号登录失败：密码错误！");
    default:
        return QStringLiteral("短信账号登录失败：网络错误！");
    }
}

void SMS_dl(const SmsCaller& caller)
{
    const zd::IniFile sysSetup = settingsFile(zd::SettingsDir::kSysSetup);
    // Starts from the current values, so the switches and templates keep what they had when the
    // query fails or SMS_SYS has no row.
    SmsValues v = smsValues();
    v.SMS_Name = sysSetup.readString(kSection, QStringLiteral("SMS_Name"));
    // The raw stored text is kept beside the opened password, to see after the login whether it
    // was still in clear.
    const QString storedPassword = sysSetup.readString(kSection, QStringLiteral("SMS_Pass"));
    v.SMS_Pass = readSmsPassword();
    v.SMS_Net = sysSetup.readInteger(kSection, QStringLiteral("netIndex"), 0);
    const bool autoLogin = sysSetup.readBool(kSection, QStringLiteral("Auto_dl"), false);

    zd::ClientDataSet table;
    if (smsQuery(caller, QStringLiteral("select * from SMS_SYS"), table) && !table.isEmpty()) {
        table.first();
        v.hysr_SMS = table.fieldByName("hysr").asBoolean();
        v.hyjf_SMS = table.fieldByName("hyjf").asBoolean();
        v.hyxf_SMS = table.fieldByName("hyxf").asBoolean();
        v.dhjf_SMS = table.fieldByName("dhjf").asBoolean();
        v.hysr_nr = table.fieldByName("hysr_nr").asString();
        v.hyjf_nr = table.fieldByName("hyjf_nr").asString();
        v.hyxf_nr = table.fieldByName("hyxf_nr").asString();
        v.dhjf_nr = table.fieldByName("dhjf_nr").asString();
    }
    v.Net_Str = setting2("Net", smsNetworkEndpoint(0));
    // Published before the early return below, so senders have the new values even when no login
    // follows.
    setSmsValues(v);

    // The job never re-arms its own timer.
    if (!caller.job) {
        armBirthdayTimer(v.hysr_SMS);
    }
    if (v.SMS_Name.isEmpty() || !autoLogin) {
        return;
    }
    const int code = SMS_dl(zd::toGbk(v.SMS_Name), zd::toGbk(v.SMS_Pass), zd::toGbk(v.Net_Str));
    int balance = 0;
    if (code == zd::SmsCode::Ok) {
        SMS_Cxye(balance);
        // A password still stored in clear is protected once it has proved right.
        if (!caller.job && !storedPassword.isEmpty() && !zd::SettingSecret::isProtected(storedPassword)) {
            saveSmsPassword(v.SMS_Pass);
        }
    }
    setStatusText(smsLoginStatusText(code, balance));
}
