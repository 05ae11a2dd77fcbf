#pragma once

#include "common/ServerMethods.h"
#include "platform/wire/Messages.h"
#include "server/methods/CallArgs.h"
#include "server/net/CallContext.h"

#include <QHash>
#include <functional>

namespace zd::server {

// A method's work: reads and writes args, returns the result (an integer, 0 for success, or
// the text of EchoString/ReverseString). It may raise; that becomes an error answer.
using Handler = std::function<QCborValue(CallContext&, CallArgs&)>;

// Finds the method of a call, checks its parameters against the table, runs its handler and
// builds the answer. Whatever the client sends, the answer is a well-formed answer or error
// answer. Until a method gets its handler it answers 1 with a message in Result_Str.
class Dispatcher
{
public:
    // Registers one method's handler by its name without the class prefix; raises
    // std::logic_error for a name the table does not have.
    void handle(const QString& name, Handler handler);
    void handle(MethodId id, Handler handler);
    bool hasHandler(const QString& name) const { return handlers_.contains(name); }

    CallOutcome dispatch(CallContext& context, const CallRequest& call) const;

    // Result_Str of a method that has no handler yet.
    static QString notAvailableText(const QString& name);

private:
    // Runs the checked call's handler and builds its answer.
    CallOutcome run(CallContext& context, const QString& method, CallArgs& args) const;
    // What the answer carries beside the result: the parameters, a password blanked, and our keys.
    static QCborArray answerValues(const CallArgs& args);
    static QCborMap answerExtra(const CallArgs& args, const CallContext& context);
    // The outcome as it goes after a frame in pieces the call had begun and not ended: voided first.
    static CallOutcome afterStream(const CallArgs& args, CallOutcome outcome, qint64 limit);

    QHash<QString, Handler> handlers_;
};

// The handlers of each area (server/methods/<area>/), registered in the areas' order.
void registerCoreMethods(Dispatcher& dispatcher);
void registerAdminMethods(Dispatcher& dispatcher);
void registerMasterdataMethods(Dispatcher& dispatcher);
void registerMembersMethods(Dispatcher& dispatcher);
void registerCheckoutMethods(Dispatcher& dispatcher);
void registerPeripheralsMethods(Dispatcher& dispatcher);
void registerStockReportsMethods(Dispatcher& dispatcher);
void registerAllMethods(Dispatcher& dispatcher);

// The client's generic SQL (GetSearchData, Exe_SQL): calls that may run long.
bool isGenericSql(const CallRequest& call);

} // namespace zd::server
