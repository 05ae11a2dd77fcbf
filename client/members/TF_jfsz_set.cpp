/*
 * Edits the points per piece of one service or product. The caller fills the dialog with
 * setItem(), runs it and, after OK, reads enabled() and points(), which give the values the update
 * wrote. The kind passed to setItem() picks both the captions and the table that save() updates.
 * The item's code is kept only in Label_Id, so that label is state as well as display.
 */
#include "client/members/TF_jfsz_set.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/NumberEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Kind 1 goes to Services, any other kind to Product. A disabled item is stored with 0 points
// whatever number is passed.
QString saveSql(int kind, const QString& id, bool enabled, int points)
{
    const bool service = kind == 1;
    return (service ? u"update Services set s_jfzt="_s : u"update Product set p_jfzt="_s) + boolSql(enabled) +
           (service ? u",s_jf="_s : u",p_jf="_s) + QString::number(enabled ? points : 0) +
           (service ? u" where s_id="_s : u" where p_id="_s) + QuotedStr(id);
}

} // namespace

TF_jfsz_set::TF_jfsz_set(QWidget* parent)
    : QDialog(parent), GroupBox1(makeControl<QGroupBox>("GroupBox1")), IdCaption(new QLabel),
      NameCaption(new QLabel), Label_Id(makeControl<QLabel>("Label_Id")),
      Label_Name(makeControl<QLabel>("Label_Name")), Label_Price(makeControl<QLabel>("Label_Price")),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", u"启用按件积分"_s)),
      AdvEdit7(makeControl<zd::NumberEdit>("AdvEdit7", 0)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存(F5)"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s))
{
    setObjectName(u"F_jfsz_set"_s);
    setWindowTitle(u"积分设置"_s);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow(IdCaption, Label_Id);
    form->addRow(NameCaption, Label_Name);
    form->addRow(u"售    价："_s, Label_Price);
    auto* points = new QHBoxLayout;
    points->addWidget(new QLabel(u"消费一件积 "_s));
    points->addWidget(AdvEdit7);
    points->addWidget(new QLabel(u"分"_s));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(CheckBox1);
    layout->addLayout(points);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    // Gives the dialog a defined state, an empty service, before a caller sets a real item.
    setItem(1, QString(), QString(), zd::Currency(), false, 0);

    // Unticking wipes the number, so ticking again starts from 0 and not from the former value.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        AdvEdit7->setEnabled(on);
        if (!on)
            AdvEdit7->setValue(0);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_jfsz_set::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this, {AdvEdit7}, [this] { save(); });
}

void TF_jfsz_set::setItem(int kind, const QString& id, const QString& name, zd::Currency price, bool enabled,
                          int points)
{
    m_kind = kind;
    const bool service = kind == 1;
    GroupBox1->setTitle(service ? u"服务项目"_s : u"产品信息"_s);
    IdCaption->setText(service ? u"项目编号："_s : u"产品编号："_s);
    NameCaption->setText(service ? u"项目名称："_s : u"产品名称："_s);
    Label_Id->setText(id);
    Label_Name->setText(name);
    Label_Price->setText(price.format2());
    // The box comes before the number, because unticking it runs the handler that sets the field
    // to 0. When the state does not change no signal is sent, so the field is enabled or disabled
    // explicitly as well.
    CheckBox1->setChecked(enabled);
    AdvEdit7->setEnabled(enabled);
    AdvEdit7->setValue(points);
}

bool TF_jfsz_set::enabled() const
{
    return CheckBox1->isChecked();
}

// An item loaded as disabled with 5 points shows the 5 but yields 0 here, in line with what
// saveSql() stores.
int TF_jfsz_set::points() const
{
    return enabled() ? AdvEdit7->intValue() : 0;
}

bool TF_jfsz_set::save()
{
    // The 1 is put into the field itself, so the statement and a later points() call agree on it.
    // With the box unticked both still use 0.
    if (AdvEdit7->text().trimmed().isEmpty())
        AdvEdit7->setValue(1);
    // On failure the dialog stays open with its entries.
    if (!Exec_SQL(saveSql(m_kind, Label_Id->text(), enabled(), points())))
        return false;
    accept();
    return true;
}
