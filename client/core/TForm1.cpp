/*
 * Builds the main window and routes its commands. The constructor assembles the toolbar, the
 * section column, the stacked frames, the menus and the status bar; startUp then runs the splash
 * and the login and readies the desk. Section buttons switch the pages of m_sections by index, so
 * kSections, the Section enum and the page order must agree. Menu entries other than N48 and three
 * of the toolbar buttons go by name through openEntry into the window table. Closing asks first,
 * then ends the server login and the process.
 */
#include "client/core/TForm1.h"

#include "client/core/ClientHooks.h"
#include "client/core/PictureButton.h"
#include "client/core/SectionFrame.h"
#include "client/core/TF_System.h"
#include "client/core/TF_Welcome.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowTable.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Set by the first TForm1 constructed and cleared by that same object's destructor. It is null
// while no main window exists, so users such as Set_Czy_Qx test it first.
TForm1* Form1 = nullptr;

namespace {

struct SectionSpec
{
    const char* button;
    const char* frame;
    const char* frameClass;
    const char* caption;
    QColor color;
};

// The row number serves as button id, stack page and Section value at once: row 3 is Reports, with
// AdvShapeButton7 and F_Report1. Moving a row means moving the enum value and the entry of
// frameSlots in buildSections too.
const SectionSpec kSections[] = {
    {"AdvShapeButton4", "F_Consumption1", "TF_Consumption", "会员消费", QColor(0xD8, 0x5C, 0x8A)},
    {"AdvShapeButton5", "F_Member1", "TF_Member", "会员管理", QColor(0xE0, 0x8A, 0x2E)},
    {"AdvShapeButton6", "F_Stock1", "TF_Stock", "库存管理", QColor(0x3C, 0x9D, 0x5D)},
    {"AdvShapeButton7", "F_Report1", "TF_Report", "统计报表", QColor(0x7A, 0x5C, 0xC4)},
    {"AdvShapeButton8", "F_Basic_Settings1", "TF_Basic_Settings", "基本信息", QColor(0x2E, 0x9C, 0xA6)},
    {"AdvShapeButton9", "F_System1", "TF_System", "系统设置", QColor(0x5B, 0x7F, 0xA8)},
};

// The top menus in order; their entries come from the window table.
struct MenuSpec
{
    const char* name;
    const char* caption;
};
// The caption is also the key by which buildMenus picks entries from the window table, so it must
// equal their menu text exactly. The name only becomes the menu's object name.
const MenuSpec kMenus[] = {
    {"N1", "会员管理"}, {"N6", "库存管理"}, {"N15", "统计报表"}, {"N22", "基本信息"}, {"N33", "系统设置"},
};

// Minimum widths in pixels of status panels 0 to 3. The last has the smallest minimum but is the
// one that stretches over the free space.
const int kPanelWidths[] = {150, 180, 350, 50};

QString toolTipWithNote(const QString& hint, const QString& note)
{
    // Both texts go in with one arg call, so a place marker inside the hint is not replaced by the
    // note.
    return QStringLiteral("<b>系统提示</b><br>%1<br>%2").arg(hint, note);
}

QString inExecutableFolder(const QString& fileName)
{
    // Resolved against the executable's folder, so the current working directory of the process
    // plays no part.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(fileName);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), AdvShapeButton1(nullptr), AdvShapeButton2(nullptr), AdvShapeButton10(nullptr),
      AdvShapeButton12(nullptr), AdvShapeButton16(nullptr), F_Consumption1(nullptr), F_Member1(nullptr),
      F_Stock1(nullptr), F_Report1(nullptr), F_Basic_Settings1(nullptr), F_System1(nullptr),
      Timer1(new zd::ClockTimer(this)), Timer4(new zd::ClockTimer(this)), Timer5(new zd::ClockTimer(this)),
      m_sections(new QStackedWidget), m_sectionGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kMainCaption) + QString::fromUtf8(kVersion));
    setMinimumSize(1000, 640);
    // The first window keeps the pointer; a second instance leaves it as it is.
    if (!Form1) {
        Form1 = this;
    }

    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("MainPanel"));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildSectionColumn());
    m_sections->setObjectName(QStringLiteral("Sections"));
    body->addWidget(m_sections, 1);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addLayout(body, 1);
    setCentralWidget(central);

    // Must come after buildSectionColumn: it ends in selectSection, which takes the button out of
    // m_sectionButtons with at() and needs the list filled.
    buildSections();
    buildMenus();
    buildStatusBar();

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &zd::ClockTimer::timeout, this, &TForm1::dailyReminders);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(1000);
    Timer5->setObjectName(QStringLiteral("Timer5"));
    Timer5->setInterval(7000);

    // Window shortcuts come before the focused control, as the keys of the main window must.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("EscKey"));
    // close() leads to closeEvent, so Esc asks the same question as the exit button.
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    f12->setObjectName(QStringLiteral("F12Key"));
    connect(f12, &QShortcut::activated, this, &TForm1::readMemberCard);
}

