/*
 * Runs IniFile on real files in a temporary folder, checking returned values after reads and exact
 * bytes after writes. Tables of cases drive the read, number and write tests: each case puts its
 * starting bytes on disk, opens an IniFile on that path and compares the outcome. The single tests
 * cover what a table does not show, such as two objects on one file, edits made from outside,
 * replacement by a new file, refused names and a folder that cannot be made.
 */
#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unistd.h>

using zd::IniFile;

namespace {

// The marker text makes a file that cannot be opened differ from an empty one, so a comparison
// fails with a readable message.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a void return type and leaves only this function, so the caller carries on
// after a failed open. The data is flushed when f closes at the end of the scope.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class settings_Ini : public ::testing::Test
{
protected:
    // The path is the same on each call within a test, so an older file is removed first. With
    // nullopt the path then names no file, while an empty QByteArray leaves an empty one.
    QString file(const std::optional<QByteArray>& content)
    {
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QFile::remove(path);
        if (content) {
            writeAll(path, *content);
        }
        return path;
    }
    QTemporaryDir dir;
};

struct ReadCase
{
    const char* name;
    std::optional<QByteArray> content; // nullopt: no file
    const char* section;
    const char* key;
    QString expected; // readString with default "<def>"
};

// googletest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class settings_IniRead : public settings_Ini, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(settings_IniRead, FindsValue)
{
    const ReadCase& c = GetParam();
    IniFile ini(file(c.content));
    // No case stores the default text, so an absent key ("<def>") can be told from a key with an
    // empty value ("").
    EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<def>")),
              c.expected)
        << c.name;
}

const QString kDef = QStringLiteral("<def>");

// The search goes on past the first block of a name: for c in s, the blocks [s], [t] and [S] are
// passed and 3 comes from the third. The broken header [broken does not end section s, so k=ok
// after it still counts. In the BOM string the last hex escape ends at '[' because that is not a
// hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, settings_IniRead,
    ::testing::Values(
        ReadCase{"plain", QByteArray("[user]\nserver_name=10.0.0.1\n"), "user", "server_name", "10.0.0.1"},
        ReadCase{"case of section and key", QByteArray("[User]\nServer_Name=h\n"), "USER", "server_NAME",
                 "h"},
        ReadCase{"spaces trimmed", QByteArray("[ user ]\n  k  =  v w  \n"), "user", "k", "v w"},
        ReadCase{"empty value is not the default", QByteArray("[s]\nk=\n"), "s", "k", ""},
        ReadCase{"value holding =", QByteArray("[s]\nk=a=b\n"), "s", "k", "a=b"},
        ReadCase{"duplicate key: first wins", QByteArray("[s]\nk=1\nk=2\n"), "s", "k", "1"},
        ReadCase{"duplicate section searched", QByteArray("[s]\na=1\n[t]\nb=2\n[S]\nc=3\n"), "s", "c", "3"},
        ReadCase{"key of another section", QByteArray("[s]\na=1\n[t]\nb=2\n"), "s", "b", kDef},
        ReadCase{"key before any section", QByteArray("k=1\n[s]\n"), "s", "k", kDef},
        ReadCase{"comment is not a key", QByteArray("[s]\n;k=1\n"), "s", "k", kDef},
        ReadCase{"malformed lines skipped", QByteArray("[s]\ngarbage\n[broken\n=x\nk=ok\n"), "s", "k", "ok"},
        ReadCase{"CRLF", QByteArray("[s]\r\nk=v\r\n"), "s", "k", "v"},
        ReadCase{"BOM", QByteArray("\xEF\xBB\xBF[s]\nk=v\n"), "s", "k", "v"},
        ReadCase{"UTF-8 text", QByteArray("[打印]\n标题=美容院\n"), "打印", "标题",
                 QString::fromUtf8("美容院")},
        ReadCase{"no final newline", QByteArray("[s]\nk=v"), "s", "k", "v"},
        ReadCase{"missing file", std::nullopt, "s", "k", kDef}));

struct NumberCase
{
    const char* value;
    int defaultValue;
    int expectedInt;
    bool expectedBool; // readBool with default (defaultValue != 0)
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.value;
}

class settings_IniNumber : public settings_Ini, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(settings_IniNumber, ParsesOrDefaults)
{
    const NumberCase& c = GetParam();
    IniFile ini(file("[s]\nk=" + QByteArray(c.value) + "\n"));
    EXPECT_EQ(ini.readInteger("s", "k", c.defaultValue), c.expectedInt) << c.value;
    EXPECT_EQ(ini.readBool("s", "k", c.defaultValue != 0), c.expectedBool) << c.value;
}

