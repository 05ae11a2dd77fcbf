/*
 * Shows the operator login window and turns a name and password into the process-wide login state.
 * The constructor builds the window and fills the name list from the shared data set CDS_Czy. A
 * list index therefore doubles as a row number there, and the branch line relies on that. A login
 * finds the typed name in the same data set, has Czy_dl check the password, and only then sets the
 * name, the rights and the login time, in that order. Any other way of closing goes through done()
 * and ends the process.
 */
#include "client/admin/TF_Login.h"

#include "client/core/DM.h"
#include "client/core/PictureButton.h"
#include "client/core/TForm1.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/ResultCodes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/HourglassGuard.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <optional>

namespace {

const char kOperatorsQuery[] = "select * from Users";
const char kBranchLine[] = "该操作员所属分店：";
const char kAdminHint[] = "admin初始密码为空";

// Whether admin's stored password is empty. Only a hint hangs on it, so a failed call shows
// nothing and counts as "no".
bool adminPasswordEmpty()
{
    try {
        if (!Test_Net()) {
            return false;
        }
        QString text;
        int empty = 0;
        // Both tests are needed: the call itself must return 0 and its out value must be 1.
        return _Server->Get_PassEmpty(text, QStringLiteral("admin"), empty) == 0 && empty == 1;
    } catch (...) {
        return false;
    }
}

// The name list with its arrow drawn in the window's colour; the style sheet leaves none.
class OperatorList : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // The base class paints the whole box first, so the triangle drawn afterwards lies on top of
    // it.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        // Centring in floating point avoids the rounding of integer rectangles: for a width of 16
        // starting at 0, QRect gives 7 and QRectF gives 8.
        const QPointF c = QRectF(arrow).center();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xA9, 0x3A, 0x64));
        painter.drawPolygon(QPolygonF({c + QPointF(-5, -2.5), c + QPointF(5, -2.5), c + QPointF(0, 3.5)}));
    }
};

} // namespace

// The controls are created without a parent. They become children of the dialog when the layouts
// holding them are attached to the layout installed on it, and from then on the dialog owns them.
TF_Login::TF_Login(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(QString::fromUtf8(kMainCaption))), AdvComboBox1(new OperatorList),
      AdvEdit1(new QLineEdit), Label2(new QLabel), RzBmpButton1(new QPushButton(QStringLiteral("登录"))),
      RzBmpButton2(new QPushButton(QStringLiteral("退出")))
{
    setObjectName(QStringLiteral("TF_Login"));
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground, true);

    auto* title = new QFrame;
    title->setObjectName(QStringLiteral("TitlePanel"));
    auto* logo = new QLabel;
    logo->setPixmap(pictureIcon(QStringLiteral("Q"), QColor(0xE0, 0x6C, 0x98), 52).pixmap(52, 52));
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* caption = new QLabel(windowTitle());
    caption->setObjectName(QStringLiteral("Caption"));
    auto* titleText = new QVBoxLayout;
    titleText->setSpacing(2);
    titleText->addStretch();
    titleText->addWidget(Label1);
    titleText->addWidget(caption);
    titleText->addStretch();
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(22, 14, 22, 14);
    titleRow->setSpacing(14);
    titleRow->addWidget(logo);
    titleRow->addLayout(titleText, 1);

    AdvComboBox1->setObjectName(QStringLiteral("AdvComboBox1"));
    AdvComboBox1->setEditable(true);
    // Typed text must not become a list item, because an extra entry would have no matching row in
    // CDS_Czy and would break the pairing of index and row.
    AdvComboBox1->setInsertPolicy(QComboBox::NoInsert);
    AdvEdit1->setObjectName(QStringLiteral("AdvEdit1"));
    AdvEdit1->setEchoMode(QLineEdit::Password);
    Label2->setObjectName(QStringLiteral("Label2"));
    RzBmpButton1->setObjectName(QStringLiteral("RzBmpButton1"));
    RzBmpButton2->setObjectName(QStringLiteral("RzBmpButton2"));
    for (QPushButton* b : {RzBmpButton1, RzBmpButton2}) {
        // Push buttons in a QDialog are auto-default, so Enter in a field could click one. With
        // that off, Enter is left to setWindowKeys below.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }

    auto fieldLabel = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setObjectName(QStringLiteral("FieldLabel"));
        return label;
    };
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(10);
    fields->addWidget(fieldLabel(QStringLiteral("操作员：")), 0, 0, Qt::AlignRight);
    fields->addWidget(AdvComboBox1, 0, 1);
    fields->addWidget(Label2, 1, 1);
    fields->addWidget(fieldLabel(QStringLiteral("密　码：")), 2, 0, Qt::AlignRight);
    fields->addWidget(AdvEdit1, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBmpButton1);
    buttons->addSpacing(12);
    buttons->addWidget(RzBmpButton2);
    buttons->addStretch();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(48, 24, 56, 22);
    body->addLayout(fields);
    body->addStretch(1);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addLayout(body, 1);
    setFixedSize(460, 290);

    // Tab order can only be set between widgets of the same window, so this has to follow the
    // layout work that gives the controls their parent.
    setTabOrder(AdvComboBox1, AdvEdit1);
    setTabOrder(AdvEdit1, RzBmpButton1);
    setTabOrder(RzBmpButton1, RzBmpButton2);

    setWindowKeys(this, {AdvComboBox1, AdvEdit1}, [this] { login(); });
    AdvEdit1->installEventFilter(this);
    connect(AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_Login::showBranch);
    connect(RzBmpButton1, &QPushButton::clicked, this, &TF_Login::login);
    connect(RzBmpButton2, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after the connections, but it blocks the list's signals while filling and updates the
    // branch line itself.
    loadOperators();
    AdvComboBox1->setFocus();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Relies on the fixed size set above. On a 1920x1080 screen at the origin the centre is
        // (959,539) and that of the 460x290 window is (229,144), so the window goes to (730,395).
        move(screen->geometry().center() - rect().center());
    }
}

