/*
 * Finds a staff member, proposes the commission that the staff category's program sets for the
 * current item, and collects the accepted rows in the in-memory list CDS_Ygtc1. Typing or the
 * search button fills CDS_Ygxx in a panel; pickStaff() takes its current row, reads the program
 * and sets the amount box and its unit; addStaff() checks the name and writes a row through
 * appendRow(). The item code has to be set before a pick, because the program is looked up by it.
 * The text of Label_Unit carries the choice between percentage and fixed amount from the pick to
 * the add. The free functions at the end lay out a line dialog around this widget and copy its
 * rows to the bill's commission rows.
 */
#include "client/checkout/StaffCommission.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MoneyEdit.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCommissionCaption = QStringLiteral("系统提示");

// The three prefix tests stand in parentheses because "and" binds tighter than "or" in SQL.
// Without them a match on the name alone would also return staff of other branches or with another
// Staff_zt.
QString staffSearchSql(const QString& text)
{
    return QStringLiteral("select a.Staff_ID,a.Staff_name,a.Staff_lb from Staff a where a.Chain_ID=") +
           QuotedStr(Chain_ID) + QStringLiteral(" and a.Staff_zt=0 and (") +
           startsWithSql(QStringLiteral("a.Staff_ID"), text) + QStringLiteral(" or ") +
           startsWithSql(QStringLiteral("a.Staff_name"), text) + QStringLiteral(" or ") +
           startsWithSql(QStringLiteral("a.Staff_Name_Code"), text) + QStringLiteral(") order by a.Staff_ID");
}

// One program belongs to a staff category, an item and a zt together, so the same item code can
// have separate programs as a service and as a product.
QString programSql(const QString& staffLb, const QString& itemId, int zt)
{
    return QStringLiteral("select Deduct_Type,Deduct_Proportion,Deduct_Money,Deduct_bz from Deduct_Program "
                          "where zt=") +
           QString::number(zt) + QStringLiteral(" and Staff_Lb=") + QuotedStr(staffLb) +
           QStringLiteral(" and T_id=") + QuotedStr(itemId);
}

// The count comes back as the single column sl; addStaff() reads it by position and takes 0 as an
// unknown name.
QString staffCountSql(const QString& name)
{
    return QStringLiteral("select count(*) as sl from Staff where Staff_name=") + QuotedStr(name);
}

// Returns void so that a check in a void method can report, put the focus on the field to correct
// and leave in one statement: "return tell(...)".
void tell(const QString& text, QLineEdit* focus)
{
    zd::MessageBox::information(kCommissionCaption, text);
    focus->setFocus();
}

} // namespace

// The result tells only whether the query ran. A category without a program still succeeds with an
// empty dataset, so callers have to test isEmpty() as well.
bool Select_Stafftc_Hyxf(zd::ClientDataSet& CDS, const QString& Staff_Lb, const QString& T_id, int zt)
{
    return Select_SQL(programSql(Staff_Lb, T_id, zt), CDS);
}