// A number other than 0 reads as true, so " -3 " gives -3 and true. Text that is not a whole
// decimal number gives the default: 0x10 with default 9 gives 9 and true, 3x with default 0 gives
// 0 and false. 99999999999 is beyond a 32-bit int and gives its default 4.
INSTANTIATE_TEST_SUITE_P(Cases, settings_IniNumber,
                         ::testing::Values(NumberCase{"12", 7, 12, true}, NumberCase{" -3 ", 7, -3, true},
                                           NumberCase{"0", 7, 0, false}, NumberCase{"1", 0, 1, true},
                                           NumberCase{"", 7, 7, true}, NumberCase{"", 0, 0, false},
                                           NumberCase{"abc", 0, 0, false}, NumberCase{"abc", 5, 5, true},
                                           NumberCase{"3x", 0, 0, false}, NumberCase{"0x10", 9, 9, true},
                                           NumberCase{"99999999999", 4, 4, true},
                                           NumberCase{"2147483647", 0, 2147483647, true}));

TEST_F(settings_Ini, MissingKeyGivesNumberDefaults)
{
    IniFile ini(file(std::nullopt));
    EXPECT_EQ(ini.readInteger("user", "SoftVer", 0), 0);
    EXPECT_EQ(ini.readInteger("user", "SoftVer", 8013), 8013);
    EXPECT_TRUE(ini.readBool("user", "x", true));
    EXPECT_FALSE(ini.readBool("user", "x", false));
}

