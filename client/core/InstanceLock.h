#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running client per logon: a lock file "Marovi_Zaduva_Client.lock" in the user's runtime
// folder, held for the whole run. A lock left behind by a process that no longer runs is taken
// over; a lock is never broken for its age.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& folder = runtimeFolder());

    // False when another running process holds the lock.
    bool tryLock();
    bool isLocked() const { return locked_; }
    void unlock();
    QString path() const { return path_; }

    static QString runtimeFolder();

private:
    QString path_;
    std::unique_ptr<QLockFile> file_;
    bool locked_ = false;
};

// The program entry's guard: a second start is told "程序已经运行！" (caption "提示信息") and
// gets false.
bool acquireSingleInstance(InstanceLock& lock);
