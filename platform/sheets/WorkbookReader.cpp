/*
 * Reads spreadsheets in two formats, the binary one through freexl and the zipped XML one through
 * libzip, and gives their cells as text. open() picks the format from the file's first bytes,
 * builds the matching Book and loads sheet 0. selectSheet() pulls one sheet out of the Book
 * through a callback and holds it in memory, where cellText() looks cells up. A Book is kept only
 * after its own open() succeeded, so readSheet() can count on the handle and the sheet names.
 * Error texts pass up through QString references and end in m_error.
 */
#include "platform/sheets/WorkbookReader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>

namespace zd {

namespace {

// The largest sheet a spreadsheet program makes.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// A spreadsheet shows 15 significant digits: 0.1+0.2 is "0.3", a 13-digit barcode stays whole.
QString numberText(double value)
{
    // The bound keeps the cast to qint64 in range. From 1e15 on, 'g' with 15 digits turns to an
    // exponent, so 1e15 reads 1e+15.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// ---- .xls through freexl -------------------------------------------------------------------

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法读取");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有EXCEL工作簿");
    default:
        return QStringLiteral("工作簿已损坏或不是EXCEL文件（错误 ") + QString::number(code) + u')';
    }
}

// Holds the freexl handle for its whole life, because cells are fetched from it at each
// readSheet().
class XlsBook : public WorkbookReader::Book
{
public:
    ~XlsBook() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool open(const QString& path, QString& error)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            // Drops whatever a failed open may have left, so the destructor does not close a
            // workbook that was never opened.
            m_handle = nullptr;
            error = freexlError(rc);
            return false;
        }
        unsigned int info = 0;
        // Asked before the sheets are listed, so that the user is told of the password and not of
        // some later read error. The early return leaves the handle to the destructor.
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
            info == FREEXL_BIFF_OBFUSCATED) {
            error = QStringLiteral("工作簿有密码保护，不能读取");
            return false;
        }
        unsigned int sheets = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
            error = QStringLiteral("工作簿中没有工作表");
            return false;
        }
        // freexl takes the index as an unsigned short, so the loop ends at 0xFFFF before the cast
        // could wrap back to sheet 0. A sheet without a name still gets an entry: its position in
        // m_names is the index readSheet() hands to freexl.
        for (unsigned int i = 0; i < sheets && i <= 0xFFFF; ++i) {
            const char* name = nullptr;
            freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
            m_names << QString::fromUtf8(name ? name : "");
        }
        return true;
    }

    QStringList sheetNames() const override { return m_names; }

    bool readSheet(int index, const CellSink& cell, QString& error) override
    {
        // The dimensions and cell calls below refer to the active worksheet, so the selection has
        // to come first.
        int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
        if (rc != FREEXL_OK) {
            error = freexlError(rc);
            return false;
        }
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRows); ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(m_handle, r, c, &value);
                if (rc != FREEXL_OK) {
                    error = freexlError(rc);
                    return false;
                }
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell(int(r), c, QString::number(value.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell(int(r), c, numberText(value.value.double_value));
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // freexl delivers dates and times as finished text, so they are passed on like
                // strings and do not go through serialText().
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell(int(r), c, QString::fromUtf8(value.value.text_value ? value.value.text_value : ""));
                    break;
                // Empty cells are not reported; the receiver treats a missing cell as empty text.
                default:
                    break;
                }
            }
        }
        return true;
    }

private:
    const void* m_handle = nullptr;
    QStringList m_names;
};

// ---- .xlsx through libzip and the XML reader ------------------------------------------------

// What a number format makes of a number.
enum class NumberKind
{
    Number,
    Date,
    DateTime,
    Time
};

// The fallback for format ids that styles.xml does not spell out: 14 is a date, 22 a date with
// time, 46 a time, and an id outside these ranges leaves the number as it is.
NumberKind builtInKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if (id == 22)
        return NumberKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    return NumberKind::Number;
}

