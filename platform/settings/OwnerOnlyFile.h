#pragma once

#include <QByteArray>
#include <QString>

namespace zd {

// Writes all of the bytes to the descriptor and flushes them to disk; false on any failure.
bool writeAllAndSync(int fd, const char* data, qsizetype size);

// Replaces the file with `data`, readable and writable by its owner only (mode 0600): written
// whole under a temporary name in the same folder, then renamed over the old file, so a reader
// sees the old content or the new one, never part of either. False with the reason otherwise;
// the old file is then left as it was.
bool replaceOwnerOnly(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace zd
