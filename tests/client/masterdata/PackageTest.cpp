/*
 * Exercises the package list, its editor and the dialog that picks a service or product for a
 * package, from single fields up to rows in the database. The picking dialog has one page for
 * services and one for products and writes its result into a dataset supplied by the caller; the
 * package editor keeps such rows in CDS_TC and stores them together with the header. Nested
 * dialogs run through handlers that must be queued just before the call that opens them. Fields
 * are filled by setText where the value alone matters, and by simulated typing where the reaction
 * to the operator's input is under test.
 */
#include "tests/client/masterdata/MasterdataTestSupport.h"

#include "client/masterdata/TF_B_Package.h"
#include "client/masterdata/TF_B_Package_Add.h"
#include "client/masterdata/TFtcfwAdd.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace zd::test;
using zd::ClientDataSet;
using zd::MessageBox;
using zd::ModalRun;

namespace {

// Services, a disabled one among them, and products in a product category.
const QStringList kCatalogue = {
    "insert into Services_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Services_Lb) "
    "values('00000001','00000002','面部',0,0,'00000002')",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq) "
    "values('00001','深层补水','scbs','00000002',0,128,15)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq) "
    "values('00002','补水停用','bsty','00000002',1,50,0)",
    "insert into Services(S_ID,S_Name,S_Name_Code,Services_Lb,S_ZT,S_Price,S_Hlzq) "
    "values('00003','肩颈按摩','jjam','00000002',0,80,7)",
    "insert into Product_Lb(Father_Num,Child_Num,NoteName,Folder,FileType,Product_Lb) "
    "values('00000001','00000002','洁面',0,0,'00000002')",
    "insert into Product(P_ID,P_Name,P_Name_Code,Product_Lb,P_Unit,P_S_Price,P_ZT) "
    "values('P01','洗面奶','xmn','00000002','支',60,0)",
    "insert into Product(P_ID,P_Name,P_Name_Code,Product_Lb,P_Unit,P_S_Price,P_ZT) "
    "values('P02','停售乳液','tsry','00000002','瓶',90,1)",
};

// The member editor's package rows: the same columns in its own order.
void memberShapedRows(ClientDataSet& rows)
{
    using zd::FieldType;
    // The column order differs from the order rowText reads. Code that fills these rows by
    // position instead of by field name would put values in the wrong columns.
    rows.setFieldDefs({{"S_ID", FieldType::String, 20},
                       {"S_Name", FieldType::String, 100},
                       {"S_Price", FieldType::Float, 0},
                       {"Package_CS", FieldType::Integer, 0},
                       {"Package_DJ", FieldType::Float, 0},
                       {"ZJE", FieldType::Float, 0},
                       {"BZ", FieldType::String, 100},
                       {"Package_LX", FieldType::Integer, 0},
                       {"Package_ZQ", FieldType::Integer, 0},
                       {"Lx", FieldType::String, 20},
                       {"Services_lb", FieldType::String, 50}});
    rows.createDataSet();
}

// Joins the fields of the current row for one comparison. Package_DJ is left out, because a unit
// price such as 33.3333 is compared separately as a number.
QString rowText(const ClientDataSet& rows)
{
    QStringList parts;
    for (const char* f : {"S_ID", "S_Name", "Services_lb", "S_Price", "Package_CS", "ZJE", "Package_ZQ", "BZ",
                          "Package_LX", "Lx"})
        parts << rows.fieldByName(QLatin1String(f)).asString();
    return parts.join('|');
}

} // namespace

