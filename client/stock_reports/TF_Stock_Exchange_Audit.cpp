/*
 * Shows one transfer for confirmation and has the server audit it under the current user's name.
 * The labels are for reading only: audit() sends recordId, so the labels and recordId must be set
 * for the same record before the dialog runs.
 */
#include "client/stock_reports/TF_Stock_Exchange_Audit.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/payments/RetryRequest.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_Stock_Exchange_Audit::TF_Stock_Exchange_Audit(QWidget* parent)
    : QDialog(parent), Label1(makeControl<QLabel>("Label1")), Label2(makeControl<QLabel>("Label2")),
      Label3(makeControl<QLabel>("Label3")), Label4(makeControl<QLabel>("Label4")),
      Label5(makeControl<QLabel>("Label5")), Label6(makeControl<QLabel>("Label6")),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"确认审核"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s)), m_request(new RetryRequest)
{
    setObjectName(u"F_Stock_Exchange_Audit"_s);
    setWindowTitle(u"调拔审核"_s);
    auto* box = makeControl<QGroupBox>("GroupBox1", u"审核信息"_s);
    auto* form = new QFormLayout(box);
    form->addRow(u"出货分店："_s, Label1);
    form->addRow(u"调入分店："_s, Label2);
    form->addRow(u"产品编号："_s, Label3);
    form->addRow(u"产品名称："_s, Label4);
    form->addRow(u"调拔数量："_s, Label5);
    form->addRow(u"调拔日期："_s, Label6);
    auto* notice = makeControl<QLabel>("Label7", u"调拔审核后，才会对出货店分和调入分店的库存量有影响。\n"
                                                 "审核后该调拔不能再修改或删除，请确认是否要审核？"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(notice);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &TF_Stock_Exchange_Audit::audit);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Stock_Exchange_Audit::~TF_Stock_Exchange_Audit()
{
    // Made without a parent in the constructor, so the dialog frees it. The header only
    // forward-declares RetryRequest, which is why the destructor stands here, where the type is
    // complete.
    delete m_request;
}

void TF_Stock_Exchange_Audit::audit()
{
    const QString id = QString::number(recordId);
    {
        // The braces end the request's scope before the success steps. A refused call returns from
        // inside them: succeeded() is not reached, the dialog stays open and the button can be
        // pressed again.
        CallRequestScope request(m_request->idFor(id.toUtf8()));
        if (!callServer(&TServerMethods1Client::Update_Stock_Exchange_Sh, U_Name, id))
            return;
    }
    m_request->succeeded();
    informationBox(u"该调拨产品审核完成！"_s);
    accept();
}
