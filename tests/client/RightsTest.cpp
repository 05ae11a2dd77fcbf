#include "ClientTestSupport.h"

#include "client/core/TForm1.h"
#include "platform/data/ClientDataSet.h"
#include "tests/fixtures/DirectDb.h"

using namespace zd::test;

class client_Rights : public ConnectedClientTest
{
protected:
    // CDS_Czy loaded from the server and standing on that operator's row.
    void standOn(const QString& name)
    {
        ASSERT_TRUE(Select_SQL("select * from Users", *DM->CDS_Czy))
            << messageTexts().join('|').toStdString();
        ASSERT_TRUE(DM->CDS_Czy->locate(u"U_Name", name)) << name.toStdString();
    }
};

TEST_F(client_Rights, RightsAndBranchComeFromTheRowAndAdminHasEveryRightWhateverHisRowHolds)
{
    ASSERT_TRUE(loginAdmin());
    ASSERT_TRUE(Exec_SQL("insert into Chain (Chain_ID, Chain_Name) values ('03', '西区店')"));
    ASSERT_EQ(addOperator({"sun", "", "03", "西区店", {"10", "", "0", "1", "0000000", "11111111"}}), 0);
    // Client SQL cannot change an operator: straight into the file.
    DirectDb(databaseFileOf(*server))
        .exec("update Users set M_Consume = '000', Member = '0', System = '' where U_Name = 'admin'");

    struct Probe
    {
        int group;
        int pos;
        bool allowed;
    };
    struct Case
    {
        QString name;
        QStringList qx; // groups 1 to 6
        QString chainId;
        QString chainName;
        QList<Probe> probes;
    };
    const QString all = allRights();
    const Case cases[] = {
        {"sun",
         {"10", "", "0", "1", "0000000", "11111111"},
         "03",
         "西区店",
         {{1, 1, true},
          {1, 2, false},
          {1, 3, true},
          {2, 1, true},
          {3, 1, false},
          {5, 7, false},
          {5, 8, true},
          {6, 9, true}}},
        {"admin", {all, all, all, all, all, all}, "01", "总店", {{1, 1, true}, {2, 1, true}, {1, 58, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        standOn(c.name);
        U_Name = c.name;
        Set_Czy_Qx();
        EXPECT_TRUE(Qx[0].isEmpty());
        for (int g = 1; g <= 6; ++g)
            EXPECT_EQ(Qx[size_t(g)], c.qx[g - 1]) << "group " << g;
        EXPECT_EQ(Chain_ID, c.chainId);
        EXPECT_EQ(Chain_Name, c.chainName);
        for (const Probe& p : c.probes)
            EXPECT_EQ(HasRight(p.group, p.pos), p.allowed) << p.group << "/" << p.pos;
    }
}

TEST_F(client_Rights, BranchGoesToTheStatusBarAndReplacesTheCaptionSuffix)
{
    standOn("admin");
    U_Name = "admin";
    Set_Czy_Qx();
    EXPECT_EQ(Chain_Name, "总店") << "without a main window the state is still set";

    TForm1 form;
    struct Case
    {
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"Quilora美容院管理系统v6.5", "Quilora美容院管理系统v6.5 (所属分店：总店)"},
        {"Quilora美容院管理系统v6.5 (所属分店：西区店)", "Quilora美容院管理系统v6.5 (所属分店：总店)"},
        {"Shop (a) (b)", "Shop (所属分店：总店)"},
        {"Shop(x", "Shop (所属分店：总店)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        form.setWindowTitle(c.before);
        form.setStatusPanel(1, "x");
        Set_Czy_Qx();
        EXPECT_EQ(form.windowTitle(), c.after);
        EXPECT_EQ(form.statusPanel(1), "当前分店：总店");
    }
    Set_Czy_Qx();
    EXPECT_EQ(form.windowTitle(), "Shop (所属分店：总店)") << "a second login keeps one suffix";
}
