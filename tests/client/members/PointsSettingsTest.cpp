/*
 * Runs the points dialogs against a freshly filled test server and checks both sides after a save:
 * the client's globals or open list, and the row the server holds. One test covers the general
 * rule with its double-points days, one the points per service or product, one the manual change
 * of a member's points. The modal dialogs are driven by a callback that has to be registered
 * before the call that opens the dialog. Within a test the steps build on each other: the
 * subtraction needs the 120 points added before it.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/SysParameters.h"
#include "client/members/MembersWindows.h"
#include "client/members/TF_Integral_Add.h"
#include "client/members/TF_Integral_Dec.h"
#include "client/members/TF_jfsz.h"
#include "client/members/TF_jfsz_set.h"
#include "client/members/TF_jfsz_sl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

using namespace zd::test;

class client_PointsSettings : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec(memberFixture());
        // S02 is disabled (S_ZT 1) but its code tyxf also contains xf, so it could turn up in the
        // search below if the status were not looked at. P01 starts with 5 points and P02 with
        // none, so clearing and setting both change something.
        exec({u8("insert into Services (S_ID,S_Name,S_Name_Code,S_ZT,S_Price,S_Jfzt,S_Jf) values "
                 "('S01','洗发','xf',0,30,0,0)"),
              u8("insert into Services (S_ID,S_Name,S_Name_Code,S_ZT,S_Price,S_Jfzt,S_Jf) values "
                 "('S02','停用的洗发','tyxf',1,30,0,0)"),
              u8("insert into Product (P_ID,P_Name,P_Name_Code,P_ZT,P_S_Price,P_Jfzt,P_Jf) values "
                 "('P01','洗发水','xfs',0,88,-1,5)"),
              u8("insert into Product (P_ID,P_Name,P_Name_Code,P_ZT,P_S_Price,P_Jfzt,P_Jf) values "
                 "('P02','面膜','mm',0,20,0,0)")});
        Double_Jf = false;
    }
    QDate today() const { return zd::Clock::now().date(); }
};

TEST_F(client_PointsSettings, DoubleDaysTakeEffectWithoutARestart)
{
    // The range counts both ends: -3 to 0 and 0 to 3 contain today, while -3 to -1 stops a day
    // short and 1 to 3 starts a day late.
    const struct
    {
        const char* what;
        int beginDays, endDays; // from today
        bool doubled;
    } ranges[] = {
        {"ends today", -3, 0, true},
        {"begins today", 0, 3, true},
        {"ended yesterday", -3, -1, false},
        {"begins tomorrow", 1, 3, false},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<TF_jfsz> w(TF_jfsz::create(nullptr));
        ASSERT_NE(w, nullptr);
        w->AdvEdit7->setText("10");
        w->AdvEdit1->setText("20");
        w->AdvEdit2->setText("100");
        w->RadioButton2->setChecked(true);
        w->DateTimePicker1->setDate(today().addDays(r.beginDays));
        w->DateTimePicker2->setDate(today().addDays(r.endDays));
        // Starts from the opposite value, so a save that leaves the global alone fails the check.
        Double_Jf = !r.doubled;
        ASSERT_TRUE(w->save()) << messageTexts().join('|').toStdString();
        EXPECT_EQ(Double_Jf, r.doubled);
        EXPECT_EQ(Services_Jf, zd::Currency(10));
        EXPECT_EQ(Package_JF, zd::Currency(100));
    }
    // Reads the row of the last case, +1 to +3 days. No weekday is stored in this mode, which
    // leaves Double_Week empty and puts two bars before the mode 1.
    EXPECT_EQ(serverText("select Double_Begin+'|'+Double_End+'|'+Double_Week+'|'+cast(Double_zt as varchar) "
                         "from Jfsz"),
              today().addDays(1).toString(Qt::ISODate) + "|" + today().addDays(3).toString(Qt::ISODate) +
                  "||1");
    EXPECT_EQ(messageTexts().last(), u8("保存成功！"));

    // Only Sunday ticked: six 0 and one 1, double points exactly when today is a Sunday.
    std::unique_ptr<TF_jfsz> w(TF_jfsz::create(nullptr));
    ASSERT_TRUE(w->RadioButton2->isChecked());
    EXPECT_EQ(w->DateTimePicker1->date(), today().addDays(1)) << "the stored range reads back";
    w->RadioButton3->setChecked(true);
    EXPECT_FALSE(w->DateTimePicker1->isEnabled());
    // weekBoxes runs from Monday at 0 to Sunday at 6, one less than Qt's dayOfWeek, which counts 1
    // to 7.
    w->weekBoxes[6]->setChecked(true);
    ASSERT_TRUE(w->save());
    EXPECT_EQ(serverText("select Double_Week+'|'+Double_Begin+'|'+Double_End from Jfsz"), "0000001||");
    EXPECT_EQ(Double_Jf, today().dayOfWeek() == 7);
    w->weekBoxes[today().dayOfWeek() - 1]->setChecked(true);
    ASSERT_TRUE(w->save());
    EXPECT_TRUE(Double_Jf) << "today's weekday ticked";

    w->RadioButton1->setChecked(true);
    ASSERT_TRUE(w->save());
    EXPECT_FALSE(Double_Jf);
    EXPECT_EQ(serverText("select Double_Week+'|'+Double_Begin+'|'+Double_End+'|'+cast(Double_zt as varchar) "
                         "from Jfsz"),
              "|||0");
}

TEST_F(client_PointsSettings, PerPieceListFindsAndSavesThePoints)
{
    TF_jfsz_sl list;
    EXPECT_FALSE(list.CDS->active()) << "empty until the first query";
    list.Edit1->setText(u8("xf"));
    ASSERT_TRUE(list.query());
    // S01 (xf) and P01 (xfs) match; S02 is disabled and P02 has the code mm.
    EXPECT_EQ(columnOf(*list.CDS, "id"), (QStringList{"S01", "P01"}))
        << "active items by initials, both kinds";
    // Changing the kind reruns the query by itself, with the search text still in force; index 2
    // keeps products only, index 0 both kinds.
    list.ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(columnOf(*list.CDS, "id"), QStringList{"P01"});
    list.Edit1->clear();
    list.ComboBox1->setCurrentIndex(0);
    ASSERT_EQ(columnOf(*list.CDS, "id"), (QStringList{"S01", "P01", "P02"}));

    const struct
    {
        const char* what;
        const char* id;
        bool tick;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"typed points", "S01", true, "7", "-1|7"},
        {"empty counts as 1", "P02", true, "", "-1|1"},
        {"unticked saves 0", "P01", false, "9", "0|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(list.CDS->locate(u"id", QString::fromLatin1(c.id)));
        zd::ModalRun::setNextHandler([&](QDialog& d) {
            auto* set = qobject_cast<TF_jfsz_set*>(&d);
            ASSERT_NE(set, nullptr);
            set->CheckBox1->setChecked(c.tick);
            // The points field is disabled while the box is unticked, so the 9 of the last case is
            // not typed at all; P01 goes from its 5 points to 0.
            if (c.tick)
                set->AdvEdit7->setText(QString::fromLatin1(c.typed));
            EXPECT_EQ(set->AdvEdit7->isEnabled(), c.tick);
            set->save();
        });
        list.setPoints();
        const bool service = c.id[0] == 'S';
        const QString sql = service
                                ? u8("select cast(S_Jfzt as varchar)+'|'+cast(S_Jf as varchar) from Services "
                                     "where S_ID='")
                                : u8("select cast(P_Jfzt as varchar)+'|'+cast(P_Jf as varchar) from Product "
                                     "where P_ID='");
        const QStringList stored = QString::fromLatin1(c.stored).split('|');
        // A ticked flag is written in the table of cases as -1 but read back from the server as 1,
        // so "-1|7" is compared as "1|7".
        EXPECT_EQ(serverText(sql + c.id + "'"), (stored[0] == "0" ? "0" : "1") + QString("|") + stored[1]);
        EXPECT_EQ(list.CDS->fieldByName(u"jfzt").asBoolean(), c.tick) << "the row takes it without a query";
        EXPECT_EQ(list.CDS->fieldByName(u"jf").asInteger(), stored[1].toInt());
    }
}

TEST_F(client_PointsSettings, ManualPointsAddAndSubtractThroughTheServer)
{
    // One remark per line: the two lines become two entries, and the blanks around the second are
    // gone in the box.
    exec(u8("update Sys_Parameter set jfbz_add='活动赠送\n 生日礼 '"));
    int changed = -1;
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* add = qobject_cast<TF_Integral_Add*>(&d);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->Label_Jf->text(), u8("0分"));
        EXPECT_EQ(add->ComboBox1->count(), 2);
        EXPECT_EQ(add->ComboBox1->itemText(1), u8("生日礼"));
        // Sent as key presses, so the field can drop the point and keep the digits: 12.5 turns
        // into 125.
        QTest::keyClicks(add->AdvEdit1, "12.5");
        EXPECT_EQ(add->AdvEdit1->text(), "125") << "no fraction can be typed";
        add->AdvEdit1->setText("120");
        // AdvEdit2 follows the typed amount and shows the resulting balance, 0 + 120 here and 120
        // - 121 = -1 in the subtraction below.
        EXPECT_EQ(add->AdvEdit2->text(), "120");
        add->ComboBox1->setCurrentText(u8("活动赠送"));
        add->save();
    });
    ASSERT_TRUE(changeMemberPoints(nullptr, false, "M05", "n", "0.00", u8("0分"), 0, &changed))
        << messageTexts().join('|').toStdString();
    EXPECT_EQ(changed, 120);
    EXPECT_EQ(serverText("select Member_Integral from Member where Member_ID='M05'"), "120");

    // One more than he holds is refused in the dialog; exactly what he holds passes.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* dec = qobject_cast<TF_Integral_Dec*>(&d);
        ASSERT_NE(dec, nullptr);
        dec->AdvEdit1->setText("121");
        EXPECT_EQ(dec->AdvEdit2->text(), "-1");
        EXPECT_FALSE(dec->save());
        EXPECT_TRUE(dec->isVisible() || dec->result() != QDialog::Accepted);
        dec->AdvEdit1->setText("120");
        EXPECT_TRUE(dec->save());
    });
    zd::MessageBox::clearRecords();
    ASSERT_TRUE(changeMemberPoints(nullptr, true, "M05", "n", "0.00", u8("120分"), 120, &changed));
    EXPECT_EQ(messageTexts(), QStringList{u8("会员积分小于要减少的积分，请重新输入！")});
    EXPECT_EQ(changed, 120);
    EXPECT_EQ(serverText("select Member_Integral from Member where Member_ID='M05'"), "0");
    EXPECT_EQ(serverText("select count(*) from Member_Integral where Member_ID='M05'"), "2");
    EXPECT_EQ(serverText("select bz+'|'+U_Name from Member_Integral where Integral_Add=120"),
              u8("活动赠送|admin"));

    // A stale dialog that still believes in 120 points is refused by the server.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* dec = qobject_cast<TF_Integral_Dec*>(&d);
        // 50 passes the dialog's own check, which reckons 120 - 50 = 70, so the refusal has to
        // come from the server, which holds 0.
        dec->AdvEdit1->setText("50");
        EXPECT_FALSE(dec->save());
        dec->reject();
    });
    zd::MessageBox::clearRecords();
    EXPECT_FALSE(changeMemberPoints(nullptr, true, "M05", "n", "0.00", u8("120分"), 120, &changed));
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_EQ(serverText("select Member_Integral from Member where Member_ID='M05'"), "0");

    // Adding 0 still asks the server, which books nothing; the remark list is kept trimmed.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* add = qobject_cast<TF_Integral_Add*>(&d);
        // Just the outer blanks go: the empty line between the remarks stays in the stored text
        // but makes no entry in the box, hence the count of 2.
        add->Memo1->setPlainText(u8("  换购\n\n赠品  "));
        EXPECT_TRUE(add->saveRemarks());
        EXPECT_EQ(add->ComboBox1->count(), 2);
        EXPECT_TRUE(add->save());
    });
    ASSERT_TRUE(changeMemberPoints(nullptr, false, "M05", "n", "0.00", u8("0分"), 0, &changed));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(serverText("select jfbz_add from Sys_Parameter"), u8("换购\n\n赠品"));
}