// unitPrice is kept as a function and called in addStaff(), so a percentage is taken of the price
// that stands in the dialog at that moment, not of the price at construction.
StaffCommission::StaffCommission(int kind, std::function<zd::Currency()> unitPrice, bool percentageKeepsRate,
                                 QWidget* parent)
    : QWidget(parent), AdvEditBtn1(makeControl<QLineEdit>("AdvEditBtn1")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      Label_Tc(makeControl<QLabel>("Label_Tc", QStringLiteral("提成金额："))),
      AdvEdit_Tcje(makeControl<zd::MoneyEdit>("AdvEdit_Tcje")),
      Label_Unit(makeControl<QLabel>("Label_Unit", QStringLiteral("元"))),
      Label_Wtc(makeControl<QLabel>("Label_Wtc", QStringLiteral("该员工没有提成"))),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("添加"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), PopupMenu1(makeControl<QMenu>("PopupMenu1", this)),
      Panel1(makeControl<QWidget>("Panel1")), DBGridEh2(makeControl<zd::DataGrid>("DBGridEh2")),
      TransparentButton1(makeControl<QPushButton>("TransparentButton1", QStringLiteral("选中"))),
      TransparentButton2(makeControl<QPushButton>("TransparentButton2", QStringLiteral("取消"))),
      CDS_Ygtc1(new zd::ClientDataSet(this)), CDS_Ygxx(new zd::ClientDataSet(this)), m_kind(kind),
      m_unitPrice(std::move(unitPrice)), m_percentageKeepsRate(percentageKeepsRate)
{
    CDS_Ygtc1->setObjectName(QStringLiteral("CDS_Ygtc1"));
    // CDS_Ygtc1 is filled by hand and not by a query, so its fields have to be defined before
    // createDataSet(), and that has to run before the first append().
    CDS_Ygtc1->addFieldDef(QStringLiteral("Staff_Name"), zd::FieldType::String, 50);
    CDS_Ygtc1->addFieldDef(QStringLiteral("bz"), zd::FieldType::String, 200);
    CDS_Ygtc1->addFieldDef(QStringLiteral("tcbl"), zd::FieldType::Float);
    CDS_Ygtc1->addFieldDef(QStringLiteral("tcje"), zd::FieldType::Float);
    CDS_Ygtc1->addFieldDef(QStringLiteral("tclx"), zd::FieldType::Integer);
    CDS_Ygtc1->createDataSet();
    CDS_Ygxx->setObjectName(QStringLiteral("CDS_Ygxx"));

    AdvEditBtn1->setToolTip(QStringLiteral("可以输入员工编号、姓名、简码查询"));
    SpeedButton1->setText(QStringLiteral("…"));
    // Enter belongs to the fields: as a default button "添加" would take it from every field.
    BitBtn1->setAutoDefault(false);
    AdvEdit_Tcje->setValue(zd::Currency());
    Label_Wtc->hide();

    DBGridEh1->setDataSet(CDS_Ygtc1);
    zd::GridColumn rate = titledColumn(QStringLiteral("tcbl"), QStringLiteral("提成比例(%)"), 80);
    zd::GridColumn amount = titledColumn(QStringLiteral("tcje"), QStringLiteral("提成金额"), 80);
    rate.displayFormat = amount.displayFormat = QStringLiteral("0.00");
    DBGridEh1->setColumns({titledColumn(QStringLiteral("Staff_Name"), QStringLiteral("服务员工"), 90),
                           titledColumn(QStringLiteral("bz"), QStringLiteral("提成说明"), 150), rate,
                           amount});
    DBGridEh2->setDataSet(CDS_Ygxx);
    zd::GridColumn number = titledColumn(QStringLiteral("Staff_ID"), QStringLiteral("员工编号"), 70);
    number.footerKind = zd::FooterKind::Text;
    number.footerText = QStringLiteral("记录数：");
    zd::GridColumn name = titledColumn(QStringLiteral("Staff_name"), QStringLiteral("员工姓名"), 90);
    name.footerKind = zd::FooterKind::Count;
    DBGridEh2->setColumns(
        {number, name, titledColumn(QStringLiteral("Staff_lb"), QStringLiteral("员工类别"), 90)});
    DBGridEh1->setTag(0);
    DBGridEh2->setTag(0);
    SetDBGrid(this);

    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(QStringLiteral("服务员工：")), 0, 0);
    auto* box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(AdvEditBtn1, 1);
    box->addWidget(SpeedButton1);
    entry->addLayout(box, 0, 1);
    entry->addWidget(Label_Tc, 0, 2);
    entry->addWidget(AdvEdit_Tcje, 0, 3);
    entry->addWidget(Label_Unit, 0, 4);
    // The note takes the place of the amount, which keeps its room, so the row does not move.
    entry->addWidget(Label_Wtc, 0, 3, 1, 2);
    entry->addWidget(BitBtn1, 0, 5);
    // A hidden widget normally gives up its place in a layout. Keeping the size of both leaves
    // columns 3 and 4 as wide as before while the note spans them.
    for (QWidget* kept : {static_cast<QWidget*>(AdvEdit_Tcje), static_cast<QWidget*>(Label_Unit)}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(DBGridEh2, 1);
    panel->addLayout(buttonRow({TransparentButton1, TransparentButton2}));
    Panel1->setMinimumHeight(150);
    Panel1->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(entry);
    layout->addWidget(Panel1);
    layout->addWidget(DBGridEh1, 1);

    // Without this right the amount can't be typed over, but the staff member can still be added
    // with the value that pickStaff() takes from the program.
    if (!HasRight(Rights::M_Consume, 18))
        AdvEdit_Tcje->setReadOnly(true);

    // pickStaff() writes the chosen name into this same box. The flag keeps that write from
    // starting a new search, which would replace the result list and open the panel again.
    connect(AdvEditBtn1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_settingName)
            return;
        if (text.isEmpty())
            hideResults();
        else
            search(text);
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { showResults(true); });
    connect(TransparentButton1, &QPushButton::clicked, this, &StaffCommission::pickStaff);
    connect(TransparentButton2, &QPushButton::clicked, this, &StaffCommission::hideResults);
    connect(DBGridEh2, &zd::DataGrid::cellDoubleClicked, this, [this] { pickStaff(); });
    connect(BitBtn1, &QPushButton::clicked, this, &StaffCommission::addStaff);
    PopupMenu1->addAction(QStringLiteral("删除"), this, &StaffCommission::removeStaff);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });
    AdvEditBtn1->installEventFilter(this);
    AdvEdit_Tcje->installEventFilter(this);
    // The filter goes on the inner views because they hold the keyboard focus and receive the key
    // presses, not the grid widgets around them.
    DBGridEh1->view()->installEventFilter(this);
    DBGridEh2->view()->installEventFilter(this);
}

