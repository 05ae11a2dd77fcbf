#include "client/members/TF_Member_Card_Money.h"

#include "client/core/GridRoutines.h"
#include "client/core/U_Print.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/peripherals/U_SMS.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MoneyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString staffSql(const QString& branch)
{
    return QStringLiteral("select Staff_Name,Staff_ID,Staff_Name_Code from Staff where Chain_ID=") +
           QuotedStr(branch) + QStringLiteral(" and Staff_zt=0");
}

QString memberSql(const QString& memberId)
{
    return QStringLiteral("select Member_ID,Member_Name,Member_Integral,Member_Money,Member_xfje,Member_Tel "
                          "from Member where Member_ID=") +
           QuotedStr(memberId);
}

QString shown(zd::Currency amount)
{
    return QString::number(amount.toDouble(), 'f', 2);
}

} // namespace

TF_Member_Card_Money::TF_Member_Card_Money(QWidget* parent)
    : CardMoneyDialog(QStringLiteral("会员储值交费"), QStringLiteral("收款(F5)"), Receipt::Card, parent),
      AdvEdit1(makeControl<zd::MoneyEdit>("AdvEdit1")), AdvEdit2(makeControl<zd::MoneyEdit>("AdvEdit2")),
      AdvEdit3(makeControl<QLineEdit>("AdvEdit3")), AdvEdit4(makeControl<QLineEdit>("AdvEdit4")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", QStringLiteral("员工提成设置"))),
      Panel1(makeControl<QFrame>("Panel1", this)), DBGridEh1(makeControl<zd::DataGrid>("DBGridEh1")),
      ClientDataSet1(std::make_unique<zd::ClientDataSet>())
{
    setObjectName(QStringLiteral("F_Member_Card_Money"));
    AdvEdit1->setValue(0);
    AdvEdit2->setValue(0);
    AdvEdit3->setMaxLength(100 - 6);
    auto* content = new QGroupBox(QStringLiteral("交费内容"));
    auto* form = new QFormLayout(content);
    form->addRow(QStringLiteral("卡内存入："), AdvEdit1);
    form->addRow(QStringLiteral("实际收费："), AdvEdit2);
    form->addRow(QStringLiteral("交费备注："), AdvEdit3);

    layOut(content, BitBtn3);
    resize(420, 360);

    // The commission panel over the top left corner.
    static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    auto* close = makeControl<QPushButton>("SpeedButton1", QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setFixedWidth(24);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("在下列表格中输入员工的提金额")), 1);
    head->addWidget(close);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查询条件：")));
    search->addWidget(AdvEdit4, 1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addLayout(head);
    panelLayout->addLayout(search);
    panelLayout->addWidget(DBGridEh1, 1);
    DBGridEh1->setTag(1);
    Panel1->setGeometry(0, 0, 400, 300);
    Panel1->hide();

    for (const auto& [name, type, size] :
         {std::tuple{"zt", zd::FieldType::Boolean, 0}, std::tuple{"ygmc", zd::FieldType::String, 50},
          std::tuple{"mcjm", zd::FieldType::String, 50}, std::tuple{"ygid", zd::FieldType::String, 50},
          std::tuple{"tcbl", zd::FieldType::Float, 0}, std::tuple{"tcje", zd::FieldType::Currency, 0}})
        ClientDataSet1->addFieldDef(QString::fromLatin1(name), type, size);
    ClientDataSet1->createDataSet();
    DBGridEh1->setDataSet(ClientDataSet1.get());
    zd::GridColumn id = titledColumn(QStringLiteral("ygid"), QStringLiteral("员工编号"), 90);
    zd::GridColumn name = titledColumn(QStringLiteral("ygmc"), QStringLiteral("服务员工"), 120);
    name.readOnly = true;
    id.readOnly = true;
    zd::GridColumn amount = titledColumn(QStringLiteral("tcje"), QStringLiteral("提成金额"), 100);
    amount.displayFormat = QStringLiteral("0.00");
    DBGridEh1->setColumns({id, name, amount});
    SetDBGrid(this);
    loadStaff();

    connect(AdvEdit1, &QLineEdit::textChanged, this, [this] { AdvEdit2->setValue(AdvEdit1->value()); });
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Member_Card_Money::save);
    connect(BitBtn3, &QPushButton::clicked, this, &TF_Member_Card_Money::showCommission);
    connect(close, &QPushButton::clicked, Panel1, &QWidget::hide);
    // The panel goes away as soon as the operator works elsewhere in the dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && Panel1->isVisible() && now != Panel1 && !Panel1->isAncestorOf(now))
            Panel1->hide();
    });
    connect(AdvEdit4, &QLineEdit::textChanged, this, &TF_Member_Card_Money::filterCommission);
    setWindowKeys(this, {AdvEdit1, AdvEdit2, AdvEdit3}, [this] { save(); });
    focusFirst(AdvEdit1);
}

