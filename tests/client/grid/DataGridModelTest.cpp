/*
 * Checks the number formatter and the model that presents a client dataset as table cells and
 * footers. The fixture binds one three-row dataset to a model with seven columns, the last of
 * which names a field the dataset lacks. Some tests change the dataset and read the model, others
 * write through the model and read the dataset, so both directions are covered. The last test
 * replaces and destroys the dataset under a live model.
 */
#include "GridTestSupport.h"

#include <cmath>

using namespace zd;
using namespace zd::test;

namespace {

TEST(grid_FormatNumber, PatternsAsTheGridShowsThem)
{
    const struct
    {
        // Raw currency counts ten-thousandths: 12345000 is 1234.50, and 12346 is 1.2346, which six
        // decimals pad to 1.234600.
        QVariant value;
        // A # prints nothing where there is no digit, so 0.5 gives ".5". Semicolons separate the
        // positive, negative and zero forms, so -3.0 with "0.00;(0.00)" gives "(3.00)". An empty
        // pattern gives the short plain form.
        const char* pattern;
        // Halves round away from zero by their decimal digits, so 2.675 gives 2.68 although the
        // double lies slightly below it. A value that rounds to zero loses its minus sign. Text,
        // null and NaN give an empty string.
        const char* expected;
    } cases[] = {
        {QVariant::fromValue(Currency::fromRaw(12345000)), "0.00", "1234.50"},
        {QVariant::fromValue(Currency::fromRaw(12345000)), "#,##0.00", "1,234.50"},
        {QVariant::fromValue(Currency::fromRaw(-12345000)), "#,##0.00", "-1,234.50"},
        {2.675, "0.00", "2.68"},
        {-2.675, "0.00", "-2.68"},
        {-0.004, "0.00", "0.00"},
        {QVariant::fromValue(qint64(5)), "0.00", "5.00"},
        {QVariant::fromValue(qint64(1234567)), "#,##0", "1,234,567"},
        {QVariant::fromValue(qint64(-7)), "000", "-007"},
        {0.5, "#.##", ".5"},
        {12.3, "0.00元", "12.30元"},
        {12.3, "'¥'0.00", "¥12.30"},
        {-3.0, "0.00;(0.00)", "(3.00)"},
        {0.0, "0.00;-0.00;零", "零"},
        {QVariant::fromValue(Currency::fromRaw(125000)), "", "12.5"},
        {0.1 + 0.2, "", "0.3"},
        {QVariant::fromValue(Currency::fromRaw(12346)), "0.000000", "1.234600"},
        {1e20, "0.00", "100000000000000000000.00"},
        {QStringLiteral("abc"), "0.00", ""},
        {QVariant(), "0.00", ""},
        {std::nan(""), "0.00", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value.toString().toStdString();
    }
}

class grid_Model : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows below list their values in this field order.
        ds.addFieldDef(QStringLiteral("Member_ID"), FieldType::String, 20);
        ds.addFieldDef(QStringLiteral("Member_Name"), FieldType::String, 50);
        ds.addFieldDef(QStringLiteral("Member_Money"), FieldType::Currency);
        ds.addFieldDef(QStringLiteral("zje"), FieldType::Float);
        ds.addFieldDef(QStringLiteral("zcs"), FieldType::Integer);
        ds.addFieldDef(QStringLiteral("xzzt"), FieldType::Boolean);
        ds.createDataSet();
        addRow(ds, {QStringLiteral("0001"), QStringLiteral("张三"),
                    QVariant::fromValue(Currency::fromRaw(1005000)), 0.1, qint64(2), true});
        addRow(ds, {QStringLiteral("0002"), QStringLiteral("李四"),
                    QVariant::fromValue(Currency::fromRaw(-5000)), 0.1, qint64(3), false});
        // The nulls here let the tests see blank cells and sums that pass over missing values.
        addRow(ds, {QStringLiteral("0003"), QStringLiteral("王五"), QVariant(), 0.1, QVariant(), QVariant()});
        model.setDataSet(&ds);
        model.setColumns({gridColumn("Member_ID", "会员卡号", 80, FooterKind::Text, "记录数："),
                          gridColumn("Member_Name", "会员姓名", 80, FooterKind::Count),
                          gridColumn("Member_Money", "卡内余额", 80, FooterKind::Sum),
                          gridColumn("zje", "合计", 80, FooterKind::Sum),
                          gridColumn("zcs", "剩余次数", 80, FooterKind::Sum), gridColumn("xzzt", "选中"),
                          gridColumn("No_Such_Field", "缺少")});
    }
    // Reads the display role; a cell without a value comes back as an empty string.
    QString text(int row, int column) const { return model.data(model.index(row, column)).toString(); }

