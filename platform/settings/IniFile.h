#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zd {

// One INI file on disk. Sections and keys are matched without regard to case; the first
// occurrence of a duplicated key wins. Every write goes to disk at once through a temporary
// file that replaces the old one, so a crash leaves either the old or the new file. Lines the
// class does not change (comments, unknown or malformed lines, other encodings) are written
// back byte for byte, in their order. Reads see changes other writers made on disk.
// Not thread-safe: use one object per thread.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // A value that is not a decimal 32-bit integer gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Any non-zero integer is true; a value that is not an integer gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Each write saves the file before it returns; false (see errorString()) when it could not.
    // A line break in a value is stored as a space: the format has no way to keep it.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Names as spelled in the file, each once, in file order.
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString errorString() const { return error_; }

private:
    struct Stamp
    {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };

    Stamp stampOnDisk() const;
    bool load() const;
    void refresh() const;
    bool save();
    int findKey(const QString& section, const QString& key) const;

    QString path_;
    mutable QList<QByteArray> lines_; // without line ends
    mutable bool bom_ = false;
    mutable bool crlf_ = false;
    mutable bool finalNewline_ = true;
    mutable Stamp stamp_;
    mutable QString error_;
};

} // namespace zd
