/*
 * Runs a dialog that adds points to a member or takes them away, depending on m_subtract. The
 * opener hands over the member with setMember; from then on each change of the amount recalculates
 * the points left. The remark list is read from one Sys_Parameter column at construction and can
 * be edited in a panel lying over the dialog, which writes it back to the same column. save checks
 * the balance, sends one signed change to the server and closes the dialog only if the call
 * succeeded.
 */
#include "client/members/ManualPoints.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The column name goes in as an identifier and therefore without quotes; it has to name a column
// of Sys_Parameter.
QString remarksSql(const QString& column)
{
    return u"select "_s + column + u" from Sys_Parameter"_s;
}

QString saveRemarksSql(const QString& column, const QString& text)
{
    return u"update Sys_Parameter set "_s + column + u'=' + QuotedStr(text);
}

// One remark per line. Trimming also removes the carriage return of Windows line ends, so
// "a\r\n\r\nb" gives the two entries a and b.
QStringList linesOf(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString l = line.trimmed();
        if (!l.isEmpty())
            lines << l;
    }
    return lines;
}

} // namespace

ManualPoints::ManualPoints(bool subtract, const QString& title, const QString& amountCaption,
                           const QString& remarkColumn, QWidget* parent)
    : QDialog(parent), Label_Kh(makeControl<QLabel>("Label_Kh")),
      Label_Name(makeControl<QLabel>("Label_Name")), Label_Xfje(makeControl<QLabel>("Label_Xfje")),
      Label_Jf(makeControl<QLabel>("Label_Jf")), AdvEdit1(makeControl<zd::NumberEdit>("AdvEdit1", 0)),
      AdvEdit2(makeControl<QLineEdit>("AdvEdit2")), ComboBox1(makeControl<QComboBox>("ComboBox1")),
      SpeedButton1(makeControl<QPushButton>("SpeedButton1", u"…"_s)),
      Panel1(makeControl<QFrame>("Panel1", this)), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      Button1(makeControl<QPushButton>("Button1", u"保存"_s)),
      Button2(makeControl<QPushButton>("Button2", u"退出"_s)),
      BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存(F5)"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出(Esc)"_s)), m_subtract(subtract),
      m_remarkColumn(remarkColumn)
{
    setWindowTitle(title);
    AdvEdit1->setValue(0);
    AdvEdit2->setReadOnly(true);
    // Tab passes this field by; a mouse click can still focus it, and eventFilter then sends the
    // focus back to the amount.
    AdvEdit2->setFocusPolicy(Qt::ClickFocus);
    ComboBox1->setEditable(true);
    // Pressing Enter on a typed remark must not add it to the list, which changes only through the
    // remark panel.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->setMaxLength(200);
    SpeedButton1->setToolTip(u"编辑备注信息"_s);
    SpeedButton1->setFixedWidth(28);
    SpeedButton1->setAutoDefault(false);

    auto* member = new QGroupBox(u"会员信息"_s);
    auto* memberForm = new QFormLayout(member);
    memberForm->addRow(u"会员卡号："_s, Label_Kh);
    memberForm->addRow(u"会员姓名："_s, Label_Name);
    memberForm->addRow(u"累计消费："_s, Label_Xfje);
    memberForm->addRow(u"当前积分："_s, Label_Jf);
    auto* points = new QGroupBox(u"积分信息"_s);
    auto* pointsForm = new QFormLayout(points);
    pointsForm->addRow(amountCaption, AdvEdit1);
    pointsForm->addRow(u"剩余积分："_s, AdvEdit2);
    auto* remark = new QHBoxLayout;
    remark->addWidget(ComboBox1, 1);
    remark->addWidget(SpeedButton1);
    pointsForm->addRow(u"积分备注："_s, remark);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(points);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
    resize(380, 330);

    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Memo1, 1);
    panelLayout->addLayout(buttonRow({Button1, Button2}));
    Panel1->setGeometry(20, 20, 340, 240);
    Panel1->hide();

    connect(AdvEdit1, &QLineEdit::textChanged, this, &ManualPoints::showLeft);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // The memo is rebuilt from the list at each opening, so edits abandoned with the panel's
        // exit button do not come back.
        Memo1->setPlainText(QString());
        for (int i = 0; i < ComboBox1->count(); ++i)
            Memo1->appendPlainText(ComboBox1->itemText(i));
        Panel1->raise();
        Panel1->show();
        Memo1->setFocus();
    });
    connect(Button1, &QPushButton::clicked, this, &ManualPoints::saveRemarks);
    connect(Button2, &QPushButton::clicked, Panel1, &QWidget::hide);
    connect(BitBtn1, &QPushButton::clicked, this, &ManualPoints::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    AdvEdit2->installEventFilter(this);
    // While the remark panel is open the save key does nothing, so the points cannot be booked
    // from underneath it.
    setWindowKeys(this, {AdvEdit1, ComboBox1}, [this] {
        if (!Panel1->isVisible())
            save();
    });
    loadRemarks();
    AdvEdit1->setFocus();
    AdvEdit1->selectAll();
}

