#pragma once

#include "tests/client/ClientTestSupport.h"

#include <QTest>
#include <QWidget>
#include <memory>

namespace zd::test {

// Service categories under the root: 00000002 面部 ( 00000003 补水 ) 00000004 身体.
inline const QStringList kServiceCategories = {
    "insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
    "values('00000001','00000002','面部',0,0,'00000002')",
    "insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
    "values('00000002','00000003','补水',0,0,'00000003')",
    "insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
    "values('00000001','00000004','身体',0,0,'00000004')",
};

// A real server with a fresh database, "admin" logged in, and the shop's data of a test.
class MasterdataTest : public FreshServerTest
{
protected:
    // The first column of every row of the query, as text.
    QStringList column(const QString& sql)
    {
        ClientDataSet ds;
        EXPECT_TRUE(Select_SQL(sql, ds)) << sql.toStdString() << "\n"
                                         << messageTexts().join('\n').toStdString();
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.field(0).asString();
        return out;
    }
    int count(const QString& sql) { return column(sql).value(0).toInt(); }
    QStringList logLines() { return column("select nr from Sys_Log order by id"); }

    // The dataset's values of one field, in its order.
    static QStringList values(const ClientDataSet& ds, const char* field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.record(r).asString(QLatin1String(field));
        return out;
    }

    // Shown and active, so that the focus a window gives can be seen.
    template <typename Window> static void show(Window& window)
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static QStringList captions()
    {
        QStringList out;
        for (const MessageBox::Record& r : MessageBox::records())
            out << r.caption;
        return out;
    }
};

} // namespace zd::test
