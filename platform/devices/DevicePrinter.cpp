#include "platform/devices/RawPrinterBackends.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::rawprinter {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A device or FIFO whose reader is gone raises SIGPIPE on write, which would end the program: the
// signal is held for this thread while writing and a pending one is taken away afterwards, so the
// write fails with EPIPE instead.
class HeldSigpipe
{
public:
    HeldSigpipe()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~HeldSigpipe()
    {
        if (!m_wasPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

// Writes through a non-blocking descriptor, so a printer that stops taking bytes (no paper, no
// reader on a FIFO) ends the document with an error after the time limit instead of hanging.
class DevicePrinter : public RawPrinter
{
public:
    DevicePrinter(const QString& name, int fd) : RawPrinter(name), m_fd(fd) {}
    ~DevicePrinter() override
    {
        abandonOpenDocument();
        closeDevice();
    }

protected:
    bool doBegin(const QString&) override { return true; }

    bool doWrite(const QByteArray& bytes) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        const HeldSigpipe held;
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n > 0) {
                data += n;
                left -= n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(QStringLiteral("writing to the printer failed: ") + systemError(errno));
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (wait <= 0)
                return fail(QStringLiteral("the printer took no bytes in time"));
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, int(wait)) < 0 && errno != EINTR)
                return fail(QStringLiteral("waiting for the printer failed: ") + systemError(errno));
            if (p.revents & (POLLERR | POLLHUP))
                return fail(QStringLiteral("the printer closed the connection"));
        }
        return true;
    }

    bool doEnd() override
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return fail(QStringLiteral("closing the printer failed: ") + systemError(errno));
        return true;
    }

    void doAbandon() override { closeDevice(); }

private:
    void closeDevice()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

} // namespace

std::unique_ptr<RawPrinter> openDeviceNode(const QString& name, QString* error)
{
    const QByteArray path = QFile::encodeName(name);
    // O_NONBLOCK: opening a FIFO without a reader fails at once instead of waiting for one.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(name, systemError(errno));
        return nullptr;
    }
    // Only devices and FIFOs: a misspelt name must not overwrite an ordinary file.
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a printer device").arg(name);
        return nullptr;
    }
    return std::make_unique<DevicePrinter>(name, fd);
}

QStringList deviceNodeNames()
{
    QStringList out;
    const QDir usb(QStringLiteral("/dev/usb"));
    for (const QString& entry : usb.entryList({QStringLiteral("lp*")}, QDir::System, QDir::Name))
        out << usb.filePath(entry);
    return out;
}

} // namespace zd::rawprinter