class client_Packages : public MasterdataTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the server and its database, so the catalogue can be inserted
        // only after it.
        MasterdataTest::SetUp();
        exec(kCatalogue);
    }
    // Typed over the field's text, as the operator does after selecting it.
    static void type(QLineEdit* edit, const QString& text)
    {
        // Key presses make a line edit emit textEdited, which setText does not. Selecting the old
        // text comes after taking the focus, so the keys replace it: typing 20 over "0" gives
        // "20".
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// Typing a count or price recalculates the total, and typing a total recalculates the unit price.
// The field being typed keeps the text as entered, so a total of 100 stays "100" and is not
// reformatted to "100.00".
TEST_F(client_Packages, CountPriceAndTotalDriveEachOtherButNotTheFieldBeingTyped)
{
    TFtcfwAdd e;
    show(e);
    struct Step
    {
        const char* field; // "count", "price", "total"
        const char* typed;
        const char* count;
        const char* price;
        const char* total;
    };
    // The steps build on each other, so their order matters. A total of 100 for 3 gives 33.3333,
    // shown as 33.33; 6 of them make 199.9998, shown as 200.00, where the shown price would give
    // 199.98. With a count of 0 a typed total leaves the price alone, as there is nothing to
    // divide by. A count of 2 then gives 66.6666, shown as 66.67.
    const Step steps[] = {
        {"price", "20", "0", "20", "0.00"},    {"count", "3", "3", "20", "60.00"},
        {"total", "100", "3", "33.33", "100"}, {"count", "6", "6", "33.33", "200.00"},
        {"count", "0", "0", "33.33", "0.00"},  {"total", "50", "0", "33.33", "50"},
        {"count", "2", "2", "33.33", "66.67"},
    };
    const auto fields = [&](const char* name) -> zd::NumberEdit* {
        const QString n = QString::fromLatin1(name);
        return n == "count" ? e.Edit2 : n == "price" ? e.Edit4 : e.Edit5;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " " + s.typed);
        type(fields(s.field), QString::fromLatin1(s.typed));
        EXPECT_EQ(e.Edit2->text(), QString::fromLatin1(s.count));
        EXPECT_EQ(e.Edit4->text(), QString::fromLatin1(s.price));
        EXPECT_EQ(e.Edit5->text(), QString::fromLatin1(s.total));
    }
    // The raw value carries four decimals: 333333 stands for 33.3333.
    EXPECT_EQ(e.serviceAmounts().unitPrice(), zd::Currency::fromRaw(333333)) << "kept past the shown cents";

    // The product page has its own three fields: 10 for 4 pieces gives 2.50.
    e.setPage(1);
    type(e.Edit8, "4");
    type(e.Edit11, "10");
    EXPECT_EQ(e.Edit10->text(), "2.50");
    EXPECT_EQ(e.Edit2->text(), "2") << "the service page is not touched";
}

// Follows the three outcomes of a search: a match taken at once, no match, and a choice made from
// the open list.
TEST_F(client_Packages, SearchesOfferOnlyUsableItemsAndTakeTheirValues)
{
    TFtcfwAdd e;
    show(e);
    EXPECT_EQ(QApplication::focusWidget(), e.Edit1);

    // Two service names contain this text, but 00002 is disabled. One usable match is left, so it
    // is taken without a choice from the list.
    e.Edit1->setText("补水");
    ASSERT_TRUE(e.searchServices());
    EXPECT_EQ(QStringList({e.Label5->text(), e.Label6->text(), e.Label7->text(), e.Label8->text()}),
              QStringList({"00001", "深层补水", "面部", "128"}));
    EXPECT_EQ(e.Edit1->text(), "00001");
    EXPECT_EQ(e.Edit3->text(), "15") << "the service's care cycle";
    EXPECT_EQ(e.Edit4->text(), "128.00");
    EXPECT_EQ(QApplication::focusWidget(), e.Edit2);

    e.Edit1->setText("停用");
    EXPECT_FALSE(e.searchServices()) << "a disabled service is not offered";
    EXPECT_EQ(e.Label5->text(), "00001") << "nothing changes";

    // The button lists every usable service, not just matches for the text in the search field.
    e.SpeedButton1->click();
    EXPECT_TRUE(e.Panel1->isVisible());
    EXPECT_EQ(values(*e.CDS_Fw, "S_ID"), QStringList({"00001", "00003"}));
    // The keys go to the search field, which steers the list while keeping the focus. Down moves
    // from 00001 to 00003 and Enter takes it.
    QTest::keyClick(e.Edit1, Qt::Key_Down);
    QTest::keyClick(e.Edit1, Qt::Key_Return);
    EXPECT_FALSE(e.Panel1->isVisible());
    EXPECT_EQ(e.Label6->text(), "肩颈按摩");

    e.PageControl1->setCurrentIndex(1);
    e.SpeedButton2->click();
    EXPECT_EQ(values(*e.CDS_Cp, "P_ID"), QStringList{"P01"});
    e.PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(e.Panel2->isVisible()) << "switching pages closes the panels";
    e.PageControl1->setCurrentIndex(1);
    // Matches the product's name code rather than its name or number.
    e.Edit7->setText("xmn");
    ASSERT_TRUE(e.searchProducts());
    EXPECT_EQ(e.Labelcpbh, "P01");
    EXPECT_EQ(QStringList({e.Label16->text(), e.Label17->text(), e.Edit9->text(), e.Edit10->text()}),
              QStringList({"洗面奶", "洁面", "60.00", "60.00"}));
    EXPECT_EQ(QApplication::focusWidget(), e.Edit8);
    EXPECT_TRUE(e.Edit9->isReadOnly());
}

