/*
 * Sends raw print jobs to a CUPS queue and lists the queues there are. openCupsQueue connects,
 * checks that the queue exists and hands the connection to a CupsPrinter, which from then on
 * closes it. Within a document m_job carries the state: doBegin sets it, doWrite streams bytes
 * over the same connection, and doEnd or a cancel puts it back to 0. The order begin, write, end
 * matters because the document is one HTTP request kept open across those calls.
 */
#include "platform/devices/RawPrinterBackends.h"

#include <cups/cups.h>

namespace zd::rawprinter {

namespace {

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// One job on the queue: created by beginDocument, sent as one raw document, closed by
// endDocument. The connection to the scheduler is our own, so each printer is independent.
class CupsPrinter : public RawPrinter
{
public:
    CupsPrinter(const QString& name, http_t* http) : RawPrinter(name), m_http(http), m_queue(name.toUtf8()) {}
    ~CupsPrinter() override
    {
        // A cancel goes over m_http, so the connection must be closed last.
        abandonOpenDocument();
        httpClose(m_http);
    }

protected:
    bool doBegin(const QString& title) override
    {
        const QByteArray jobTitle = title.toUtf8();
        m_job = cupsCreateJob(m_http, m_queue.constData(), jobTitle.constData(), 0, nullptr);
        if (m_job <= 0)
            return fail(QStringLiteral("the job could not be created: ") + lastCupsError());
        // The scheduler answers "continue" when it is ready for document data; any other status
        // means no bytes may follow. The job already exists by then, so it is cancelled rather
        // than left empty on the queue.
        if (cupsStartDocument(m_http, m_queue.constData(), m_job, jobTitle.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            // Taken before cancelJob, whose own requests replace the last CUPS error.
            const QString why = lastCupsError();
            cancelJob();
            return fail(QStringLiteral("the document could not be started: ") + why);
        }
        return true;
    }

    bool doWrite(const QByteArray& bytes) override
    {
        if (cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
            return fail(QStringLiteral("sending to the queue failed: ") + lastCupsError());
        return true;
    }

    bool doEnd() override
    {
        const ipp_status_t status = cupsFinishDocument(m_http, m_queue.constData());
        // The successful IPP codes end at this one, so anything above it is a failure, while a
        // success with remarks still counts as taken.
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            const QString why = lastCupsError();
            cancelJob();
            return fail(QStringLiteral("the queue did not take the document: ") + why);
        }
        // The job now belongs to the queue; with the number cleared, a later cancelJob cannot
        // withdraw it.
        m_job = 0;
        return true;
    }

    void doAbandon() override { cancelJob(); }

private:
    void cancelJob()
    {
        if (m_job > 0) {
            // A request still being sent must end before the connection can carry the cancel.
            httpFlush(m_http);
            // The final 0 cancels the job without purging its record.
            cupsCancelJob2(m_http, m_queue.constData(), m_job, 0);
        }
        m_job = 0;
    }

    http_t* m_http;
    QByteArray m_queue;
    int m_job = 0;
};

// On failure the text is written through error unchecked, so callers must pass a valid pointer.
http_t* connectScheduler(QString* error)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                RawPrinter::kConnectTimeoutMs, nullptr);
    if (!http)
        *error = QStringLiteral("the print system cannot be reached: ") + lastCupsError();
    return http;
}

} // namespace

std::unique_ptr<RawPrinter> openCupsQueue(const QString& name, QString* error)
{
    http_t* http = connectScheduler(error);
    if (!http)
        return nullptr;
    const QByteArray queue = name.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(http, queue.constData(), nullptr);
    if (!dest) {
        httpClose(http);
        *error = QStringLiteral("no printer named ") + name;
        return nullptr;
    }
    // The lookup only proves that the queue exists; later calls go by its name.
    cupsFreeDests(1, dest);
    return std::make_unique<CupsPrinter>(name, http);
}

QStringList cupsQueueNames()
{
    QString ignored;
    http_t* http = connectScheduler(&ignored);
    if (!http)
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // An instance is a saved set of options under the same queue name, so skipping it keeps
        // that name from being listed again.
        if (!dests[i].instance)
            out << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    return out;
}

} // namespace zd::rawprinter
