#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

namespace zd::store {

class Connection;

// When the checkpointer copies the WAL into the database file.
struct CheckpointPolicy
{
    // A passive checkpoint once the WAL holds this many pages more than the last one copied
    // (about 4 MB, where SQLite's automatic checkpoint would run).
    int passivePages = 1000;
    // A WAL this long is started again from its front: copying while the writers go on leaves a
    // tail, which a short pass then copies holding the write lock, so that the next writer starts
    // the WAL from the front (about 8 MB).
    int lockedPages = 2000;
    // No commit for this long: a truncating checkpoint leaves the WAL empty.
    std::chrono::milliseconds idle{2000};
};

struct CheckpointCounts
{
    std::uint64_t passive = 0;
    std::uint64_t locked = 0;    // of them, run holding the write lock
    double lockedMs = 0;         // how long those held it, in all
    std::uint64_t truncated = 0; // that ran to their end
    std::uint64_t fileSyncs = 0; // of the database file, outside the write lock
};

// Runs the WAL checkpoints of one database file on a thread and connection of its own, so that no
// worker's commit waits for one. The workers' connections hand theirs over with
// handCheckpointsOver. Stopping (or destroying it) runs a last truncating checkpoint.
class Checkpointer
{
public:
    explicit Checkpointer(const QString& databasePath, CheckpointPolicy policy = {});
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    void stop();
    CheckpointCounts counts() const;

    struct Run;

private:
    std::unique_ptr<Run> run_;
};

// Turns SQLite's automatic checkpoints off on a worker's connection: its commits only tell the
// file's checkpointer how long the WAL has grown. Where no checkpointer runs on the file, a commit
// that leaves the WAL past the usual length checkpoints itself, as the automatic one would.
void handCheckpointsOver(Connection& db);

} // namespace zd::store
