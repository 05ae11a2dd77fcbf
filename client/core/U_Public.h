#pragma once

#include "client/core/pCCU.h"

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

class QDialog;
class QWidget;
namespace zd {
class ClientDataSet;
}

// The current server proxy. Replacing it does not disturb a call already running on the old one
// (the birthday job's thread may hold it); the last holder releases it.
class ServerProxyRef
{
public:
    std::shared_ptr<TServerMethods1Client> get() const;
    // Raises zd::WireError when there is no proxy yet.
    std::shared_ptr<TServerMethods1Client> operator->() const;
    explicit operator bool() const { return bool(get()); }
    void reset(std::shared_ptr<TServerMethods1Client> proxy = {});

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<TServerMethods1Client> m_proxy;
};

// Process-wide values. All but _Server belong to the user-interface thread.
extern ServerProxyRef _Server;
// "marovi-" and 32 upper-case hex digits; made once per run, the user of every connection.
extern QString sGUID;
// The text exchanged with every dedicated method: sent, then replaced by the server's.
extern QString Result_Str;
// Result of the last method called through the call pattern; 0 is success.
extern int iRet;

// The login state, set by the login and replaced at each shift handover.
extern QString U_Name;
extern QString Chain_ID;
extern QString Chain_Name;
extern QString Dl_Date;
// Rights strings by group; entry 0 stays empty.
extern std::array<QString, 7> Qx;

// Fixed text formats of dates and times, whatever the machine's settings.
inline constexpr char kDateFormat[] = "yyyy-MM-dd";
inline constexpr char kTimeFormat[] = "HH:mm:ss";
inline constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// The built-in server endpoint used where "SysSetup.ini" [user] leaves a key empty.
inline constexpr char kDefaultServerAddress[] = "127.0.0.1";
inline constexpr char kDefaultServerPort[] = "8013";
// The local server program, beside the client's executable.
inline constexpr char kLocalServerProgram[] = "Marovi_Zaduva_Server";

// A text value as an SQL literal: in single quotes, quotes inside doubled.
QString QuotedStr(const QString& s);
// The text as a LIKE pattern that matches only itself under escape '\' (kLikeEscape): %, _, [
// and the escape itself each get the escape before them. The one form every search builds on:
// the server's translator runs it, and on SQLite's own LIKE where the text allows.
QString likeLiteral(const QString& text);
inline constexpr char kLikeEscape[] = " escape '\\'";
// "column contains text" for text an operator typed, scanned or read from a device:
// column like '%text%' escape '\', so that "50%_[A]" finds exactly that text.
QString containsSql(const QString& column, const QString& text);
// "column begins with text", escaped in the same way: column like 'text%' escape '\'.
QString startsWithSql(const QString& column, const QString& text);

// Makes a new connection id into sGUID.
void GetGUID();
// [user] server_name and server_port of "SysSetup.ini", empty when missing; always true.
bool GetServer(QString& serverName, QString& port);
// The endpoint the start-up connection tries first: GetServer with the built-in defaults
// filling empty keys.
void startupEndpoint(QString& serverName, QString& port);
// The connection password: [user] ds_password of "SysSetup.ini", or the shipped value.
QString connectionPassword();

// (Re)connects Con1 to that endpoint and makes a new proxy; false on any failure.
bool Load_Server(const QString& HostName, const QString& port);
// The start-up connection: a connection id, the endpoint, and the server-address dialog until a
// connection stands. False only when the dialog was left without OK and the exit routine
// returned (tests); the process has ended otherwise.
bool LinkData();
// Starts the local server when [user] SoftVer is 1 or 2 and no server answers on the start-up
// endpoint, then waits 1500 ms; errors are ignored. The program is kLocalServerProgram in the
// folder (beside the executable). A server of another port, user or database on the machine
// does not count: only one that accepts this client on its endpoint does.
void Open_Server();
void Open_Server(const QString& folder, const QString& program);
// The local server serves this machine only: reached through a loopback host, it listens on
// 127.0.0.1, unless its own INI file says where to listen: kLocalServerIni where the server in
// `folder` will read it (ZADUVA_HOME when set, else folder).
QStringList localServerArguments(const QString& folder, const QString& host);
inline constexpr char kLocalServerIni[] = "Marovi_Zaduva_Server.ini";
// True when a server accepts a connection (the opening with the connection password) on that
// endpoint within the limit.
bool serverAnswers(const QString& host, const QString& port, std::chrono::milliseconds limit);
inline constexpr std::chrono::milliseconds kServerProbeLimit{1000};
// The link test every server call begins with; reconnects once, silently, with a new proxy.
bool Test_Net();
// Ends the run's login on the server as the program closes, so that its secret admits nobody
// after this; quietly, as the server may already be gone.
void endServerLogin();

// Runs a query on the server and loads its result (fields and rows) into the dataset; on any
// failure shows the call layer's message and leaves the dataset as it was.
bool Select_SQL(const QString& SQL_Str, zd::ClientDataSet& CDS_Select);
inline bool Select_SQL(const QString& SQL_Str, zd::ClientDataSet* CDS_Select)
{
    return Select_SQL(SQL_Str, *CDS_Select);
}
// Runs a statement text on the server.
bool Exec_SQL(const QString& SQL_Str);

// The call pattern of every dedicated method: hourglass, Test_Net, the call with Result_Str,
// its result into iRet, and the shared messages ("本地提示：" and a line break and the error;
// "服务器返回提示！" and Result_Str). True only for result 0; the caller's window and input
// stay as they were otherwise.
using ServerCall = std::function<int(TServerMethods1Client&)>;
bool callServer(const ServerCall& call);

// The same for one proxy operation, with Result_Str put in front of the arguments:
//     callServer(&TServerMethods1Client::Update_Users, v0)
template <typename... Params, typename... Args>
bool callServer(int (TServerMethods1Client::*method)(QString&, Params...), Args&&... args)
{
    return callServer(
        ServerCall([&](TServerMethods1Client& server) { return (server.*method)(Result_Str, args...); }));
}

// The call pattern up to the result: hourglass, Test_Net and the call with Result_Str. A local
// error is shown as "本地提示：" and a line break before it, and gives kLocalCallError (no server
// result is that low); the caller shows what the results mean. The result also lands in iRet.
inline constexpr int kLocalCallError = std::numeric_limits<int>::min();
int callServerResult(const ServerCall& call);

// The call pattern without its hourglass and message boxes, for loops that log each outcome:
// true for result 0; otherwise reason is "服务器返回提示！" and Result_Str, or "本地提示：", a line
// break and the local error ("连接服务器失败！" when the server cannot be reached).
bool callServerQuietly(const ServerCall& call, QString& reason);
// A query the same way: its result into the dataset, or false with the reason.
bool selectQuietly(const QString& SQL_Str, zd::ClientDataSet& CDS_Select, QString& reason);

// The server's start-up preparation (Update_Xtqsh) in the call pattern; its outcome does not
// stop the start-up.
void Xtcsh_Hydq();
// The date and time formats the client writes are fixed in-process (kDateFormat, kTimeFormat);
// the machine's own settings are left alone.
void SetDateFormat();
