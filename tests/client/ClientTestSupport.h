#pragma once

#include "client/core/DM.h"
#include "client/core/ServerConnection.h"
#include "client/core/U_Public.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupNotice.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"

#include <QGuiApplication>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zd::test {

inline void resetClientUiState()
{
    MessageBox::clearAnswers();
    MessageBox::clearRecords();
    MessageBox::setApplicationTitle(QString());
    ModalRun::clearHandlers();
    ModalRun::clearRecords();
    PopupNotice::clearRecords();
    Clock::setFastMode(false);
    setExitHandler({});
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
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

// A fresh settings folder, a fresh data module and a clean user-interface layer for each test;
// clocks run fast. Servers are made by the tests that need them.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetClientUiState();
        resetLoginState();
        home = std::make_unique<SettingsHome>();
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

// A port on the loopback address where nothing listens.
quint16 closedPort();

// Polls the condition with the event loop running; false when it is still false after the limit.
bool waitUntil(const std::function<bool()>& condition, int limitMs = 10000);

// Kills (SIGKILL) every process of this user running that executable file.
void killProcessesOf(const QString& executable);

} // namespace zd::test
