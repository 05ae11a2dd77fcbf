#include "ClientTestSupport.h"

#include "platform/wire/Messages.h"
#include "tests/fixtures/DirectDb.h"

#include <QThread>

using namespace zd::test;

namespace {

class client_Relogin : public ClientTest
{
};

// When the server no longer admits the run's login, the call that learns it shows the login
// window once and, after the operator is in again, is repeated once: it lands exactly once.
TEST_F(client_Relogin, LoginWindowThenTheCallRepeatedOnce)
{
    enum class Ends
    {
        Restart,
        Idle,
    };
    const struct
    {
        const char* what;
        Ends ends;
    } cases[] = {
        {"the server restarted", Ends::Restart},
        {"the login idled out", Ends::Idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server(testServerArguments(QStringLiteral("@DIR@"),
                                                 QString::fromLatin1(zd::kDefaultConnectionPassword), 2) +
                             QStringList{"--session-idle", c.ends == Ends::Idle ? "1" : "3600"});
        ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
        _Server.reset();
        connectTo(server);
        ASSERT_TRUE(logIn(QStringLiteral("admin")));
        ASSERT_TRUE(Exec_SQL(QStringLiteral("insert into Sys_Log (U_Name, rq, nr, Chain_ID) "
                                            "values ('admin', '2026-01-01 00:00:00', 'before', '01')")));
        if (c.ends == Ends::Restart)
            ASSERT_TRUE(server.restart()) << server.log().toStdString();
        else
            QThread::msleep(2100);

        int shown = 0;
        answerLoginWith(QStringLiteral("admin"), QString(), &shown);
        EXPECT_TRUE(Exec_SQL(QStringLiteral("insert into Sys_Log (U_Name, rq, nr, Chain_ID) "
                                            "values ('admin', '2026-01-01 00:00:01', 'after', '01')")));
        EXPECT_EQ(shown, 1);
        const QList<QVariantList> landed =
            DirectDb(databaseFileOf(server))
                .rows(QStringLiteral("select count(*) from Sys_Log where nr = 'after'"));
        ASSERT_EQ(landed.size(), 1);
        EXPECT_EQ(landed[0].value(0).toInt(), 1);
        // The new login holds: the next call needs no window.
        EXPECT_TRUE(Exec_SQL(QStringLiteral("delete from Sys_Log where nr = 'before'")));
        EXPECT_EQ(shown, 1);
        zd::ModalRun::setHandlerFor(QStringLiteral("TF_Login"), nullptr);
    }
}

} // namespace
