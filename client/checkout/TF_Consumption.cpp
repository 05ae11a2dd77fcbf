#include "client/checkout/TF_Consumption.h"

#include "client/checkout/TF_Consumption_Ckyy.h"
#include "client/core/DM.h"
#include "client/core/GridRoutines.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/WindowTable.h"
#include "client/members/TF_Select_Member.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupNotice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The reservation texts compare to the minute.
constexpr char kMinuteFormat[] = "yyyy-MM-dd HH:mm";

QString nowToTheMinute()
{
    return zd::Clock::now().toString(QString::fromLatin1(kMinuteFormat));
}

// The search condition: the exact card number in card-only and swipe-only modes, else one
// containment test per search field the parameters switch on (the three name fields when none).
QString memberCondition(const QString& text)
{
    if (FuzzySelect || CreditCard)
        return u"Member_ID="_s + QuotedStr(text);
    static const char* const fields[] = {"Member_ID",  "Member_Name", "Member_Name_Code",
                                         "Member_Tel", "Member_bz",   "Member_U_ID"};
    QStringList tests;
    for (int i = 0; i < int(std::size(fields)) && i < SelectTJ.size(); ++i) {
        if (SelectTJ.at(i) == u'1')
            tests << containsSql(QString::fromLatin1(fields[i]), text);
    }
    if (tests.isEmpty()) {
        for (int i = 0; i < 3; ++i)
            tests << containsSql(QString::fromLatin1(fields[i]), text);
    }
    return tests.join(u" or "_s);
}

QString memberSearchSql(const QString& text)
{
    return Str_Member + u" where "_s + memberCondition(text);
}

QString reservationCountSql(const QString& memberId)
{
    return u"select count(*) as sl from Reservation where Member_ID="_s + QuotedStr(memberId) +
           u" and Date_Time>="_s + QuotedStr(nowToTheMinute());
}

QString noteSql(const char* column, const QString& text, const QString& memberId)
{
    return u"update Member set "_s + QString::fromLatin1(column) + u'=' + QuotedStr(text) +
           u" where Member_ID="_s + QuotedStr(memberId);
}

QString balanceSql(const QString& memberId)
{
    return u"select Member_Money from Member where Member_ID="_s + QuotedStr(memberId);
}

QString statusText(qint64 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("可用");
    case 1:
        return QStringLiteral("禁用");
    case 2:
        return QStringLiteral("到期");
    default:
        return {};
    }
}

QHash<QString, TF_Consumption::Action>& deskActions()
{
    static QHash<QString, TF_Consumption::Action> registered;
    return registered;
}

TF_Consumption::PageLoader& pageLoader()
{
    static TF_Consumption::PageLoader loader;
    return loader;
}

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

zd::Currency Get_knje(const QString& m_id)
{
    zd::ClientDataSet cds;
    if (!Select_SQL(balanceSql(m_id), cds) || cds.isEmpty())
        return {};
    return cds.fieldByName(u"Member_Money").asCurrency();
}

