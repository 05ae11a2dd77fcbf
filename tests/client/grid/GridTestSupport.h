#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "tests/client/ClientTestSupport.h"

#include <QString>

namespace zd::test {

inline GridColumn gridColumn(const QString& field, const QString& title, int width = 80,
                             FooterKind footer = FooterKind::None, const QString& footerText = {})
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.footerKind = footer;
    c.footerText = footerText;
    return c;
}

// Appends one record; values in field order, invalid for null.
inline void addRow(ClientDataSet& ds, const QVariantList& values)
{
    ds.append();
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].isValid())
            ds.field(i).setValue(values[i]);
    }
    ds.post();
}

// The values of one field in view order, as text.
inline QStringList columnTexts(const ClientDataSet& ds, const QString& field)
{
    QStringList out;
    const int f = ds.fieldIndex(field);
    for (int r = 0; r < ds.recordCount(); ++r)
        out << fieldconv::toString(ds.field(f).def(), ds.value(r, f));
    return out;
}

} // namespace zd::test
