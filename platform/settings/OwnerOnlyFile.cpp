/*
 * Puts bytes on disk through raw POSIX calls, then swaps them in for an existing path by rename.
 * The temporary lies beside its target because rename works only within one filesystem, and a
 * failed step unlinks it again.
 */
#include "platform/settings/OwnerOnlyFile.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

bool writeAllAndSync(int fd, const char* data, qsizetype size)
{
    // write() may take fewer bytes than asked: of 100 bytes, a first call taking 60 leaves 40 for
    // the next.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return ::fsync(fd) == 0;
}

bool replaceOwnerOnly(const QString& path, const QByteArray& data, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + '.' + QUuid::createUuid().toByteArray(QUuid::Id128);
    const auto fail = [&](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        ::unlink(temporary.constData());
        return false;
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno);
    // The mode is set on the descriptor as well: the process's umask may only take rights away.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAllAndSync(fd, data.constData(), data.size());
    // errno is saved here because close() may overwrite it.
    const int code = errno;
    ::close(fd);
    if (!written)
        return fail(code);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

} // namespace zd
