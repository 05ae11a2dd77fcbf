/*
 * Fills an in-memory dataset with one row per staff member of the login branch and lets the
 * operator type an amount against each in a grid. The constructor defines the fields, binds the
 * grid and loads the staff once; the panel then stays hidden until showPanel. Typing in the search
 * box only narrows the rows in view, since one dataset holds the amounts throughout.
 * rowsForSending comes last, so that an amount still being edited is included.
 */
#include "client/members/CommissionPanel.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString staffSql(const QString& branch)
{
    return QStringLiteral("select Staff_Name,Staff_ID,Staff_Name_Code from Staff where Chain_ID=") +
           QuotedStr(branch) + QStringLiteral(" and Staff_zt=0");
}

} // namespace

CommissionPanel::CommissionPanel(QWidget* dialog, const QString& hint)
    : QFrame(dialog), AdvEdit4(makeControl<QLineEdit>("AdvEdit4")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), ClientDataSet1(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* close = makeControl<QPushButton>("SpeedButton1", QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setFixedWidth(24);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(hint), 1);
    head->addWidget(close);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查询条件：")));
    search->addWidget(AdvEdit4, 1);
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->addLayout(head);
    panelLayout->addLayout(search);
    panelLayout->addWidget(DBGridEh1, 1);
    DBGridEh1->setTag(1);
    setGeometry(0, 0, 400, 300);
    // A child widget appears together with its parent unless it was hidden explicitly, so without
    // this the panel would open with the dialog.
    hide();

    for (const auto& [name, type, size] :
         {std::tuple{"zt", zd::FieldType::Boolean, 0}, std::tuple{"ygmc", zd::FieldType::String, 50},
          std::tuple{"mcjm", zd::FieldType::String, 50}, std::tuple{"ygid", zd::FieldType::String, 50},
          std::tuple{"tcbl", zd::FieldType::Float, 0}, std::tuple{"tcje", zd::FieldType::Currency, 0}})
        ClientDataSet1->addFieldDef(QString::fromLatin1(name), type, size);
    ClientDataSet1->createDataSet();
    DBGridEh1->setDataSet(ClientDataSet1.get());
    zd::GridColumn id = titledColumn(QStringLiteral("ygid"), QStringLiteral("员工编号"), 90);
    zd::GridColumn name = titledColumn(QStringLiteral("ygmc"), QStringLiteral("服务员工"), 120);
    name.readOnly = true;
    id.readOnly = true;
    zd::GridColumn amount = titledColumn(QStringLiteral("tcje"), QStringLiteral("提成金额"), 100);
    amount.displayFormat = QStringLiteral("0.00");
    DBGridEh1->setColumns({id, name, amount});
    loadStaff();

    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    // now is null when the application itself loses focus, and the panel then stays open. Focus
    // moving to the search box, the grid or another child does not close it either.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isVisible() && now != this && !isAncestorOf(now))
            hide();
    });
    connect(AdvEdit4, &QLineEdit::textChanged, this, &CommissionPanel::filter);
}

// Defaulted here because unique_ptr needs the complete ClientDataSet type to delete it, and the
// header only forward-declares it.
CommissionPanel::~CommissionPanel() = default;

void CommissionPanel::loadStaff()
{
    zd::ClientDataSet staff;
    // A failed query leaves the list without rows; the panel itself still works.
    if (!Select_SQL(staffSql(Chain_ID), staff))
        return;
    for (staff.first(); !staff.eof(); staff.next()) {
        ClientDataSet1->append();
        ClientDataSet1->fieldByName(u"zt").setAsBoolean(false);
        ClientDataSet1->fieldByName(u"ygmc").setAsString(staff.fieldByName(u"Staff_Name").asString());
        ClientDataSet1->fieldByName(u"mcjm").setAsString(staff.fieldByName(u"Staff_Name_Code").asString());
        ClientDataSet1->fieldByName(u"ygid").setAsString(staff.fieldByName(u"Staff_ID").asString());
        ClientDataSet1->fieldByName(u"tcbl").setAsFloat(0);
        ClientDataSet1->fieldByName(u"tcje").setAsCurrency(zd::Currency());
        ClientDataSet1->post();
    }
    ClientDataSet1->first();
}

void CommissionPanel::showPanel()
{
    raise();
    show();
    AdvEdit4->setFocus();
}

void CommissionPanel::filter(const QString& text)
{
    if (text.isEmpty()) {
        ClientDataSet1->setFiltered(false);
        return;
    }
    // Initials match in either case because both sides are uppercased: typing zs finds ZS. Code
    // and name are compared exactly as typed.
    const QString upper = text.toUpper();
    // The text is captured by value because the dataset keeps the predicate after this method has
    // returned.
    ClientDataSet1->setFilter([text, upper](const zd::RecordRef& row) {
        return row.asString(u"ygid").contains(text) || row.asString(u"ygmc").contains(text) ||
               row.asString(u"mcjm").toUpper().contains(upper);
    });
    ClientDataSet1->setFiltered(true);
}

zd::ClientDataSet& CommissionPanel::rowsForSending()
{
    // A typed amount stays pending until its row is posted, for example when the operator goes
    // straight from the cell to the save button.
    if (ClientDataSet1->state() != zd::ClientDataSet::State::Browse && ClientDataSet1->active())
        ClientDataSet1->post();
    return *ClientDataSet1;
}