// A format code's kind by its date and time letters outside quoted text, escapes and [...];
// "General" (whose e is no era) is a number, as LibreOffice names its default format.
NumberKind codeKind(QString code)
{
    code.remove(QStringLiteral("general"), Qt::CaseInsensitive);
    bool date = false;
    bool time = false;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            // Colours and conditions stand in brackets; without this the d in [Red]0.00 would make
            // the number a date.
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Each of these three signs takes the next character as a literal, a width or a
            // filler, so that character is skipped and cannot count as a date letter.
            ++i;
        } else if (c == u';') {
            // Only the first section, the one for positive numbers, decides the kind.
            break;
        } else if (c == u'y' || c == u'd' || c == u'e') {
            // The letter m is not looked at because it means months as well as minutes: yyyy/m/d
            // is a date through its y and d, h:mm a time through its h.
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        }
    }
    if (date)
        return time ? NumberKind::DateTime : NumberKind::Date;
    return time ? NumberKind::Time : NumberKind::Number;
}

QString serialText(double serial, NumberKind kind, bool date1904)
{
    // A serial outside the range of calendar dates is shown as a plain number, which also keeps
    // the conversion to whole seconds in range.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return numberText(serial);
    // Counting from 1899-12-30 makes serial 61 come out as 1900-03-01, as spreadsheets have it;
    // workbooks with the date1904 flag count from their own base.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Rounding to whole seconds comes before the split into day and time, so a fraction just under
    // midnight carries into the next day. For example, 45292.5 gives day 45292 and 43200 seconds,
    // which is 2024-01-01 12:00:00. A Time drops the days: 1.25 reads 06:00:00.
    qint64 seconds = std::llround(serial * 86400.0);
    const QDate day = base.addDays(seconds / 86400);
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    switch (kind) {
    case NumberKind::Date:
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    case NumberKind::Time:
        return time.toString(QStringLiteral("HH:mm:ss"));
    case NumberKind::DateTime:
        return day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    case NumberKind::Number:
        break;
    }
    return numberText(serial);
}

// "AB12" -> row 11, column 27; false for anything else.
bool parseReference(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters count in base 26 with A as 1: for AB, A gives 1 and B gives 1 * 26 + 2 = 28, so
        // the zero-based column is 27. The limit is tested at each letter, which stops a long run
        // of letters before it can overflow; XFD, 16384, is the last column accepted.
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > kMaxRows)
        return false;
    // The outputs are set only once the whole reference has passed, so a failure leaves the
    // caller's values alone.
    row = r - 1;
    column = int(col) - 1;
    return true;
}

// A part's path from a relationship target, relative to the folder of the part that names it.
QString resolvePart(const QString& folder, const QString& target)
{
    // A leading slash means the package root, and zip entry names carry no such slash. Otherwise
    // folder xl with target worksheets/sheet1.xml gives xl/worksheets/sheet1.xml, and
    // ../docProps/app.xml gives docProps/app.xml. A surplus .. at the root is ignored.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = (folder.isEmpty() ? QStringList() : folder.split(u'/'));
    for (const QString& piece : target.split(u'/')) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!piece.isEmpty() && piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part lie in a _rels folder beside it: xl/workbook.xml has
// xl/_rels/workbook.xml.rels.
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name +
           QStringLiteral(".rels");
}

