/*
 * Books the opening stock of products. The filter feeds stockBeginningSql, and the result in
 * CDS_Spxx is both what the grid shows and where book() takes its product from. book() asks for
 * quantity, cost, value and branch in a modal dialog, sends a header and one line to Update_Stock,
 * and runs query() again to show the outcome. m_request lives as long as the window, so it spans
 * repeated attempts at a booking.
 */
#include "client/stock_reports/TF_Stock_Beginning.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"
#include "client/stock_reports/StockDocument.h"
#include "client/stock_reports/TF_PartBeginAdd.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The left join keeps products that have no Stock row, and isnull turns their quantity and cost
// into 0. A product held in two branches gives two rows. The value is worked out per row: 12
// pieces at a cost of 2.50 give a zje of 30.
QString stockBeginningSql(const QString& category, const QString& search, const QString& chainId)
{
    QString sql =
        u"select a.P_ID,a.P_Name,a.P_Tm,a.Product_Lb,a.P_Unit,c.NoteName,a.P_Specification,a.P_P_Price,"
        "a.P_S_Price,isnull(b.P_SL,0) as P_SL,isnull(b.P_CBJ,0) as P_CBJ,b.Chain_ID,b.Chain_Name,"
        "isnull(b.P_SL,0)*isnull(b.P_CBJ,0) as zje from Product a left join Stock b on a.P_ID=b.P_ID "
        "left join Product_Lb c on a.Product_Lb=c.Child_Num where a.p_zt=0"_s;
    // The category is compared by its shown name, not by its number, because the combo box hands
    // over only its text.
    if (category != kAllProducts)
        sql += u" and c.NoteName="_s + QuotedStr(category);
    // The brackets are needed because "and" binds tighter than "or": without them a match in a
    // later column would bypass the p_zt and category conditions.
    if (!search.trimmed().isEmpty())
        sql += u" and ("_s + containsSql(u"a.p_id"_s, search) + u" or "_s +
               containsSql(u"a.p_name"_s, search) + u" or "_s + containsSql(u"a.p_Name_Code"_s, search) +
               u" or "_s + containsSql(u"a.p_tm"_s, search) + u')';
    // Branch 01 gets no branch condition and so sees the stock rows of all branches; another
    // branch, say 02, gets only rows with its own Chain_ID.
    if (chainId != u"01"_s)
        sql += u" and b.Chain_ID="_s + QuotedStr(chainId);
    return sql;
}

TF_Stock_Beginning::TF_Stock_Beginning(QWidget* parent)
    : QDialog(parent), ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"建账"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"打印"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"导出"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Spxx(new zd::ClientDataSet(this)),
      StatusBar1(makeControl<QStatusBar>("StatusBar1")), m_request(new RetryRequest)
{
    setObjectName(u"F_Stock_Beginning"_s);
    setWindowTitle(u"期初建账"_s);
    CDS_Spxx->setObjectName(u"CDS_Spxx"_s);
    Edit1->setToolTip(u"可以输入产品编号、名称、名称简码查询"_s);

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(u"产品类别："_s));
    filter->addWidget(ComboBox1);
    filter->addWidget(new QLabel(u"产品编号或名称："_s));
    filter->addWidget(Edit1);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        filter->addWidget(b);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Spxx);
    auto first = titledColumn(u"P_ID"_s, u"产品编号"_s, 90);
    first.footerKind = zd::FooterKind::Text;
    first.footerText = u"记录数："_s;
    // The count stands under the name so that it reads on from the label under the product number.
    auto second = titledColumn(u"P_Name"_s, u"产品名称"_s, 140);
    second.footerKind = zd::FooterKind::Count;
    auto cost = titledColumn(u"P_CBJ"_s, u"成本价"_s, 80);
    cost.displayFormat = u"0.00"_s;
    auto quantity = titledColumn(u"P_SL"_s, u"库存数量"_s, 80);
    quantity.footerKind = zd::FooterKind::Sum;
    auto value = titledColumn(u"zje"_s, u"库存总值"_s, 90);
    value.displayFormat = u"0.00"_s;
    value.footerKind = zd::FooterKind::Sum;
    DBGridEh1->setColumns({first, second, titledColumn(u"NoteName"_s, u"产品类别"_s, 90),
                           titledColumn(u"P_Tm"_s, u"产品条码"_s, 100),
                           titledColumn(u"P_Unit"_s, u"单位"_s, 50),
                           titledColumn(u"P_Specification"_s, u"规格"_s, 60), cost, quantity, value,
                           titledColumn(u"Chain_Name"_s, u"所属分店"_s, 100)});
    StatusBar1->showMessage(u"F2-增加项目 F3-打印 F4-导出 Esc-退出"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);
    resize(900, 520);
    SetDBGrid(this);

    // The names must be loaded before query(), which reads the chosen category from the combo box.
    // Both come before the connections below, so filling the box does not start queries of its
    // own.
    loadProductCategoryNames(ComboBox1);
    query();
    zd::GridLayout::restoreWindow(*this);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TF_Stock_Beginning::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Stock_Beginning::query);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Stock_Beginning::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Stock_Beginning::book);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Stock_Beginning::print);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_Stock_Beginning::exportGrid);
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { book(); });
    Edit1->setFocus();
}

// m_request was created without a parent, so Qt does not delete it with the window.
TF_Stock_Beginning::~TF_Stock_Beginning()
{
    delete m_request;
}

