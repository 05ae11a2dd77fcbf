/*
 * Shows a read-only dialog with one member's reservations from a given minute on. The constructor
 * builds the labels and binds the grid to CDS_Ckyy, so the grid needs no code of its own when
 * query loads that data set; query itself only copies three fields of the first row into labels.
 * The card number, name and type labels are public and are not written here, so they stay blank
 * unless the caller fills them.
 */
#include "client/checkout/TF_Consumption_Ckyy.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Left joins keep a reservation in the list even when its service or member row is gone; the
// joined columns are then null. Both values pass through QuotedStr because they are spliced into
// the statement as text.
QString reservationsSql(const QString& memberId, const QString& fromMinute)
{
    return u"select Reservation.Member_ID,Member_Name,Date_Time,Member_Card_Type,Reservation.s_id,s_name,"
           u"Staff_Name,Bed_ID,Reservation_bz from Reservation left join Services on "
           u"Reservation.s_id=Services.S_ID left join Member on Reservation.Member_ID=Member.Member_ID "
           u"where Reservation.Member_ID="_s +
           QuotedStr(memberId) + u" and Reservation.Date_Time>="_s + QuotedStr(fromMinute);
}

} // namespace

TF_Consumption_Ckyy::TF_Consumption_Ckyy(QWidget* parent)
    : QDialog(parent), Labelbh(makeControl<QLabel>("Labelbh")), Label8(makeControl<QLabel>("Label8")),
      Label10(makeControl<QLabel>("Label10")), Label12(makeControl<QLabel>("Label12")),
      Label2(makeControl<QLabel>("Label2")), Label5(makeControl<QLabel>("Label5")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("退出(Esc)"))),
      CDS_Ckyy(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_Consumption_Ckyy"));
    setWindowTitle(QStringLiteral("查看预约"));
    CDS_Ckyy->setObjectName(QStringLiteral("CDS_Ckyy"));

    auto* info = new QGroupBox(QStringLiteral("预约信息"));
    auto* grid = new QGridLayout(info);
    const QList<std::pair<const char*, QLabel*>> fields = {{"会员卡号：", Labelbh}, {"会员姓名：", Label8},
                                                           {"会员类型：", Label10}, {"预约时间：", Label12},
                                                           {"预约技师：", Label2},  {"预约床位：", Label5}};
    // Three caption and value pairs go on a row, each pair taking two grid columns. For i = 4 that
    // is row 1, caption in column 2 and value in column 3.
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(fields.at(i).first)), i / 3, (i % 3) * 2);
        fields.at(i).second->setMinimumWidth(120);
        grid->addWidget(fields.at(i).second, i / 3, (i % 3) * 2 + 1);
    }

    zd::GridColumn name = titledColumn(u"S_Name"_s, u"项目名称"_s, 160);
    name.footerKind = zd::FooterKind::Count;
    DBGridEh1->setDataSet(CDS_Ckyy);
    DBGridEh1->setColumns({titledColumn(u"S_ID"_s, u"项目编号"_s, 90), name,
                           titledColumn(u"Reservation_bz"_s, u"备注"_s, 200)});
    auto* items = new QGroupBox(QStringLiteral("预约项目"));
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(DBGridEh1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(items, 1);
    layout->addLayout(buttonRow({BitBtn1}));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 380);
    SetDBGrid(this);
}

// Returns false only when the select fails, and the labels are then untouched. A member without
// reservations still gives true: the grid is empty and the three labels keep their previous text,
// so the caller must look at CDS_Ckyy to tell the two apart.
bool TF_Consumption_Ckyy::query(const QString& memberId, const QString& fromMinute)
{
    if (!Select_SQL(reservationsSql(memberId, fromMinute), *CDS_Ckyy))
        return false;
    if (!CDS_Ckyy->isEmpty()) {
        CDS_Ckyy->first();
        Label12->setText(CDS_Ckyy->fieldByName(u"Date_Time").asString());
        Label2->setText(CDS_Ckyy->fieldByName(u"Staff_Name").asString());
        Label5->setText(CDS_Ckyy->fieldByName(u"Bed_ID").asString());
    }
    return true;
}