bool ManualPoints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdvEdit2 && event->type() == QEvent::FocusIn)
        AdvEdit1->setFocus();
    return QDialog::eventFilter(watched, event);
}

void ManualPoints::setMember(const QString& memberId, const QString& name, const QString& consumed,
                             const QString& pointsText, double points)
{
    Label_Kh->setText(memberId);
    Label_Name->setText(name);
    Label_Xfje->setText(consumed);
    Label_Jf->setText(pointsText);
    // Has to be set before showLeft, which calculates from it.
    hyjf = points;
    showLeft();
}

QString ManualPoints::memberId() const
{
    return Label_Kh->text();
}

int ManualPoints::amount() const
{
    return AdvEdit1->intValue();
}

void ManualPoints::showLeft()
{
    // With 100 points and 30 typed this gives 70 when subtracting and 130 when adding. Subtracting
    // 130 shows -30 here; save is what refuses it.
    const double left = m_subtract ? hyjf - amount() : hyjf + amount();
    AdvEdit2->setText(QString::number(left, 'f', 0));
}

void ManualPoints::loadRemarks()
{
    zd::ClientDataSet cds;
    if (!Select_SQL(remarksSql(m_remarkColumn), cds) || cds.isEmpty())
        return;
    ComboBox1->addItems(linesOf(cds.field(0).asString()));
    // Filling an empty combo box selects its first entry. Clearing the text keeps that remark from
    // being sent unless the operator picks it.
    ComboBox1->setCurrentText(QString());
}

bool ManualPoints::saveRemarks()
{
    const QString text = Memo1->toPlainText().trimmed();
    // On failure the panel stays open with the text, and the old list remains in the combo box.
    if (!Exec_SQL(saveRemarksSql(m_remarkColumn, text)))
        return false;
    // Clearing and refilling the combo box replaces the edit text, so a remark already typed is
    // kept aside and put back.
    const QString typed = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(linesOf(text));
    ComboBox1->setCurrentText(typed);
    Panel1->hide();
    return true;
}

bool ManualPoints::save()
{
    const int points = amount();
    // Compared with the balance the opener passed in. Taking exactly all points is allowed: 100 of
    // 100 passes, 101 does not.
    if (m_subtract && points > hyjf) {
        zd::MessageBox::show(u"系统信息"_s, u"会员积分小于要减少的积分，请重新输入！"_s,
                             zd::MessageBox::Icon::Information);
        AdvEdit1->setFocus();
        AdvEdit1->selectAll();
        return false;
    }
    const int change = m_subtract ? -points : points;
    const QString remark = ComboBox1->currentText();
    // Holds the member, the remark and the signed change, so a retry with the same entries asks
    // for its id with the same bytes, while an edited amount or remark gives different ones.
    const QByteArray content = (memberId() + u'\n' + remark + u'\n' + QString::number(change)).toUtf8();
    {
        zd::HourglassGuard hourglass;
        // Has to live across the call below; both guards end with this block, before the dialog
        // closes.
        CallRequestScope request(m_request.idFor(content));
        if (!callServer(&TServerMethods1Client::Update_Member_Integral, memberId(), U_Name, remark, change))
            return false;
    }
    // Reached only after the server call succeeded. After a failure the dialog stays open with its
    // entries and can be saved again.
    m_request.succeeded();
    accept();
    return true;
}