TForm1::~TForm1()
{
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

QWidget* TForm1::buildToolbar()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("TopPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 4, 12, 4);
    auto* title = new QLabel(QString::fromUtf8(kMainCaption), panel);
    title->setObjectName(QStringLiteral("Title1"));
    row->addWidget(title);
    row->addStretch();

    const QColor tile(0xC9, 0x4F, 0x7C);
    // The row shows the buttons in the order of these calls, which is not the order of their
    // numbers: 12 stands before 10.
    auto add = [&](const char* name, const QString& caption, const QString& glyph) {
        auto* b = new PictureButton(QString::fromLatin1(name), caption, pictureIcon(glyph, tile, 36), panel);
        b->setIconSize(QSize(36, 36));
        row->addWidget(b);
        return b;
    };
    AdvShapeButton1 = add("AdvShapeButton1", QStringLiteral("每日提醒"), QStringLiteral("提"));
    AdvShapeButton2 = add("AdvShapeButton2", QStringLiteral("交班"), QStringLiteral("班"));
    AdvShapeButton12 = add("AdvShapeButton12", QStringLiteral("短信中心"), QStringLiteral("信"));
    AdvShapeButton10 = add("AdvShapeButton10", QStringLiteral("预约"), QStringLiteral("约"));
    AdvShapeButton16 = add("AdvShapeButton16", QStringLiteral("退出"), QStringLiteral("退"));
    AdvShapeButton2->setToolTip(
        toolTipWithNote(QStringLiteral("快捷键是F7"), QStringLiteral("更换其它的操作员。")));
    AdvShapeButton16->setToolTip(
        toolTipWithNote(QStringLiteral("快捷键是Esc"), QStringLiteral("退出本系统。")));

    connect(AdvShapeButton1, &QToolButton::clicked, this,
            [this] { openEntry(QStringLiteral("AdvShapeButton1")); });
    connect(AdvShapeButton2, &QToolButton::clicked, this,
            [this] { openEntry(QStringLiteral("AdvShapeButton2")); });
    connect(AdvShapeButton12, &QToolButton::clicked, this,
            [this] { openEntry(QStringLiteral("AdvShapeButton12")); });
    // These two go past the window table: one starts a separate program, the other closes the main
    // window.
    connect(AdvShapeButton10, &QToolButton::clicked, this, &TForm1::startReservation);
    connect(AdvShapeButton16, &QToolButton::clicked, this, &QWidget::close);
    return panel;
}

QWidget* TForm1::buildSectionColumn()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SectionColumn"));
    column->setAttribute(Qt::WA_StyledBackground);
    column->setFixedWidth(132);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 10, 10, 17);
    layout->setSpacing(2);
    m_sectionGroup->setExclusive(true);
    int index = 0;
    for (const SectionSpec& s : kSections) {
        const QString caption = QString::fromUtf8(s.caption);
        // The icon shows the caption's first character. Both member sections therefore carry the
        // same character and differ by colour.
        auto* b = new PictureButton(QString::fromLatin1(s.button), caption,
                                    pictureIcon(caption.left(1), s.color, 44), column);
        b->setIconSize(QSize(40, 40));
        b->setCheckable(true);
        b->setMinimumSize(108, 70);
        // The id is the row index of kSections, and idClicked hands it to selectSection as the
        // section number.
        m_sectionGroup->addButton(b, index);
        m_sectionButtons << b;
        layout->addWidget(b);
        ++index;
    }
    layout->addStretch();
    auto* foot = new QLabel(column);
    foot->setObjectName(QStringLiteral("Image2"));
    foot->setPixmap(pictureIcon(QStringLiteral("美"), QColor(0xD8, 0x5C, 0x8A), 40).pixmap(40, 40));
    foot->setAlignment(Qt::AlignCenter);
    layout->addWidget(foot);
    // idClicked comes from clicks and not from setChecked, so selectSection can check the button
    // without being called again.
    connect(m_sectionGroup, &QButtonGroup::idClicked, this, &TForm1::selectSection);
    return column;
}

