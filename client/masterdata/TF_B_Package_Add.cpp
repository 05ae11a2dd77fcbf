/*
 * Edits a package header in input fields and its items in CDS_TC, a dataset held in memory behind
 * the grid. loadRecord fills the fields and then has loadItems copy the stored items into CDS_TC;
 * the item buttons, the context menu and a double click work on those rows. On a save, fillPacket
 * writes the header and send passes header and items to the server in one call. resetForNext
 * empties both for the next package, so that no item of the previous one is carried over.
 */
#include "client/masterdata/TF_B_Package_Add.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/MasterList.h"
#include "client/masterdata/TFtcfwAdd.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Evaluated as an argument of the base constructor, before any member exists; packetFields() can
// be used here because it is static.
MasterEditorConfig packageEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Package_Add");
    c.addCaption = QStringLiteral("添加套餐");
    c.changeCaption = QStringLiteral("修改套餐信息");
    c.codeLabel = QStringLiteral("套餐编号：");
    c.codeField = QStringLiteral("Package_ID");
    c.codeTable = QStringLiteral("Package");
    c.codeColumn = QStringLiteral("Package_ID");
    c.packet = TF_B_Package_Add::packetFields();
    c.continueAdd = true;
    return c;
}

const QString kPrompt = QStringLiteral("系统提示");

// Extends listColumn with a footer. Without a footerFormat the format that listColumn set is kept;
// a given one is read as Latin-1, so other characters cannot be passed here.
zd::GridColumn itemColumn(const char* field, const char* title, int width, const char* format = nullptr,
                          zd::FooterKind footer = zd::FooterKind::None, const char* footerFormat = nullptr)
{
    zd::GridColumn c = listColumn(field, title, width, format);
    c.footerKind = footer;
    if (footerFormat)
        c.footerFormat = QString::fromLatin1(footerFormat);
    return c;
}

} // namespace

// Layout of the header packet. fillPacket addresses these fields by name, so a renamed field must
// change in both places; it sets no value for zt.
QList<zd::FieldDef> TF_B_Package_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("Package_ID"), FieldType::String, 20},
            {QStringLiteral("Package_Name"), FieldType::String, 50},
            {QStringLiteral("Package_Value"), FieldType::Float, 0},
            {QStringLiteral("Package_Price"), FieldType::Float, 0},
            {QStringLiteral("Package_zt"), FieldType::Boolean, 0},
            {QStringLiteral("Package_bz"), FieldType::String, 200},
            {QStringLiteral("Package_QX"), FieldType::Integer, 0},
            {QStringLiteral("U_Name"), FieldType::String, 20},
            {QStringLiteral("zt"), FieldType::Integer, 0}};
}

QString TF_B_Package_Add::missingItemName()
{
    return QStringLiteral("（已删除）");
}

// Package_lx decides where an item's name and original price come from: 0 looks in Services, 1 in
// Product, and a row with another value is not returned. The two selects must keep the same
// columns in the same order, as the union takes its names from the first. Count, offer price and
// total come from Package_MX itself, so 10 uses at 80 give ZJE 800 even when the service has gone
// and S_Price falls back to 0. MX_ID serves the ordering within a kind.
QString TF_B_Package_Add::itemsSql(const QString& packageCode)
{
    const QString code = QuotedStr(packageCode);
    const QString missing = QuotedStr(missingItemName());
    return QStringLiteral("select m.s_id as S_ID,isnull(s.S_Name,") + missing +
           QStringLiteral(
               ") as S_Name,isnull(s.S_Price,0) as S_Price,m.Package_cs as Package_CS,"
               "m.Package_dj as Package_DJ,m.Package_cs*m.Package_dj as ZJE,m.Package_zq as Package_ZQ,"
               "m.bz as BZ,m.Package_lx as Package_LX,m.id as MX_ID "
               "from Package_MX m left join Services s on m.s_id=s.S_ID where m.Package_id=") +
           code + QStringLiteral(" and m.Package_lx=0 union all select m.s_id,isnull(p.P_Name,") + missing +
           QStringLiteral("),isnull(p.P_S_Price,0),m.Package_cs,m.Package_dj,m.Package_cs*m.Package_dj,"
                          "m.Package_zq,m.bz,m.Package_lx,m.id "
                          "from Package_MX m left join Product p on m.s_id=p.P_ID where m.Package_id=") +
           code + QStringLiteral(" and m.Package_lx=1 order by Package_LX,MX_ID");
}