void TF_Stock_Beginning::query()
{
    zd::HourglassGuard hourglass;
    Select_SQL(stockBeginningSql(ComboBox1->currentText(), Edit1->text(), Chain_ID), *CDS_Spxx);
}

// Works on the current row of CDS_Spxx. The row is read both before and after the dialog, which is
// sound because the modal dialog keeps the operator from moving the list meanwhile. Nothing is
// sent unless the dialog ends as Accepted.
void TF_Stock_Beginning::book()
{
    if (CDS_Spxx->isEmpty())
        return;
    const QString productId = CDS_Spxx->fieldByName(u"P_ID").asString();
    // Counts this product's movements in the operator's own branch, leaving out those with zt 1,
    // the value the header below is given. Earlier opening entries therefore do not block a new
    // one, while a single movement of another kind does. No value ends the booking.
    const std::optional<qint64> others =
        queryInteger(u"select count(*) from StockChange where P_ID="_s + QuotedStr(productId) +
                     u" and zt<>1 and Chain_ID="_s + QuotedStr(Chain_ID));
    if (!others)
        return;
    if (*others > 0) {
        informationBox(u"该产品已经发生过业务，不能期初建账！"_s);
        return;
    }
    const double held = CDS_Spxx->fieldByName(u"P_SL").asFloat();
    TF_PartBeginAdd dialog(this);
    // Proposes the recorded cost when stock is held, else the product's P_P_Price. With 0 pieces
    // and a P_P_Price of 3.20 the dialog opens with 3.20; with 5 pieces at a cost of 2.90 it opens
    // with 2.90.
    dialog.Edit2->setValue(held != 0 ? CDS_Spxx->fieldByName(u"P_CBJ").asCurrency()
                                     : CDS_Spxx->fieldByName(u"P_P_Price").asCurrency());
    dialog.chooseBranch(CDS_Spxx->fieldByName(u"Chain_Name").asString());
    dialog.Edit1->setValue(zd::Currency::fromDouble(held));
    dialog.Edit3->setValue(CDS_Spxx->fieldByName(u"zje").asCurrency());
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;

    zd::ClientDataSet header, lines;
    // Must come before the first append: both sets are created bare, and the fields filled below
    // have to exist by then.
    prepareDocument(header, lines);
    header.append();
    header.fieldByName(u"zt").setAsInteger(1);
    header.fieldByName(u"U_Name").setAsString(U_Name);
    header.fieldByName(u"dw_id").setAsString(u"期初建账"_s);
    header.post();
    lines.append();
    lines.fieldByName(u"p_id").setAsString(productId);
    lines.fieldByName(u"p_Name").setAsString(CDS_Spxx->fieldByName(u"P_Name").asString());
    lines.fieldByName(u"p_Unit").setAsString(CDS_Spxx->fieldByName(u"P_Unit").asString());
    lines.fieldByName(u"Product_Lb").setAsString(CDS_Spxx->fieldByName(u"NoteName").asString());
    // Price, quantity, value and branch come from the dialog, as the operator may have changed
    // what the row proposed; the product's own details above come from the row.
    lines.fieldByName(u"dj").setAsCurrency(dialog.Edit2->value());
    lines.fieldByName(u"sl").setAsFloat(dialog.Edit1->value().toDouble());
    lines.fieldByName(u"zje").setAsCurrency(dialog.Edit3->value());
    lines.fieldByName(u"Chain_Name").setAsString(dialog.ComboBox1->currentText());
    lines.fieldByName(u"Chain_ID").setAsString(dialog.branchId());
    // Both rows must be posted before the sets are packed for the call, since an unposted row is
    // still being edited.
    lines.post();

    const Variant v0 = datasetVariant(header), v1 = datasetVariant(lines);
    {
        // The id is asked for with the packed bytes of both sets, which ties it to the content of
        // the document. The inner block ends the scope right after the call, so the query() below
        // runs outside this request.
        CallRequestScope request(
            m_request->idFor(header.toPacket().toCborBytes() + lines.toPacket().toCborBytes()));
        if (!callServer(&TServerMethods1Client::Update_Stock, v0, v1))
            return;
    }
    // Reached only after a successful call. A failed one returns earlier and leaves m_request as
    // it was, so a further attempt still meets the state of the first.
    m_request->succeeded();
    const QString branch = dialog.ComboBox1->currentText();
    query();
    // query() has replaced the rows, so the position is sought anew with the product and branch
    // copied beforehand. If the list has no row for that pair, any row of the product will do.
    if (!CDS_Spxx->locate(QStringList{u"P_ID"_s, u"Chain_Name"_s}, {productId, branch}))
        CDS_Spxx->locate(u"P_ID", productId);
}

void TF_Stock_Beginning::print()
{
    PrintGrid(DBGridEh1, u"产品期初建账表"_s);
}

void TF_Stock_Beginning::exportGrid()
{
    SaveExcel(DBGridEh1);
}

// The function keys share their methods with the buttons, so a change to booking, printing or
// export serves both. Other keys go to the base class, which closes the window on Esc.
void TF_Stock_Beginning::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        book();
        return;
    case Qt::Key_F3:
        print();
        return;
    case Qt::Key_F4:
        exportGrid();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The layout is stored before the base call ends the dialog, and the constructor restores it the
// next time the window is opened.
void TF_Stock_Beginning::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