void TForm1::buildSections()
{
    // In the order of kSections, with one slot per row; the loop stores each frame through the
    // slot of the same index.
    QWidget** frameSlots[] = {&F_Consumption1, &F_Member1,         &F_Stock1,
                              &F_Report1,      &F_Basic_Settings1, &F_System1};
    int index = 0;
    for (const SectionSpec& s : kSections) {
        const QString name = QString::fromLatin1(s.frame);
        QWidget* frame = nullptr;
        if (index == SystemSection) {
            // Made without a parent; addWidget below makes the stack its owner.
            frame = new TF_System;
        } else if (const FrameFactory factory = sectionFrameFactory(QString::fromLatin1(s.frameClass))) {
            frame = factory(m_sections);
        }
        if (!frame) {
            frame = SectionFrame::standIn(name, QString::fromUtf8(s.caption), s.color);
        }
        // A frame that has named itself keeps that name; the table's name only fills a gap.
        if (frame->objectName().isEmpty()) {
            frame->setObjectName(name);
        }
        m_sections->addWidget(frame);
        *frameSlots[index] = frame;
        ++index;
    }
    // Every section's buttons start where the members section's do.
    if (const auto* leader = qobject_cast<SectionFrame*>(F_Member1)) {
        // F_Consumption1 is not among the followers. A frame that is no SectionFrame is passed
        // over, and when the members frame is none, nobody follows.
        for (QWidget* frame : {F_Stock1, F_Report1, F_Basic_Settings1, F_System1}) {
            if (auto* follower = qobject_cast<SectionFrame*>(frame)) {
                follower->followPanelOf(leader);
            }
        }
    }
    selectSection(Consumption);
}

void TForm1::buildMenus()
{
    for (const MenuSpec& m : kMenus) {
        const QString caption = QString::fromUtf8(m.caption);
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(m.name));
        if (caption == QLatin1String("系统设置")) {
            // Backup and restore are kept as hidden entries that do nothing.
            for (const auto& [name, text] :
                 {std::pair{"N34", "备份数据库"}, std::pair{"N35", "恢复数据库"}}) {
                QAction* hidden = menu->addAction(QString::fromUtf8(text));
                hidden->setObjectName(QString::fromLatin1(name));
                hidden->setVisible(false);
            }
        }
        for (const WindowEntry& e : windowEntries()) {
            // An entry belongs to the menu whose caption equals its menu text; one that matches
            // none of the captions gets no action here.
            if (e.menu != caption) {
                continue;
            }
            QAction* action = menu->addAction(e.caption);
            action->setObjectName(e.name);
            // Copied so that the lambda holds its own string and does not depend on the table
            // entry after the loop.
            const QString name = e.name;
            // The help entry opens a document instead of a window, so it does not go through
            // openEntry.
            if (name == QLatin1String("N48")) {
                connect(action, &QAction::triggered, this, &TForm1::openHelp);
            } else {
                connect(action, &QAction::triggered, this, [this, name] { openEntry(name); });
            }
        }
    }
}

void TForm1::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    int i = 0;
    for (int width : kPanelWidths) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(width);
        panel->setContentsMargins(4, 0, 4, 0);
        // Only panel 3 gets a stretch factor, so it takes the width the others leave.
        bar->addWidget(panel, i == 3 ? 1 : 0);
        m_statusPanels << panel;
        ++i;
    }
}

bool TForm1::startUp()
{
    if (!hasLoginWindow()) {
        // A program built without its login would let nobody in; say so rather than start.
        zd::MessageBox::showError(QStringLiteral("程序缺少登录窗口，无法启动！"));
        zd::exitProcess(1);
        return false;
    }
    {
        // The inner scope destroys the splash before the login window opens.
        TF_Welcome splash(this);
        if (splash.run() != QDialog::Accepted) {
            return false;
        }
    }
    bool jbzt = false;
    // 0 marks the login at start-up; jbzt comes back true only when the login window was accepted.
    U_Login(0, jbzt);
    if (!jbzt) {
        zd::exitProcess(0);
        return false;
    }
    setWindowTitle(QString::fromUtf8(kMainCaption) + QString::fromUtf8(kVersion));
    zd::MessageBox::setApplicationTitle(QString::fromUtf8(kApplicationTitle));
    // The hook is optional, and it runs only after a successful login.
    if (clientHooks().callerIdStart) {
        clientHooks().callerIdStart();
    }
    setEverydayTimer();
    if (auto* desk = dynamic_cast<MemberDesk*>(F_Consumption1)) {
        desk->setGridLook();
        desk->clearDesk();
    }
    selectSection(Consumption);
    return true;
}