TF_Consumption::TF_Consumption(QWidget* parent)
    : QFrame(parent), Label28(makeControl<QLabel>("Label28", QStringLiteral("请输入会员卡号或姓名(F12)："))),
      AdvEdit1(makeControl<QLineEdit>("AdvEdit1")), SpeedButton2(makeControl<QToolButton>("SpeedButton2")),
      SpeedButton8(makeControl<QToolButton>("SpeedButton8")),
      SpeedButton5(makeControl<QToolButton>("SpeedButton5")),
      SpeedButton6(makeControl<QToolButton>("SpeedButton6")),
      SpeedButton7(makeControl<QToolButton>("SpeedButton7")), Label2(nullptr), Label24(nullptr),
      PageControl1(makeControl<QTabWidget>("PageControl1")),
      Button5(makeControl<QPushButton>("Button5", QStringLiteral("会员消费"))),
      Button16(makeControl<QPushButton>("Button16", QStringLiteral("散客消费"))),
      Button6(makeControl<QPushButton>("Button6", QStringLiteral("套餐消费"))),
      SpeedButton11(makeControl<QToolButton>("SpeedButton11")), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      Memo2(makeControl<QPlainTextEdit>("Memo2")), Memo3(makeControl<QPlainTextEdit>("Memo3")),
      SpeedButton1(makeControl<QToolButton>("SpeedButton1")),
      SpeedButton3(makeControl<QToolButton>("SpeedButton3")),
      SpeedButton4(makeControl<QToolButton>("SpeedButton4")), Timer1(new zd::ClockTimer(this)),
      PopupMenu1(new QMenu(this)), MSNPopUp1(new zd::PopupNotice(this)),
      CDS_Hyxf(new zd::ClientDataSet(this)), CDS_Hyxf_Mx(new zd::ClientDataSet(this)),
      CDS_Hyqk(new zd::ClientDataSet(this)), CDS_Hyjf(new zd::ClientDataSet(this)),
      CDS_Hytx(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("F_Consumption1"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MSNPopUp1->setObjectName(QStringLiteral("MSNPopUp1"));
    MSNPopUp1->setTitle(QStringLiteral("系统提示"));
    CDS_Hyxf->setObjectName(QStringLiteral("CDS_Hyxf"));
    CDS_Hyxf_Mx->setObjectName(QStringLiteral("CDS_Hyxf_Mx"));
    CDS_Hyqk->setObjectName(QStringLiteral("CDS_Hyqk"));
    CDS_Hyjf->setObjectName(QStringLiteral("CDS_Hyjf"));
    CDS_Hytx->setObjectName(QStringLiteral("CDS_Hytx"));
    // In swipe-only mode both entries take Ctrl+V away from the search box.
    for (const char* text : {"1", "2"}) {
        QAction* entry = PopupMenu1->addAction(QString::fromLatin1(text));
        entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        entry->setEnabled(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* upper = new QHBoxLayout;
    upper->addWidget(buildSearchBand());
    upper->addWidget(buildPanel(), 1);
    layout->addLayout(upper);
    layout->addWidget(buildPages(), 1);

    connect(Timer1, &zd::ClockTimer::timeout, this, &TF_Consumption::Timer1Timer);
    connect(SpeedButton2, &QToolButton::clicked, this, &TF_Consumption::SpeedButton2Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TF_Consumption::SpeedButton8Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_Consumption::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TF_Consumption::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TF_Consumption::SpeedButton4Click);
    connect(AdvEdit1, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(AdvEdit1->mapToGlobal(at)); });
    AdvEdit1->installEventFilter(this);
    Label28->installEventFilter(this);
    Label24->installEventFilter(this);
}

TF_Consumption::~TF_Consumption() = default;

void TF_Consumption::registerAction(const QString& control, Action action)
{
    if (action)
        deskActions().insert(control, std::move(action));
    else
        deskActions().remove(control);
}

void TF_Consumption::registerPageLoader(PageLoader loader)
{
    pageLoader() = std::move(loader);
}

void TF_Consumption::clearRegistrations()
{
    deskActions().clear();
    pageLoader() = {};
}

QWidget* TF_Consumption::buildSearchBand()
{
    auto* band = makeControl<QGroupBox>("Panel13");
    Label28->setToolTip(QStringLiteral("点击修改查询条件"));
    Label28->setCursor(Qt::PointingHandCursor);
    AdvEdit1->setMinimumWidth(200);
    SpeedButton2->setText(QStringLiteral("查找"));
    SpeedButton2->setToolTip(QStringLiteral("查找会员"));
    SpeedButton8->setText(QStringLiteral("清除信息"));
    auto* row = new QHBoxLayout;
    row->addWidget(AdvEdit1, 1);
    row->addWidget(SpeedButton2);
    auto* column = new QVBoxLayout(band);
    column->addWidget(Label28);
    column->addLayout(row);
    column->addWidget(SpeedButton8, 0, Qt::AlignLeft);
    column->addStretch();
    return band;
}

QWidget* TF_Consumption::buildPanel()
{
    static const char* const captions[] = {"会员卡号：", "会员姓名：", "会员性别：", "会员类型：",
                                           "会员积分：", "卡内余额：", "累计消费：", "会员状态：",
                                           "联系电话：", "会员生日：", "到期日期：", "预约状态："};
    auto* panel = makeControl<QGroupBox>("Panel1", QStringLiteral("会员信息"));
    auto* grid = new QGridLayout(panel);
    for (int i = 0; i < 12; ++i) {
        auto* value = makeControl<QLabel>(QStringLiteral("Label%1").arg(2 * i + 2).toLatin1().constData());
        value->setMinimumWidth(110);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        valueLabels << value;
        grid->addWidget(caption(QString::fromUtf8(captions[i])), i / 4, (i % 4) * 2);
        grid->addWidget(value, i / 4, (i % 4) * 2 + 1);
    }
    Label2 = valueLabels.first();
    Label24 = valueLabels.last();
    SpeedButton5->setText(QStringLiteral("添加会员"));
    SpeedButton6->setText(QStringLiteral("修改会员"));
    SpeedButton7->setText(QStringLiteral("查看照片"));
    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7})
        buttons->addWidget(actionButton(b));
    buttons->addStretch();
    grid->addLayout(buttons, 0, 8, 3, 1);
    grid->setColumnStretch(7, 1);
    return panel;
}