// The text of the element the reader stands on the start of (a shared string or an inline
// string): every <t> inside, phonetic runs left out. The reader ends on the element's end.
QString elementText(QXmlStreamReader& xml)
{
    QString text;
    // The element already entered counts as 1. An rPh or t is consumed together with its end and
    // does not change the depth, so a string of two r runs goes 1, 2, 1, 2, 1, 0. The atEnd() test
    // ends the loop on broken XML.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                xml.skipCurrentElement();
            else if (xml.name() == u"t")
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// Loads sheet names, shared strings and cell styles once in open(), since cells refer to them by
// index; the XML of a sheet is unpacked anew at each readSheet().
class XlsxBook : public WorkbookReader::Book
{
public:
    ~XlsxBook() override
    {
        // The archive is only read, so it is released with zip_discard(), which writes nothing
        // back.
        if (m_zip)
            zip_discard(m_zip);
    }

    bool open(const QString& path, QString& error)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            error = QStringLiteral("工作簿已损坏（不是完整的压缩文件）");
            return false;
        }
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (const std::optional<QByteArray> rels = part(QStringLiteral("_rels/.rels"), error)) {
            const QHash<QString, QString> targets = relationships(*rels, QString(), u"officeDocument");
            if (!targets.isEmpty())
                workbook = targets.begin().value();
        }
        // A package without _rels/.rels is tolerated and the usual workbook path tried instead, so
        // the message part() left behind must go.
        error.clear();
        const std::optional<QByteArray> book = part(workbook, error);
        if (!book)
            return false;
        std::optional<QByteArray> bookRels = part(relsOf(workbook), error);
        if (!bookRels)
            return false;
        const QString folder = folderOf(workbook);
        const QHash<QString, QString> targets = relationships(*bookRels, folder, {});

        QXmlStreamReader xml(*book);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                // The attribute is compared by local name, so the namespace prefix the file chose
                // for it does not matter; sheetId is a different local name and is not picked up.
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                m_names << xml.attributes().value(QLatin1String("name")).toString();
                // Both lists grow together, so one index serves for both. An id without a
                // relationship gives an empty path, which readSheet() reports when that sheet is
                // asked for.
                m_sheetParts << targets.value(id);
            }
        }
        if (xml.hasError())
            return damaged(error, workbook, xml.errorString());
        if (m_names.isEmpty()) {
            error = QStringLiteral("工作簿中没有工作表");
            return false;
        }
        // A workbook lacking either part still opens. The hash has no fixed order, which does no
        // harm because neither part needs the other.
        for (auto it = targets.begin(); it != targets.end(); ++it) {
            if (it.value().endsWith(u"sharedStrings.xml", Qt::CaseInsensitive) &&
                !readSharedStrings(it.value(), error))
                return false;
            if (it.value().endsWith(u"styles.xml", Qt::CaseInsensitive) && !readStyles(it.value(), error))
                return false;
        }
        return true;
    }

    QStringList sheetNames() const override { return m_names; }

    bool readSheet(int index, const CellSink& cell, QString& error) override
    {
        const QString name = m_sheetParts.value(index);
        if (name.isEmpty()) {
            error =
                QStringLiteral("工作簿已损坏（找不到工作表“") + m_names.value(index) + QStringLiteral("”）");
            return false;
        }
        const std::optional<QByteArray> data = part(name, error);
        if (!data)
            return false;
        QXmlStreamReader xml(*data);
        int row = -1;
        int column = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"row") {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                // A row number that is missing or out of range means the row after the previous
                // one. The column goes back to -1 so that a first cell without a reference lands
                // in column 0.
                row = ok && r >= 1 && r <= kMaxRows ? r - 1 : row + 1;
                column = -1;
            } else if (xml.name() == u"c") {
                const QXmlStreamAttributes a = xml.attributes();
                // A cell without a reference follows its predecessor: A1, none, D1, none gives
                // columns 0, 1, 3, 4. A given reference sets the row too, whatever the row element
                // said.
                int r = row;
                int c = column + 1;
                if (a.hasAttribute(QLatin1String("r")) && !parseReference(a.value(QLatin1String("r")), r, c))
                    return damaged(error, name, QStringLiteral("bad cell reference"));
                row = r;
                column = c;
                // Called even for a cell that is then dropped, because it moves the reader to the
                // cell's end. The limits are tested afterwards since counting on without
                // references can run past them, while parseReference() has already checked given
                // ones.
                const QString text = cellValue(xml, a.value(QLatin1String("t")).toString(),
                                               a.value(QLatin1String("s")).toInt());
                if (row < kMaxRows && column < kMaxColumns && !text.isEmpty())
                    cell(row, column, text);
            }
        }
        if (xml.hasError())
            return damaged(error, name, xml.errorString());
        return true;
    }