// Sets button and page together, so calls from code keep the column in step with the frame as
// clicks do. A number outside the pages, such as -1 or 6 with six sections, changes nothing.
void TForm1::selectSection(int section)
{
    if (section < 0 || section >= m_sections->count()) {
        return;
    }
    m_sectionButtons.at(section)->setChecked(true);
    m_sections->setCurrentIndex(section);
}

int TForm1::currentSection() const
{
    return m_sections->currentIndex();
}

QToolButton* TForm1::sectionButton(int section) const
{
    // value() gives null for a number outside the list, so the caller must test the result.
    return m_sectionButtons.value(section);
}

QWidget* TForm1::sectionFrame(int section) const
{
    return m_sections->widget(section);
}

void TForm1::openEntry(const QString& name)
{
    runWindowEntry(name, this);
}

// Searches the actions below the menu bar at any depth, hidden ones included, so "N34" is found
// although it is not visible. Names must match in case; an unknown one gives null.
QAction* TForm1::menuEntry(const QString& name) const
{
    for (QAction* a : menuBar()->findChildren<QAction*>()) {
        if (a->objectName() == name) {
            return a;
        }
    }
    return nullptr;
}

void TForm1::readMemberCard()
{
    // Without a card reader hook the number is empty, which is treated like a read that found no
    // card.
    const QString number = clientHooks().readMemberCard ? clientHooks().readMemberCard() : QString();
    auto* desk = dynamic_cast<MemberDesk*>(F_Consumption1);
    if (!desk || !desk->searchBox()) {
        return;
    }
    // With no number the box keeps its text and only gets the focus, ready for typing.
    if (!number.isEmpty()) {
        desk->searchBox()->setText(number);
        desk->memberLookup();
    }
    desk->searchBox()->setFocus();
}

void TForm1::dailyReminders()
{
    // The timer repeats every two seconds; stopped before the window opens, it asks for it just
    // once per start.
    Timer1->stop();
    // Nobody asked for it: a start says nothing when the window is not provided yet.
    if (!windowFactory(QStringLiteral("AdvShapeButton1"))) {
        return;
    }
    openEntry(QStringLiteral("AdvShapeButton1"));
}

void TForm1::setEverydayTimer()
{
    const zd::IniFile ini(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
    // A missing entry counts as on. The file is read at each call, so a changed setting holds from
    // the next one.
    if (ini.readBool(QStringLiteral("F_Everyday"), QStringLiteral("Everyday"), true)) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void TForm1::openHelp()
{
    // The desktop picks the program for the document by its file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(inExecutableFolder(QString::fromUtf8(kHelpDocument))));
}

void TForm1::startReservation()
{
    const QString program = inExecutableFolder(QString::fromLatin1(kReservationProgram));
    // Started detached, the program keeps running when this client ends; its working directory is
    // the executable's folder.
    QProcess::startDetached(program, {}, QCoreApplication::applicationDirPath());
}

void TForm1::setStatusPanel(int panel, const QString& text)
{
    // value() gives null for a panel number that does not exist, and the text is then dropped.
    if (QLabel* label = m_statusPanels.value(panel)) {
        label->setText(text);
    }
}

QString TForm1::statusPanel(int panel) const
{
    const QLabel* label = m_statusPanels.value(panel);
    return label ? label->text() : QString();
}

// Every way of closing the window comes through here. A refused question ignores the event and
// leaves the window and the server login as they were.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (!zd::MessageBox::confirm(QStringLiteral("系统提示"), QStringLiteral("是否要退出该系统?"))) {
        event->ignore();
        return;
    }
    event->accept();
    // The server login has to end before exitProcess, since the process is not expected to run on
    // after it.
    endServerLogin();
    zd::exitProcess(0);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example after minimising. Only a
    // show made by the program applies the reminder setting again.
    if (!event->spontaneous()) {
        setEverydayTimer();
    }
}
