#include "platform/wire/ClientTransport.h"

#include "RawClient.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"

#include <QCborArray>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using zd::serverMethod;
using zd::test::ServerProcess;
using zd::test::SettingsHome;
using zd::test::testServerArguments;

namespace {

const QString kPassword = QStringLiteral("pw-Slow-31");
const QString kUser = QStringLiteral("marovi-5L0W");
constexpr qint64 kMiB = 1024 * 1024;

// A client that sends many calls with large answers and reads none of them must not make the
// server hold those answers: it stops reading that client's frames until its answer is out.
TEST(server_SlowReader, UnreadAnswersAreNotQueued)
{
    constexpr int kCalls = 24;
    constexpr qint64 kText = 8 * kMiB;
    ServerProcess server(testServerArguments("@DIR@", kPassword, 2), QProcessEnvironment::systemEnvironment(),
                         1024 * kMiB);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();

    RawClient slow(server.port());
    ASSERT_TRUE(slow.connected());
    slow.sendMessage(zd::openMessage(kUser, kPassword));
    const auto opened = slow.readMessage();
    ASSERT_TRUE(opened && opened->value(QStringLiteral("ok")).toBool());

    const QString text(kText, u'x');
    const QByteArray frame = *zd::encodeFrame(zd::callMessage(serverMethod("EchoString"), {text}));
    std::atomic<int> sent{0};
    std::thread sender([&] {
        for (int i = 0; i < kCalls; ++i) {
            slow.send(frame);
            ++sent;
        }
    });

    // Until the sender is held up: the server reads no more than it has answered.
    int seen = -1;
    for (int i = 0; i < 50 && sent != seen && sent < kCalls; ++i) {
        seen = sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(sent, kCalls) << "the server took every call while no answer was read";

    // Others are served meanwhile.
    zd::ClientTransport other;
    other.open("127.0.0.1", server.port(), QStringLiteral("marovi-0THER"), kPassword);
    EXPECT_EQ(other.call(serverMethod("EchoString"), {"still served"}).result.toString(),
              QStringLiteral("still served"));

    for (int i = 0; i < kCalls; ++i) {
        const auto answer = slow.readMessage();
        ASSERT_TRUE(answer) << "answer " << i << "\n" << server.log().toStdString();
        EXPECT_EQ(answer->value(QStringLiteral("result")).toString().size(), kText) << i;
    }
    sender.join();

    EXPECT_TRUE(server.running());
#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps freed memory resident
    // Unbounded, the answers alone would have taken kCalls * 16 MiB.
    const qint64 peak = server.peakResidentBytes();
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 200 * kMiB) << peak / kMiB << " MiB";
#endif
}

// The only worker writes what the socket takes of a large answer and goes on: a client that does
// not read its answer holds no thread, so others are served meanwhile, and the answer arrives whole
// once it is read.
TEST(server_SlowReader, OneWorkerServesOthersWhileAnAnswerWaitsForItsReader)
{
    constexpr qint64 kText = 20 * kMiB;
    ServerProcess server(testServerArguments("@DIR@", kPassword, 1), QProcessEnvironment::systemEnvironment(),
                         1024 * kMiB);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    RawClient slow(server.port());
    slow.sendMessage(zd::openMessage(kUser, kPassword));
    const auto opened = slow.readMessage();
    ASSERT_TRUE(opened && opened->value(QStringLiteral("ok")).toBool());
    slow.sendMessage(zd::callMessage(serverMethod("EchoString"), {QString(kText, u'y')}));
    // Time for the worker to take the call and meet the full socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    zd::ClientTransport other;
    other.open("127.0.0.1", server.port(), QStringLiteral("marovi-0THER"), kPassword);
    for (int i = 0; i < 20; ++i) {
        const QString text = QStringLiteral("call %1").arg(i);
        ASSERT_EQ(other.call(serverMethod("EchoString"), {text}).result.toString(), text)
            << server.log().toStdString();
    }

    const auto answer = slow.readMessage();
    ASSERT_TRUE(answer) << server.log().toStdString();
    const QString echoed = answer->value(QStringLiteral("result")).toString();
    EXPECT_EQ(echoed.size(), kText);
    EXPECT_EQ(echoed.count(u'y'), kText);
}

// A client that goes away while its call runs, or while its answer waits for room in the socket,
// leaves nothing behind: its connection id and its place among its address's connections are free
// again, and the server goes on.
TEST(server_SlowReader, ClientGoneDuringItsCallLeavesNothingHeld)
{
    SettingsHome home;
    home.write(QStringLiteral("Marovi_Zaduva_Server.ini"), "server", "peer_connections", "2");
    ServerProcess server(testServerArguments("@DIR@", kPassword, 1), QProcessEnvironment::systemEnvironment(),
                         1024 * kMiB);
    ASSERT_TRUE(server.waitReady()) << server.log().toStdString();
    const QByteArray call =
        *zd::encodeFrame(zd::callMessage(serverMethod("EchoString"), {QString(16 * kMiB, u'z')}));
    // A new connection with that id, opened; the server counts a closed one until it has read
    // its end, so a refusal is tried again a few times.
    const auto opened = [&](const QString& id) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto raw = std::make_unique<RawClient>(server.port());
            raw->sendMessage(zd::openMessage(id, kPassword));
            const auto answer = raw->readMessage();
            if (answer && answer->value(QStringLiteral("ok")).toBool())
                return raw;
            QThread::msleep(50);
        }
        return std::unique_ptr<RawClient>();
    };
    struct Case
    {
        const char* when;
        int waitMs; // after the calls went, before the close
    };
    for (const Case c : {Case{"while its call runs", 0}, Case{"while its answer waits", 400}}) {
        SCOPED_TRACE(c.when);
        {
            std::unique_ptr<RawClient> gone = opened(kUser);
            ASSERT_TRUE(gone);
            // The next call begun behind it: the server reads no more until the answer is out.
            gone->send(call);
            gone->send(call.left(64 * 1024));
            std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
        } // closed with its answer unread
        // Both places of the address are free again, its connection id too.
        std::unique_ptr<RawClient> again = opened(kUser);
        ASSERT_TRUE(again) << server.log().toStdString();
        std::unique_ptr<RawClient> second = opened(QStringLiteral("marovi-5EC0ND"));
        ASSERT_TRUE(second) << server.log().toStdString();
        // The address has both its places in use now: a third is refused.
        RawClient third(server.port());
        EXPECT_TRUE(third.closedByServer());
        again->sendMessage(zd::callMessage(serverMethod("EchoString"), {QStringLiteral("back")}));
        const auto answer = again->readMessage();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value(QStringLiteral("result")).toString(), QStringLiteral("back"));
    }
    EXPECT_TRUE(server.running());
}

} // namespace