TF_B_Package_Add::TF_B_Package_Add(QWidget* parent)
    : MasterEditor(packageEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      Edit3(makeControl<zd::NumberEdit>("Edit3", 2, this)),
      Edit4(makeControl<zd::NumberEdit>("Edit4", 2, this)), State1(makeControl<UsableChoice>("State1", this)),
      Edit5(makeControl<zd::NumberEdit>("Edit5", 0, this)), Edit6(makeControl<QLineEdit>("Edit6", this)),
      GroupBox2(addGroup("GroupBox2", QStringLiteral("套餐所包含的服务项目和产品"))),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("添加"), this)),
      Button2(makeControl<QPushButton>("Button2", QStringLiteral("修改"), this)),
      Button3(makeControl<QPushButton>("Button3", QStringLiteral("删除"), this)),
      PopupMenu1(makeControl<QMenu>("PopupMenu1", this)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", this)),
      CDS_TC(makeControl<zd::ClientDataSet>("CDS_TC", this))
{
    fitToField(Edit2, *CDS, QStringLiteral("Package_Name"));
    fitToField(Edit6, *CDS, QStringLiteral("Package_bz"));
    setNameEdit(Edit2);
    Edit3->setValue(0);
    Edit4->setValue(0);
    Edit5->setValue(0);
    const QString validHint = QStringLiteral("购买该套餐后多少天内有效，0为无期限");
    Edit5->setToolTip(validHint);

    addRow(QStringLiteral("套餐名称："), Edit2);
    addRow(QStringLiteral("套餐价值："), Edit3);
    addRow(QStringLiteral("售    价："), Edit4);
    addRow(QStringLiteral("套餐状态："), State1);
    addRow(QStringLiteral("有效期限："), Edit5, new QLabel(QStringLiteral("天"), this));
    addRow(QStringLiteral("备    注："), Edit6);

    // The definitions have to be set before createDataSet, and the dataset must exist before the
    // grid, the empty check or loadItems uses it.
    CDS_TC->setFieldDefs(packageItemFields());
    CDS_TC->createDataSet();
    DBGridEh1->setDataSet(CDS_TC);
    DBGridEh1->setColumns({itemColumn("S_ID", "编号", 70),
                           itemColumn("S_Name", "名称", 140, nullptr, zd::FooterKind::Count),
                           itemColumn("S_Price", "原价", 70, "0.00"),
                           itemColumn("Package_CS", "可用次数/数量", 90, nullptr, zd::FooterKind::Sum, "0"),
                           itemColumn("Package_DJ", "优惠价", 70, "0.00"),
                           itemColumn("ZJE", "合计", 80, "0.00", zd::FooterKind::Sum, "0.00"),
                           itemColumn("Package_ZQ", "护理周期", 70), itemColumn("Lx", "类型", 50),
                           itemColumn("BZ", "备注", 120)});
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt makes push buttons in a dialog auto-default, so Enter in a field could press one of
    // these; that is switched off. The menu entries go through click(), so a disabled button would
    // make its menu entry do nothing as well.
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        PopupMenu1->addAction(b->text(), b, &QPushButton::click);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch();
    auto* items = new QVBoxLayout(GroupBox2);
    items->addLayout(buttons);
    items->addWidget(DBGridEh1, 1);
    resize(760, 600);

    requireText(Edit1, QStringLiteral("套餐编号不能为空！"), kPrompt);
    requireText(Edit2, QStringLiteral("套餐名称不能为空！"), kPrompt);
    // The condition describes the failure: it returns true when there are no items, and the
    // message is then shown. A package without items therefore cannot be saved.
    addCheck({[this] { return CDS_TC->isEmpty(); }, QStringLiteral("请选择套餐中包含的项目或产品！"), kPrompt,
              Button1});
    setEnterOrder({Edit2, Edit3, Edit4, State1, Edit5, Edit6});

    connect(Button1, &QPushButton::clicked, this, &TF_B_Package_Add::addItem);
    connect(Button2, &QPushButton::clicked, this, &TF_B_Package_Add::changeItem);
    connect(Button3, &QPushButton::clicked, this, &TF_B_Package_Add::removeItem);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_B_Package_Add::changeItem);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });
}

// The last argument selects the mode of the shared item editor: false adds a row to CDS_TC, true
// in changeItem edits an existing one.
void TF_B_Package_Add::addItem()
{
    editPackageItem(this, *CDS_TC, false);
}

void TF_B_Package_Add::changeItem()
{
    editPackageItem(this, *CDS_TC, true);
}

// Takes the row out of CDS_TC and nothing else; the server learns of it when send passes the
// remaining rows.
void TF_B_Package_Add::removeItem()
{
    if (CDS_TC->isEmpty())
        return;
    if (zd::MessageBox::confirm(kPrompt, QStringLiteral("是否要从套餐中删除该服务项目或产品?")))
        CDS_TC->del();
}