private:
    static bool damaged(QString& error, const QString& part, const QString& detail)
    {
        error = QStringLiteral("工作簿已损坏（") + part + QStringLiteral("：") + detail + u')';
        return false;
    }

    // One part of the package, no larger than the limit.
    std::optional<QByteArray> part(const QString& name, QString& error) const
    {
        const QByteArray path = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, path.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            damaged(error, name, QStringLiteral("missing"));
            return std::nullopt;
        }
        // The size is tested before memory of that size is allocated. The read below must then
        // deliver exactly that many bytes, otherwise the part counts as damaged and no partial
        // data gets out.
        if (st.size > zip_uint64_t(WorkbookReader::kPartLimit)) {
            damaged(error, name, QStringLiteral("too large"));
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen(m_zip, path.constData(), 0);
        if (!file) {
            damaged(error, name, QString::fromUtf8(zip_strerror(m_zip)));
            return std::nullopt;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t n = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        if (n < 0 || zip_uint64_t(n) != st.size) {
            damaged(error, name, QStringLiteral("cannot be unpacked"));
            return std::nullopt;
        }
        return data;
    }

    // Relationship ids to part paths; with typeEnding, only the relationships of that type.
    static QHash<QString, QString> relationships(const QByteArray& data, const QString& folder,
                                                 QStringView typeEnding)
    {
        QHash<QString, QString> out;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // Only the ending is compared because the two variants of the format use different
            // type URIs that end alike.
            if (!typeEnding.isEmpty() && !a.value(QLatin1String("Type")).endsWith(typeEnding))
                continue;
            // An external target is an address outside the package, so there is no zip entry to
            // resolve it to.
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            out.insert(a.value(QLatin1String("Id")).toString(),
                       resolvePart(folder, a.value(QLatin1String("Target")).toString()));
        }
        return out;
    }

    bool readSharedStrings(const QString& name, QString& error)
    {
        const std::optional<QByteArray> data = part(name, error);
        if (!data)
            return false;
        QXmlStreamReader xml(*data);
        while (!xml.atEnd()) {
            xml.readNext();
            // Cells name a string by its position, so an empty one is appended as well; leaving it
            // out would shift every later index.
            if (xml.isStartElement() && xml.name() == u"si")
                m_strings << elementText(xml);
        }
        return !xml.hasError() || damaged(error, name, xml.errorString());
    }

    bool readStyles(const QString& name, QString& error)
    {
        const std::optional<QByteArray> data = part(name, error);
        if (!data)
            return false;
        // Format codes defined by the file, by id. They stand ahead of cellXfs in styles.xml, so
        // the map is filled by the time the xf entries look into it.
        QHash<int, NumberKind> custom;
        QXmlStreamReader xml(*data);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt") {
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              codeKind(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                // xf elements also occur in cellStyleXfs, but a cell's s attribute indexes the
                // cellXfs list alone; counting the others would shift the styles.
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // The file's own code for an id wins over the built-in kind. An id 164 defined as
                // yyyy-mm-dd is a Date; an id 14 without a definition is one through
                // builtInKind().
                m_styleKinds << custom.value(id, builtInKind(id));
            }
        }
        return !xml.hasError() || damaged(error, name, xml.errorString());
    }

    // The text of the cell whose start the reader stands on; the reader ends on its end.
    QString cellValue(QXmlStreamReader& xml, const QString& type, int style)
    {
        QString value;
        QString inline_;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"c")
                break;
            if (!xml.isStartElement())
                continue;
            // Other children, such as the formula f, are passed over, so a formula cell shows its
            // stored result.
            if (xml.name() == u"v")
                value = xml.readElementText();
            else if (xml.name() == u"is")
                inline_ = elementText(xml);
        }
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            // The value is a position in the shared strings: 3 means the fourth. One outside the
            // list gives empty text, and readSheet() then leaves the cell out.
            return ok ? m_strings.value(index) : QString();
        }
        if (type == u"inlineStr")
            return inline_;
        // Formula text, error codes such as #N/A and ISO dates are already in readable form.
        if (type == u"str" || type == u"e" || type == u"d")
            return value;
        if (type == u"b")
            return value == u"1"     ? QStringLiteral("TRUE")
                   : value.isEmpty() ? QString()
                                     : QStringLiteral("FALSE");
        if (value.isEmpty())
            return {};
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        // A cell without an s attribute arrives with style 0, since toInt() of nothing is 0, and
        // so uses the first cellXfs entry. A style beyond the list counts as a plain number.
        const NumberKind kind = m_styleKinds.value(style, NumberKind::Number);
        return kind == NumberKind::Number ? numberText(number) : serialText(number, kind, m_date1904);
    }

    zip_t* m_zip = nullptr;
    QStringList m_names;
    // Runs parallel to m_names.
    QStringList m_sheetParts;
    QStringList m_strings;
    QList<NumberKind> m_styleKinds;
    bool m_date1904 = false;
};

