/*
 * Edits a product and, when the set box is ticked, the list of products the set consists of. The
 * components live in CDS_TZ in memory; for a stored product they are fetched the first time the
 * box is ticked, with m_storedCode marking that the fetch is still due. Adding or changing a
 * component recomputes its total from the sale price kept in the row. A save first offers the unit
 * and specification texts to their lookup tables and then sends product and components in one
 * call.
 */
#include "client/masterdata/TF_B_Product_Add.h"

#include "client/core/CategoryView.h"
#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/masterdata/CategoryPicker.h"
#include "client/masterdata/MasterList.h"
#include "client/masterdata/TF_Product_TZ.h"
#include "client/masterdata/TFsl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

// The table and its column share one name, so a single argument serves for both. For P_Unit and
// the text box this gives: insert into P_Unit(P_Unit) select 'box' where not exists (select 1 from
// P_Unit where P_Unit='box'). The name goes in unquoted and must be a fixed identifier; the text
// is quoted.
QString TF_B_Product_Add::offerSql(const QString& table, const QString& text)
{
    // A text the table holds already adds nothing, so that any failure is a real one.
    return QStringLiteral("insert into ") + table + u'(' + table + QStringLiteral(") select ") +
           QuotedStr(text) + QStringLiteral(" where not exists (select 1 from ") + table +
           QStringLiteral(" where ") + table + u'=' + QuotedStr(text) + u')';
}

// t_p_id holds the code of the set and p_id that of the component. The inner join returns
// components that still have a row in Product, with name and price as they are there now; the
// order by id keeps the order in which the rows were stored.
QString TF_B_Product_Add::componentsSql(const QString& setCode)
{
    return QStringLiteral("select Product_Tz.p_id,P_Name as p_name,sl,P_S_Price from Product_Tz inner join "
                          "Product on Product_Tz.p_id=Product.P_ID where t_p_id=") +
           QuotedStr(setCode) + QStringLiteral(" order by Product_Tz.id");
}

