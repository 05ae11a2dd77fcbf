#pragma once

#include "client/AllWindows.h"
#include "client/core/DM.h"
#include "client/core/ServerConnection.h"
#include "client/core/ServerTrust.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "common/ResultCodes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Currency.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupNotice.h"
#include "tests/fixtures/DirectDb.h"
#include "tests/fixtures/OperatorPacket.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"
#include "tests/fixtures/SocketIo.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zd::test {

// A text written in this UTF-8 source.
inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// An amount written as the operator types it ("12.50"); the literal must parse.
inline Currency money(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// A field value as a number: sums of money come back as Currency, which QVariant does not turn
// into one.
inline double numberOf(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
}

// The values of one text field over every row, in the dataset's order.
inline QStringList columnOf(const ClientDataSet& dataSet, const char* field)
{
    QStringList out;
    if (!dataSet.active())
        return out;
    const int at = dataSet.fieldIndex(QLatin1String(field));
    for (int r = 0; r < dataSet.recordCount(); ++r)
        out << dataSet.record(r).value(at).toString();
    return out;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The user-interface layer as a fresh process has it.
inline void resetClientUiState()
{
    resetUiState();
}

inline void resetLoginState()
{
    U_Name.clear();
    Chain_ID.clear();
    Chain_Name.clear();
    Dl_Date.clear();
    for (QString& q : Qx)
        q.clear();
    Result_Str.clear();
    iRet = 0;
}

// The texts of every message box shown since the last clearRecords.
inline QStringList messageTexts()
{
    QStringList out;
    for (const MessageBox::Record& r : MessageBox::records())
        out << r.text;
    return out;
}

// A fresh settings folder, a fresh data module, a clean user-interface layer and the program's
// own window registrations for each test; clocks run fast. Servers are made by the tests that
// need them.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetClientUiState();
        resetLoginState();
        registerAllWindows();
        // A test that expects the end of the process sets its own handler.
        setExitHandler([](int code) { ADD_FAILURE() << "the process would have ended with code " << code; });
        home = std::make_unique<SettingsHome>();
        // The test servers speak plain TCP; the TLS tests turn this off.
        setPlainWireForTests(true);
        DM = new TDM;
        _Server.reset();
        sGUID.clear();
        Clock::setFastMode(true);
    }

    void TearDown() override
    {
        _Server.reset();
        delete DM;
        DM = nullptr;
        home.reset();
        resetClientUiState();
        resetLoginState();
        // Whatever a test registered in their place goes.
        registerAllWindows();
    }

    // "SysSetup.ini" [user] pointing at this port of the loopback address.
    void pointAt(quint16 port)
    {
        home->write("SysSetup.ini", "user", "server_name", "127.0.0.1");
        home->write("SysSetup.ini", "user", "server_port", QString::number(port));
    }

    // A connection id and a connection to the server, as the start-up leaves them.
    void connectTo(const ServerProcess& server)
    {
        GetGUID();
        ASSERT_TRUE(Load_Server("127.0.0.1", QString::number(server.port()))) << server.log().toStdString();
    }

    std::unique_ptr<SettingsHome> home;
};

// czydl's results that admit the operator.
inline bool isAdmitted(int czydlResult)
{
    return czydlResult == ResultCode::Ok || czydlResult == ResultCode::AdmittedWithNotice;
}

// Logs the operator in on the current connection as the login window does: the operator list
// into CDS_Czy, czydl with the password on the server, then the login state from his row.
inline ::testing::AssertionResult logIn(const QString& name, const QString& password = QString())
{
    if (!Select_SQL(QStringLiteral("select * from Users"), *DM->CDS_Czy) ||
        !DM->CDS_Czy->locate(u"U_Name", name))
        return ::testing::AssertionFailure() << "no operator " << name.toStdString();
    QString text;
    const int result = _Server->czydl(text, name, sGUID, 0, password);
    if (!isAdmitted(result))
        return ::testing::AssertionFailure() << "czydl gave " << result << ": " << text.toStdString();
    U_Name = DM->CDS_Czy->fieldByName(u"U_Name").asString();
    Set_Czy_Qx();
    Dl_Date = Clock::now().toString(QString::fromLatin1(kDateTimeFormat));
    return ::testing::AssertionSuccess();
}

