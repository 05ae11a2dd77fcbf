/*
 * Fills drop-down lists from fixed queries. Each Load_ function pairs a text from LoaderSql with
 * the column to show and, for some, an id column; load reads the whole result into memory, and
 * only then is the box touched. Most go through fill, which replaces the list, while Load_U_Name
 * appends instead. Where ids are loaded, they run parallel to the texts, so the entry at index 2
 * of the box belongs to ids[2] as long as neither is changed separately.
 */
#include "client/core/Loaders.h"

#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <optional>

namespace LoaderSql {

QString chain()
{
    return QStringLiteral("select Chain_ID,Chain_Name from Chain ");
}

QString staff(const QString& operatorName, const QString& branch)
{
    // The name is compared exactly, case included; any other operator gets the staff of the given
    // branch only.
    if (operatorName == QLatin1String("admin"))
        return QStringLiteral("select Staff_Name from Staff where Staff_zt=0");
    return QStringLiteral("select Staff_Name from Staff where Chain_ID=") + QuotedStr(branch) +
           QStringLiteral(" and Staff_zt=0");
}

QString staffLb()
{
    return QStringLiteral("select * from Staff_LB order by id ");
}

QString cardName()
{
    return QStringLiteral("select Card_Name,id from Card_Type where Card_zt=0 ");
}

QString package()
{
    return QStringLiteral("select Package_Name,Package_id from Package where Package_zt=0 ");
}

QString specification()
{
    return QStringLiteral("select * from P_Specification ");
}

QString unit()
{
    return QStringLiteral("select * from P_Unit ");
}

QString userNames()
{
    return QStringLiteral("select U_Name from Users");
}

} // namespace LoaderSql

namespace {

struct Loaded
{
    QStringList texts;
    QStringList ids;
};

// The rows of a query: the text column (by name, or the first column when empty) and the id
// column when one is named. None when the query failed or lacks a column.
std::optional<Loaded> load(const QString& sql, const QString& textField, const QString& idField)
{
    zd::ClientDataSet ds;
    if (!Select_SQL(sql, ds))
        return std::nullopt;
    try {
        // An empty text name means column 0, and -1 marks that no ids are wanted. The check below
        // also catches a result without columns, where 0 >= 0 holds, and an id column that was
        // asked for but not found.
        const int text = textField.isEmpty() ? 0 : ds.fieldIndex(textField);
        const int id = idField.isEmpty() ? -1 : ds.fieldIndex(idField);
        if (text < 0 || text >= ds.fieldCount() || (!idField.isEmpty() && id < 0))
            return std::nullopt;
        Loaded out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            const zd::RecordRef rec = ds.record(r);
            out.texts.append(zd::fieldconv::toString(ds.field(text).def(), rec.value(text)));
            if (id >= 0)
                out.ids.append(zd::fieldconv::toString(ds.field(id).def(), rec.value(id)));
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool fill(QComboBox* box, QStringList* ids, const QString& sql, const QString& textField,
          const QString& idField = QString())
{
    zd::HourglassGuard hourglass;
    const std::optional<Loaded> rows = load(sql, textField, idField);
    if (!rows)
        return false;
    // Either target may be null and is then skipped; the answer still tells whether the query
    // succeeded.
    if (box) {
        box->clear();
        box->addItems(rows->texts);
    }
    if (ids)
        *ids = rows->ids;
    return true;
}

} // namespace

bool Load_Chain(QComboBox* box, QStringList& ids)
{
    return fill(box, &ids, LoaderSql::chain(), QStringLiteral("Chain_Name"), QStringLiteral("Chain_ID"));
}

bool Load_Staff(QComboBox* box)
{
    // The operator name and branch are the program's globals, read at the time of the call, so the
    // list follows whoever is logged on then.
    return fill(box, nullptr, LoaderSql::staff(U_Name, Chain_ID), QStringLiteral("Staff_Name"));
}

bool Load_Staff_LB(QComboBox* box)
{
    return fill(box, nullptr, LoaderSql::staffLb(), QStringLiteral("Staff_LB"));
}

bool Load_Card_Name(QComboBox* box, QStringList& ids)
{
    return fill(box, &ids, LoaderSql::cardName(), QStringLiteral("Card_Name"), QStringLiteral("id"));
}

bool Load_Package(QComboBox* box, QStringList& ids)
{
    return fill(box, &ids, LoaderSql::package(), QStringLiteral("Package_Name"),
                QStringLiteral("Package_id"));
}

bool Load_Specification(QComboBox* box)
{
    return fill(box, nullptr, LoaderSql::specification(), QStringLiteral("P_Specification"));
}

bool Load_Unit(QComboBox* box)
{
    return fill(box, nullptr, LoaderSql::unit(), QStringLiteral("P_Unit"));
}

bool Load_U_Name(QComboBox* box)
{
    // This bypasses fill because fill would clear the box; entries already there stay in front,
    // and a second call adds the names again.
    const std::optional<Loaded> rows = load(LoaderSql::userNames(), QString(), QString());
    if (!rows)
        return false;
    if (box)
        box->addItems(rows->texts);
    return true;
}