// Taking an item moves the focus to the count with its content selected, so the operator can type
// the quantity straight away.
TEST_F(client_Packages, TheCountATakenItemFocusesIsTypedOver)
{
    TFtcfwAdd e;
    show(e);
    // Every way an item is taken: a search that finds it, Enter in the open list, and a product.
    const std::function<void()> takes[] = {
        [&] {
            e.Edit1->setText("补水");
            ASSERT_TRUE(e.searchServices());
        },
        [&] {
            e.SpeedButton1->click();
            // No arrow key is needed: Enter takes the row that is current when the list opens.
            QTest::keyClick(e.Edit1, Qt::Key_Return);
        },
        [&] {
            // Goes last because it switches the shared dialog to the product page, while the other
            // two need the service page.
            e.PageControl1->setCurrentIndex(1);
            e.Edit7->setText("xmn");
            ASSERT_TRUE(e.searchProducts());
        },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        takes[i]();
        auto* count = qobject_cast<zd::NumberEdit*>(QApplication::focusWidget());
        // The cast yields null when the focus is on some other kind of widget. Comparing with both
        // count fields stops the test before the null pointer is used.
        ASSERT_TRUE(count == e.Edit2 || count == e.Edit8);
        // The rounds share one dialog, so the count may already hold a 10 from before. Digits
        // added to it instead of replacing it would read 1010.
        QTest::keyClicks(count, "10");
        EXPECT_EQ(count->intValue(), 10) << count->text().toStdString();
    }
}

// Compares positions and sizes on both pages, since a list placed in the layout would push the
// fields aside or enlarge the dialog.
TEST_F(client_Packages, TheResultListLiesOverThePageInsteadOfSqueezingIt)
{
    TFtcfwAdd e;
    show(e);
    const QSize before = e.size();
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        e.setPage(page);
        QPushButton* button = page == 0 ? e.SpeedButton1 : e.SpeedButton2;
        QFrame* panel = page == 0 ? e.Panel1 : e.Panel2;
        QLineEdit* search = page == 0 ? e.Edit1 : e.Edit7;
        QWidget* fields = page == 0 ? static_cast<QWidget*>(e.Edit2) : e.Edit8;
        button->click();
        // Lets pending layout and resize events run, so the sizes read below are the settled ones.
        QApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(e.size(), before) << "the dialog keeps its size";
        const QWidget* tab = panel->parentWidget();
        EXPECT_GT(panel->geometry().top(), search->geometry().bottom()) << "the search stays usable";
        // The panel's geometry is relative to its parent, the tab page, so the field's corner is
        // mapped to that page before the two are compared.
        EXPECT_TRUE(panel->geometry().contains(fields->mapTo(tab, QPoint(0, 0))))
            << "the fields are under the list";
        EXPECT_GE(panel->height(), tab->height() * 2 / 3);
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_FALSE(panel->isVisible());
    }
}

