/*
 * Reads the first sheet of an .xlsx file through a Python process, so that a test can check a
 * workbook with a reader other than the program's own. The script prints one JSON object, which is
 * parsed into a ReadSheet. Callers check ok first: when it is false, error holds the reason and
 * the cells are empty.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <map>
#include <utility>

namespace zd::test {

// One cell as an independent reader (openpyxl) sees it.
struct ReadCell
{
    QString type; // "s" text, "n" number, "b" Boolean
    QVariant value;
    QString numberFormat;
    bool bold = false;
};

struct ReadSheet
{
    bool ok = false;
    QString error;
    QString title;
    int maxRow = 0;
    int maxColumn = 0;
    std::map<std::pair<int, int>, ReadCell> cells; // 1-based row, column; empty cells absent

    // The pointer leads into cells, so it is valid only while this sheet lives and the entry stays
    // in the map.
    const ReadCell* at(int row, int column) const
    {
        const auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
};

// The first sheet of an .xlsx file, read by python3-openpyxl (scripts/deps.sh installs it).
inline ReadSheet readXlsx(const QString& path)
{
    // bool is tested before int because Python counts True as an int and would report it as "n".
    static const char* script = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = []
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        v = c.value
        t = "b" if isinstance(v, bool) else ("n" if isinstance(v, (int, float)) else "s")
        cells.append([c.row, c.column, t, v, c.number_format, bool(c.font.b)])
print(json.dumps({"title": ws.title, "max_row": ws.max_row, "max_column": ws.max_column, "cells": cells}))
)PY";
    ReadSheet sheet;
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStringLiteral("python3");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // waitForFinished also returns false when Python could not start or runs longer than 60
    // seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        sheet.error = QString::fromUtf8(p.readAllStandardError()) +
                      QStringLiteral(" (the reader needs python3-openpyxl: scripts/deps.sh)");
        return sheet;
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    sheet.title = doc.value(QStringLiteral("title")).toString();
    sheet.maxRow = doc.value(QStringLiteral("max_row")).toInt();
    sheet.maxColumn = doc.value(QStringLiteral("max_column")).toInt();
    for (const QJsonValue& v : doc.value(QStringLiteral("cells")).toArray()) {
        // The positions follow the script's append call: row, column, type, value, number format,
        // bold. A change in one place needs the same change in the other.
        const QJsonArray a = v.toArray();
        ReadCell c;
        c.type = a[2].toString();
        c.value = a[3].toVariant();
        c.numberFormat = a[4].toString();
        c.bold = a[5].toBool();
        sheet.cells[{a[0].toInt(), a[1].toInt()}] = c;
    }
    sheet.ok = true;
    return sheet;
}

} // namespace zd::test
