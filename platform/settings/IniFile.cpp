/*
 * Reads and edits an INI file as a list of raw lines, so that comments, blank lines, order and
 * spacing survive a change to one value. Lines are parsed again on every walk through
 * forEachLine(), which also tracks the current section. Reading methods call refresh(), which
 * reloads when the file's stamp has changed; writing methods call load() first, edit the lines and
 * then save(). A failed save() reloads, so an edit that did not reach the disk does not linger in
 * memory. Section and key names are compared without regard to case.
 */
#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

namespace zd {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

enum class Kind
{
    Blank,
    Comment,
    Section,
    Key,
    Other
};

// The name is that of a section or a key; the value is filled for keys alone.
struct Line
{
    Kind kind = Kind::Other;
    QString name;
    QString value;
};

Line parseLine(const QByteArray& raw)
{
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty()) {
        return {Kind::Blank, {}, {}};
    }
    // A semicolon starts a comment only at the beginning of a line; after "key=" it is part of the
    // value.
    if (text.startsWith(u';')) {
        return {Kind::Comment, {}, {}};
    }
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
            return {Kind::Other, {}, {}};
        }
        // Text after the closing bracket is ignored here but stays in the raw line.
        return {Kind::Section, text.mid(1, close - 1).trimmed(), {}};
    }
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = text.indexOf(u'=');
    const QString key = eq < 0 ? QString() : text.left(eq).trimmed();
    if (key.isEmpty()) {
        return {Kind::Other, {}, {}};
    }
    return {Kind::Key, key, text.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls visit(index, line, section) for every line; section is null before the first header.
void forEachLine(const QList<QByteArray>& lines,
                 const std::function<bool(int, const Line&, const QString*)>& visit)
{
    QString section;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line line = parseLine(lines[i]);
        // The section changes before the visit, so a header line is reported as belonging to its
        // own section. eraseSection() relies on this to remove the header too.
        if (line.kind == Kind::Section) {
            section = line.name;
            inSection = true;
        }
        if (!visit(i, line, inSection ? &section : nullptr)) {
            return;
        }
    }
}

// Removes the lines the test picks (it gets each line and the section it stands in, null before
// the first); true when it picked any.
bool removeLines(QList<QByteArray>& lines, const std::function<bool(const Line&, const QString*)>& doomed)
{
    QList<int> picked;
    forEachLine(lines, [&](int i, const Line& line, const QString* current) {
        if (doomed(line, current)) {
            picked.prepend(i);
        }
        return true;
    });
    for (int i : picked) {
        lines.removeAt(i);
    }
    return !picked.isEmpty();
}

QByteArray keyLine(const QString& key, const QString& value)
{
    return key.toUtf8() + '=' + value.toUtf8();
}

// Keeps the key as written, with its spacing around '=', and replaces only the value.
QByteArray replaceValue(const QByteArray& raw, const QString& value)
{
    // Expects a line that parsed as a key and so has an "=". "Port = 80" with value 8080 becomes
    // "Port = 8080"; anything after the old value goes too.
    qsizetype end = raw.indexOf('=') + 1;
    while (end < raw.size() && (raw[end] == ' ' || raw[end] == '\t')) {
        ++end;
    }
    return raw.left(end) + value.toUtf8();
}

QString flattened(QString value)
{
    // A line break inside a value would start a new line in the file and could be read back as
    // another key or header. "\r\n" becomes two spaces.
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

bool validSection(const QString& s)
{
    // A name must read back as it was written: parseLine() trims names and ends a section at the
    // first "]", so other names would never be found again.
    return !s.isEmpty() && s == s.trimmed() && !s.contains(u'[') && !s.contains(u']') && !s.contains(u'\n') &&
           !s.contains(u'\r');
}

bool validKey(const QString& k)
{
    // A key starting with "[" or ";" would read back as a header or a comment, and one holding "="
    // would be cut there.
    return !k.isEmpty() && k == k.trimmed() && !k.contains(u'=') && !k.contains(u'\n') &&
           !k.contains(u'\r') && !k.startsWith(u'[') && !k.startsWith(u';');
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    load();
}

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

IniFile::Stamp IniFile::stampOnDisk() const
{
    const QFileInfo info(path_);
    if (!info.exists()) {
        return {};
    }
    return {true, info.size(), info.lastModified()};
}

bool IniFile::load() const
{
    lines_.clear();
    bom_ = false;
    crlf_ = false;
    finalNewline_ = true;
    // Taken before the content is read, so a change made during the read still differs from the
    // stamp and causes a reload.
    stamp_ = stampOnDisk();
    if (!stamp_.exists) {
        // A missing file counts as an empty one, which lets the first write create it.
        return true;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read %1: %2").arg(path_, file.errorString());
        // The empty stamp differs from that of an existing file, so the next refresh() tries
        // again.
        stamp_ = {};
        return false;
    }
    QByteArray data = file.readAll();
    if (data.startsWith(kBom)) {
        bom_ = true;
        data.remove(0, kBom.size());
    }
    if (data.isEmpty()) {
        return true;
    }
    // One CRLF is enough for save() to write CRLF after all lines, so mixed endings become
    // uniform.
    crlf_ = data.contains("\r\n");
    finalNewline_ = data.endsWith('\n');
    lines_ = data.split('\n');
    if (finalNewline_) {
        // After a final newline split() yields an extra empty element: "a\nb\n" gives "a", "b" and
        // "". Kept, it would add a blank line on each save.
        lines_.removeLast();
    }
    for (QByteArray& line : lines_) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return true;
}

void IniFile::refresh() const
{
    if (stampOnDisk() != stamp_) {
        load();
    }
}

bool IniFile::save()
{
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath())) {
        error_ = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        load();
        return false;
    }
    QByteArray data;
    if (bom_) {
        data += kBom;
    }
    const QByteArray eol = crlf_ ? QByteArray("\r\n") : QByteArray("\n");
    for (int i = 0; i < lines_.size(); ++i) {
        data += lines_[i];
        if (i + 1 < lines_.size() || finalNewline_) {
            data += eol;
        }
    }
    QSaveFile file(path_);
    // QSaveFile replaces the target only on commit(), which is reached after a complete write; a
    // failure before that leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error_ = QStringLiteral("cannot write %1: %2").arg(path_, file.errorString());
        load();
        return false;
    }
    // Without the new stamp the next read would take this write for an outside change and reload.
    stamp_ = stampOnDisk();
    return true;
}

