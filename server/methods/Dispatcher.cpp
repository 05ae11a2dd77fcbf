/*
 * Turns a decoded call into its answer. dispatch() checks the name, the parameter count and the
 * types before a handler is sought, then run() calls the handler, checks what it left behind and
 * builds the answer as a map, a ready frame or the end of a streamed one. afterStream() comes last
 * and voids a stream that began but was not finished, putting a whole answer behind it. Handlers
 * must all be registered before calls arrive, since dispatching only reads the table.
 */
#include "server/methods/Dispatcher.h"

#include "platform/wire/Frame.h"
#include "server/methods/StreamedAnswer.h"

#include <stdexcept>

namespace zd::server {

namespace {

// The same text goes to the client as an error answer and into the outcome as its failure.
CallOutcome failed(const QString& text)
{
    return {errorAnswer(text), text};
}

bool fitsResult(ResultType type, const QCborValue& result)
{
    return type == ResultType::Text ? result.isString() : fitsType(ParamType::Integer, result);
}

} // namespace

// Checking the name here makes a misspelt registration fail at start-up instead of leaving a
// method that looks unprovided.
void Dispatcher::handle(const QString& name, Handler handler)
{
    if (!findMethod(name)) {
        throw std::logic_error(QStringLiteral("%1 is not a server method").arg(name).toStdString());
    }
    handlers_.insert(name, std::move(handler));
}

void Dispatcher::handle(MethodId id, Handler handler)
{
    // The enum value is the row number, so MethodId must keep the order of the serverMethods()
    // table.
    handle(QString::fromLatin1(serverMethods()[int(id)].name), std::move(handler));
}

QString Dispatcher::notAvailableText(const QString& name)
{
    return QStringLiteral("服务器尚未提供此功能（%1）。").arg(name);
}

CallOutcome Dispatcher::dispatch(CallContext& context, const CallRequest& call) const
{
    // The class name and dot are cut off before the lookup: were the class "S", then "S.Exe_SQL"
    // would be sought as "Exe_SQL". A bare "Exe_SQL" is unknown.
    static const QString prefix = QString::fromLatin1(kServerClass) + u'.';
    const MethodSpec* spec =
        call.method.startsWith(prefix) ? findMethod(call.method.mid(prefix.size())) : nullptr;
    if (!spec) {
        return failed(QStringLiteral("unknown server method %1").arg(call.method));
    }
    const QString& method = call.method;
    // Settled before the loop, so that one index serves both the table and the values, here and in
    // CallArgs.
    if (call.params.size() != spec->params.size()) {
        return failed(
            QStringLiteral("%1 takes %2 parameters, not %3")
                .arg(method, QString::number(spec->params.size()), QString::number(call.params.size())));
    }
    for (int i = 0; i < spec->params.size(); ++i) {
        const ParamSpec& p = spec->params[i];
        if (!fitsType(p.type, call.params.at(i))) {
            return failed(QStringLiteral("%1: parameter %2 (%3) must be %4, not %5")
                              .arg(method, p.name, QString::number(i), paramTypeName(p.type),
                                   describeValue(call.params.at(i))));
        }
    }

    CallArgs args(*spec, call.params, call.request);
    if (context.stream) {
        // The captured references hold because args owns both this function and the sink made by
        // it, and args lives until dispatch returns. Keeping the sink longer would leave them
        // dangling.
        args.allowStreaming([&](int index) {
            // The result comes after the parameters: the start does not depend on it.
            return std::make_shared<StreamedAnswer>(*context.stream, context.answerLimit, [&, index] {
                return answerAround(answerValues(args), index, QCborValue(0), answerExtra(args, context));
            });
        });
    }
    // afterStream takes args by reference and asks for the sink in its body, so it sees the one a
    // handler opened during run.
    return afterStream(args, run(context, call.method, args), context.answerLimit);
}

QCborArray Dispatcher::answerValues(const CallArgs& args)
{
    // No answer carries a password back: the client reads only var parameters.
    const MethodSpec& spec = args.spec();
    // Blanks a copy, so the handler's own values stay intact. The match ignores case and position:
    // "OldPass" and "password" are both emptied, while their places in the array remain.
    QCborArray values = args.values();
    for (int i = 0; i < spec.params.size(); ++i)
        if (!spec.params[i].isVar && spec.params[i].name.contains(QLatin1String("Pass"), Qt::CaseInsensitive))
            values[i] = QString();
    return values;
}

QCborMap Dispatcher::answerExtra(const CallArgs& args, const CallContext& context)
{
    // Stays empty for a call that neither opened a login nor lost one, and the answer then carries
    // no additional keys.
    QCborMap extra;
    if (!args.sessionSecret().isEmpty())
        extra.insert(QLatin1String(kSessionKey), args.sessionSecret());
    if (context.session.loginLost)
        extra.insert(QLatin1String(kAdmittedKey), false);
    return extra;
}

CallOutcome Dispatcher::run(CallContext& context, const QString& method, CallArgs& args) const
{
    const MethodSpec* spec = &args.spec();
    QCborValue result;
    const auto handler = handlers_.constFind(spec->name);
    try {
        // A method in the table without a handler is no error answer when its result is an
        // Integer: the client gets code 1 with the explanation in Result_Str, after the same
        // checks as any other answer.
        if (handler == handlers_.constEnd()) {
            args.setResultStr(notAvailableText(spec->name));
            result = 1;
        } else {
            result = (*handler)(context, args);
        }
    } catch (const std::exception& e) {
        // Faults of a handler end here as an error answer, among them the std::logic_error that
        // CallArgs raises for a wrong parameter name or type.
        return failed(QStringLiteral("%1 failed: %2").arg(method, QString::fromUtf8(e.what())));
    } catch (...) {
        return failed(QStringLiteral("%1 failed").arg(method));
    }

    // A handler that breaks the table would confuse the client's read-back: refuse its answer.
    if (!fitsResult(spec->result, result)) {
        return failed(
            QStringLiteral("%1 produced a result of the wrong type (%2)").arg(method, describeValue(result)));
    }
    for (int i = 0; i < spec->params.size(); ++i) {
        if (!fitsType(spec->params[i].type, args.values().at(i))) {
            return failed(QStringLiteral("%1 left parameter %2 with the wrong type (%3)")
                              .arg(method, spec->params[i].name, describeValue(args.values().at(i))));
        }
    }
    QString failure;
    // A nonzero code is noted as the failure, yet the answer still goes out in its normal form
    // with all parameters. Such a method must have a Result_Str parameter, because it is read
    // outside the try above.
    if (spec->result == ResultType::Integer && result.toInteger() != 0) {
        failure = QStringLiteral("result %1: %2").arg(QString::number(result.toInteger()), args.resultStr());
    }
    const QCborArray values = answerValues(args);
    const QCborMap extra = answerExtra(args, context);
    StreamedAnswer* streamed = args.streamed();
    // Empty bytes set for the streamed parameter are the handler's sign that the sink received the
    // whole value. After a refusal the encoded index is -1, so the call falls through to an
    // ordinary answer.
    if (streamed && streamed->begun() && args.encodedIndex() == args.streamedIndex() &&
        args.encodedSize() == 0) {
        // The value went as pieces: the end follows them, unless the answer's start has changed.
        AnswerAround now = answerAround(values, args.streamedIndex(), result, extra);
        // The start has already been sent and cannot be corrected. Had a handler changed a value
        // in it afterwards, the client would read the old one, so the call fails instead.
        if (!streamed->ended() || now.start != streamed->startSent())
            return failed(QStringLiteral("%1 could not send its answer").arg(method));
        if (std::optional<ByteChain> rest = streamed->finish(std::move(now.end)))
            return {{}, failure, std::move(*rest)};
        return failed(overFrameLimitText(context.answerLimit));
    }
    if (args.encodedIndex() >= 0) {
        // The answer map stays empty when a frame is given; afterStream tells the two forms apart
        // by whether the frame is empty.
        return {{}, failure, answerFrame(values, args.encodedIndex(), args.takeEncoded(), result, extra)};
    }
    QCborMap answer = answerMessage(values, result);
    // The framed answers were handed these keys directly; the map gets them here, so every form
    // carries the same ones.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        answer.insert(it.key(), it.value());
    return {answer, failure};
}

CallOutcome Dispatcher::afterStream(const CallArgs& args, CallOutcome outcome, qint64 limit)
{
    const StreamedAnswer* streamed = args.streamed();
    // Nothing to undo when no piece was sent or the streamed frame was completed.
    if (!streamed || !streamed->begun() || streamed->finished())
        return outcome;
    // What went of a frame in pieces is void; this answer follows as a frame of its own.
    ByteChain frame(PiecesWriter::voided());
    // An answer still in map form has to be encoded here, because it must stand behind the voiding
    // bytes in one chain. If it exceeds the limit, a short error answer takes its place.
    if (outcome.frame.isEmpty()) {
        std::optional<QByteArray> whole = encodeFrame(outcome.answer, limit);
        if (!whole)
            whole = encodeFrame(errorAnswer(overFrameLimitText(limit)));
        frame.append(std::move(*whole));
    } else {
        for (const QByteArray& piece : outcome.frame.pieces())
            frame.append(piece);
    }
    // The chain now holds everything to send, so the map is cleared; the failure text is left as
    // it was.
    outcome.answer = QCborMap();
    outcome.frame = std::move(frame);
    return outcome;
}

// Compares the full name exactly as the client sent it. main hands this to the server as the test
// for limited calls.
bool isGenericSql(const CallRequest& call)
{
    // Asked of every call: the names are made once.
    static const QString search = serverMethod(QStringLiteral("GetSearchData"));
    static const QString execute = serverMethod(QStringLiteral("Exe_SQL"));
    return call.method == search || call.method == execute;
}

// main calls this before the server starts. An exception from a registration is not caught there,
// so a name outside the method table ends the program at once.
void registerAllMethods(Dispatcher& dispatcher)
{
    registerCoreMethods(dispatcher);
    registerAdminMethods(dispatcher);
    registerMasterdataMethods(dispatcher);
    registerMembersMethods(dispatcher);
    registerCheckoutMethods(dispatcher);
    registerPeripheralsMethods(dispatcher);
    registerStockReportsMethods(dispatcher);
}

} // namespace zd::server
