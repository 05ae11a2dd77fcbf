/*
 * Keeps the window alive during a payment request and repeats the question while the outcome is
 * open. settlePayment() sends each request through askService(), which blocks its caller but not
 * the event loop.
 */
#include "client/payments/ServiceCall.h"

#include "client/payments/PayAttemptLog.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"

#include <QEventLoop>
#include <QThread>

zd::PayAnswer askService(const std::function<zd::PayAnswer()>& request)
{
    zd::HourglassGuard hourglass;
    zd::PayAnswer answer;
    QEventLoop loop;
    QThread* worker = QThread::create([&] { answer = request(); });
    // The loop lives in the calling thread, so quit() arrives as a queued event: a worker that
    // finishes before exec() starts still ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Input goes to the disabled controls and is dropped; paint and timers run.
    loop.exec();
    // The thread must have ended before it is deleted and before the answer it wrote is read.
    worker->wait();
    delete worker;
    return answer;
}

zd::PayAnswer settlePayment(zd::PaymentGateway& gateway, const zd::PayOrder& order, bool charge,
                            PayAttemptLog& log)
{
    // A query that fails says nothing about the charge: the payment stays unknown.
    const auto query = [&] {
        zd::PayAnswer a = askService([&] { return gateway.query(order.service, order.orderNo); });
        if (a.outcome == zd::PayOutcome::Error)
            a.outcome = zd::PayOutcome::Unknown;
        return a;
    };
    zd::PayAnswer answer = charge ? askService([&] { return gateway.pay(order); }) : query();
    // At worst this means six requests, the first and five queries, with 15 seconds of pauses
    // between them.
    for (int i = 0; answer.outcome == zd::PayOutcome::Unknown && i < kAutoQueries; ++i) {
        log.record(answer.outcome, answer.message);
        zd::Clock::delay(kQueryIntervalMs);
        answer = query();
    }
    return answer;
}

QString payMessage(const QString& lead, const QString& reason)
{
    return reason.isEmpty() ? lead : lead + u'\n' + reason;
}