TF_Member_Card_Money::~TF_Member_Card_Money() = default;

void TF_Member_Card_Money::loadStaff()
{
    zd::ClientDataSet staff;
    if (!Select_SQL(staffSql(Chain_ID), staff))
        return;
    for (staff.first(); !staff.eof(); staff.next()) {
        ClientDataSet1->append();
        ClientDataSet1->fieldByName(u"zt").setAsBoolean(false);
        ClientDataSet1->fieldByName(u"ygmc").setAsString(staff.fieldByName(u"Staff_Name").asString());
        ClientDataSet1->fieldByName(u"mcjm").setAsString(staff.fieldByName(u"Staff_Name_Code").asString());
        ClientDataSet1->fieldByName(u"ygid").setAsString(staff.fieldByName(u"Staff_ID").asString());
        ClientDataSet1->fieldByName(u"tcbl").setAsFloat(0);
        ClientDataSet1->fieldByName(u"tcje").setAsCurrency(zd::Currency());
        ClientDataSet1->post();
    }
    ClientDataSet1->first();
}

void TF_Member_Card_Money::showCommission()
{
    Panel1->raise();
    Panel1->show();
    AdvEdit4->setFocus();
}

void TF_Member_Card_Money::filterCommission(const QString& text)
{
    if (text.isEmpty()) {
        ClientDataSet1->setFiltered(false);
        return;
    }
    const QString upper = text.toUpper();
    ClientDataSet1->setFilter([text, upper](const zd::RecordRef& row) {
        return row.asString(u"ygid").contains(text) || row.asString(u"ygmc").contains(text) ||
               row.asString(u"mcjm").toUpper().contains(upper);
    });
    ClientDataSet1->setFiltered(true);
}

void TF_Member_Card_Money::save()
{
    if (ClientDataSet1->state() != zd::ClientDataSet::State::Browse && ClientDataSet1->active())
        ClientDataSet1->post();
    const zd::Currency credited = AdvEdit1->value();
    const zd::Currency charged = AdvEdit2->value();
    const std::optional<TenderSplit> split = charged.isZero() ? TenderSplit{} : takeTender(charged, false);
    if (!split)
        return;
    const QString remark = AdvEdit3->text();
    fillHeader(*split, QStringLiteral("储值卡交费;") + remark, QStringLiteral("Wx"), QStringLiteral("Zfb"));
    CDS_DJ->fieldByName(u"Czk_Sj").setAsFloat(charged.toDouble());
    CDS_DJ->fieldByName(u"Member_Money").setAsFloat(credited.toDouble());
    CDS_DJ->fieldByName(u"NR").setAsString(fitText(QStringLiteral("卡内存入：") + shown(credited) +
                                                       QStringLiteral(" ;实际收费：") + shown(charged) +
                                                       QStringLiteral(";") + remark,
                                                   100));
    CDS_DJ->post();

    const Variant header = datasetVariant(*CDS_DJ);
    const bool filtered = ClientDataSet1->filtered();
    ClientDataSet1->setFiltered(false);
    const Variant staff = datasetVariant(*ClientDataSet1);
    ClientDataSet1->setFiltered(filtered);
    if (!send(header.toCbor() + staff.toCbor(), [&](TServerMethods1Client& server) {
            return server.Update_Member_Card_Money(Result_Str, header, staff);
        }))
        return;
    if (receiptWanted()) {
        THycz record = receiptRecord(charged, credited, *split, remark);
        record.wx = split->wx;
        record.zfb = split->zfb;
        Print_hyjf_Czk(record);
    }
    const SmsValues sms = smsValues();
    if (sms.hyjf_SMS) {
        zd::ClientDataSet member;
        if (Select_SQL(memberSql(memberId()), member) && !member.isEmpty()) {
            Thyxx_SMS record;
            record.hykh = memberId();
            record.hymc = member.fieldByName(u"Member_Name").asString();
            record.lxdh = member.fieldByName(u"Member_Tel").asString();
            record.knje = member.fieldByName(u"Member_Money").asCurrency();
            record.ljxf = member.fieldByName(u"Member_xfje").asCurrency();
            record.dqjf = int(member.fieldByName(u"Member_Integral").asInteger());
            record.jfje = charged;
            record.zsje = credited;
            record.SMS_nr = sms.hyjf_nr;
            record.Sms_lx = QString::fromUtf8(kSmsKindPayment);
            record.Send_zt = true;
            SMS_Send_ts(record);
        }
    }
    accept();
}