// Takes one service and one product through adding and changing. Both operations depend on the
// dialog's page, and changing also depends on the row that is current in the caller's dataset.
TEST_F(client_Packages, AddAndModifyFillTheCallersRows)
{
    ClientDataSet rows;
    memberShapedRows(rows);
    {
        TFtcfwAdd e;
        e.Edit1->setText("00001");
        ASSERT_TRUE(e.searchServices());
        e.Edit2->setText("3");
        // Typed after the count, so the unit price becomes 100 / 3 = 33.3333 while the stored
        // total stays 100.
        type(e.Edit5, "100");
        e.Edit6->setText("疗程");
        // Appends a row from the page that is open: here a service with Package_LX 0, after
        // setPage(1) a product with Package_LX 1. The same dialog can add several rows in turn.
        e.Add_Package(rows);
        e.setPage(1);
        e.Edit7->setText("P01");
        ASSERT_TRUE(e.searchProducts());
        e.Edit8->setText("2");
        e.Add_Package(rows);
    }
    ASSERT_EQ(rows.recordCount(), 2);
    rows.first();
    EXPECT_EQ(rowText(rows), "00001|深层补水|面部|128|3|100|15|疗程|0|服务");
    // 33.3333 has no exact binary form, hence the small tolerance; the 60 further down is exact.
    EXPECT_NEAR(rows.fieldByName(u"Package_DJ").asFloat(), 33.3333, 1e-9);
    rows.next();
    EXPECT_EQ(rowText(rows), "P01|洗面奶|洁面|60|2|120|0||1|产品");
    EXPECT_EQ(rows.fieldByName(u"Package_DJ").asFloat(), 60);

    // Changing the product row: its page alone, no search, its values in.
    exec("update Product set P_S_Price=70 where P_ID='P01'");
    TFtcfwAdd e;
    // Loads the current row, which is the product after next() above. Its Package_LX of 1 decides
    // which page stays visible and which title is shown.
    e.prepareChange(rows);
    show(e);
    EXPECT_EQ(e.windowTitle(), "修改套餐包含产品");
    EXPECT_FALSE(e.PageControl1->isTabVisible(0));
    EXPECT_EQ(e.page(), 1);
    EXPECT_FALSE(e.Edit7->isVisible());
    EXPECT_FALSE(e.SpeedButton2->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), e.Edit8);
    EXPECT_EQ(e.Edit11->text(), "120.00") << "the total follows count × price";
    type(e.Edit8, "5");
    e.Modify_Package(rows);
    // 5 × 60 = 300. The catalogue price was raised to 70 above, which would have given 350, so the
    // dialog must work from the row and not look the product up again.
    EXPECT_EQ(rowText(rows), "P01|洗面奶|洁面|60|5|300|0||1|产品") << "the list price it was opened with";

    rows.first();
    TFtcfwAdd s;
    s.prepareChange(rows);
    show(s);
    EXPECT_EQ(s.windowTitle(), "修改套餐包含服务项目");
    EXPECT_FALSE(s.PageControl1->isTabVisible(1));
    EXPECT_FALSE(s.Edit1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), s.Edit2);
    // The total is worked out anew from the stored unit price: 3 × 33.3333 = 99.9999, shown as
    // 100.00. A unit price cut to cents would show 99.99.
    EXPECT_EQ(s.Edit5->text(), "100.00");
    EXPECT_EQ(s.Edit3->text(), "15");
    s.Edit6->setText("改");
    s.Modify_Package(rows);
    EXPECT_EQ(rows.fieldByName(u"BZ").asString(), "改");
    EXPECT_EQ(rows.fieldByName(u"Package_LX").asInteger(), 0);
    // Changing edits the row in place, so there are still two.
    EXPECT_EQ(rows.recordCount(), 2);

    // The hook's way in: OK appends, Esc leaves the rows alone.
    ModalRun::setNextHandler([](QDialog& d) { d.reject(); });
    EXPECT_FALSE(editPackageItem(nullptr, rows, false));
    ModalRun::setNextHandler([](QDialog& d) { d.accept(); });
    EXPECT_TRUE(editPackageItem(nullptr, rows, false));
    // The accepted dialog had nothing picked and still appended a row. The package editor has to
    // cope with such a row, as the next test shows.
    EXPECT_EQ(rows.recordCount(), 3);
}

