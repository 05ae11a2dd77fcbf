#pragma once

#include "platform/wire/ByteChain.h"
#include "platform/wire/Frame.h"

#include <QCborMap>
#include <QString>
#include <functional>
#include <memory>

namespace zd {
struct CallRequest;
}

namespace zd::server {

// Something a worker keeps for its whole life, such as its own database connection.
class WorkerResource
{
public:
    virtual ~WorkerResource() = default;
};

// One per worker thread, made and destroyed on that thread.
struct WorkerContext
{
    int index = 0;
    QString databasePath;
    // Filled by the worker's start-up hook (the store puts its SQLite connection here).
    std::unique_ptr<WorkerResource> store;
};

// One per connection. Calls of a session run one after another, possibly on different workers,
// so a handler may read and write it without a lock.
struct SessionState
{
    quint64 id = 0; // numbered by this server run, for the log
    QString peer;   // address:port
    bool opened = false;
    QString connectionId; // the client's connection id, sent as the user of the opening
    QString operatorName; // set once an operator logs in on this connection
    // The secret the opening presented, looked up at the first call; then the hash of the login's
    // secret this connection is admitted with.
    QString presentedSecret;
    QByteArray secretHash;
    // The run had a login here or presented one, and the server no longer admits it: the
    // answers say so until the next login.
    bool loginLost = false;
    // The version of the operator list operatorName was read at; 0 before it was looked for.
    quint64 operatorsSeen = 0;
    // The client said at its opening that it takes answers as frames in pieces.
    bool takesPieces = false;
};

// Other workers a call may hand parts of its work to, such as the ranges of a long query.
class Helpers
{
public:
    virtual ~Helpers() = default;
    // How many parts could start on other workers now, within the share of long client queries.
    virtual int spare() const = 0;
    // Runs job on another worker as a long client query: at once when the share has room, else
    // when it has; the job must cope with a late start.
    virtual void run(std::function<void(WorkerContext&)> job) = 0;
};

// The connection of a call, for an answer sent while the call still runs (a frame in pieces).
class AnswerStream
{
public:
    virtual ~AnswerStream() = default;
    // Sends the bytes after those sent before, waiting a while for a full socket and keeping what it
    // does not take for the answer's end; false once the connection is broken, and from then on.
    virtual bool send(ByteChain bytes) = 0;
};

struct CallContext
{
    WorkerContext& worker;
    SessionState& session;
    // The most bytes one answer frame may carry; a handler stops building a larger one early.
    qint64 answerLimit = kDefaultAnswerLimit;
    Helpers* helpers = nullptr;     // none where the call runs outside a worker pool
    AnswerStream* stream = nullptr; // none unless the client takes answers in pieces
};

// What a call produced: the answer to send and, for the log, why it failed (empty when it did not).
// A large answer may come as its whole frame, written as it was read; `answer` is empty then.
struct CallOutcome
{
    QCborMap answer;
    QString failure;
    ByteChain frame = {};
};

using CallHandler = std::function<CallOutcome(CallContext&, const CallRequest&)>;
using WorkerInit = std::function<void(WorkerContext&)>;

} // namespace zd::server