enum class FileKind
{
    Unknown,
    Xls,
    Xlsx
};

// Goes by content and not by the file's extension, so a renamed workbook still opens.
FileKind fileKind(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("文件不存在或无法读取：") + path;
        return FileKind::Unknown;
    }
    const QByteArray head = file.read(8);
    // This shows only that the file is a zip; one without workbook parts is turned down later by
    // XlsxBook::open().
    if (head.startsWith("PK\x03\x04"))
        return FileKind::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return FileKind::Xls;
    error = QStringLiteral("文件不是EXCEL工作簿（.xls或.xlsx）");
    return FileKind::Unknown;
}

} // namespace

WorkbookReader::WorkbookReader() = default;
WorkbookReader::~WorkbookReader() = default;

// Returns false so that a caller can record the reason and leave in one statement.
bool WorkbookReader::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool WorkbookReader::open(const QString& path)
{
    // The previous workbook goes first, so after a failed open nothing is left of it, neither rows
    // nor sheet names.
    close();
    QString error;
    switch (fileKind(path, error)) {
    case FileKind::Xls: {
        auto book = std::make_unique<XlsBook>();
        if (!book->open(path, error))
            return fail(error);
        m_book = std::move(book);
        break;
    }
    case FileKind::Xlsx: {
        auto book = std::make_unique<XlsxBook>();
        if (!book->open(path, error))
            return fail(error);
        m_book = std::move(book);
        break;
    }
    case FileKind::Unknown:
        return fail(error);
    }
    if (!selectSheet(0)) {
        // Only the book is dropped; close() would also wipe the reason selectSheet() has just
        // stored in m_error.
        m_book.reset();
        return false;
    }
    return true;
}

void WorkbookReader::close()
{
    m_book.reset();
    m_rows.clear();
    m_columns = 0;
    m_sheet = -1;
    m_error.clear();
}

bool WorkbookReader::isOpen() const
{
    return bool(m_book);
}

QStringList WorkbookReader::sheetNames() const
{
    return m_book ? m_book->sheetNames() : QStringList();
}

bool WorkbookReader::selectSheet(int index)
{
    if (!m_book || index < 0 || index >= m_book->sheetNames().size())
        return fail(QStringLiteral("没有这个工作表"));
    // The sheet is gathered in locals and moved into the members only on success, so a sheet that
    // cannot be read leaves the previous one in place, with m_error telling why.
    QList<QStringList> rows;
    int columns = 0;
    QString error;
    const bool ok = m_book->readSheet(
        index,
        [&](int row, int column, const QString& text) {
            if (text.isEmpty())
                return;
            // Rows and cells grow on demand and stay ragged: a first cell at row 4, column 2 makes
            // five rows, four of them empty, and a fifth with three cells. The widest row sets the
            // column count.
            if (rows.size() <= row)
                rows.resize(row + 1);
            QStringList& cells = rows[row];
            if (cells.size() <= column)
                cells.resize(column + 1);
            cells[column] = text;
            columns = qMax(columns, column + 1);
        },
        error);
    if (!ok)
        return fail(error);
    m_rows = std::move(rows);
    m_columns = columns;
    m_sheet = index;
    m_error.clear();
    return true;
}

QString WorkbookReader::cellText(int row, int column) const
{
    // The row must be checked here because operator[] requires a valid index. A column past the
    // end of a short row needs no check, as value() gives an empty string for it.
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    return m_rows[row].value(column);
}

} // namespace zd