QWidget* TF_Consumption::buildPages()
{
    static const char* const titles[] = {"会员消费", "散客消费", "套餐消费", "会员交费",
                                         "积分管理", "会员提醒", "其它信息"};
    QList<QWidget*> pages;
    for (const char* title : titles) {
        auto* page = new QWidget;
        page->setObjectName(u"TabSheet"_s + QString::number(pages.size() + 1));
        PageControl1->addTab(page, QString::fromUtf8(title));
        pages << page;
    }
    // The lists of the pages come with their own windows; the bill buttons wait for theirs.
    SpeedButton11->setText(QStringLiteral("会员回款"));
    SpeedButton11->setVisible(false);
    const QList<QList<QWidget*>> rows = {{actionButton(Button5), actionButton(SpeedButton11)},
                                         {actionButton(Button16)},
                                         {actionButton(Button6)}};
    for (int p = 0; p < rows.size(); ++p) {
        auto* column = new QVBoxLayout(pages.at(p));
        column->addStretch();
        auto* row = new QHBoxLayout;
        for (QWidget* w : rows.at(p))
            row->addWidget(w);
        row->addStretch();
        column->addLayout(row);
    }

    auto* notes = new QHBoxLayout(pages.at(PageQtxx));
    const struct
    {
        const char* heading;
        QPlainTextEdit* memo;
        QToolButton* save;
    } boxes[] = {{"     皮肤状态", Memo1, SpeedButton1},
                 {"     护理计划", Memo2, SpeedButton3},
                 {"     备注信息", Memo3, SpeedButton4}};
    for (const auto& b : boxes) {
        auto* column = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QString::fromUtf8(b.heading)), 1);
        b.save->setText(QStringLiteral("保存"));
        head->addWidget(b.save);
        column->addLayout(head);
        column->addWidget(b.memo, 1);
        notes->addLayout(column, 1);
    }
    return PageControl1;
}

QToolButton* TF_Consumption::actionButton(QToolButton* button)
{
    const Action action = deskActions().value(button->objectName());
    button->setEnabled(bool(action));
    if (action)
        connect(button, &QToolButton::clicked, this, [this, action] { action(*this); });
    return button;
}

QPushButton* TF_Consumption::actionButton(QPushButton* button)
{
    const Action action = deskActions().value(button->objectName());
    button->setEnabled(bool(action));
    button->setAutoDefault(false);
    if (action)
        connect(button, &QPushButton::clicked, this, [this, action] { action(*this); });
    return button;
}

QLineEdit* TF_Consumption::searchBox()
{
    return AdvEdit1;
}

void TF_Consumption::setGridLook()
{
    SetDBGrid(this);
}

void TF_Consumption::clearDesk()
{
    SpeedButton8Click();
    PageControl1->setCurrentIndex(PageHyxf);
}

