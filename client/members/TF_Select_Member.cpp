/*
 * Finds a member while the user types and hands back the choice as the current row of
 * DM->CDS_Select_Hyxx. That data set belongs to DM and not to the dialog, so the row can still be
 * read after the dialog is gone, and any other user of the set sees the same rows. Each change in
 * Edit1 runs search(). The event filter lets the keyboard do the rest: arrows move the row, Enter
 * goes to the grid, and a second Enter there calls choose().
 */
#include "client/members/TF_Select_Member.h"

#include "client/core/DM.h"
#include "client/core/GridRoutines.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The condition is appended directly to Str_Member, so that text must not end in a where clause or
// an order of its own.
QString searchSql(const QString& text)
{
    if (text.isEmpty())
        return Str_Member;
    return Str_Member + QStringLiteral(" where (") + containsSql(QStringLiteral("Member_ID"), text) +
           QStringLiteral(" or ") + containsSql(QStringLiteral("Member_Name"), text) +
           QStringLiteral(" or ") + containsSql(QStringLiteral("Member_Name_Code"), text) + u')';
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both have to
// count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Runs no query itself. Until the text changes or search() is called, the grid shows what the
// shared data set already holds.
TF_Select_Member::TF_Select_Member(QWidget* parent)
    : QDialog(parent), Edit1(makeControl<QLineEdit>("Edit1")),
      DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", QStringLiteral("选中"))),
      BitBtn2(makeControl<QPushButton>("BitBtn2", QStringLiteral("取消")))
{
    setObjectName(QStringLiteral("F_Select_Member"));
    setWindowTitle(QStringLiteral("选择会员"));
    Edit1->setToolTip(QStringLiteral("可以输入会员卡号、姓名、名称简码查询"));
    Edit1->setMinimumWidth(220);

    zd::GridColumn number = titledColumn(u"Member_ID"_s, u"会员卡号"_s, 100);
    number.footerKind = zd::FooterKind::Text;
    number.footerText = QStringLiteral("记录数：");
    zd::GridColumn name = titledColumn(u"Member_Name"_s, u"会员姓名"_s, 130);
    name.footerKind = zd::FooterKind::Count;
    zd::GridColumn status = titledColumn(u"Member_zt"_s, u"会员状态"_s, 60);
    status.checkBox = true;
    DBGridEh1->setDataSet(DM->CDS_Select_Hyxx);
    DBGridEh1->setColumns({number, name, titledColumn(u"Member_Card_Type"_s, u"会员卡类型"_s, 90),
                           titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                           titledColumn(u"Member_EndDate"_s, u"到期日期"_s, 85), status,
                           titledColumn(u"Member_bz"_s, u"备注"_s, 150)});

    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员卡号或姓名(F2)：")));
    top->addWidget(Edit1);
    top->addStretch();
    top->addWidget(BitBtn1);
    top->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    resize(720, 360);
    // A default position, which stands unless placeAt() is called.
    move(157, 207);
    SetDBGrid(this);

    Edit1->installEventFilter(this);
    // Key events go to the view inside the grid, so the filter has to sit there and not on
    // DBGridEh1.
    DBGridEh1->view()->installEventFilter(this);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this] { Edit1->setFocus(); });
    connect(Edit1, &QLineEdit::textChanged, this, &TF_Select_Member::search);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Select_Member::choose);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &zd::DataGrid::cellDoubleClicked, this, &TF_Select_Member::choose);
    Edit1->setFocus();
}

// The text is used untrimmed, so a blank typed in the box is part of the search. Clearing the box
// lists the members without a condition.
bool TF_Select_Member::search()
{
    return Select_SQL(searchSql(Edit1->text()), *DM->CDS_Select_Hyxx);
}

void TF_Select_Member::choose()
{
    const zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    if (members.active() && !members.isEmpty())
        accept();
}

// Centres the window below the given point and keeps it within the usable area of that point's
// screen. A point outside the screens is used without limits.
void TF_Select_Member::placeAt(const QPoint& topCentre)
{
    QPoint at(topCentre.x() - width() / 2, topCentre.y());
    if (const QScreen* screen = QGuiApplication::screenAt(topCentre)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919 a
        // frame 720 wide may start at 1200 at most, so a centre of 1800 gives 1440 and is pulled
        // back to 1200. For a window wider than the area, qMax keeps the upper bound from falling
        // below the lower one, and the left edge stays visible.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - frameGeometry().width() + 1)));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - frameGeometry().height() + 1)));
    }
    move(at);
}

bool TF_Select_Member::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    const bool rows = members.active() && !members.isEmpty();
    if (watched == Edit1) {
        // The arrows move the data set's cursor while the focus stays in Edit1, so the user can go
        // on typing. They are swallowed even when there are no rows.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            if (rows)
                key == Qt::Key_Down ? members.next() : members.prior();
            return true;
        }
        if (isEnter(key)) {
            if (rows)
                DBGridEh1->view()->setFocus();
            // Swallowed with or without rows, so that Enter in the search box never reaches the
            // dialog's own key handling.
            return true;
        }
    } else if (watched == DBGridEh1->view() && isEnter(key)) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
