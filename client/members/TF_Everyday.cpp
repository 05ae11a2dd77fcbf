/*
 * Shows the combined list of due reminders in a grid and keeps the choice whether it is shown at
 * start. The constructor builds the grid, reads the tick box from the settings file and then loads
 * the list through the SQL of the reminder builders. The window only stores the choice; acting on
 * it is left to whoever opens the window.
 */
#include "client/members/TF_Everyday.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/ReminderLists.h"
#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Made anew for each use, so reading at opening and writing on a click name the same file.
zd::IniFile everydayIni()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

} // namespace

TF_Everyday::TF_Everyday(QWidget* parent)
    : QDialog(parent), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")), CDS(new zd::ClientDataSet(this)),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"系统运行时显示每日提醒"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"退出"_s))
{
    setObjectName(u"F_Everyday"_s);
    setWindowTitle(u"每日提醒"_s);
    zd::GridColumn id = titledColumn(u"Member_id"_s, u"会员卡号"_s, 90);
    // The text in this footer cell and the count in the next one read together as one line, the
    // number of records.
    id.footerKind = zd::FooterKind::Text;
    id.footerText = u"记录数："_s;
    zd::GridColumn name = titledColumn(u"Member_Name"_s, u"会员姓名"_s, 90);
    name.footerKind = zd::FooterKind::Count;
    DBGridEh1->setDataSet(CDS);
    DBGridEh1->setColumns({id, name, titledColumn(u"Member_Tel"_s, u"联系电话"_s, 100),
                           titledColumn(u"lx"_s, u"提醒类型"_s, 100),
                           titledColumn(u"Remind_bz"_s, u"提醒时间"_s, 140),
                           titledColumn(u"Remind_Content"_s, u"提醒内容"_s, 260)});
    // With no stored value the box starts ticked.
    CheckBox1->setChecked(everydayIni().readBool(u"F_Everyday"_s, u"Everyday"_s, true));
    // Keeps Enter from pressing the exit button just because it has the focus.
    BitBtn1->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);
    resize(820, 460);
    SetDBGrid(this);

    // The clicked signal comes from the user only, so setting the box from code writes nothing
    // back.
    connect(CheckBox1, &QCheckBox::clicked, this, [](bool on) {
        zd::IniFile ini = everydayIni();
        if (!ini.writeBool(u"F_Everyday"_s, u"Everyday"_s, on))
            zd::MessageBox::showError(ini.path() + u'\n' + ini.errorString());
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

bool TF_Everyday::load()
{
    zd::HourglassGuard hourglass;
    // The result goes straight into the grid's dataset, so a later call refreshes the rows in
    // place.
    return Select_SQL(everydaySql(zd::Clock::now().date(), parameterDays(), Chain_ID), *CDS);
}