namespace {

MasterEditorConfig productEditor()
{
    MasterEditorConfig c;
    c.name = QStringLiteral("F_B_Product_Add");
    c.addCaption = QStringLiteral("添加产品信息");
    c.changeCaption = QStringLiteral("修改产品信息");
    c.groupCaption = QStringLiteral("产品信息");
    c.codeLabel = QStringLiteral("产品编号：");
    c.codeField = QStringLiteral("P_ID");
    c.codeTable = QStringLiteral("Product");
    c.codeColumn = QStringLiteral("P_ID");
    c.packet = TF_B_Product_Add::packetFields();
    c.continueAdd = true;
    c.enterOnLastSaves = false;
    return c;
}

// A list that also accepts typed text. NoInsert keeps Enter from adding that text to the list; a
// new text reaches the lookup table in send instead. The limit of 50 matches the size of P_Unit
// and P_Specification in packetFields.
QComboBox* editableList(const char* name, QWidget* parent)
{
    auto* box = makeControl<QComboBox>(name, parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(50);
    return box;
}

} // namespace

QList<zd::FieldDef> TF_B_Product_Add::packetFields()
{
    using zd::FieldType;
    return {{QStringLiteral("P_ID"), FieldType::String, 20},
            {QStringLiteral("P_Name"), FieldType::String, 50},
            {QStringLiteral("P_Tm"), FieldType::String, 20},
            {QStringLiteral("Product_Lb"), FieldType::String, 20},
            {QStringLiteral("P_Unit"), FieldType::String, 50},
            {QStringLiteral("P_Specification"), FieldType::String, 50},
            {QStringLiteral("P_P_Price"), FieldType::Float, 0},
            {QStringLiteral("P_S_Price"), FieldType::Float, 0},
            {QStringLiteral("P_ZT"), FieldType::Boolean, 0},
            {QStringLiteral("P_Set"), FieldType::Boolean, 0},
            {QStringLiteral("P_BZ"), FieldType::String, 300},
            {QStringLiteral("zt"), FieldType::Integer, 0}};
}

// P_S_Price has no column in the grid, but it stays in the row so that changeComponent can compute
// the total again without a query.
QList<zd::FieldDef> TF_B_Product_Add::componentFields()
{
    using zd::FieldType;
    return {{QStringLiteral("p_id"), FieldType::String, 20},
            {QStringLiteral("p_name"), FieldType::String, 50},
            {QStringLiteral("sl"), FieldType::Float, 0},
            {QStringLiteral("zje"), FieldType::Currency, 0},
            {QStringLiteral("P_S_Price"), FieldType::Float, 0}};
}

TF_B_Product_Add::TF_B_Product_Add(QWidget* parent)
    : MasterEditor(productEditor(), parent), Edit2(makeControl<QLineEdit>("Edit2", this)),
      Edit3(makeControl<QLineEdit>("Edit3", this)),
      Edit4(makeControl<CategoryPicker>("Edit4", QStringLiteral("所有产品"), this)),
      ComboBox1(editableList("ComboBox1", this)), ComboBox2(editableList("ComboBox2", this)),
      Edit5(makeControl<zd::NumberEdit>("Edit5", 4, this)),
      Edit6(makeControl<zd::NumberEdit>("Edit6", 2, this)), State1(makeControl<UsableChoice>("State1", this)),
      CheckBox2(makeControl<QCheckBox>("CheckBox2", QStringLiteral("是否套装组合"), this)),
      Edit7(makeControl<QLineEdit>("Edit7", this)),
      GroupBox2(addGroup("GroupBox2", QStringLiteral("套装组合列表"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1", GroupBox2)),
      CDS_TZ(makeControl<zd::ClientDataSet>("CDS_TZ", this)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("添加"), GroupBox2)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", QStringLiteral("修改"), GroupBox2)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", QStringLiteral("删除"), GroupBox2)),
      PopupMenu1(makeControl<QMenu>("PopupMenu1", this))
{
    fitToField(Edit2, *CDS, QStringLiteral("P_Name"));
    fitToField(Edit3, *CDS, QStringLiteral("P_Tm"));
    fitToField(Edit7, *CDS, QStringLiteral("P_BZ"));
    setNameEdit(Edit2);
    Load_Unit(ComboBox1);
    Load_Specification(ComboBox2);
    // A combo box selects its first entry when it is filled, so both are emptied after loading;
    // otherwise a new product would start with a unit and specification nobody chose.
    ComboBox1->setCurrentText(QString());
    ComboBox2->setCurrentText(QString());

    // Two pairs of fields a row; the code is the base's first row.
    auto* rows = qobject_cast<QGridLayout*>(GroupBox1->layout());
    // The rows below are added to the grid layout the base has created. With another layout type
    // the cast gives null, which the assertion catches in debug builds.
    Q_ASSERT(rows);
    rows->setColumnStretch(3, 1);
    // The caption goes into the given column and the field into the next one, over span columns.
    // The product name at row 1, column 0 with span 3 has its caption in column 0 and its field in
    // columns 1 to 3.
    const auto place = [this, rows](const QString& label, QWidget* field, int row, int column, int span = 1) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        rows->addWidget(caption, row, column);
        rows->addWidget(field, row, column + 1, 1, span);
    };
    place(QStringLiteral("产品条码："), Edit3, 0, 2);
    place(QStringLiteral("产品名称："), Edit2, 1, 0, 3);
    place(QStringLiteral("产品类别："), Edit4, 2, 0);
    place(QStringLiteral("单    位："), ComboBox1, 2, 2);
    place(QStringLiteral("规    格："), ComboBox2, 3, 0);
    place(QStringLiteral("进    价："), Edit5, 3, 2);
    place(QStringLiteral("售    价："), Edit6, 4, 0);
    place(QStringLiteral("产品状态："), State1, 4, 2);
    place(QStringLiteral("备注信息："), Edit7, 5, 0);
    rows->addWidget(CheckBox2, 5, 2, 1, 2);

    // Definitions, then creation, then the grid: the dataset has to exist before rows are appended
    // or shown.
    CDS_TZ->setFieldDefs(componentFields());
    CDS_TZ->createDataSet();
    DBGridEh1->setDataSet(CDS_TZ);
    QList<zd::GridColumn> columns =
        countedColumns({listColumn("p_id", "产品编号", 80), listColumn("p_name", "产品名称", 150),
                        listColumn("sl", "数量", 55, "0.##"), listColumn("zje", "总价值", 80, "0.00")});
    // The first column loses its footer here; the totals of interest are the sums of quantity and
    // value.
    columns[0].footerText.clear();
    columns[0].footerKind = zd::FooterKind::None;
    columns[2].footerKind = zd::FooterKind::Sum;
    columns[3].footerKind = zd::FooterKind::Sum;
    DBGridEh1->setColumns(columns);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* setButtons = new QVBoxLayout;
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5}) {
        b->setAutoDefault(false);
        setButtons->addWidget(b);
    }
    setButtons->addStretch();
    auto* setRow = new QHBoxLayout(GroupBox2);
    setRow->addWidget(DBGridEh1, 1);
    setRow->addLayout(setButtons);
    // The menu triggers the buttons instead of the methods, so both ways run the same code and
    // respect a disabled button.
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5}) {
        QAction* a = PopupMenu1->addAction(b->text());
        connect(a, &QAction::triggered, b, &QPushButton::click);
    }

    setFixedWidth(560);
    // The box starts unticked and emits no toggled signal for that, so the plain layout is set by
    // hand. m_storedCode is still empty at this point, so nothing is queried.
    showSetList(false);

    requireText(Edit1, QStringLiteral("产品编号不能为空！"), QStringLiteral("错误"));
    requireText(Edit2, QStringLiteral("产品名称不能为空！"), QStringLiteral("错误"));
    // Tests the code, not the visible text, because the code is what fillPacket sends as
    // Product_Lb.
    addCheck({[this] { return Edit4->code().isEmpty(); }, QStringLiteral("产品类别不能为空！"),
              QStringLiteral("系统提示"), Edit4->Edit});
    // Enter in the category goes on to the unit. Installed before the main order, whose handler on
    // the unit then comes first and walks on from there.
    setWindowKeys(this, {Edit4->Edit, ComboBox1}, {});
    setEnterOrder({Edit2, Edit3, ComboBox1, ComboBox2, Edit5, Edit6, Edit7});

    connect(CheckBox2, &QCheckBox::toggled, this, &TF_B_Product_Add::showSetList);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_B_Product_Add::addComponent);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_B_Product_Add::changeComponent);
    connect(BitBtn5, &QPushButton::clicked, this, &TF_B_Product_Add::removeComponent);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_B_Product_Add::changeComponent);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGridEh1->mapToGlobal(at)); });
}

