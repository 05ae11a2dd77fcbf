#pragma once

#include "server/methods/Dispatcher.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <mutex>

namespace zd::server {

// Consecutive wrong passwords per operator (names without regard to case), in memory for the
// server's run and shared by every worker. The first kFreeFailures failures cost nothing; from
// then on each failure locks the operator for a window that starts at kFirstLock and doubles
// with every further failure up to kLongestLock. While locked nothing is checked.
class LoginLimiter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 3;
    static constexpr std::chrono::milliseconds kFirstLock{1000};
    static constexpr std::chrono::milliseconds kLongestLock{60000};

    // How long the operator must still wait at `now`; zero when he may try.
    std::chrono::milliseconds waitLeft(const QString& name, Clock::time_point now) const;
    void recordFailure(const QString& name, Clock::time_point now);
    // A right password clears the count.
    void recordSuccess(const QString& name);

    // The lock window that follows the given number of consecutive failures; zero below the limit.
    static std::chrono::milliseconds lockAfter(int failures);

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point lockedUntil;
    };
    static QString keyOf(const QString& name) { return name.toCaseFolded(); }

    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

// The limiter of this server run, used by every method that checks an operator's password.
LoginLimiter& loginLimiter();

// Result_Str of a refusal by the limiter: the whole seconds still to wait, rounded up.
QString lockedOutText(std::chrono::milliseconds wait);

// Change_Password, Get_PassEmpty and Update_Users.
void registerOperatorMethods(Dispatcher& dispatcher);

} // namespace zd::server