struct WriteCase
{
    const char* name;
    std::optional<QByteArray> content;
    std::function<bool(IniFile&)> change;
    QByteArray expected;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class settings_IniWrite : public settings_Ini, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(settings_IniWrite, SavesAtOnce)
{
    const WriteCase& c = GetParam();
    const QString path = file(c.content);
    IniFile ini(path);
    ASSERT_TRUE(c.change(ini)) << c.name << ": " << ini.errorString().toStdString();
    // ini is still alive here, so the bytes must have been saved by the call itself and not by a
    // destructor.
    EXPECT_EQ(readAll(path), c.expected) << c.name;
}

// Replacing a value keeps the spelling and spacing of its line: 5 written to k turns "K = 1" into
// "K = 5". A new key goes before the blank line that closes its section. The two characters of
// \r\n in a value become two spaces. Deleting k also takes K=3 out of the later [S] block but
// leaves that header, while erasing a section takes its comment and blank line too.
INSTANTIATE_TEST_SUITE_P(
    Cases, settings_IniWrite,
    ::testing::Values(
        WriteCase{"replace keeps the rest",
                  QByteArray("; top\n[a]\n; note\nK = 1\nx=2\ngarbage\n\n[b]\ny=3\n"),
                  [](IniFile& f) { return f.writeString("A", "k", "5"); },
                  "; top\n[a]\n; note\nK = 5\nx=2\ngarbage\n\n[b]\ny=3\n"},
        WriteCase{"new key after the last entry of its section", QByteArray("[a]\nk=1\n\n[b]\nz=1\n"),
                  [](IniFile& f) { return f.writeString("a", "n", "2"); }, "[a]\nk=1\nn=2\n\n[b]\nz=1\n"},
        WriteCase{"new key in an empty section", QByteArray("[a]\n\n[b]\n"),
                  [](IniFile& f) { return f.writeString("a", "n", "2"); }, "[a]\nn=2\n\n[b]\n"},
        WriteCase{"new section appended", QByteArray("[a]\nk=1\n"),
                  [](IniFile& f) { return f.writeString("user", "server_port", "8013"); },
                  "[a]\nk=1\n\n[user]\nserver_port=8013\n"},
        WriteCase{"missing file created", std::nullopt,
                  [](IniFile& f) { return f.writeString("user", "server_name", "h"); },
                  "[user]\nserver_name=h\n"},
        WriteCase{"first of duplicate keys updated", QByteArray("[s]\nk=1\nk=2\n"),
                  [](IniFile& f) { return f.writeInteger("s", "k", 9); }, "[s]\nk=9\nk=2\n"},
        WriteCase{"CRLF and BOM kept", QByteArray("\xEF\xBB\xBF[s]\r\nk=1\r\n"),
                  [](IniFile& f) { return f.writeString("s", "j", "2"); },
                  "\xEF\xBB\xBF[s]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"missing final newline kept", QByteArray("[s]\nk=1"),
                  [](IniFile& f) { return f.writeString("s", "k", "2"); }, "[s]\nk=2"},
        WriteCase{"foreign bytes kept exactly", QByteArray("[s]\n\xC3\xC0\xC8\xDD=\xD4\xBA\nk=1\n"),
                  [](IniFile& f) { return f.writeString("s", "k", "2"); },
                  "[s]\n\xC3\xC0\xC8\xDD=\xD4\xBA\nk=2\n"},
        WriteCase{"Booleans as 1 and 0", QByteArray("[s]\n"),
                  [](IniFile& f) { return f.writeBool("s", "on", true) && f.writeBool("s", "off", false); },
                  "[s]\non=1\noff=0\n"},
        WriteCase{"line break in a value stored as a space", std::nullopt,
                  [](IniFile& f) { return f.writeString("s", "k", "a\r\nb"); }, "[s]\nk=a  b\n"},
        WriteCase{"UTF-8 written", std::nullopt,
                  [](IniFile& f) {
                      return f.writeString(QString::fromUtf8("打印"), "k", QString::fromUtf8("小票"));
                  },
                  "[打印]\nk=小票\n"},
        WriteCase{"delete removes every duplicate", QByteArray("[s]\nk=1\nj=2\n[S]\nK=3\n"),
                  [](IniFile& f) { return f.deleteKey("s", "k"); }, "[s]\nj=2\n[S]\n"},
        WriteCase{"erase section", QByteArray("[a]\nk=1\n; c\n\n[b]\nz=1\n"),
                  [](IniFile& f) { return f.eraseSection("A"); }, "[b]\nz=1\n"}));

TEST_F(settings_Ini, WritesThroughOtherObjectsAreNotLost)
{
    const QString path = file(QByteArray("[s]\n"));
    IniFile first(path);
    IniFile second(path);
    // This early read lets second take in the file while a is still absent. If its later write
    // started from that old text, a=1 would be gone from the final file.
    EXPECT_EQ(second.readString("s", "a"), QString());
    ASSERT_TRUE(first.writeString("s", "a", "1"));
    EXPECT_EQ(second.readString("s", "a"), QStringLiteral("1"));
    ASSERT_TRUE(second.writeString("s", "b", "2"));
    EXPECT_EQ(first.readString("s", "b"), QStringLiteral("2"));
    EXPECT_EQ(readAll(path), QByteArray("[s]\na=1\nb=2\n"));
}

TEST_F(settings_Ini, ReadsSeeEditsMadeOnDisk)
{
    const QString path = file(QByteArray("[s]\nk=1\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("s", "k", 0), 1);
    // The edit goes round ini, which has already read k=1, so 22 can come only from a new look at
    // the disk.
    writeAll(path, "[s]\nk=22\nnew=x\n");
    EXPECT_EQ(ini.readInteger("s", "k", 0), 22);
    EXPECT_EQ(ini.keys("s"), QStringList({"k", "new"}));
}

TEST_F(settings_Ini, SaveReplacesTheFileInsteadOfRewritingIt)
{
    // A reader holding the old file (here a hard link) never sees a half-written one.
    const QString path = file(QByteArray("[s]\nk=old\n"));
    const QString link = dir.filePath(QStringLiteral("old.ini"));
    // The link is a second name for the same file. Saving in place would change the text under
    // both names, while a new file put at path leaves the link with k=old.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("s", "k", "new"));
    EXPECT_EQ(readAll(link), QByteArray("[s]\nk=old\n"));
    EXPECT_EQ(readAll(path), QByteArray("[s]\nk=new\n"));
    // Only t.ini and old.ini may remain. Hidden files are counted too, so a temporary file left
    // behind would make it three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// These names would not survive being read back: a=b would become key a, ;c a comment and [x the
// start of a header, and a line break would split the entry. " s" and "k " would lose their
// spaces, as reading trims names.
TEST_F(settings_Ini, RefusesNamesThatWouldBreakTheFile)
{
    const QString path = file(QByteArray("[s]\nk=1\n"));
    IniFile ini(path);
    for (const auto& [section, key] :
         std::initializer_list<std::pair<const char*, const char*>>{{"s", "a=b"},
                                                                    {"s", ""},
                                                                    {"s", ";c"},
                                                                    {"s", "[x"},
                                                                    {"s", "a\nb"},
                                                                    {"", "k"},
                                                                    {"a]b", "k"},
                                                                    {" s", "k"},
                                                                    {"s", "k "}}) {
        EXPECT_FALSE(ini.writeString(section, key, "v")) << section << "/" << key;
        EXPECT_FALSE(ini.errorString().isEmpty());
    }
    EXPECT_EQ(readAll(path), QByteArray("[s]\nk=1\n"));
}

TEST_F(settings_Ini, ReportsAFolderThatCannotBeMade)
{
    // A plain file holds the name that the folder would need, so making the folder fails even for
    // root.
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    IniFile ini(dir.filePath(QStringLiteral("plain/t.ini")));
    EXPECT_FALSE(ini.writeString("s", "k", "v"));
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(ini.readString("s", "k", "d"), QStringLiteral("d"));
}

TEST_F(settings_Ini, ListsSectionsAndKeysOnce)
{
    // [A] and [a] count as one section under its first spelling, and x and X as one key. k0 stands
    // before the first header and is listed nowhere; z is found through A because the second block
    // is searched too.
    IniFile ini(file(QByteArray("k0=1\n[A]\nx=1\nX=2\ny=3\n[b]\n[a]\nz=4\n")));
    EXPECT_EQ(ini.sections(), QStringList({"A", "b"}));
    EXPECT_EQ(ini.keys("a"), QStringList({"x", "y", "z"}));
    EXPECT_TRUE(ini.sectionExists("B"));
    EXPECT_FALSE(ini.sectionExists("c"));
    EXPECT_TRUE(ini.valueExists("A", "Z"));
    EXPECT_FALSE(ini.valueExists("b", "x"));
}

} // namespace
