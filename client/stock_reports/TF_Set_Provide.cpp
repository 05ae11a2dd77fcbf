/*
 * Lists the suppliers of ProvideBasic in a grid and lets the operator add, change, delete, export
 * and print them. The filter row builds a select through provideQuerySql, and its result fills
 * CDS_Provide, which feeds the grid and whose current row is the one changed or deleted. Adding
 * and changing go through a modal TF_Set_ProvideAdd, and only when that ends as Accepted is the
 * list read again and placed on the saved number.
 */
#include "client/stock_reports/TF_Set_Provide.h"

#include "client/core/CommonRoutines.h"
#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/stock_reports/TF_Set_ProvideAdd.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// With a blank search the switch alone decides: off gives "select * from ProvideBasic where
// Provide_Stop=0", on gives the select without a where part. A search made of spaces counts as
// blank, because the text is trimmed before the test.
QString provideQuerySql(bool showDisabled, const QString& search)
{
    QStringList conditions;
    if (!showDisabled)
        conditions << u"Provide_Stop=0"_s;
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        if (!showDisabled)
            conditions.clear();
        // Provide_NameShort is filled by the editor's save(), so finding a supplier by it depends
        // on save() deriving it anew whenever the name changes.
        conditions << containsCondition(
            {u"Provide_id"_s, u"Provide_Name"_s, u"Provide_NameShort"_s, u"Provide_Tel"_s}, text);
    }
    QString sql = u"select * from ProvideBasic"_s;
    if (!conditions.isEmpty())
        sql += u" where "_s + conditions.join(u" and "_s);
    return sql;
}

// The list is filled and the layout restored before the signals are connected, so nothing set up
// here can start query().
TF_Set_Provide::TF_Set_Provide(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"显示禁用供货商"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"查询"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"添加"_s)),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"修改"_s)),
      BitBtn4(makeControl<QPushButton>("BitBtn4", u"删除"_s)),
      BitBtn5(makeControl<QPushButton>("BitBtn5", u"导出"_s)),
      BitBtn6(makeControl<QPushButton>("BitBtn6", u"打印"_s)),
      BitBtn7(makeControl<QPushButton>("BitBtn7", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS_Provide(new zd::ClientDataSet(this)),
      StatusBar1(makeControl<QStatusBar>("StatusBar1"))
{
    setObjectName(u"F_Set_Provide"_s);
    setWindowTitle(u"供货商设置"_s);
    CDS_Provide->setObjectName(u"CDS_Provide"_s);
    Edit1->setToolTip(u"可以输入供货商编号、名称、名称简码查询"_s);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7})
        tools->addWidget(b);
    tools->addStretch();
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(u"供货商编号或名称："_s));
    filter->addWidget(Edit1);
    filter->addWidget(CheckBox1);
    filter->addWidget(BitBtn1);
    filter->addStretch();

    DBGridEh1->setDataSet(CDS_Provide);
    auto number = titledColumn(u"Provide_id"_s, u"供货商编号"_s, 90);
    // The footers of the first two columns read as one: the label stands under the number and the
    // count under the name.
    number.footerKind = zd::FooterKind::Text;
    number.footerText = u"记录数："_s;
    auto name = titledColumn(u"Provide_Name"_s, u"供货商名称"_s, 160);
    name.footerKind = zd::FooterKind::Count;
    auto tel = titledColumn(u"Provide_Tel"_s, u"联系电话"_s, 100);
    tel.readOnly = true;
    auto address = titledColumn(u"Provide_Address"_s, u"联系地址"_s, 160);
    address.readOnly = true;
    auto stop = titledColumn(u"Provide_Stop"_s, u"是否禁用"_s, 60);
    stop.readOnly = true;
    stop.checkBox = true;
    DBGridEh1->setColumns({number, name, titledColumn(u"Provide_Linkman"_s, u"联系人"_s, 80), tel, address,
                           stop, titledColumn(u"Provide_BZ"_s, u"备注"_s, 120)});
    StatusBar1->showMessage(u"  F2-添加 F3-修改 F4-删除 F5-导出 F6-打印 Esc-退出"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);
    resize(860, 500);
    SetDBGrid(this);
    reloadAt(QString());
    // Counterpart of saveWindow in done(). It comes after setColumns, so the stored layout meets
    // the finished columns.
    zd::GridLayout::restoreWindow(*this);

    connect(BitBtn1, &QPushButton::clicked, this, &TF_Set_Provide::query);
    connect(CheckBox1, &QCheckBox::clicked, this, &TF_Set_Provide::query);
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_Set_Provide::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_Set_Provide::add);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Set_Provide::modify);
    connect(BitBtn4, &QPushButton::clicked, this, &TF_Set_Provide::remove);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { SaveExcel(DBGridEh1); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh1, windowTitle()); });
    connect(BitBtn7, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, [this] { modify(); });
}

