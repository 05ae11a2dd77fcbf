/*
 * Lists the employees of one branch and adds a category filter to the search bar of MasterList.
 * Choosing a category runs the base query, which gets its extra condition from filterConditions().
 * The category names pass from the filter to the editor when it is created, and come back when it
 * closes after a save or a category change. Entry 0 of the filter is the heading for all
 * categories, so the code that reads or builds the list treats that position apart.
 */
#include "client/masterdata/TF_B_Staff.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/TF_B_Staff_Add.h"
#include "platform/data/ClientDataSet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

const QString kAllCategories = QStringLiteral("所有类别");

QString staffCode(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"Staff_ID").asString();
}

QString staffName(const zd::ClientDataSet& row)
{
    return row.fieldByName(u"Staff_Name").asString();
}

} // namespace

// The branch condition takes the value Chain_ID has at this call, that is, when the window is
// constructed; a later change does not reach an open list.
MasterListConfig TF_B_Staff::configuration()
{
    MasterListConfig c;
    c.name = QStringLiteral("F_B_Staff");
    c.caption = QStringLiteral("员工信息");
    c.baseQuery = QStringLiteral("select * from Staff");
    // Every operator sees his own branch's staff only, "admin" too.
    c.fixedConditions = {QStringLiteral("Chain_ID=") + QuotedStr(Chain_ID)};
    c.disabledColumn = QStringLiteral("Staff_zt");
    c.disabledBoxCaption = QStringLiteral("显示禁用员工");
    c.searchColumns = {QStringLiteral("Staff_id"), QStringLiteral("Staff_name"),
                       QStringLiteral("Staff_Name_Code")};
    c.searchLabel = QStringLiteral("员工编号或名称：");
    c.searchHint = QStringLiteral("可以输入员工编号、名称、名称简码查询");
    c.columns =
        countedColumns({listColumn("Staff_ID", "员工编号", 90), listColumn("Staff_Name", "员工姓名", 120),
                        listColumn("Staff_LB", "员工类别", 120), listColumn("Chain_Name", "所属分店", 140),
                        listColumn("Staff_zt", "是否禁用", 70), listColumn("Staff_bz", "备注", 220)});
    c.statusText = QStringLiteral("F2-增加员工 F3-修改员工 F4-删除员工 F5-打印 F6-导出 Esc-退出");
    c.printTitle = QStringLiteral("员工信息表");
    c.keyField = QStringLiteral("Staff_ID");
    c.deletion.question = QStringLiteral("是否要删除该员工？");
    // Commission rows of any branch count: the name is the employee's key.
    c.deletion.useChecks = {{[](const zd::ClientDataSet& row) {
                                 return QStringLiteral("select count(*) from StaffTC where Staff_name=") +
                                        QuotedStr(staffName(row));
                             },
                             QStringLiteral("该员工已经在使用，不能删除！")}};
    c.deletion.statements = [](const zd::ClientDataSet& row) {
        return QStringLiteral("delete from Staff where Staff_id=") + QuotedStr(staffCode(row));
    };
    c.deletion.logLine = [](const zd::ClientDataSet& row) {
        return QStringLiteral("删除员工信息：") + staffCode(row) + u';' + staffName(row);
    };
    c.editor = [](MasterList& list) {
        // The cast relies on this configuration being used by TF_B_Staff alone, as its constructor
        // does.
        auto& staff = static_cast<TF_B_Staff&>(list);
        auto* editor = new TF_B_Staff_Add(&list);
        editor->setCategories(staff.categories());
        // Categories added in the editor reach the list's filter, which then shows them all.
        connect(editor, &QDialog::finished, &staff, [&staff, editor] {
            // With nothing saved and no category edited, the chosen filter and the rows stay as
            // they are.
            if (editor->savedCount() == 0 && !editor->categoriesEdited())
                return;
            staff.setCategories(editor->categories());
            // setCategories() silences the combo box, so the rows have to be fetched explicitly.
            staff.query();
        });
        return editor;
    };
    return c;
}

TF_B_Staff::TF_B_Staff(QWidget* parent)
    : MasterList(configuration(), parent),
      Label2(makeControl<QLabel>("Label2", QStringLiteral("员工类别："), this)),
      ComboBox1(makeControl<QComboBox>("ComboBox1", this))
{
    ComboBox1->setMinimumWidth(140);
    // Before the search label, in the search bar.
    if (auto* search = qobject_cast<QHBoxLayout*>(layout()->itemAt(1)->layout())) {
        // Each insertion at position 0 pushes the earlier ones right, so the bar ends up as label,
        // combo box, 12 pixels of space, then the search controls.
        search->insertSpacing(0, 12);
        search->insertWidget(0, ComboBox1);
        search->insertWidget(0, Label2);
    }
    // The loader fills a combo box, so a temporary one receives the names and setCategories() can
    // put its heading in front of them.
    QComboBox loaded;
    Load_Staff_LB(&loaded);
    QStringList all;
    for (int i = 0; i < loaded.count(); ++i)
        all << loaded.itemText(i);
    setCategories(all);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &MasterList::query);
    // Runs once the combo box is filled, since filterConditions() reads it.
    query();
}

// Starts at 1 to skip the heading; a list holding only the heading gives an empty result.
QStringList TF_B_Staff::categories() const
{
    QStringList out;
    for (int i = 1; i < ComboBox1->count(); ++i)
        out << ComboBox1->itemText(i);
    return out;
}

void TF_B_Staff::setCategories(const QStringList& categories)
{
    // Clearing and refilling would otherwise change the current index and start a query for each
    // change.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItem(kAllCategories);
    ComboBox1->addItems(categories);
    ComboBox1->setCurrentIndex(0);
}

QStringList TF_B_Staff::filterConditions() const
{
    // Covers both the heading at 0 and an empty selection at -1. The position is tested rather
    // than the text, so the heading never becomes a condition.
    if (ComboBox1->currentIndex() <= 0)
        return {};
    return {QStringLiteral("Staff_Lb=") + QuotedStr(ComboBox1->currentText())};
}
