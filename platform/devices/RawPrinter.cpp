/*
 * Turns a printer name into a backend and runs the one-document state machine around it. open()
 * picks the backend by the form of the name; beginDocument(), write() and endDocument() check
 * m_state and then call the backend's doBegin(), doWrite() and doEnd(). A step out of order or a
 * failing backend moves the state to Failed, which no later step leaves.
 */
#include "platform/devices/RawPrinter.h"

#include "platform/devices/RawPrinterBackends.h"

namespace zd {

std::unique_ptr<RawPrinter> RawPrinter::open(const QString& name, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    why.clear();
    if (name.trimmed().isEmpty()) {
        why = QStringLiteral("no printer name");
        return nullptr;
    }
    if (name.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive))
        return rawprinter::openSocket(name, &why);
    // Only the empty-name test trims, so a blank before the slash makes the name a CUPS queue.
    if (name.startsWith(u'/'))
        return rawprinter::openDeviceNode(name, &why);
    return rawprinter::openCupsQueue(name, &why);
}

QStringList RawPrinter::names()
{
    return rawprinter::cupsQueueNames() + rawprinter::deviceNodeNames();
}

RawPrinter::~RawPrinter() = default;

bool RawPrinter::fail(const QString& text)
{
    m_error = text;
    return false;
}

void RawPrinter::abandonOpenDocument()
{
    if (m_state == State::Printing)
        doAbandon();
    m_state = State::Failed;
}

bool RawPrinter::failState(const QString& text)
{
    if (m_state == State::Printing)
        doAbandon();
    m_state = State::Failed;
    return fail(text);
}

bool RawPrinter::beginDocument(const QString& title)
{
    // Returning without fail() keeps the text of the first failure in errorString().
    if (m_state == State::Failed)
        return false;
    if (m_state != State::Open)
        return failState(QStringLiteral("a document was already begun on this printer"));
    // A document that did not begin is not abandoned, so doBegin() must tidy up after its own
    // failure.
    if (!doBegin(title)) {
        m_state = State::Failed;
        return false;
    }
    m_state = State::Printing;
    return true;
}

bool RawPrinter::write(const QByteArray& bytes)
{
    if (m_state == State::Failed)
        return false;
    if (m_state != State::Printing)
        return failState(QStringLiteral("no document begun"));
    if (bytes.isEmpty())
        return true;
    if (!doWrite(bytes)) {
        doAbandon();
        m_state = State::Failed;
        return false;
    }
    return true;
}

bool RawPrinter::endDocument()
{
    if (m_state == State::Failed)
        return false;
    if (m_state != State::Printing)
        return failState(QStringLiteral("no document begun"));
    // doAbandon() does not follow a failed doEnd(), so the backend has to release its resources
    // there itself.
    m_state = doEnd() ? State::Done : State::Failed;
    return m_state == State::Done;
}

} // namespace zd