// Returning true consumes the key. An Enter that was let through could go on to the dialog and
// press its default button while the user is still filling in fields.
bool StaffCommission::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The dialog's own fields come first. With three of them, Enter at position 0 moves to 1, and
    // at position 2 there is no next field, so the focus goes to the staff search box.
    if (const qsizetype at = m_enterFields.indexOf(watched); enter && at >= 0) {
        (at + 1 < m_enterFields.size() ? m_enterFields.at(at + 1) : AdvEditBtn1)
            ->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == AdvEditBtn1) {
        if (enter) {
            // Enter in the search box has two steps: with the panel closed it searches and moves
            // the focus to the results, with the panel open it takes the current result.
            if (Panel1->isVisible())
                pickStaff();
            else
                showResults(true);
            return true;
        }
        // The arrows move the current record of the results while the focus stays in the box, so
        // the user can go on typing or press Enter to pick.
        if (Panel1->isVisible() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            if (key == Qt::Key_Up)
                CDS_Ygxx->prior();
            else
                CDS_Ygxx->next();
            return true;
        }
    } else if (watched == AdvEdit_Tcje && enter) {
        addStaff();
        return true;
    } else if (watched == DBGridEh2->view() && enter) {
        pickStaff();
        return true;
    } else if (watched == DBGridEh1->view() && key == Qt::Key_Delete) {
        removeStaff();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StaffCommission::search(const QString& text)
{
    Panel1->show();
    Select_SQL(staffSearchSql(text), *CDS_Ygxx);
}

void StaffCommission::showResults(bool focusGrid)
{
    search(AdvEditBtn1->text());
    if (focusGrid)
        DBGridEh2->view()->setFocus();
}

void StaffCommission::hideResults()
{
    Panel1->hide();
}

// Takes the current search row, whichever way it became current, closes the panel and prepares the
// amount box from the category's program. Nothing is added to the staff list until addStaff()
// runs.
void StaffCommission::pickStaff()
{
    // The panel's button and Enter also arrive here when the search found nobody or its query did
    // not open.
    if (!CDS_Ygxx->active() || CDS_Ygxx->isEmpty())
        return;
    m_settingName = true;
    AdvEditBtn1->setText(CDS_Ygxx->fieldByName(u"Staff_name").asString());
    m_settingName = false;
    hideResults();

    zd::ClientDataSet program;
    Select_Stafftc_Hyxf(program, CDS_Ygxx->fieldByName(u"Staff_lb").asString(), m_itemCode, m_kind);
    // A failed query and a missing program are treated alike: the note replaces the amount and
    // adding is switched off. A later pick with a program of type 1 or 2 turns all of this back.
    if (!program.active() || program.isEmpty()) {
        AdvEdit_Tcje->setValue(zd::Currency());
        AdvEdit_Tcje->hide();
        Label_Unit->hide();
        BitBtn1->setEnabled(false);
        Label_Wtc->show();
        return;
    }
    // Where a category has several programs for the item, the first row decides.
    program.first();
    const qint64 type = program.fieldByName(u"Deduct_Type").asInteger();
    // Type 1 takes Deduct_Proportion as a percentage, type 2 takes Deduct_Money as a fixed amount.
    if (type == 1 || type == 2) {
        const bool fixed = type == 2;
        Label_Tc->setText(fixed ? QStringLiteral("提成金额：") : QStringLiteral("提成比例："));
        // addStaff() compares this text with "%" to know how to calculate, so a change of the unit
        // text has to be made in both places.
        Label_Unit->setText(fixed ? QStringLiteral("元") : QStringLiteral("%"));
        AdvEdit_Tcje->setValue(
            program.fieldByName(fixed ? u"Deduct_Money" : u"Deduct_Proportion").asCurrency());
        Label_Wtc->hide();
        AdvEdit_Tcje->show();
        Label_Unit->show();
        BitBtn1->setEnabled(true);
    }
    AdvEdit_Tcje->setFocus();
}

// The checks run from cheap to costly: empty name, name already in the list, then the query
// whether such a staff member exists. Each failed check leaves the list as it was and returns the
// focus to the name.
void StaffCommission::addStaff()
{
    const QString name = AdvEditBtn1->text().trimmed();
    if (name.isEmpty())
        return tell(QStringLiteral("服务员工不能为空，请重新输入！"), AdvEditBtn1);
    // record(r) reads by position without moving the current row, so the row selected in the grid
    // stays the one that removeStaff() would delete.
    for (int r = 0; r < CDS_Ygtc1->recordCount(); ++r)
        if (CDS_Ygtc1->record(r).asString(u"Staff_Name") == name)
            return tell(QStringLiteral("该员工已经添加过提成，请重新输入！"), AdvEditBtn1);
    AdvEdit_Tcje->fillEmpty();
    zd::ClientDataSet count;
    // The name may have been typed without a pick, so it is looked up here. A failed query refuses
    // the row just like a count of 0.
    if (!Select_SQL(staffCountSql(name), count) || count.isEmpty() || count.field(0).asInteger() == 0)
        return tell(QStringLiteral("服务员工输入有误，请重新输入！"), AdvEditBtn1);

    const zd::Currency value = AdvEdit_Tcje->value();
    const bool percentage = Label_Unit->text() == QStringLiteral("%");
    // With 10 % and a unit price of 80 the amount is 10 * 80 / 100 = 8, and the row holds tcbl 10,
    // tcje 8, tclx 1. A fixed 5 gives tcbl 0, tcje 5, tclx 2. With m_percentageKeepsRate the 10 %
    // row keeps tcbl 10 but gets tcje 0.
    const zd::Currency amount =
        !percentage ? value
                    : (m_percentageKeepsRate ? zd::Currency() : value * m_unitPrice().toDouble() / 100);
    // The description shows the number with two decimals, also when it was typed without.
    appendRow(name, Label_Tc->text() + value.format2() + Label_Unit->text(),
              percentage ? value : zd::Currency(), amount, percentage ? 1 : 2);

    // Clearing the box fires textChanged with an empty text, which also closes the result panel.
    AdvEditBtn1->clear();
    AdvEdit_Tcje->setValue(zd::Currency());
    AdvEditBtn1->setFocus();
}

// Makes no checks, neither for duplicates nor for the name; addStaff() does those before calling.
// The values are stored as passed and nothing is calculated again.
void StaffCommission::appendRow(const QString& name, const QString& bz, zd::Currency tcbl, zd::Currency tcje,
                                int tclx)
{
    CDS_Ygtc1->append();
    CDS_Ygtc1->fieldByName(u"Staff_Name").setAsString(name);
    CDS_Ygtc1->fieldByName(u"bz").setAsString(bz);
    CDS_Ygtc1->fieldByName(u"tcbl").setAsCurrency(tcbl);
    CDS_Ygtc1->fieldByName(u"tcje").setAsCurrency(tcje);
    CDS_Ygtc1->fieldByName(u"tclx").setAsInteger(tclx);
    CDS_Ygtc1->post();
}

void StaffCommission::removeStaff()
{
    if (CDS_Ygtc1->isEmpty())
        return;
    if (zd::MessageBox::confirm(kCommissionCaption, QStringLiteral("是否要删除该员工提成?")))
        CDS_Ygtc1->del();
}

// The order of the list is the order in which Enter walks through the fields. A second call
// replaces the earlier list.
void StaffCommission::leadEnterHere(const QList<QWidget*>& fields)
{
    m_enterFields = fields;
    for (QWidget* field : fields)
        field->installEventFilter(this);
}

// Reads by position, so the current row of the grid does not move. An empty list gives an empty
// string.
QString StaffCommission::staffNames() const
{
    QString names;
    for (int r = 0; r < CDS_Ygtc1->recordCount(); ++r)
        names += CDS_Ygtc1->record(r).asString(u"Staff_Name") + QLatin1Char(';');
    return names;
}

// The widgets may come without a parent; attaching the layouts makes them children of the dialog,
// which then deletes them. The dialog must not have a layout yet, and the staff group takes the
// spare height.
void layOutLineDialog(QWidget* dialog, QWidget* left, QWidget* right, StaffCommission* staff, QPushButton* ok,
                      QPushButton* cancel)
{
    auto* top = new QHBoxLayout;
    top->addWidget(left, 1);
    top->addWidget(right, 1);
    auto* group = new QGroupBox(QStringLiteral("员工提成"));
    (new QVBoxLayout(group))->addWidget(staff);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(group, 1);
    layout->addLayout(buttonRow({ok, cancel}));
}

// Copies each staff row and adds what ties it to its bill line: the key as ID, the item code and
// zt. It only appends, so rows already present under the same key stay, and a caller that replaces
// a line has to remove them first.
void appendCommissionRows(const zd::ClientDataSet& staffRows, zd::ClientDataSet& commission, qint64 key,
                          const QString& code, int zt)
{
    for (int r = 0; r < staffRows.recordCount(); ++r) {
        const zd::RecordRef row = staffRows.record(r);
        commission.append();
        commission.fieldByName(u"ID").setAsInteger(key);
        commission.fieldByName(u"Staff_name").setAsString(row.asString(u"Staff_Name"));
        commission.fieldByName(u"tclx").setAsInteger(row.asInteger(u"tclx"));
        commission.fieldByName(u"tcbl").setAsCurrency(row.asCurrency(u"tcbl"));
        commission.fieldByName(u"tcje").setAsCurrency(row.asCurrency(u"tcje"));
        commission.fieldByName(u"bz").setAsString(row.asString(u"bz"));
        commission.fieldByName(u"T_id").setAsString(code);
        commission.fieldByName(u"zt").setAsInteger(zt);
        commission.post();
    }
}