void TF_B_Product_Add::setCategoryTree(const CategoryTree& tree)
{
    Edit4->setTree(tree);
}

// Slot of the set box. A pending fetch is done before the group appears; the window height is
// fixed, so it has to be switched along with the group. Hiding the group leaves the rows in
// CDS_TZ, and ticking the box again brings them back.
void TF_B_Product_Add::showSetList(bool shown)
{
    if (shown && !m_storedCode.isEmpty())
        loadStoredComponents();
    GroupBox2->setVisible(shown);
    setFixedHeight(shown ? kSetHeight : kPlainHeight);
}

// Fetches the stored components once. On a failed query m_storedCode is kept, so the next tick
// tries again.
void TF_B_Product_Add::loadStoredComponents()
{
    zd::ClientDataSet stored;
    if (!Select_SQL(componentsSql(m_storedCode), stored))
        return;
    // Cleared after success, so that unticking and ticking the box does not overwrite changes the
    // user has made to the rows since.
    m_storedCode.clear();
    CDS_TZ->emptyDataSet();
    for (stored.first(); !stored.eof(); stored.next())
        appendComponent(stored.fieldByName(u"p_id").asString(), stored.fieldByName(u"p_name").asString(),
                        stored.fieldByName(u"sl").asFloat(), stored.fieldByName(u"P_S_Price").asCurrency());
    CDS_TZ->first();
}

// Shared by the stored rows and newly picked ones. The total is computed here and not read from
// the database: a price of 19.90 and a quantity of 3 give zje 59.70.
void TF_B_Product_Add::appendComponent(const QString& code, const QString& name, double quantity,
                                       zd::Currency price)
{
    CDS_TZ->append();
    CDS_TZ->fieldByName(u"p_id").setAsString(code);
    CDS_TZ->fieldByName(u"p_name").setAsString(name);
    CDS_TZ->fieldByName(u"sl").setAsFloat(quantity);
    CDS_TZ->fieldByName(u"P_S_Price").setAsFloat(price.toDouble());
    CDS_TZ->fieldByName(u"zje").setAsCurrency(price * quantity);
    CDS_TZ->post();
}

// Lets the user pick a product and a quantity, then appends it with its current sale price. The
// set's own code is handed to the picker along with the category tree.
void TF_B_Product_Add::addComponent()
{
    TF_Product_TZ picker(Edit4->TreeView->categoryModel()->tree(), Edit1->text().trimmed(), this);
    if (zd::execModal(picker) != QDialog::Accepted)
        return;
    const QString code = picker.CDS->fieldByName(u"P_ID").asString();
    // A product appears once in a set. Picking one that is already listed changes nothing, not
    // even its quantity; that is done with changeComponent.
    if (CDS_TZ->locate(u"p_id", code))
        return;
    appendComponent(code, picker.CDS->fieldByName(u"p_name").asString(), picker.quantity(),
                    picker.CDS->fieldByName(u"P_S_Price").asCurrency());
}