// Appends to the name list without clearing it, so it is meant to run once per window; a second
// run would list each name twice.
void TF_Login::loadOperators()
{
    zd::ClientDataSet& users = *DM->CDS_Czy;
    if (!Select_SQL(QString::fromLatin1(kOperatorsQuery), users)) {
        // An empty list, and no operator of an earlier load to be found by a typed name.
        users.close();
        Label2->setText(QString::fromUtf8(kBranchLine));
        return;
    }
    fitToField(AdvComboBox1->lineEdit(), users, QStringLiteral("U_Name"));
    fitToField(AdvEdit1, users, QStringLiteral("U_Pass"));
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged, which
    // would call showBranch in the middle of the fill. The blocker lasts to the end of the method,
    // hence the direct call there.
    const QSignalBlocker block(AdvComboBox1);
    for (int row = 0; row < users.recordCount(); ++row) {
        AdvComboBox1->addItem(users.record(row).asString(u"U_Name"));
    }
    // Puts the data set on the row that matches list index 0, which is selected next.
    users.first();
    if (AdvComboBox1->count() > 0) {
        AdvComboBox1->setCurrentIndex(0);
    }
    // With no operators the index is -1, and the line shows its caption without a branch.
    showBranch(AdvComboBox1->currentIndex());
}

void TF_Login::showBranch(int index)
{
    const zd::ClientDataSet& users = *DM->CDS_Czy;
    QString branch;
    // Covers a closed data set, the index -1 for no selection and an index past the last row. In
    // each case the branch stays empty and the caption alone is shown.
    if (users.active() && index >= 0 && index < users.recordCount()) {
        branch = users.record(index).asString(u"Chain_Name");
    }
    Label2->setText(QString::fromUtf8(kBranchLine) + branch);
}

void TF_Login::updatePasswordHint()
{
    // The order of the tests matters: the server is asked only when the name is exactly "admin"
    // after trimming. For other names the tooltip and placeholder are cleared without a call.
    const bool hint = AdvComboBox1->currentText().trimmed() == QLatin1String("admin") && adminPasswordEmpty();
    const QString text = hint ? QString::fromUtf8(kAdminHint) : QString();
    AdvEdit1->setToolTip(text);
    AdvEdit1->setPlaceholderText(text);
}

void TF_Login::login()
{
    // Held in an optional so that the hourglass can be taken down before each message box and put
    // up again after Czy_dl.
    std::optional<zd::HourglassGuard> hourglass(std::in_place);
    const QString name = AdvComboBox1->currentText().trimmed();
    if (name.isEmpty()) {
        hourglass.reset();
        informationBox(QStringLiteral("请选择要登录的操作员！"));
        AdvComboBox1->setFocus();
        return;
    }
    zd::ClientDataSet& users = *DM->CDS_Czy;
    // The data set is closed when the operators could not be loaded, so active() is tested before
    // the search. A successful locate also leaves the row current, and the stored name is read
    // from it below.
    if (!users.active() || !users.locate(u"U_Name", name)) {
        hourglass.reset();
        informationBox(QStringLiteral("用户名不存在，请重新输入！"));
        AdvComboBox1->setFocus();
        return;
    }
    // The name as the list holds it, whatever case was typed: the rights compare it exactly.
    const QString stored = users.fieldByName(u"U_Name").asString();

    // Czy_dl shows its own hourglass and messages; the login state changes only once admitted.
    hourglass.reset();
    if (!Czy_dl(stored, AdvEdit1->text())) {
        // Czy_dl reports its reason through the global iRet. Only a wrong password moves the focus
        // and selects the old text for overtyping; after other failures the window stays as it is.
        if (iRet == zd::ResultCode::WrongPassword) {
            AdvEdit1->setFocus();
            AdvEdit1->selectAll();
        }
        return;
    }
    hourglass.emplace();
    // The name is set before the rights, which compare it.
    U_Name = stored;
    Set_Czy_Qx();
    Dl_Date = serverLoginTime();
    // There may be no main window yet when the login runs, so the status panel is written only if
    // Form1 exists.
    if (Form1) {
        Form1->setStatusPanel(0, QStringLiteral("当前操作员：") + U_Name);
    }
    hourglass.reset();
    accept();
}

// QDialog sends accept(), reject(), Esc and closing the window through here, so this one test
// covers every way of dismissing the dialog. Only the accept() at the end of login() returns
// control to the caller.
void TF_Login::done(int result)
{
    QDialog::done(result);
    if (result != QDialog::Accepted) {
        // A cancelled handover ends the process with the last shift's login still open.
        endServerLogin();
        zd::exitProcess(0);
    }
}

bool TF_Login::eventFilter(QObject* watched, QEvent* event)
{
    // Refreshing on focus-in means the hint follows the name as it stands when the user reaches
    // the password field. The event is still passed on, so the field gets its focus normally.
    if (watched == AdvEdit1 && event->type() == QEvent::FocusIn) {
        updatePasswordHint();
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Login::mousePressEvent(QMouseEvent* event)
{
    // Frameless: the window is moved by dragging its background.
    if (event->button() == Qt::LeftButton) {
        // Keeps the distance from the window's corner to the pointer. With the window at (100,100)
        // and a press at (130,120) it is (30,20); dragging to (200,150) then moves the corner to
        // (170,130).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TF_Login::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}
