/*
 * Connects the client to its server and runs queries and server methods over that connection. At
 * start-up LinkData makes the connection id, then Load_Server opens DM->Con1 with it and puts a
 * proxy into _Server. A call first passes Test_Net, which reconnects if needed, then runs on the
 * proxy and leaves its result in iRet and the server's text in Result_Str, from which messages are
 * built. Select_SQL and callServerResult show local errors and offer a new login, while the quiet
 * pair hands the reason back. DM and its Con1 must exist before connecting.
 */
#include "client/core/U_Public.h"

#include "client/core/DM.h"
#include "client/core/ServerConnection.h"
#include "client/core/TF_Popedom.h"
#include "client/core/TF_Set_Data.h"
#include "client/core/TForm1.h"
#include "client/core/U_Login.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/wire/Messages.h"
#include "platform/wire/WireError.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>

ServerProxyRef _Server;
QString sGUID;
QString Result_Str;
int iRet = 0;

QString U_Name;
QString Chain_ID;
QString Chain_Name;
QString Dl_Date;
std::array<QString, 7> Qx;

namespace {

zd::IniFile sysSetup()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
}

// WireError and ServerError carry their text as a QString and are tried first; what() of other
// exceptions is read as UTF-8.
QString errorText(const std::exception& e)
{
    if (const auto* w = dynamic_cast<const zd::WireError*>(&e)) {
        return w->message();
    }
    if (const auto* s = dynamic_cast<const zd::ServerError*>(&e)) {
        return s->message();
    }
    return QString::fromUtf8(e.what());
}

// Throws instead of showing the message, so that the catch block of the calling routine handles it
// like any other local error.
[[noreturn]] void linkFailed()
{
    throw zd::WireError(QStringLiteral("连接服务器失败！"));
}

void showLocalError(const QString& message)
{
    zd::MessageBox::showMessage(QStringLiteral("本地提示：\n") + message);
}

// Reads Result_Str as it stands, so it must run before another server call replaces the text.
void showServerError()
{
    zd::MessageBox::showMessage(QStringLiteral("服务器返回提示！") + Result_Str);
}

void makeProxy()
{
    _Server.reset(std::make_shared<TServerMethods1Client>(DM->Con1));
}

// "marovi-" and 32 upper-case hex digits.
QString newConnectionId()
{
    // Id128 gives the digits without braces or hyphens. toUpper applies to the digits alone, so
    // the prefix stays lower-case.
    return QStringLiteral("marovi-") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

} // namespace

std::shared_ptr<TServerMethods1Client> ServerProxyRef::get() const
{
    // The lock covers only the copying of the pointer; the server call itself runs outside it, so
    // a long call does not block reset.
    std::lock_guard lock(m_mutex);
    return m_proxy;
}

std::shared_ptr<TServerMethods1Client> ServerProxyRef::operator->() const
{
    std::shared_ptr<TServerMethods1Client> proxy = get();
    if (!proxy) {
        throw zd::WireError(QStringLiteral("not connected to the server"));
    }
    // The returned pointer lives until the end of the caller's full expression, which keeps the
    // proxy alive through a call such as _Server->EchoString even if reset runs meanwhile.
    return proxy;
}

void ServerProxyRef::reset(std::shared_ptr<TServerMethods1Client> proxy)
{
    std::lock_guard lock(m_mutex);
    m_proxy = std::move(proxy);
}

