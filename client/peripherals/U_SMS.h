#pragma once

#include "client/core/U_Record.h"
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TServerMethods1Client;
namespace zd {
class ClientDataSet;
}

Q_DECLARE_LOGGING_CATEGORY(lcSms)

// The process-wide SMS values, set by the start-up SMS step and the SMS centre and read by every
// sender. Any thread may read or set them; each read is one consistent copy.
struct SmsValues
{
    QString SMS_Name;
    QString SMS_Pass; // the gateway password itself: never logged, shown or written in clear
    int SMS_Net = 0;
    QString Net_Str; // endpoint text
    bool hysr_SMS = false;
    bool hyxf_SMS = false;
    bool hyjf_SMS = false;
    bool dhjf_SMS = false;
    QString hysr_nr;
    QString hyjf_nr;
    QString hyxf_nr;
    QString dhjf_nr;
};
SmsValues smsValues();
void setSmsValues(const SmsValues& values);
// Changes some of the values in one step, so a change made meanwhile by another thread stays.
void updateSmsValues(const std::function<void(SmsValues&)>& change);

// The kinds of message recorded with each send.
inline constexpr char kSmsKindConsumption[] = "会员消费";
inline constexpr char kSmsKindPayment[] = "会员交费";
inline constexpr char kSmsKindBirthday[] = "生日提醒";
inline constexpr char kSmsKindCustom[] = "自定义发送";
inline constexpr char kSmsKindOwner[] = "给老板发短信";

// The gateway's port on the built-in endpoints.
inline constexpr int kSmsGatewayPort = 9902;
// The built-in endpoint text of a network: 0 "网通用户" one endpoint, 1 "电信用户" two joined by
// ";". Their hosts are settings of "Sys_Setup.ini" [SMS] (Net0_Host, Net1_Host1, Net1_Host2), and
// so is their port (Net_Port, kSmsGatewayPort unless set).
QString smsNetworkEndpoint(int net);

// "您还可以输入" and the characters left of a message's 60 (below zero for a longer one).
QString smsCounterText(const QString& text);
// The lines of a number list as a memo counts them: none for an empty text, and a final line
// break starts no line of its own.
int smsLineCount(const QString& text);
// The count under a number list: "共有" + lines + "个电话".
QString smsNumberCountText(const QString& text);

// "SysSetup.ini" [SMS] SMS_Pass opened; a protected value that does not open gives empty text.
QString readSmsPassword();
// Stores the password protected under the installation's key file beside the settings; false
// when it could not be protected (then nothing is written).
bool saveSmsPassword(const QString& password);

// "SysSetup.ini" [SMS] and "Sys_Setup.ini" [SMS] as the SMS centre reads and writes them.
struct SmsAccountSettings
{
    QString name;
    QString password;
    int netIndex = 0;
    bool autoLogin = false;
};
SmsAccountSettings readSmsAccountSettings();
// After a login: the account, the password (protected), the network and the endpoint it used.
void saveSmsLogin(const QString& name, const QString& password, int netIndex, const QString& endpoint);
void saveSmsAutoLogin(bool on);

// Where an SMS step runs. By default on the user-interface thread: the shared call layer with its
// hourglass and messages, the checks' messages, the main window's timer and status bar. The
// birthday job shows nothing and touches no widget: its server calls go through its own link-tested
// proxy with results of their own, its outcomes go to the log, and status texts are posted to the
// user-interface thread.
struct SmsCaller
{
    bool job = false;
    // The operator logged in when the job started, for the SMS log.
    QString operatorName;
    // The proxy after a link test, or null when the server cannot be reached.
    std::function<std::shared_ptr<TServerMethods1Client>()> server;

    // A job on the process's one connection (Test_Net, then the current proxy).
    static SmsCaller forJob(const QString& operatorName);
};

// The gateway, texts in GBK: a login in place of the one held; the result of the login.
int SMS_dl(const QByteArray& account, const QByteArray& password, const QByteArray& endpoint);
// The balance in tenths of a message.
int SMS_Cxye(int& balance);
int SMS_Xgmm(const QByteArray& newPassword);
// Runs the start-up SMS step again, then the gateway's content check; errorText gets its reason.
int SMS_CheckContent(const QByteArray& message, QString& errorText, const SmsCaller& caller = {});
// Sends the message to the numbers (one per line); failed gets the numbers the gateway refused.
// resultText is set for the codes the gateway documents and left as passed for any other.
int SMS_Send(const QString& numbers, const QString& message, QStringList& failed, QString& resultText);

// The template of the record with its placeholders replaced, in their order, every occurrence.
QString fillSmsTemplate(const Thyxx_SMS& sms, const QDateTime& now);

// What the send button refuses: an empty text, then "#", "%", "&", "[" and "]" in that order.
// position is the first occurrence of the character found, or -1.
struct SmsTextProblem
{
    QString message;
    qsizetype position = -1;
};
std::optional<SmsTextProblem> checkSmsText(const QString& text);

// Fills the record's template and sends it, with the confirmation window when the record asks for
// it and "SysSetup.ini" [SMS] SMS_Send is off, otherwise at once with the send button's checks.
// A blank template, or a record without a phone number sent at once, sends and logs nothing.
// True when the gateway took the message.
bool SMS_Send_ts(const Thyxx_SMS& sms, const SmsCaller& caller = {});

// The consumption notice's item values from the bill's package items (ticked rows with uses) and
// service lines; the remaining uses are the member's over his package rows of those items.
void Getxfcm(const zd::ClientDataSet& packages, const zd::ClientDataSet& services, const QString& memberId,
             QString& names, int& uses, int& remaining);

// The statement Update_SMS runs.
QString updateSmsSql(const TUpdate_SMS& row, const QString& userName, const QDateTime& now);
// Appends the row to SMS_Record; false when it was not stored.
bool Update_SMS(const TUpdate_SMS& row, const SmsCaller& caller = {});

// The start-up SMS step: the account, the switches and templates, the endpoint, the birthday timer
// (not from the job), and with automatic login the gateway login with its text in panel 3 of the
// main window's status bar.
void SMS_dl(const SmsCaller& caller = {});
// Panel 3's text for a login result and the balance then.
QString smsLoginStatusText(int code, int balanceTenths);

// The birthday job's own server calls: a query's packet, and the rows a statement changed;
// nothing on any failure, which goes to the log.
std::optional<zd::DataPacket> smsJobQuery(const SmsCaller& caller, const QString& sql);
std::optional<int> smsJobExec(const SmsCaller& caller, const QString& sql);