void TF_Consumption::setSearchPrompt(const QString& text, bool showHint)
{
    Label28->setText(text);
    AdvEdit1->setPlaceholderText(showHint ? QStringLiteral("可以输入会员卡号、姓名、名称简码查询")
                                          : QString());
}

void TF_Consumption::setSwipeOnlyMenu(bool on)
{
    m_swipeOnly = on;
    AdvEdit1->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (on)
        AdvEdit1->addActions(PopupMenu1->actions());
    else
        for (QAction* a : PopupMenu1->actions())
            AdvEdit1->removeAction(a);
}

void TF_Consumption::setQueryDates(const QDate&) {}

void TF_Consumption::SpeedButton2Click()
{
    const QString text = AdvEdit1->text();
    if (text.trimmed().isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("请输入查询条件！"),
                             zd::MessageBox::Icon::Information);
        AdvEdit1->setFocus();
        return;
    }
    zd::ClientDataSet& members = *DM->CDS_Select_Hyxx;
    bool found = false;
    {
        zd::HourglassGuard hourglass;
        found = Select_SQL(memberSearchSql(text), members);
    }
    if (!found) {
        AdvEdit1->setFocus();
        return;
    }
    if (members.isEmpty()) {
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("没有查询到会员信息，请重新输入！"));
        AdvEdit1->setFocus();
        return;
    }
    if (members.recordCount() == 1) {
        OpenMember();
    } else {
        TF_Select_Member picker(this);
        picker.placeAt(SpeedButton2->mapToGlobal(QPoint(0, SpeedButton2->height())));
        if (zd::execModal(picker) == QDialog::Accepted)
            OpenMember();
    }
    AdvEdit1->setFocus();
    AdvEdit1->clear();
}

void TF_Consumption::OpenMember()
{
    zd::HourglassGuard hourglass;
    const zd::ClientDataSet& m = *DM->CDS_Select_Hyxx;
    const QString id = m.fieldByName(u"Member_ID").asString();
    xfje = m.fieldByName(u"Member_xfje").asCurrency();
    hyjf = int(m.fieldByName(u"Member_Integral").asInteger());
    srzt = int(m.fieldByName(u"Member_Birthday_zt").asInteger());
    csrq = m.fieldByName(u"Member_Birthday").asString();
    Pass = m.fieldByName(u"Member_Pass").asString();
    const QStringList values = {id,
                                m.fieldByName(u"Member_name").asString(),
                                m.fieldByName(u"Member_xb").asString(),
                                m.fieldByName(u"Member_Card_Type").asString(),
                                QString::number(hyjf) + u'分',
                                m.fieldByName(u"Member_Money").asCurrency().format2() + u'元',
                                xfje.format2() + u'元',
                                statusText(m.fieldByName(u"Member_zt").asInteger()),
                                m.fieldByName(u"Member_Tel").asString(),
                                m.fieldByName(u"Member_csrq").asString(),
                                m.fieldByName(u"Member_EndDate").asString()};
    for (int i = 0; i < values.size(); ++i)
        valueLabels.at(i)->setText(values.at(i));
    Memo1->setPlainText(m.fieldByName(u"Member_Skin").asString());
    Memo2->setPlainText(m.fieldByName(u"Member_Nursing").asString());
    Memo3->setPlainText(m.fieldByName(u"Member_bz").asString());
    const zd::Currency debt = m.fieldByName(u"qkje").asCurrency();

    {
        zd::ClientDataSet count;
        showReservations(Select_SQL(reservationCountSql(id), count) && !count.isEmpty()
                             ? int(count.fieldByName(u"sl").asInteger())
                             : 0);
    }

    closeHistory();
    const int page = PageControl1->currentIndex();
    if (pageLoader() && page != PageSkxf && page != PageQtxx)
        pageLoader()(*this, page);

    if (debt > zd::Currency()) {
        SpeedButton11->setVisible(true);
        MSNPopUp1->showPopup(u"该会员有欠款["_s + debt.format2() + u"]元，请即时回款！"_s);
    }
}

