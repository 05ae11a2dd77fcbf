#include "server/methods/Dispatcher.h"

#include <stdexcept>

namespace zd::server {

namespace {

CallOutcome failed(const QString& text)
{
    return {errorAnswer(text), text};
}

bool fitsResult(ResultType type, const QCborValue& result)
{
    return type == ResultType::Text ? result.isString() : fitsType(ParamType::Integer, result);
}

} // namespace

void Dispatcher::handle(const QString& name, Handler handler)
{
    if (!findMethod(name)) {
        throw std::logic_error(QStringLiteral("%1 is not a server method").arg(name).toStdString());
    }
    handlers_.insert(name, std::move(handler));
}

void Dispatcher::handle(MethodId id, Handler handler)
{
    handle(QString::fromLatin1(serverMethods()[int(id)].name), std::move(handler));
}

QString Dispatcher::notAvailableText(const QString& name)
{
    return QStringLiteral("服务器尚未提供此功能（%1）。").arg(name);
}

CallOutcome Dispatcher::dispatch(CallContext& context, const CallRequest& call) const
{
    static const QString prefix = QString::fromLatin1(kServerClass) + u'.';
    const MethodSpec* spec =
        call.method.startsWith(prefix) ? findMethod(call.method.mid(prefix.size())) : nullptr;
    if (!spec) {
        return failed(QStringLiteral("unknown server method %1").arg(call.method));
    }
    const QString& method = call.method;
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
    QCborValue result;
    const auto handler = handlers_.constFind(spec->name);
    try {
        if (handler == handlers_.constEnd()) {
            args.setResultStr(notAvailableText(spec->name));
            result = 1;
        } else {
            result = (*handler)(context, args);
        }
    } catch (const std::exception& e) {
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
    if (spec->result == ResultType::Integer && result.toInteger() != 0) {
        failure = QStringLiteral("result %1: %2").arg(QString::number(result.toInteger()), args.resultStr());
    }
    // No answer carries a password back: the client reads only var parameters.
    QCborArray values = args.values();
    for (int i = 0; i < spec->params.size(); ++i)
        if (!spec->params[i].isVar &&
            spec->params[i].name.contains(QLatin1String("Pass"), Qt::CaseInsensitive))
            values[i] = QString();
    QCborMap extra;
    if (!args.sessionSecret().isEmpty())
        extra.insert(QLatin1String(kSessionKey), args.sessionSecret());
    if (context.session.loginLost)
        extra.insert(QLatin1String(kAdmittedKey), false);
    if (args.encodedIndex() >= 0) {
        return {{}, failure, answerFrame(values, args.encodedIndex(), args.takeEncoded(), result, extra)};
    }
    QCborMap answer = answerMessage(values, result);
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        answer.insert(it.key(), it.value());
    return {answer, failure};
}

bool isGenericSql(const CallRequest& call)
{
    // Asked of every call: the names are made once.
    static const QString search = serverMethod(QStringLiteral("GetSearchData"));
    static const QString execute = serverMethod(QStringLiteral("Exe_SQL"));
    return call.method == search || call.method == execute;
}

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
