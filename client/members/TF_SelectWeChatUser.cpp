/*
 * Lets the user search the WeChatUser table and pick one row. Showing the dialog runs query(),
 * which fills Cds_WeChat; choose() then accepts if there is a row, and the caller reads the picked
 * follower from the current row of that data set while the dialog still exists. updateFans() has
 * the server renew the data and then goes through query() again. The window layout is restored in
 * the constructor and saved in done().
 */
#include "client/members/TF_SelectWeChatUser.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An empty text gives the plain select without a condition. The or terms need no brackets because
// nothing else stands in the where clause; adding another condition with "and" would require them.
QString followerSql(const QString& text)
{
    const QString all = QStringLiteral("select * from WeChatUser");
    if (text.isEmpty())
        return all;
    return all + QStringLiteral(" where ") + containsSql(QStringLiteral("nickname"), text) +
           QStringLiteral(" or ") + containsSql(QStringLiteral("remark"), text) + QStringLiteral(" or ") +
           containsSql(QStringLiteral("nicknamejm"), text);
}

} // namespace

// Cds_WeChat has the dialog as its parent and is destroyed with it, so the chosen row has to be
// read before the dialog goes.
TF_SelectWeChatUser::TF_SelectWeChatUser(QWidget* parent)
    : QDialog(parent), Cds_WeChat(makeControl<zd::ClientDataSet>("Cds_WeChat", this)),
      Edit1(makeControl<QLineEdit>("Edit1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("查询"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("选中"))),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("更新会员"))),
      BitBtn4(makeControl<QPushButton>("BitBtn4", QStringLiteral("退出"))),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1"))
{
    setObjectName(QStringLiteral("F_SelectWeChatUser"));
    setWindowTitle(QStringLiteral("选择关注公众号用户"));
    Edit1->setToolTip(QStringLiteral("可以输入昵称、昵称简码、备注查询"));
    Edit1->setPlaceholderText(Edit1->toolTip());
    Edit1->setMinimumWidth(220);

    zd::GridColumn nickname = titledColumn(u"nickname"_s, u"昵称"_s, 120);
    nickname.footerKind = zd::FooterKind::Count;
    zd::GridColumn bound = titledColumn(u"usehyxx"_s, u"绑定会员"_s, 60);
    bound.checkBox = true;
    DBGridEh1->setDataSet(Cds_WeChat);
    DBGridEh1->setColumns(
        {nickname, titledColumn(u"sex"_s, u"性别"_s, 40), titledColumn(u"address"_s, u"所在地"_s, 120),
         titledColumn(u"subscribe_time"_s, u"关注时间"_s, 145), titledColumn(u"remark"_s, u"备注"_s, 120),
         titledColumn(u"subscribe_scene"_s, u"渠道来源"_s, 90), bound,
         titledColumn(u"Hyxx_mc"_s, u"会员名称"_s, 90)});

    // Without this, Enter in the search box or the grid could also press one of the buttons, as
    // QDialog does with autoDefault buttons.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入查询条件：")));
    top->addWidget(Edit1);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(BitBtn4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    resize(860, 460);
    SetDBGrid(this);
    // Comes after the columns and the default size are set, so that a stored layout has the grid
    // to apply to and takes precedence over resize().
    zd::GridLayout::restoreWindow(*this);

    onEnter({Edit1}, [this] { query(); });
    // Enter in the grid picks the current row, the same as a double click.
    onEnter({DBGridEh1->view()}, [this] { choose(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_SelectWeChatUser::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TF_SelectWeChatUser::choose);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_SelectWeChatUser::updateFans);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_SelectWeChatUser::choose);
}

bool TF_SelectWeChatUser::query()
{
    return Select_SQL(followerSql(Edit1->text().trimmed()), *Cds_WeChat);
}

// With no open data set or no rows nothing happens and the dialog stays open, so Accepted implies
// that there is a row to read.
void TF_SelectWeChatUser::choose()
{
    if (Cds_WeChat->active() && !Cds_WeChat->isEmpty())
        accept();
}

void TF_SelectWeChatUser::updateFans()
{
    if (!zd::MessageBox::confirm(
            QStringLiteral("系统提示"),
            QStringLiteral("更新所有关注者数据可能需要较长时间，确认是否要更新数据吗？")))
        return;
    // A failed call ends here: no completion message appears and the list keeps its rows.
    if (!callServer(&TServerMethods1Client::UpdateFansAll))
        return;
    informationBox(QStringLiteral("更新完成！"));
    // The search text still applies, so the renewed list is narrowed as before.
    query();
}

// accept(), reject() and closing a visible window all pass through done(), which makes it the one
// place to save the layout. The save comes first, while the window is still showing.
void TF_SelectWeChatUser::done(int result)
{
    zd::GridLayout::saveWindow(*this);
    QDialog::done(result);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Skipping them avoids a new query that would reset the list and its current row.
void TF_SelectWeChatUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        query();
}
