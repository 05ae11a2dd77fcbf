/*
 * Shows services and products in one grid and lets the points per piece of the current row be
 * changed. query() builds a select from the category box and the search text, loads it into CDS,
 * which the grid displays, and reports the count in the status bar. Both selects give their
 * columns the same aliases, so the rest of the code tells the tables apart only by zt. setPoints()
 * hands the current row to TF_jfsz_set, which writes to the database, and then copies the accepted
 * values into the row.
 */
#include "client/members/TF_jfsz_sl.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/TF_jfsz_set.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ModalRun.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// choice 0 all, 1 services, 2 products; the text narrows by code, name or initials.
QString listSql(int choice, const QString& text)
{
    // Gives a further condition, or nothing for an empty text. The brackets hold the three
    // alternatives together: without them a hit on the name or initials would let a row past the
    // s_zt=0 or p_zt=0 test.
    const auto narrowed = [&](const char* id, const char* name, const char* code) {
        if (text.isEmpty())
            return QString();
        return u" and ("_s + containsSql(QString::fromLatin1(id), text) + u" or "_s +
               containsSql(QString::fromLatin1(name), text) + u" or "_s +
               containsSql(QString::fromLatin1(code), text) + u')';
    };
    // The constants 1 and 2 selected as zt are the kinds TF_jfsz_set::setItem() expects. Both
    // selects must keep the same columns in the same order, because union all matches them by
    // position.
    const QString services = u"select s_id as id,s_name as name,'服务项目' as lb,s_bz as bz,S_Price as dj,"
                             "1 as zt,s_jfzt as jfzt,s_jf as jf from Services where s_zt=0"_s +
                             narrowed("s_id", "s_name", "S_Name_Code");
    const QString products = u"select p_id as id,p_name as name,'产品' as lb,p_bz as bz,P_S_Price as dj,"
                             "2 as zt,p_jfzt as jfzt,p_jf as jf from Product where p_zt=0"_s +
                             narrowed("p_id", "p_name", "p_Name_Code");
    // The numbers are the positions of the entries in ComboBox1. Any other index, such as the -1
    // of a combo box without a selection, lists both tables.
    switch (choice) {
    case 1:
        return services;
    case 2:
        return products;
    default:
        return services + u" union all "_s + products;
    }
}

} // namespace

TF_jfsz_sl::TF_jfsz_sl(QWidget* parent)
    : QDialog(parent), ComboBox1(makeControl<QComboBox>("ComboBox1")), Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn_Query(makeControl<QPushButton>("BitBtn_Query", u"查询"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"设置"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出"_s)),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this)),
      StatusBar1(makeControl<QStatusBar>("StatusBar1"))
{
    setObjectName(u"F_jfsz_sl"_s);
    setWindowTitle(u"按数量积分设置"_s);
    ComboBox1->addItems({u"所有"_s, u"服务项目"_s, u"产品"_s});
    // A QDialog lets Enter press an auto-default button. Switched off, Enter in Edit1 only runs
    // the query set up with onEnter().
    for (QPushButton* b : {BitBtn_Query, BitBtn1, BitBtn2})
        b->setAutoDefault(false);

    // The footer spreads the record count over two columns: the label under the code, the number
    // under the name.
    zd::GridColumn id = titledColumn(u"id"_s, u"编号"_s, 90);
    id.footerKind = zd::FooterKind::Text;
    id.footerText = u"记录数："_s;
    zd::GridColumn name = titledColumn(u"name"_s, u"名称"_s, 160);
    name.footerKind = zd::FooterKind::Count;
    zd::GridColumn price = titledColumn(u"dj"_s, u"售价"_s, 80);
    price.displayFormat = u"0.00"_s;
    zd::GridColumn on = titledColumn(u"jfzt"_s, u"是否启用"_s, 70);
    on.checkBox = true;
    // The tick is for display. It changes through setPoints(), after the database has taken the
    // new value.
    on.readOnly = true;
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({id, titledColumn(u"lb"_s, u"所属类别"_s, 80), name, price, on,
                           titledColumn(u"jf"_s, u"消费一件积多少分"_s, 120),
                           titledColumn(u"bz"_s, u"备注"_s, 200)});

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(u"所属类别："_s));
    search->addWidget(ComboBox1);
    search->addWidget(new QLabel(u"请输入查询条件："_s));
    search->addWidget(Edit1, 1);
    search->addWidget(BitBtn_Query);
    search->addWidget(BitBtn1);
    search->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);
    resize(780, 480);
    SetDBGrid(this);
    // Comes after the size and the columns are set, so that those defaults do not overwrite a
    // restored layout.
    zd::GridLayout::restoreWindow(*this);

    onEnter({Edit1}, [this] { query(); });
    // Connected after addItems(), because the first entry moves the index from -1 to 0 and would
    // already start a query.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TF_jfsz_sl::query);
    connect(BitBtn_Query, &QPushButton::clicked, this, &TF_jfsz_sl::query);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_jfsz_sl::setPoints);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_jfsz_sl::setPoints);
    Edit1->setFocus();
}

// The child widgets still exist here, since QWidget deletes them only in its own destructor, so
// their layout can be read.
TF_jfsz_sl::~TF_jfsz_sl()
{
    zd::GridLayout::saveWindow(*this);
}

bool TF_jfsz_sl::query()
{
    const bool ok = Select_SQL(listSql(ComboBox1->currentIndex(), Edit1->text().trimmed()), *CDS);
    // A failed query clears the message, so an earlier count is not taken for the result of this
    // search.
    StatusBar1->showMessage(ok ? u"共找到%1条记录"_s.arg(CDS->recordCount()) : QString());
    return ok;
}

void TF_jfsz_sl::setPoints()
{
    // Covers the time before the first query and a search without hits, when there is no current
    // row to read.
    if (!CDS->active() || CDS->isEmpty())
        return;
    TF_jfsz_set dialog(this);
    dialog.setItem(int(CDS->fieldByName(u"zt").asInteger()), CDS->fieldByName(u"id").asString(),
                   CDS->fieldByName(u"name").asString(), CDS->fieldByName(u"dj").asCurrency(),
                   CDS->fieldByName(u"jfzt").asBoolean(), int(CDS->fieldByName(u"jf").asInteger()));
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The dialog accepts only after its update succeeded, so this just brings the shown row in
    // line. Without a new query the list and the place in it are kept, even if the search would
    // now differ.
    CDS->edit();
    CDS->fieldByName(u"jfzt").setAsBoolean(dialog.enabled());
    CDS->fieldByName(u"jf").setAsInteger(dialog.points());
    CDS->post();
}