int IniFile::findKey(const QString& section, const QString& key) const
{
    int found = -1;
    forEachLine(lines_, [&](int i, const Line& line, const QString* current) {
        if (line.kind == Kind::Key && current && sameName(*current, section) && sameName(line.name, key)) {
            // The first match wins, also when the section or the key is repeated; writeString()
            // changes that same line.
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    refresh();
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : parseLine(lines_[i]).value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).toInt(&ok, 10);
    // Text that is not a whole decimal number, such as "12px", or one too large for int gives the
    // default.
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero number is true. A word such as "true" is not a number, so it gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& rawValue)
{
    if (!validSection(section) || !validKey(key)) {
        error_ = QStringLiteral("invalid section or key name: [%1] %2").arg(section, key);
        return false;
    }
    // Editing starts from the current file, so changes made by others are kept. An unreadable file
    // stops the write; going on would replace its content with the new key alone.
    if (!load()) {
        return false;
    }
    const QString value = flattened(rawValue);
    const int existing = findKey(section, key);
    if (existing >= 0) {
        lines_[existing] = replaceValue(lines_[existing], value);
        return save();
    }
    // New key: after the last non-blank line of the first section of that name.
    int insertAt = -1;
    bool inTarget = false;
    bool seenTarget = false;
    forEachLine(lines_, [&](int i, const Line& line, const QString* current) {
        if (line.kind == Kind::Section) {
            // The next header ends the search, even one that repeats the name.
            if (seenTarget) {
                return false;
            }
            inTarget = sameName(*current, section);
            seenTarget = inTarget;
            if (inTarget) {
                insertAt = i + 1;
            }
            return true;
        }
        // Skipping blanks keeps the gap before the next section: for "[A]", "x=1", "", "[B]" the
        // new key goes in at index 2, above the blank line. In a section without entries it goes
        // right under the header.
        if (inTarget && line.kind != Kind::Blank) {
            insertAt = i + 1;
        }
        return true;
    });
    if (insertAt >= 0) {
        lines_.insert(insertAt, keyLine(key, value));
        return save();
    }
    // A new section at the end is set off by one blank line, unless the file is empty or already
    // ends with one.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) {
        lines_.append(QByteArray());
    }
    lines_.append('[' + section.toUtf8() + ']');
    lines_.append(keyLine(key, value));
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    if (!load()) {
        return false;
    }
    // Removes every duplicate as well; otherwise a later line with the same key would take over as
    // the value.
    const bool removed = removeLines(lines_, [&](const Line& line, const QString* current) {
        return line.kind == Kind::Key && current && sameName(*current, section) && sameName(line.name, key);
    });
    // When nothing matched, the call succeeds without touching the file.
    return !removed || save();
}

bool IniFile::eraseSection(const QString& section)
{
    if (!load()) {
        return false;
    }
    // Takes every section of that name with its comments and blank lines, up to the next header.
    // Lines before the first header have no section and stay.
    const bool removed = removeLines(
        lines_, [&](const Line&, const QString* current) { return current && sameName(*current, section); });
    return !removed || save();
}

bool IniFile::sectionExists(const QString& section) const
{
    return sections().contains(section, Qt::CaseInsensitive);
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    refresh();
    // A key with an empty value exists too.
    return findKey(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    refresh();
    QStringList names;
    forEachLine(lines_, [&](int, const Line& line, const QString*) {
        // Repeated sections are listed once, in file order and with the spelling of the first.
        if (line.kind == Kind::Section && !names.contains(line.name, Qt::CaseInsensitive)) {
            names.append(line.name);
        }
        return true;
    });
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    refresh();
    QStringList names;
    forEachLine(lines_, [&](int, const Line& line, const QString* current) {
        // Keys of repeated sections are merged into one list, matching findKey(), which searches
        // all of them.
        if (line.kind == Kind::Key && current && sameName(*current, section) &&
            !names.contains(line.name, Qt::CaseInsensitive)) {
            names.append(line.name);
        }
        return true;
    });
    return names;
}

} // namespace zd
