/*
 * Checks that a printer opened by name passes a document on byte for byte, over three routes: a
 * loopback network listener, a FIFO in place of a device node, and the queue of a real print
 * scheduler. Each route sends the sample through printAll in uneven pieces and compares what came
 * out at the other end. Other tests cover names that must not open, a peer that goes away, and the
 * order of calls: beginDocument, write, endDocument, once per opened printer.
 */
#include "platform/devices/RawPrinter.h"
#include "tests/fixtures/PrinterListener.h"
#include "tests/platform/devices/CupsScheduler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using zd::RawPrinter;
using zd::test::PrinterListener;

namespace {

// Every byte value, and more than one socket buffer, so nothing is lost, cut or translated.
QByteArray sampleDocument()
{
    QByteArray out;
    // 7 shares no factor with 256, so each run of 256 steps gives each byte value once: i = 36
    // gives 252, i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 300000; ++i)
        out.append(char(i * 7 % 256));
    return out;
}

// Prints the document in the given pieces; the first failing step's error, or "" when all held.
QString printAll(RawPrinter& printer, const QList<QByteArray>& pieces)
{
    if (!printer.beginDocument(QStringLiteral("POS_Print")))
        return QStringLiteral("begin: ") + printer.errorString();
    for (const QByteArray& piece : pieces) {
        if (!printer.write(piece))
            return QStringLiteral("write: ") + printer.errorString();
    }
    if (!printer.endDocument())
        return QStringLiteral("end: ") + printer.errorString();
    return {};
}

QList<QByteArray> inPieces(const QByteArray& bytes)
{
    // The pieces hold 1, 4096, 0 and the remaining bytes, 295903 for the plain sample. They cover
    // offsets 0, 1 to 4096 and 4097 onward without gap or overlap, and the empty one shows that
    // writing nothing succeeds and adds nothing.
    return {bytes.left(1), bytes.mid(1, 4096), QByteArray(), bytes.mid(4097)};
}

TEST(devices_RawPrinter, NetworkPrinterGetsExactlyTheBytes)
{
    PrinterListener listener;
    QString error;
    auto printer = RawPrinter::open(listener.printerName(), &error);
    ASSERT_TRUE(printer) << error.toStdString();
    const QByteArray doc = sampleDocument();
    EXPECT_EQ(printAll(*printer, inPieces(doc)), QString());
    const auto got = listener.nextDocument();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), doc.size());
    EXPECT_TRUE(*got == doc);
    EXPECT_EQ(listener.connections(), 1);
}