void TF_Consumption::showReservations(int count)
{
    QFont font = Label24->font();
    font.setBold(true);
    font.setUnderline(count >= 1);
    Label24->setFont(font);
    if (count < 1) {
        Label24->setText(QStringLiteral("该会员没有预约"));
        Label24->setCursor(Qt::ArrowCursor);
    } else {
        Label24->setText(QStringLiteral("该会员有预约，点击查看"));
        Label24->setCursor(Qt::PointingHandCursor);
    }
}

void TF_Consumption::closeHistory()
{
    for (zd::ClientDataSet* cds : historyDataSets())
        cds->close();
    DM->CDS_Tcxx_Xf->close();
}

void TF_Consumption::SpeedButton8Click()
{
    zd::HourglassGuard hourglass;
    AdvEdit1->clear();
    for (QLabel* label : valueLabels)
        label->clear();
    srzt = 0;
    xfje = {};
    hyjf = 0;
    csrq.clear();
    Pass.clear();
    for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3})
        memo->clear();
    closeHistory();
}

void TF_Consumption::saveNote(const char* column, const QPlainTextEdit* memo)
{
    const QString id = Label2->text().trimmed();
    if (id.isEmpty())
        return;
    if (Exec_SQL(noteSql(column, memo->toPlainText(), id)))
        zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("保存成功！"),
                             zd::MessageBox::Icon::Information);
}

void TF_Consumption::SpeedButton1Click()
{
    saveNote("Member_Skin", Memo1);
}

void TF_Consumption::SpeedButton3Click()
{
    saveNote("Member_Nursing", Memo2);
}

void TF_Consumption::SpeedButton4Click()
{
    saveNote("Member_bz", Memo3);
}

void TF_Consumption::Label28Click()
{
    // The entry checks System 4 and opens the parameters window modally.
    runWindowEntry(QStringLiteral("N38"), this);
}

void TF_Consumption::Label24Click()
{
    if (Label24->cursor().shape() != Qt::PointingHandCursor)
        return;
    std::unique_ptr<TF_Consumption_Ckyy> viewer;
    {
        zd::HourglassGuard hourglass;
        viewer = std::make_unique<TF_Consumption_Ckyy>(this);
        viewer->Labelbh->setText(Label2->text());
        viewer->Label8->setText(valueLabels.at(1)->text());
        viewer->Label10->setText(valueLabels.at(3)->text());
        viewer->query(Label2->text(), nowToTheMinute());
    }
    zd::execModal(*viewer);
}

void TF_Consumption::Timer1Timer()
{
    AdvEdit1->clear();
}

bool TF_Consumption::memberSelected() const
{
    return !Label2->text().trimmed().isEmpty();
}

QString TF_Consumption::memberId() const
{
    return Label2->text();
}

zd::ClientDataSet& TF_Consumption::memberRecord() const
{
    return *DM->CDS_Select_Hyxx;
}

zd::ClientDataSet& TF_Consumption::packageItems() const
{
    return *DM->CDS_Tcxx_Xf;
}

QList<zd::ClientDataSet*> TF_Consumption::historyDataSets() const
{
    return {CDS_Hyxf, CDS_Hyxf_Mx, CDS_Hyqk, CDS_Hyjf, CDS_Hytx};
}

bool TF_Consumption::searchKey(QKeyEvent* event)
{
    if (event->text().isEmpty() && !isEnterKey(event))
        return false;
    if (CreditCard) {
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
    }
    if (isEnterKey(event)) {
        Timer1->stop();
        SpeedButton2Click();
        return true;
    }
    return false;
}

bool TF_Consumption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdvEdit1) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A card reader types; pasted text would pass for a swipe.
            if (m_swipeOnly && key->matches(QKeySequence::Paste)) {
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
            if (event->type() == QEvent::KeyPress)
                return searchKey(key);
            break;
        }
        case QEvent::MouseButtonRelease:
            return m_swipeOnly && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label28)
            Label28Click();
        else if (watched == Label24)
            Label24Click();
    }
    return QFrame::eventFilter(watched, event);
}
