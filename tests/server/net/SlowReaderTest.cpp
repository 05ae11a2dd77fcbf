#include "platform/wire/ClientTransport.h"

#include "RawClient.h"
#include "tests/fixtures/ServerProcess.h"

#include <QCborArray>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using zd::serverMethod;
using zd::test::ServerProcess;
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

} // namespace