    ClientDataSet ds;
    DataGridModel model;
};

TEST_F(grid_Model, ShowsTheDataSetWithoutCopyingIt)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(text(0, 1), QStringLiteral("张三"));
    EXPECT_EQ(text(0, 2), QStringLiteral("100.50"));
    EXPECT_EQ(text(1, 2), QStringLiteral("-0.50"));
    EXPECT_EQ(text(2, 2), QString());
    EXPECT_EQ(model.data(model.index(0, 5), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 5), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(text(0, 6), QString());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("会员姓名"));
    // Row headers count from 1, so section 2 shows 3.
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toInt(), 3);
    EXPECT_TRUE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    // A change in the dataset is what the model shows next: it reads, it keeps nothing.
    ds.first();
    ds.edit();
    ds.fieldByName("Member_Name").setAsString(QStringLiteral("张三丰"));
    ds.post();
    EXPECT_EQ(text(0, 1), QStringLiteral("张三丰"));
}

TEST_F(grid_Model, FootersCountAndSumAsMoney)
{
    EXPECT_EQ(model.footerDisplayText(0), QStringLiteral("记录数："));
    EXPECT_EQ(model.footerDisplayText(1), QStringLiteral("3"));
    // 100.50 - 0.50 is 100.00, or 1000000 raw; the null in the third row adds nothing.
    EXPECT_EQ(model.footerValue(2).value<Currency>(), Currency::fromRaw(1000000));
    EXPECT_EQ(model.footerDisplayText(2), QStringLiteral("100.00"));
    // Three times 0.1 as money is exactly 0.3, not 0.30000000000000004.
    EXPECT_EQ(model.footerValue(3).value<Currency>(), Currency::fromRaw(3000));
    EXPECT_EQ(model.footerDisplayText(4), QStringLiteral("5"));
    // The xzzt column was given no footer kind, so its footer value is invalid rather than zero.
    EXPECT_FALSE(model.footerValue(5).isValid());

    // Removes the third row and adds two, so the count goes 3 - 1 + 2 = 4. The sums become 100 + 7
    // + 1 = 108, 0.1 + 0.1 + 1.25 + 0 = 1.45 and 2 + 3 + 10 + 1 = 16.
    ds.last();
    ds.del();
    addRow(ds, {QStringLiteral("0004"), QStringLiteral("赵六"), QVariant::fromValue(Currency(7)), 1.25,
                qint64(10), false});
    addRow(ds, {QStringLiteral("0005"), QStringLiteral("钱七"), QVariant::fromValue(Currency(1)), 0.0,
                qint64(1), false});
    EXPECT_EQ(model.footerDisplayText(1), QStringLiteral("4"));
    EXPECT_EQ(model.footerDisplayText(2), QStringLiteral("108.00"));
    EXPECT_EQ(model.footerDisplayText(3), QStringLiteral("1.45"));
    EXPECT_EQ(model.footerDisplayText(4), QStringLiteral("16"));

    ds.first();
    ds.edit();
    // The first row held 2, so the sum moves from 16 to 16 - 2 + 102 = 116.
    ds.fieldByName("zcs").setAsInteger(102);
    ds.post();
    EXPECT_EQ(model.footerDisplayText(4), QStringLiteral("116"));
}