// Input errors are caught in the editor with a message and the focus on the field to correct; an
// unusable item row gets as far as the server.
TEST_F(client_Packages, TheEditorRefusesWhatItCannotSave)
{
    TF_B_Package_Add e;
    e.startNew();
    show(e);
    EXPECT_EQ(e.windowTitle(), "添加套餐");
    EXPECT_EQ(e.Edit1->text(), "00001");
    struct Case
    {
        const char* code;
        const char* name;
        bool items;
        const char* message;
        QWidget* focus;
    };
    // Each case has a single fault, so the message can be tied to it. Spaces count as empty for
    // both the number and the name.
    const Case cases[] = {
        {" ", "补水套餐", true, "套餐编号不能为空！", e.Edit1},
        {"00001", " ", true, "套餐名称不能为空！", e.Edit2},
        {"00001", "补水套餐", false, "请选择套餐中包含的项目或产品！", e.Button1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageBox::clearRecords();
        e.CDS_TC->emptyDataSet();
        if (c.items) {
            // A row with just a number is enough here, because the editor's own check asks whether
            // there are rows, not whether they are complete.
            e.CDS_TC->append();
            e.CDS_TC->fieldByName(u"S_ID").setAsString("00001");
            e.CDS_TC->post();
        }
        e.Edit1->setText(QString::fromUtf8(c.code));
        e.Edit2->setText(QString::fromUtf8(c.name));
        EXPECT_FALSE(e.save());
        EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(captions(), QStringList{"系统提示"});
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
    EXPECT_EQ(count("select count(*) from Package"), 0);

    // "确定" with nothing picked: the server refuses the row, the editor keeps its input.
    MessageBox::clearRecords();
    e.CDS_TC->emptyDataSet();
    ModalRun::setNextHandler([](QDialog& d) { d.accept(); });
    // Adds a row without a picked item. The last case left a valid number and name behind, so this
    // row is the one thing left to refuse.
    e.addItem();
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(messageTexts().join("").contains("没有选择服务项目或产品"))
        << messageTexts().join('\n').toStdString();
    // The refusal must not leave a header behind without its items.
    EXPECT_EQ(count("select count(*) from Package"), 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.CDS_TC->recordCount(), 1);
}

// Runs once per status, because Enter has to pass through the radio button that is chosen and skip
// the other.
TEST_F(client_Packages, EnterWalksTheHeaderFieldsThroughTheStatusAndSavesInTheRemark)
{
    TF_B_Package_Add e;
    e.startNew();
    show(e);
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "禁用 chosen" : "可用 chosen");
        // The first round ends with a message, which would break the check for no messages during
        // the second walk.
        MessageBox::clearRecords();
        e.State1->choose(disabled);
        e.Edit1->setFocus();
        QStringList walked = {QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(walked, QStringList({"Edit1", "Edit2", "Edit3", "Edit4",
                                       disabled ? "RadioButton2" : "RadioButton1", "Edit5", "Edit6"}));
        EXPECT_EQ(e.State1->disabledChosen(), disabled) << "Enter chooses nothing";
        EXPECT_TRUE(MessageBox::records().isEmpty());
        QTest::keyClick(e.Edit6, Qt::Key_Return);
        // The name was left blank, so this refusal proves that Enter tried to save. Nothing is
        // stored, and the same editor serves the second round.
        EXPECT_EQ(messageTexts(), QStringList{"套餐名称不能为空！"}) << "Enter in the remark saves";
    }
}

// Follows one package from creation through a change to deletion, with the list window opening the
// editor and the editor opening the picking dialog.
TEST_F(client_Packages, APackageSavesReloadsAndIsDeletedWithItsItems)
{
    TF_B_Package list;
    auto editorRun = [](const std::function<void(TF_B_Package_Add&)>& fill) {
        // The handler runs later, when list.add() opens the editor. It keeps its own copy of fill,
        // since the temporary function passed in is gone by then.
        ModalRun::setNextHandler([fill](QDialog& d) {
            auto& e = static_cast<TF_B_Package_Add&>(d);
            fill(e);
            e.CheckBox1->setChecked(false);
            EXPECT_TRUE(e.save()) << messageTexts().join('\n').toStdString();
        });
    };
    editorRun([](TF_B_Package_Add& e) {
        e.Edit2->setText("补水套餐");
        e.Edit3->setText("1000");
        e.Edit4->setText("880");
        e.Edit5->setText("365");
        // Queued while the outer handler is already running, so it applies to the dialog that
        // addItem() opens next. Each of the two items needs its own handler.
        ModalRun::setNextHandler([](QDialog& d) {
            auto& p = static_cast<TFtcfwAdd&>(d);
            p.Edit1->setText("00001");
            p.searchServices();
            p.Edit2->setText("3");
            type(p.Edit5, "100");
            p.accept();
        });
        e.addItem();
        ModalRun::setNextHandler([](QDialog& d) {
            auto& p = static_cast<TFtcfwAdd&>(d);
            p.setPage(1);
            p.Edit7->setText("P01");
            p.searchProducts();
            p.Edit8->setText("2");
            p.accept();
        });
        e.addItem();
    });
    list.add();
    ASSERT_EQ(list.CDS->recordCount(), 1);
    // Built from name, count and unit in the order of adding: services count in 次, products in
    // their P_Unit, here 支.
    EXPECT_EQ(list.CDS->fieldByName(u"Package_mx").asString(), "深层补水3次;洗面奶2支");

    // A service that has gone stays in the package, marked, and a re-save keeps it.
    exec("delete from Services where S_ID='00001'");
    QStringList loadedNames;
    QString loadedTotal;
    ModalRun::setNextHandler([&](QDialog& d) {
        auto& e = static_cast<TF_B_Package_Add&>(d);
        EXPECT_EQ(e.windowTitle(), "修改套餐信息");
        EXPECT_FALSE(e.Edit1->isEnabled());
        EXPECT_FALSE(e.CheckBox1->isVisible());
        EXPECT_EQ(e.Edit5->text(), "365");
        // Copied out because the editor can be read only while the handler runs; the values are
        // checked after change() returns.
        loadedNames = values(*e.CDS_TC, "S_Name");
        e.CDS_TC->first();
        loadedTotal = e.DBGridEh1->footerText(5);
        EXPECT_EQ(values(*e.CDS_TC, "Lx"), QStringList({"服务", "产品"}));
        EXPECT_TRUE(e.save()) << messageTexts().join('\n').toStdString();
    });
    list.change();
    EXPECT_EQ(loadedNames, QStringList({TF_B_Package_Add::missingItemName(), "洗面奶"}));
    // The footer adds both items: 100 for the service and 2 × 60 for the product.
    EXPECT_EQ(loadedTotal, "220.00") << "100 over 3 uses comes back as 100";
    // The number of the vanished service is still stored after the save, although its name could
    // no longer be looked up.
    EXPECT_EQ(column("select s_id from Package_MX order by id"), QStringList({"00001", "P01"}));

    MessageBox::setNextAnswer(MessageBox::Yes);
    list.remove();
    EXPECT_EQ(list.CDS->recordCount(), 0);
    EXPECT_EQ(count("select count(*) from Package"), 0);
    EXPECT_EQ(count("select count(*) from Package_MX"), 0);
    // The whole log holds this one entry, so adding and changing the package wrote none.
    EXPECT_EQ(logLines(), QStringList{"删除套餐：00001;补水套餐"});
}