// Uses the filter as it stands on the screen, unlike reloadAt(). The guard lives to the end of the
// method and so covers the whole fetch.
void TF_Set_Provide::query()
{
    zd::HourglassGuard hourglass;
    Select_SQL(provideQuerySql(CheckBox1->isChecked(), Edit1->text()), *CDS_Provide);
}

// Asks for the enabled suppliers without a search, whatever the filter row shows, and leaves
// CheckBox1 and Edit1 as they are. No position is sought if the select fails or the number is
// empty, as it is when the constructor calls.
void TF_Set_Provide::reloadAt(const QString& number)
{
    zd::HourglassGuard hourglass;
    if (Select_SQL(provideQuerySql(false, QString()), *CDS_Provide) && !number.isEmpty())
        CDS_Provide->locate(u"Provide_id", number);
}

// An editor that ends as Accepted still holds the saved number, since save() clears its fields
// only when it stays open. The number is trimmed here because save() wrote it trimmed.
void TF_Set_Provide::add()
{
    TF_Set_ProvideAdd editor(this);
    if (zd::execModal(editor) == QDialog::Accepted)
        reloadAt(editor.AdvEdit1->text().trimmed());
}

// Reuses the editor for new suppliers. Its constructor has already set the title for adding and
// proposed a new number, so both must be overwritten before it is shown.
void TF_Set_Provide::modify()
{
    if (CDS_Provide->isEmpty())
        return;
    TF_Set_ProvideAdd editor(this);
    editor.setWindowTitle(u"修改供货商"_s);
    editor.AdvEdit1->setText(CDS_Provide->fieldByName(u"Provide_id").asString());
    // This does more than block typing: save() looks at the enabled state of this field and,
    // finding it off, updates the row of this number instead of inserting one.
    editor.AdvEdit1->setEnabled(false);
    editor.AdvEdit2->setText(CDS_Provide->fieldByName(u"Provide_Name").asString());
    editor.AdvEdit3->setText(CDS_Provide->fieldByName(u"Provide_Linkman").asString());
    editor.AdvEdit4->setText(CDS_Provide->fieldByName(u"Provide_Tel").asString());
    editor.AdvEdit5->setText(CDS_Provide->fieldByName(u"Provide_Address").asString());
    editor.AdvEdit6->setText(CDS_Provide->fieldByName(u"Provide_BZ").asString());
    editor.CheckBox1->setChecked(CDS_Provide->fieldByName(u"Provide_Stop").asBoolean());
    // Hiding the switch also turns it off for save(), which tests isHidden() first. Without this a
    // remembered tick would empty the editor after a change instead of closing it.
    editor.CheckBox3->hide();
    if (zd::execModal(editor) == QDialog::Accepted)
        reloadAt(editor.AdvEdit1->text().trimmed());
}

void TF_Set_Provide::remove()
{
    if (CDS_Provide->isEmpty())
        return;
    const QString number = CDS_Provide->fieldByName(u"Provide_id").asString();
    // No value ends the method with nothing deleted. A count above 0 means StockChange rows carry
    // this supplier's number, and the delete is refused; only 0 leads on to the question.
    const std::optional<qint64> used =
        queryInteger(u"select count(*) from StockChange where DW_ID="_s + QuotedStr(number));
    if (!used)
        return;
    if (*used > 0) {
        informationBox(u"该供货商已经有往来账务，不能删除！"_s);
        return;
    }
    if (!zd::MessageBox::confirm(u"系统提示"_s, u"是否要删除该供货商信息吗?"_s))
        return;
    // The row leaves the loaded set only once the delete has succeeded. No new select is run, so
    // the rest of the list stays as the operator filtered it.
    if (Exec_SQL(u"delete from ProvideBasic where Provide_id="_s + QuotedStr(number)))
        CDS_Provide->del();
}

void TF_Set_Provide::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        add();
        return;
    case Qt::Key_F3:
        modify();
        return;
    case Qt::Key_F4:
        remove();
        return;
    // Export and print have no method of their own in this class: F5 and F6 repeat the calls made
    // by the lambdas of BitBtn5 and BitBtn6, so change both places together.
    case Qt::Key_F5:
        SaveExcel(DBGridEh1);
        return;
    case Qt::Key_F6:
        PrintGrid(DBGridEh1, windowTitle());
        return;
    default:
        // The base class must get the remaining keys, as it is what turns Esc into reject().
        QDialog::keyPressEvent(event);
    }
}

// accept() and reject() both end here, and Esc and the window's close button arrive through
// reject(), so one call stores the layout for each way out.
void TF_Set_Provide::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}