QString QuotedStr(const QString& s)
{
    QString out = s;
    // O'Brien becomes 'O''Brien'; an empty text gives two quotes, a valid empty literal.
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString likeLiteral(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    for (const QChar c : text) {
        // 50%_[A] becomes 50\%\_\[A]. The closing bracket needs no escape, since it has no special
        // meaning without an open one.
        if (c == u'%' || c == u'_' || c == u'[' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

QString containsSql(const QString& column, const QString& text)
{
    // The order matters: the text is escaped first, so the outer % signs remain wildcards, and
    // quotes are doubled last. Column Name with a'b% gives Name like '%a''b\%%' escape '\'. The
    // column goes in unchanged and must be a plain SQL name or expression.
    return column + QStringLiteral(" like ") + QuotedStr(u'%' + likeLiteral(text) + u'%') +
           QString::fromLatin1(kLikeEscape);
}

QString startsWithSql(const QString& column, const QString& text)
{
    return column + QStringLiteral(" like ") + QuotedStr(likeLiteral(text) + u'%') +
           QString::fromLatin1(kLikeEscape);
}

void GetGUID()
{
    sGUID = newConnectionId();
}

bool GetServer(QString& serverName, QString& port)
{
    const zd::IniFile ini = sysSetup();
    serverName = ini.readString(zd::SettingsDir::kUserSection, QStringLiteral("server_name"));
    port = ini.readString(zd::SettingsDir::kUserSection, QStringLiteral("server_port"));
    return true;
}

void startupEndpoint(QString& serverName, QString& port)
{
    GetServer(serverName, port);
    // Each key falls back by itself: a set server_name with an empty server_port keeps that name
    // and takes port 8013.
    if (serverName.isEmpty()) {
        serverName = QString::fromLatin1(kDefaultServerAddress);
    }
    if (port.isEmpty()) {
        port = QString::fromLatin1(kDefaultServerPort);
    }
}

QString connectionPassword()
{
    return sysSetup().readString(zd::SettingsDir::kUserSection, QStringLiteral("ds_password"),
                                 QString::fromLatin1(zd::kDefaultConnectionPassword));
}

bool Load_Server(const QString& HostName, const QString& port)
{
    try {
        DM->Con1->close();
        // Emptied before the attempt, so a failed connection leaves no proxy of the earlier
        // endpoint behind. sGUID must already be set, as setParams passes it on.
        _Server.reset();
        DM->Con1->setParams(HostName, port, sGUID, connectionPassword());
        DM->Con1->open();
        if (!DM->Con1->connected()) {
            return false;
        }
        makeProxy();
        return true;
    } catch (const zd::TrustRefused& e) {
        // A server that may not be the shop's: the operator must know, not just retype the address.
        showLocalError(e.message());
        return false;
    } catch (...) {
        return false;
    }
}

bool LinkData()
{
    // Made once before the loop, so every retry from the dialog connects under the same id.
    GetGUID();
    QString serverName;
    QString port;
    startupEndpoint(serverName, port);
    while (!Load_Server(serverName, port)) {
        TF_Set_Data dialog;
        dialog.Edit1->setText(serverName);
        dialog.Edit2->setText(port);
        if (zd::execModal(dialog) != QDialog::Accepted) {
            // The dialog has ended the process; only a test's exit routine comes back here.
            return false;
        }
        // The typed values are used as they are after trimming; the built-in defaults are not
        // applied again to a field left blank.
        serverName = dialog.Edit1->text().trimmed();
        port = dialog.Edit2->text().trimmed();
    }
    return true;
}

QStringList localServerArguments(const QString& folder, const QString& host)
{
    in_addr v4{};
    in6_addr v6{};
    const QByteArray text = host.trimmed().toLatin1();
    // Only the name localhost and numeric addresses count; other names are not resolved. For IPv4,
    // ntohl puts the first octet in the top 8 bits, so the whole 127 block passes. Each address is
    // read only after inet_pton returned 1.
    const bool loopback =
        host.trimmed().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        (::inet_pton(AF_INET, text.constData(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
        (::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
    // Where the server it starts will read its settings.
    const zd::IniFile serverIni(
        QDir(zd::SettingsDir::folderOf(folder)).filePath(QString::fromLatin1(kLocalServerIni)));
    if (!loopback || serverIni.valueExists(QStringLiteral("server"), QStringLiteral("listen")))
        return {};
    // Returned only for a loopback host without a listen key; in the other cases the empty list
    // leaves the choice to the server.
    return {QStringLiteral("--listen"), QStringLiteral("127.0.0.1")};
}

void Open_Server()
{
    Open_Server(QCoreApplication::applicationDirPath(), QString::fromLatin1(kLocalServerProgram));
}

void Open_Server(const QString& folder, const QString& program)
{
    try {
        const int softVer =
            sysSetup().readInteger(zd::SettingsDir::kUserSection, QStringLiteral("SoftVer"), 0);
        // A missing SoftVer reads as 0 and returns here, before any probe delays the start.
        if (softVer != 1 && softVer != 2) {
            return;
        }
        QString host;
        QString port;
        startupEndpoint(host, port);
        if (serverAnswers(host, port, kServerProbeLimit)) {
            return;
        }
        // Detached, so the server keeps running after this client exits; the folder is also its
        // working directory.
        QProcess::startDetached(QDir(folder).absoluteFilePath(program), localServerArguments(folder, host),
                                folder);
        zd::Clock::delay(1500);
    } catch (...) {
        // A missing or failing local server shows up as a failed connection next.
    }
}

bool serverAnswers(const QString& host, const QString& port, std::chrono::milliseconds limit)
{
    // A connection id of its own: the probe is not this run's registration.
    ServerConnection probe;
    probe.setParams(host, port, newConnectionId(), connectionPassword());
    // Must precede open, the step it limits.
    probe.transport().setConnectTimeout(limit);
    try {
        probe.open();
        probe.close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Test_Net()
{
    try {
        // Without a proxy, operator-> throws here, so a missing connection takes the same path as
        // a broken one: on to the reconnect below.
        _Server->EchoString(QString());
        return true;
    } catch (...) {
    }
    try {
        DM->Con1->close();
        // Reopens with the parameters last given to setParams; the old proxy is replaced only once
        // open has succeeded.
        DM->Con1->open();
        makeProxy();
        return true;
    } catch (...) {
        return false;
    }
}

void endServerLogin()
{
    if (!_Server || !DM || !DM->Con1 || !DM->Con1->connected())
        return;
    try {
        QString text;
        _Server->Logout(text);
    } catch (const std::exception&) {
        // Closing all the same: the server ends the login when it restarts or the login idles.
    }
    // Reached after a failed Logout too, so the local session is dropped either way.
    DM->Con1->forgetSession();
}

namespace {

// After an answer that says the server no longer admits this run's login (it ended idle, the
// server restarted, the password changed): the login window, on the user-interface thread and
// never from within itself. True once an operator has logged in again, so that the caller repeats
// its call.
bool loggedInAgain(zd::HourglassGuard& hourglass)
{
    if (!DM || !DM->Con1 || !DM->Con1->takeNotAdmitted()) {
        return false;
    }
    // In these cases the login window cannot be opened, and the caller goes on with the result it
    // already has.
    if (loginWindowShown() || !hasLoginWindow() ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return false;
    }
    // The normal cursor must be back before the operator works in the login window.
    hourglass.restore();
    // Stays false unless U_Login sets it, so leaving the window without a login means no repeat.
    bool jbzt = false;
    U_Login(0, jbzt);
    return jbzt;
}

} // namespace

bool Select_SQL(const QString& SQL_Str, zd::ClientDataSet& CDS_Select)
{
    zd::HourglassGuard hourglass;
    // The packet's bytes go straight into the dataset's rows, without a value tree between.
    zd::EncodedValue v1;
    try {
        if (!Test_Net()) {
            linkFailed();
        }
        iRet = _Server->GetSearchData(Result_Str, SQL_Str, v1);
        if (loggedInAgain(hourglass)) {
            // Repeated once at most; the second result goes to the check below whatever it is.
            iRet = _Server->GetSearchData(Result_Str, SQL_Str, v1);
        }
    } catch (const std::exception& e) {
        hourglass.restore();
        showLocalError(errorText(e));
        return false;
    }
    if (iRet != 0) {
        hourglass.restore();
        showServerError();
        return false;
    }
    try {
        // The index is cleared before loading because the new packet may have other fields than
        // the one it was named for.
        CDS_Select.setIndexName(QString());
        CDS_Select.loadPacketBytes(v1.bytes());
    } catch (const std::exception& e) {
        hourglass.restore();
        showLocalError(errorText(e));
        return false;
    }
    return true;
}

bool Exec_SQL(const QString& SQL_Str)
{
    return callServer(&TServerMethods1Client::Exe_SQL, SQL_Str);
}

// The call may run twice, the second time after a new login, so whatever it captures must still be
// valid and usable then.
int callServerResult(const ServerCall& call)
{
    zd::HourglassGuard hourglass;
    try {
        if (!Test_Net()) {
            linkFailed();
        }
        // One holder for the whole routine: a reset of _Server during the call cannot destroy the
        // proxy in use.
        const std::shared_ptr<TServerMethods1Client> server = _Server.get();
        if (!server) {
            linkFailed();
        }
        iRet = call(*server);
        if (loggedInAgain(hourglass)) {
            iRet = call(*server);
        }
        return iRet;
    } catch (const std::exception& e) {
        // Set here as well, so iRet does not keep the result of an earlier call.
        iRet = kLocalCallError;
        hourglass.restore();
        showLocalError(errorText(e));
        return kLocalCallError;
    }
}

bool callServer(const ServerCall& call)
{
    const int result = callServerResult(call);
    // The local error has already been shown, so only a server result such as 5 leads to a message
    // here.
    if (result == kLocalCallError) {
        return false;
    }
    if (result != 0) {
        showServerError();
        return false;
    }
    return true;
}

// Opens no login window: a refused login comes back like any other failure. It still writes iRet,
// and Result_Str through the call; reason is left untouched on success.
bool callServerQuietly(const ServerCall& call, QString& reason)
{
    try {
        if (!Test_Net()) {
            linkFailed();
        }
        const std::shared_ptr<TServerMethods1Client> server = _Server.get();
        if (!server) {
            linkFailed();
        }
        iRet = call(*server);
    } catch (const std::exception& e) {
        iRet = kLocalCallError;
        reason = QStringLiteral("本地提示：\n") + errorText(e);
        return false;
    }
    if (iRet != 0) {
        reason = QStringLiteral("服务器返回提示！") + Result_Str;
        return false;
    }
    return true;
}

bool selectQuietly(const QString& SQL_Str, zd::ClientDataSet& CDS_Select, QString& reason)
{
    zd::EncodedValue v1;
    if (!callServerQuietly(
            [&](TServerMethods1Client& server) { return server.GetSearchData(Result_Str, SQL_Str, v1); },
            reason)) {
        return false;
    }
    try {
        CDS_Select.setIndexName(QString());
        CDS_Select.loadPacketBytes(v1.bytes());
    } catch (const std::exception& e) {
        // The server call has succeeded by now, so iRet is 0 although the function fails; callers
        // must go by the returned value.
        reason = QStringLiteral("本地提示：\n") + errorText(e);
        return false;
    }
    return true;
}

void Xtcsh_Hydq()
{
    // The result is dropped, but callServer has shown a message if it failed.
    callServer(&TServerMethods1Client::Update_Xtqsh);
}

void SetDateFormat() {}