void TF_B_Package_Add::clearItems()
{
    // A sort set by a title click goes with the rows.
    CDS_TC->setIndexName(QString());
    // The title marks must go together with the index, or the grid would show a sort that the
    // dataset no longer has.
    DBGridEh1->clearSortMarkers();
    CDS_TC->emptyDataSet();
}

// Replaces the rows of CDS_TC with the stored items of the package. The old rows are cleared
// before the query, so a failed query returns false and leaves the list empty, while a package
// without items returns true.
bool TF_B_Package_Add::loadItems(const QString& packageCode)
{
    clearItems();
    zd::ClientDataSet loaded;
    if (!Select_SQL(itemsSql(packageCode), loaded))
        return false;
    for (loaded.first(); !loaded.eof(); loaded.next()) {
        // Package_LX is the code that is saved; Lx is the text derived from it for the grid, so 1
        // becomes "产品" and 0 becomes "服务".
        const bool product = loaded.fieldByName(u"Package_LX").asInteger() == 1;
        CDS_TC->append();
        CDS_TC->fieldByName(u"S_ID").setAsString(loaded.fieldByName(u"S_ID").asString());
        CDS_TC->fieldByName(u"S_Name").setAsString(loaded.fieldByName(u"S_Name").asString());
        CDS_TC->fieldByName(u"S_Price").setAsFloat(loaded.fieldByName(u"S_Price").asFloat());
        CDS_TC->fieldByName(u"Package_CS").setAsInteger(loaded.fieldByName(u"Package_CS").asInteger());
        CDS_TC->fieldByName(u"Package_DJ").setAsFloat(loaded.fieldByName(u"Package_DJ").asFloat());
        CDS_TC->fieldByName(u"ZJE").setAsFloat(loaded.fieldByName(u"ZJE").asFloat());
        CDS_TC->fieldByName(u"Package_ZQ").setAsInteger(loaded.fieldByName(u"Package_ZQ").asInteger());
        CDS_TC->fieldByName(u"BZ").setAsString(loaded.fieldByName(u"BZ").asString());
        CDS_TC->fieldByName(u"Package_LX").setAsInteger(product ? 1 : 0);
        CDS_TC->fieldByName(u"Lx").setAsString(product ? QStringLiteral("产品") : QStringLiteral("服务"));
        CDS_TC->post();
    }
    // Appending leaves the cursor on the last row; the grid should start at the top.
    CDS_TC->first();
    return true;
}

void TF_B_Package_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"Package_ID").asString());
    Edit2->setText(row.fieldByName(u"Package_Name").asString());
    Edit3->setValue(row.fieldByName(u"Package_Value").asCurrency());
    Edit4->setValue(row.fieldByName(u"Package_Price").asCurrency());
    // Package_zt is true for a disabled package, and choose() takes the same sense; fillPacket
    // reads it back with disabledChosen().
    State1->choose(row.fieldByName(u"Package_zt").asBoolean());
    Edit5->setValue(int(row.fieldByName(u"Package_QX").asInteger()));
    Edit6->setText(row.fieldByName(u"Package_bz").asString());
    // Has to follow the filling of Edit1, whose text is the key for the item query.
    loadItems(Edit1->text());
}

// Code and name are trimmed, so stray blanks do not become part of them; the remark is sent as
// typed. U_Name on the right is the client's global operator name, stored with the record.
void TF_B_Package_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"Package_ID").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"Package_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"Package_Value").setAsFloat(Edit3->value().toDouble());
    packet.fieldByName(u"Package_Price").setAsFloat(Edit4->value().toDouble());
    packet.fieldByName(u"Package_zt").setAsBoolean(State1->disabledChosen());
    packet.fieldByName(u"Package_bz").setAsString(Edit6->text());
    packet.fieldByName(u"Package_QX").setAsInteger(Edit5->intValue());
    packet.fieldByName(u"U_Name").setAsString(U_Name);
}

// The header goes first and the items second, as Update_Package expects. The result of the call is
// passed on as the result of the save.
bool TF_B_Package_Add::send()
{
    return callServer(&TServerMethods1Client::Update_Package, datasetVariant(*CDS), datasetVariant(*CDS_TC));
}

// Prepares the fields for another new package, with the state back to enabled. Edit1 is not
// touched here.
void TF_B_Package_Add::resetForNext()
{
    Edit2->clear();
    Edit6->clear();
    State1->choose(false);
    Edit3->setValue(0);
    Edit4->setValue(0);
    Edit5->setValue(0);
    // Without this the items of the package just saved would be sent again with the next one.
    clearItems();
}
