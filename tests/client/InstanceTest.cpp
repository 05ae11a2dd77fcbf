/*
 * Checks that one runtime folder admits one client at a time, first with lock objects inside the
 * test and then with the real client program. The lock is a file in the runtime folder, so each
 * test gets a temporary folder of its own and hands it to the processes it starts. Whether a
 * client got past the lock is read from the server's log, where a connection shows as " opened by
 * ".
 */
#include "ClientTestSupport.h"

#include "client/core/InstanceLock.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

using namespace zd::test;

namespace {

// The real client program with its own settings, runtime folder and the offscreen platform.
class ClientProcess
{
public:
    // Starts the program at once; the caller then waits on the process or on the server's log.
    ClientProcess(const QString& home, const QString& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZADUVA_HOME", home);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(ZD_CLIENT_EXE));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // Runs in the child before the client program is loaded: the kernel then kills the client
        // when the test program dies, so a crashed run leaves none behind.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start();
    }
    ~ClientProcess()
    {
        // A client that has ended by itself is left alone; one still running after a failed
        // assertion is killed and waited for.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

} // namespace

class client_Instance : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
    }
    QTemporaryDir runtime;
};

TEST_F(client_Instance, SecondLockInTheSameFolderIsRefusedWithTheMessage)
{
    InstanceLock first(runtime.path());
    InstanceLock second(runtime.path());
    ASSERT_TRUE(acquireSingleInstance(first));
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(first.path(), runtime.filePath("Marovi_Zaduva_Client.lock"));
    EXPECT_TRUE(messageTexts().isEmpty());

    EXPECT_FALSE(acquireSingleInstance(second));
    ASSERT_EQ(zd::MessageBox::records().size(), 1);
    const zd::MessageBox::Record r = zd::MessageBox::records()[0];
    EXPECT_EQ(r.caption, "提示信息");
    EXPECT_EQ(r.text, "程序已经运行！");
    EXPECT_EQ(r.icon, zd::MessageBox::Icon::Information);

    // The refusal was due to the held lock alone: once it is released, the same second object gets
    // it.
    first.unlock();
    EXPECT_TRUE(second.tryLock());
}

TEST_F(client_Instance, SecondClientProgramEndsWithoutConnecting)
{
    TestServer server;
    ASSERT_TRUE(server.waitReady());
    // The settings lead to a server that is up, so a client that got past the lock would show in
    // its log.
    pointAt(server.port());
    InstanceLock held(runtime.path());
    ASSERT_TRUE(held.tryLock());

    ClientProcess second(home->folder(), runtime.path());
    ASSERT_TRUE(second.process.waitForFinished(15000)) << "a refused client ends at once";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(server.log().contains(" opened by ")) << server.log().toStdString();
}

TEST_F(client_Instance, LockOfAKilledClientDoesNotBlockTheNextStart)
{
    // The client program speaks TLS: a server with its certificate in the client's settings
    // folder, which the client trusts as its local server's.
    ServerProcess server({"--port", "0", "--db", "@DIR@/t.db", "--password",
                          QString::fromLatin1(zd::kDefaultConnectionPassword), "--workers", "2"});
    ASSERT_TRUE(server.waitReady());
    pointAt(server.port());
    // The count covers the server's whole life: 1 after the first client, 2 once the next one has
    // connected too.
    auto opened = [&] { return int(server.log().count(" opened by ")); };

    {
        ClientProcess killed(home->folder(), runtime.path());
        ASSERT_TRUE(waitUntil([&] { return opened() == 1; }, 20000)) << server.log().toStdString();
        EXPECT_TRUE(QFile::exists(runtime.filePath("Marovi_Zaduva_Client.lock")));
        InstanceLock whileRunning(runtime.path());
        EXPECT_FALSE(whileRunning.tryLock());
        // On Unix this is SIGKILL, which gives the client no chance to remove its lock file.
        killed.process.kill();
        ASSERT_TRUE(killed.process.waitForFinished(5000));
    }
    EXPECT_TRUE(QFile::exists(runtime.filePath("Marovi_Zaduva_Client.lock")))
        << "a killed process leaves its lock";

    // The lock file is still there, but the process that made it is gone, so this start has to
    // take it over.
    ClientProcess next(home->folder(), runtime.path());
    EXPECT_TRUE(waitUntil([&] { return opened() == 2; }, 20000)) << server.log().toStdString();
    // Nobody answers its login window offscreen, so that run then ends as a cancelled login does.
    ASSERT_TRUE(next.process.waitForFinished(20000));
    EXPECT_EQ(next.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.process.exitCode(), 0);
}