TEST(devices_RawPrinter, NamesThatOpenNothingSendNothing)
{
    PrinterListener listener;
    const QString port = QString::number(listener.port());
    // Three of these names carry the live listener's port, so one that was wrongly accepted would
    // show in the connection count at the end.
    const QString names[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("socket://"),
        QStringLiteral("socket://127.0.0.1:99999"),
        QStringLiteral("socket://127.0.0.1:") + port + QStringLiteral("/queue"),
        QStringLiteral("socket://127.0.0.1:") + port + QStringLiteral("?waiteof=false"),
        QStringLiteral("socket://user@127.0.0.1:") + port,
        QStringLiteral("/nonexistent/usb/lp0"),
    };
    for (const QString& name : names) {
        QString error;
        EXPECT_FALSE(RawPrinter::open(name, &error)) << name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(listener.connections(), 0);
}

TEST(devices_RawPrinter, UnreachableNetworkPrinterDoesNotOpen)
{
    quint16 port;
    {
        PrinterListener gone;
        port = gone.port();
    }
    QString error;
    EXPECT_FALSE(RawPrinter::open(QStringLiteral("socket://127.0.0.1:") + QString::number(port), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(devices_RawPrinter, ResetConnectionFailsTheDocument)
{
    PrinterListener listener(PrinterListener::Mode::ResetOnFirstBytes);
    QString error;
    auto printer = RawPrinter::open(listener.printerName(), &error);
    ASSERT_TRUE(printer) << error.toStdString();
    // More than the socket buffers hold, so the reset is seen by a write or by the end.
    QList<QByteArray> pieces;
    for (int i = 0; i < 64; ++i)
        pieces << sampleDocument();
    const QString result = printAll(*printer, pieces);
    EXPECT_FALSE(result.isEmpty());
    // Once failed, the printer stays failed.
    EXPECT_FALSE(printer->write(QByteArray("x")));
    EXPECT_FALSE(printer->endDocument());
}

TEST(devices_RawPrinter, StepsOutOfOrderFail)
{
    PrinterListener listener;
    QString error;
    auto writeFirst = RawPrinter::open(listener.printerName(), &error);
    ASSERT_TRUE(writeFirst) << error.toStdString();
    // A write before beginDocument fails, and the failure sticks: the beginDocument after it,
    // otherwise valid, is refused too.
    EXPECT_FALSE(writeFirst->write(QByteArray("x")));
    EXPECT_FALSE(writeFirst->errorString().isEmpty());
    EXPECT_FALSE(writeFirst->beginDocument(QStringLiteral("POS_Print")));
    // Closing this printer ends its connection, which the listener then hands over as an empty
    // document.
    writeFirst.reset();

    auto twice = RawPrinter::open(listener.printerName(), &error);
    ASSERT_TRUE(twice) << error.toStdString();
    EXPECT_EQ(printAll(*twice, {QByteArray("ab")}), QString());
    // An opened printer takes one document. After endDocument neither a new begin nor another
    // write is accepted, so the listener's second document stays "ab".
    EXPECT_FALSE(twice->beginDocument(QStringLiteral("POS_Print")));
    EXPECT_FALSE(twice->write(QByteArray("c")));
    twice.reset();

    const auto first = listener.nextDocument();
    const auto second = listener.nextDocument();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, QByteArray());
    EXPECT_EQ(*second, QByteArray("ab"));
}

// A FIFO stands in for /dev/usb/lp0: the same open and write calls, and a reader we control.
class devices_DeviceNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("lp0"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    }

    // Opens the FIFO for reading on another thread and the printer on this one; a reader that
    // blocks in open counts as there, so the printer opens once the reader has started.
    std::unique_ptr<RawPrinter> openWithReader(QFile& fifo)
    {
        // Opening a FIFO for reading blocks until a writer appears, so on this thread the
        // printer's open would never be reached.
        std::thread opener([&] { fifo.open(QIODevice::ReadOnly | QIODevice::Unbuffered); });
        QString error;
        std::unique_ptr<RawPrinter> printer;
        // Until the reader has entered its open, the printer's open fails, so it is tried up to
        // 200 times, 10 ms apart, about 2 seconds.
        for (int i = 0; i < 200 && !printer; ++i) {
            printer = RawPrinter::open(m_path, &error);
            if (!printer)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        opener.join();
        EXPECT_TRUE(printer) << error.toStdString();
        return printer;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(devices_DeviceNode, GetsExactlyTheBytes)
{
    QFile fifo(m_path);
    auto printer = openWithReader(fifo);
    ASSERT_TRUE(printer);
    QByteArray got;
    // The reader has to run during printing: a pipe holds far less than 300000 bytes, and with
    // nobody draining it the writes could not finish.
    std::thread reader([&] { got = fifo.readAll(); });
    const QByteArray doc = sampleDocument();
    EXPECT_EQ(printAll(*printer, inPieces(doc)), QString());
    // readAll returns only at end of file, which a FIFO gives once its writer has closed. Joining
    // before this reset would wait forever.
    printer.reset();
    reader.join();
    EXPECT_TRUE(got == doc);
}

TEST_F(devices_DeviceNode, ReaderGoneFailsWithoutEndingTheProgram)
{
    QString error;
    EXPECT_FALSE(RawPrinter::open(m_path, &error)) << "no reader yet";

    QFile fifo(m_path);
    auto printer = openWithReader(fifo);
    ASSERT_TRUE(printer);
    // With its only reader closed, a write to the FIFO raises SIGPIPE, whose default action ends
    // the process. Getting past the write below shows that this does not happen.
    fifo.close();
    ASSERT_TRUE(printer->beginDocument(QStringLiteral("POS_Print")));
    EXPECT_FALSE(printer->write(QByteArray("lost")));
    EXPECT_FALSE(printer->errorString().isEmpty());
}

TEST_F(devices_DeviceNode, OrdinaryFileIsNotAPrinter)
{
    const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QString error;
    EXPECT_FALSE(RawPrinter::open(path, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// A real scheduler with a raw queue whose device is the loopback listener.
class devices_CupsQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No silent skip: a machine set up by scripts/deps.sh has the scheduler.
        ASSERT_TRUE(m_cups.start()) << m_cups.error().toStdString();
        ASSERT_TRUE(m_cups.addRawQueue(QStringLiteral("POS58"), m_listener.printerName()))
            << m_cups.error().toStdString();
    }

    // Members are destroyed in reverse order, so the scheduler goes before the listener its queue
    // prints to.
    PrinterListener m_listener;
    zd::test::CupsScheduler m_cups;
};

TEST_F(devices_CupsQueue, RawJobReachesThePrinterUnchanged)
{
    QString error;
    auto printer = RawPrinter::open(QStringLiteral("POS58"), &error);
    ASSERT_TRUE(printer) << error.toStdString();
    // Printer commands and GBK text: a filter would have changed them.
    QByteArray doc = QByteArray("\x1b\x40\x1b\x21\x10", 5) + QByteArray::fromHex("bbe1d4b1cffbb7d1") + "\n";
    doc += sampleDocument();
    EXPECT_EQ(printAll(*printer, inPieces(doc)), QString());
    // endDocument only hands the job to the queue, and the scheduler delivers it later, hence the
    // long wait.
    const auto got = m_listener.nextDocument(60000);
    ASSERT_TRUE(got) << "the queue delivered nothing";
    EXPECT_EQ(got->size(), doc.size());
    EXPECT_TRUE(*got == doc);
}

TEST_F(devices_CupsQueue, ListsTheQueueAndRefusesUnknownNames)
{
    EXPECT_TRUE(RawPrinter::names().contains(QStringLiteral("POS58")));
    QString error;
    EXPECT_FALSE(RawPrinter::open(QStringLiteral("NoSuchQueue"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Waiting a little gives a stray job time to arrive before the connections are counted.
    EXPECT_FALSE(m_listener.nextDocument(500));
    EXPECT_EQ(m_listener.connections(), 0);
}

} // namespace