TEST_F(grid_Model, EditsGoToTheDataSetOnlyWhereAllowed)
{
    const QModelIndex name = model.index(1, 1);
    // A model refuses edits until setEditable(true) is called.
    EXPECT_FALSE(model.setData(name, QStringLiteral("x")));
    EXPECT_FALSE(model.flags(name) & Qt::ItemIsEditable);

    model.setEditable(true);
    ASSERT_TRUE(model.setData(name, QStringLiteral("李四四")));
    // One setData call moves the dataset to the row, writes the field and posts it. Model rows
    // count from 0 and records from 1, so row 1 is record 2.
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.fieldByName("Member_Name").asString(), QStringLiteral("李四四"));

    ASSERT_TRUE(model.setData(model.index(2, 2), QStringLiteral("12.345")));
    EXPECT_EQ(ds.fieldByName("Member_Money").asCurrency(), Currency::fromRaw(123450));
    // Text that does not convert must not leave the record half edited, hence the check for Browse
    // after it.
    EXPECT_FALSE(model.setData(model.index(2, 4), QStringLiteral("not a number")));
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);

    EXPECT_TRUE(model.flags(model.index(1, 5)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model.setData(model.index(1, 5), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(ds.fieldByName("xzzt").asBoolean());

    // The column is a copy, so the change takes effect only through setColumn. Its readOnly flag
    // wins over the editable model.
    GridColumn fixed = model.column(1);
    fixed.readOnly = true;
    model.setColumn(1, fixed);
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("y")));
    EXPECT_FALSE(model.flags(model.index(0, 6)) & Qt::ItemIsEditable) << "no field, nothing to edit";
}

TEST_F(grid_Model, FindSearchesDownwardsAndWraps)
{
    const QList<int> all{0, 1, 2};
    // The list names the columns to search and the number after it the first row to try, itself
    // included: "000" from row 2 finds row 2, while "0001" from row 1 wraps round to row 0.
    EXPECT_EQ(model.findRow(QStringLiteral("李"), all, 0, false, Qt::CaseInsensitive), 1);
    EXPECT_EQ(model.findRow(QStringLiteral("000"), all, 2, false, Qt::CaseInsensitive), 2);
    EXPECT_EQ(model.findRow(QStringLiteral("0001"), all, 1, false, Qt::CaseInsensitive), 0);
    EXPECT_EQ(model.findRow(QStringLiteral("100.50"), all, 0, true, Qt::CaseInsensitive), 0);
    // With the whole-cell flag set, the displayed text must match in full, so "100.5" does not
    // find "100.50".
    EXPECT_EQ(model.findRow(QStringLiteral("100.5"), all, 1, true, Qt::CaseInsensitive), -1);
    EXPECT_EQ(model.findRow(QStringLiteral("张三"), {0}, 0, false, Qt::CaseInsensitive), -1);
}

TEST_F(grid_Model, FollowsTheDataSetThroughNewContentAndDestruction)
{
    DataPacket p;
    p.fields = {{QStringLiteral("Member_ID"), FieldType::String, 20}};
    p.rows = {{QStringLiteral("9")}};
    // The packet replaces fields and rows in the same dataset object. The model keeps its columns,
    // and those whose field is gone resolve to index -1.
    ds.loadPacket(p);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(text(0, 0), QStringLiteral("9"));
    EXPECT_EQ(model.fieldIndex(1), -1) << "the new packet has no Member_Name";
    EXPECT_FALSE(model.footerValue(2).isValid());

    // Allocated on the heap so that it can be destroyed while autoModel still refers to it.
    auto* temporary = new ClientDataSet;
    temporary->addFieldDef(QStringLiteral("a"), FieldType::Integer);
    temporary->createDataSet();
    addRow(*temporary, {qint64(1)});
    DataGridModel autoModel;
    autoModel.setDataSet(temporary);
    EXPECT_EQ(autoModel.columnCount(), 1) << "no columns given: one per field";
    EXPECT_EQ(autoModel.rowCount(), 1);
    delete temporary;
    EXPECT_EQ(autoModel.rowCount(), 0);
    EXPECT_EQ(autoModel.dataSet(), nullptr);
}

} // namespace
