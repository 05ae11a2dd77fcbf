#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace zd {

// A printer that takes bytes exactly as given (printer commands and encoded text), one document
// per opened printer. The stored name chooses the way there:
//   "socket://host[:port]"  a network printer over plain TCP, port 9100 when left out;
//   "/dev/usb/lp0"          a device node (any absolute path to a character device or a FIFO);
//   any other name          a CUPS queue, sent as a raw job.
// Every step reports failure as false with errorString(); after a failure the document is
// abandoned and every later step fails too, so nothing passes as printed that was not.
class RawPrinter
{
public:
    // Time allowed to reach the printer and for each write to be taken.
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kWriteTimeoutMs = 30000;

    // The printer of that name, or nullptr with *error when it cannot be opened: an empty or
    // unknown name, an unreachable host, a missing device. Nothing is sent by opening.
    static std::unique_ptr<RawPrinter> open(const QString& name, QString* error);
    // The printers offered on this machine: the CUPS queues, then the printer device nodes present.
    static QStringList names();

    // A document begun and not ended is cancelled where the backend can (a CUPS job), else cut off.
    virtual ~RawPrinter();
    RawPrinter(const RawPrinter&) = delete;
    RawPrinter& operator=(const RawPrinter&) = delete;

    const QString& name() const { return m_name; }
    bool beginDocument(const QString& title);
    // Every byte is taken before this returns true.
    bool write(const QByteArray& bytes);
    // True only when the whole document was handed over; the printer is closed afterwards.
    bool endDocument();
    const QString& errorString() const { return m_error; }

protected:
    explicit RawPrinter(QString name) : m_name(std::move(name)) {}

    // Each backend step; false with fail(...) when it did not happen.
    virtual bool doBegin(const QString& title) = 0;
    virtual bool doWrite(const QByteArray& bytes) = 0;
    virtual bool doEnd() = 0;
    // Drops a begun document; called once, only when it was begun and not ended.
    virtual void doAbandon() = 0;

    bool fail(const QString& text);
    // For the backends' destructors (the base one cannot reach them): drops a document still open.
    void abandonOpenDocument();

private:
    enum class State
    {
        Open,
        Printing,
        Done,
        Failed
    };
    bool failState(const QString& text);

    QString m_name;
    QString m_error;
    State m_state = State::Open;
};

} // namespace zd
