#pragma once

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
    bool hasHandler(const QString& name) const { return handlers_.contains(name); }

    CallOutcome dispatch(CallContext& context, const CallRequest& call) const;

    // Result_Str of a method that has no handler yet.
    static QString notAvailableText(const QString& name);

private:
    QHash<QString, Handler> handlers_;
};

// The handlers of every area, each in its own file.
void registerCoreMethods(Dispatcher& dispatcher);
void registerMasterdataMethods(Dispatcher& dispatcher);
// Packages and their items.
void registerPackagesMethods(Dispatcher& dispatcher);
void registerMembersMethods(Dispatcher& dispatcher);
void registerMemberRecordMethods(Dispatcher& dispatcher);
void registerCheckoutMethods(Dispatcher& dispatcher);
// The member prices of the bill's line entry.
void registerCheckoutPriceMethods(Dispatcher& dispatcher);
void registerPeripheralsMethods(Dispatcher& dispatcher);
void registerStockReportsMethods(Dispatcher& dispatcher);
void registerProductsMethods(Dispatcher& dispatcher);
void registerConsumptionMethods(Dispatcher& dispatcher);
void registerStaffMethods(Dispatcher& dispatcher);
void registerAllMethods(Dispatcher& dispatcher);

// The client's generic SQL (GetSearchData, Exe_SQL): calls that may run long.
bool isGenericSql(const CallRequest& call);

} // namespace zd::server