// Every login window shown from now on is answered: the name typed, the password entered and the
// login button clicked. A refused login leaves the window open, and the run ends there.
// `shown` counts the windows when given.
inline void answerLoginWith(const QString& name, const QString& password = QString(), int* shown = nullptr)
{
    ModalRun::setHandlerFor(QStringLiteral("TF_Login"), [name, password, shown](QDialog& d) {
        if (shown)
            ++*shown;
        auto* list = d.findChild<QComboBox*>(QStringLiteral("AdvComboBox1"));
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("AdvEdit1"));
        auto* button = d.findChild<QPushButton*>(QStringLiteral("RzBmpButton1"));
        ASSERT_TRUE(list && edit && button);
        list->setEditText(name);
        edit->setText(password);
        button->click();
        if (d.isVisible())
            d.reject();
    });
}

// A client test whose suite shares one server.
class SharedServerTest : public ClientTest
{
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer;
        ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static inline TestServer* server = nullptr;
};

// The same, each test starting connected to that server.
class ConnectedClientTest : public SharedServerTest
{
protected:
    void SetUp() override
    {
        SharedServerTest::SetUp();
        connectTo(*server);
    }
};

// Logs "admin" (empty password) in on the current connection through czydl, so that generic SQL
// reaches every table; the client's login state is left as it is. True when he was admitted.
inline bool loginAdmin()
{
    QString text;
    return isAdmitted(_Server->czydl(text, QStringLiteral("admin"), sGUID, 0, QString()));
}

// A real server with a fresh database for each test and a connection to it on which "admin" of
// branch "01" has logged in.
class FreshServerTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->waitReady()) << server->log().toStdString();
        connectTo(*server);
        ASSERT_TRUE(logIn(QStringLiteral("admin")));
    }
    void TearDown() override
    {
        ClientTest::TearDown();
        server.reset();
    }
    // Runs statements that must succeed. What only the server's methods may change (balances,
    // journals, stock) goes into the file itself, as earlier bookings would have left it.
    void exec(const QStringList& statements)
    {
        for (const QString& sql : statements) {
            QString text;
            const int result = _Server->Exe_SQL(text, sql);
            if (result != 0 && (text.contains(QLatin1String("kept by the server")) ||
                                text.contains(QLatin1String("by the server only")))) {
                zd::test::DirectDb(databaseFileOf(*server)).exec(sql);
                continue;
            }
            ASSERT_EQ(result, 0) << sql.toStdString() << "\n" << text.toStdString();
        }
    }
    void exec(const QString& statement) { exec(QStringList{statement}); }
    // The first value the query reads, as text; "<none>" when it reads no row.
    QString serverText(const QString& sql)
    {
        zd::ClientDataSet cds;
        EXPECT_TRUE(Select_SQL(sql, cds)) << sql.toStdString();
        return cds.isEmpty() ? QStringLiteral("<none>") : cds.field(0).asString();
    }

    std::unique_ptr<TestServer> server;
};

// An operator as Update_Users takes him; rights in the order of Qx's groups 1 to 6.
struct OperatorSpec
{
    QString name;
    QString password;
    QString chainId = QStringLiteral("01");
    QString chainName = QStringLiteral("总店");
    QStringList rights = QStringList(6, QString());
};

// Logs "admin" in on the current connection and adds the operator through Update_Users; the
// result of Update_Users, or -1 when the admin login failed.
inline int addOperator(const OperatorSpec& op)
{
    if (!loginAdmin())
        return -1;
    QString text;
    const DataPacket packet = newOperatorPacket(op.name, op.password, op.chainId, op.chainName, op.rights);
    return _Server->Update_Users(text, packet.toCbor());
}

// Polls the condition with the event loop running; false when it is still false after the limit.
bool waitUntil(const std::function<bool()>& condition, int limitMs = 10000);

// The processes of this user running that executable file.
QList<qint64> processesOf(const QString& executable);
// Kills (SIGKILL) every process of this user running that executable file.
void killProcessesOf(const QString& executable);

} // namespace zd::test