void TF_B_Product_Add::changeComponent()
{
    if (CDS_TZ->isEmpty())
        return;
    // The dialog takes a whole number while sl is a float, so the stored value is rounded: 2.5 is
    // offered as 3. Cancelling leaves the stored value as it was.
    TFsl dialog(CDS_TZ->fieldByName(u"p_id").asString(), CDS_TZ->fieldByName(u"p_name").asString(),
                int(std::lround(CDS_TZ->fieldByName(u"sl").asFloat())), this);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    CDS_TZ->edit();
    CDS_TZ->fieldByName(u"sl").setAsFloat(dialog.quantity());
    // The total must follow the quantity, as the footer sums the stored zje values: at a price of
    // 19.90, going from 3 to 5 turns 59.70 into 99.50.
    CDS_TZ->fieldByName(u"zje").setAsCurrency(CDS_TZ->fieldByName(u"P_S_Price").asCurrency() *
                                              dialog.quantity());
    CDS_TZ->post();
}

// Removes the current row from CDS_TZ after a question; the database is not touched until the
// product is saved.
void TF_B_Product_Add::removeComponent()
{
    if (CDS_TZ->isEmpty())
        return;
    if (zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要从套装组合中删除该产品?")))
        CDS_TZ->del();
}

void TF_B_Product_Add::loadRecord(const zd::ClientDataSet& row)
{
    Edit1->setText(row.fieldByName(u"P_ID").asString());
    Edit2->setText(row.fieldByName(u"P_Name").asString());
    Edit3->setText(row.fieldByName(u"P_Tm").asString());
    // The picker takes the name to show and the code to save; the name comes from the list's join
    // and the code from the product itself.
    Edit4->setCategory(row.fieldByName(u"NoteName").asString(), row.fieldByName(u"Product_Lb").asString());
    Edit5->setValue(row.fieldByName(u"P_P_Price").asCurrency());
    Edit6->setValue(row.fieldByName(u"P_S_Price").asCurrency());
    ComboBox1->setCurrentText(row.fieldByName(u"P_Unit").asString());
    ComboBox2->setCurrentText(row.fieldByName(u"P_Specification").asString());
    Edit7->setText(row.fieldByName(u"P_BZ").asString());
    State1->choose(row.fieldByName(u"P_ZT").asBoolean());
    // Must be set before the box: ticking it fires showSetList, which needs the code to fetch the
    // components. For a product that is no set the box does not change, and the fetch waits until
    // the user ticks it.
    m_storedCode = row.fieldByName(u"P_ID").asString();
    CheckBox2->setChecked(row.fieldByName(u"P_Set").asBoolean());
}

// Code, name and barcode are trimmed; unit, specification and remark go as typed. P_ZT is true for
// a disabled product, the same sense in which loadRecord passes it to choose(). zt is in the
// packet but gets no value here.
void TF_B_Product_Add::fillPacket(zd::ClientDataSet& packet) const
{
    packet.fieldByName(u"P_ID").setAsString(Edit1->text().trimmed());
    packet.fieldByName(u"P_Name").setAsString(Edit2->text().trimmed());
    packet.fieldByName(u"P_Tm").setAsString(Edit3->text().trimmed());
    packet.fieldByName(u"Product_Lb").setAsString(Edit4->code());
    packet.fieldByName(u"P_Unit").setAsString(ComboBox1->currentText());
    packet.fieldByName(u"P_Specification").setAsString(ComboBox2->currentText());
    packet.fieldByName(u"P_P_Price").setAsFloat(Edit5->value().toDouble());
    packet.fieldByName(u"P_S_Price").setAsFloat(Edit6->value().toDouble());
    packet.fieldByName(u"P_ZT").setAsBoolean(State1->disabledChosen());
    packet.fieldByName(u"P_Set").setAsBoolean(CheckBox2->isChecked());
    packet.fieldByName(u"P_BZ").setAsString(Edit7->text());
}

// Results of the two lookup inserts are ignored on purpose; the outcome of the save is that of
// Update_Product alone, which takes the product first and the components second.
bool TF_B_Product_Add::send()
{
    // The lists offer the texts to the next product; a failure here never stops the save.
    Exec_SQL(offerSql(QStringLiteral("P_Unit"), ComboBox1->currentText()));
    Exec_SQL(offerSql(QStringLiteral("P_Specification"), ComboBox2->currentText()));
    // The component rows travel also when the box is unticked; the server then drops them.
    return callServer(&TServerMethods1Client::Update_Product, datasetVariant(*CDS), datasetVariant(*CDS_TZ));
}

// Empties the fields for another new product. The code and the category are not reset here, so the
// chosen category stays for the next product.
void TF_B_Product_Add::resetForNext()
{
    Edit2->clear();
    Edit3->clear();
    Edit7->clear();
    ComboBox1->setCurrentText(QString());
    ComboBox2->setCurrentText(QString());
    State1->choose(false);
    Edit5->setValue(0);
    Edit6->setValue(0);
    // Unticking hides the component group through showSetList but keeps its rows, so they are
    // removed separately; otherwise the next product would be sent with the components of this
    // one.
    CheckBox2->setChecked(false);
    CDS_TZ->emptyDataSet();
}
