#pragma once

#include <QList>
#include <QMainWindow>

class QAction;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
namespace zd {
class ClockTimer;
}

// The main window, alive for the whole run: toolbar, section buttons and section frames,
// the five menus, the status bar and the timers. Esc asks to close; F12 reads a member card
// into the desk.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    enum Section
    {
        Consumption,
        Members,
        StockSection,
        Reports,
        BasicSettings,
        SystemSection
    };

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up of the window's creation: splash sequence, login, caption, caller ID, the
    // daily reminder timer and the desk. Without a login window the process ends with code 1
    // before anything starts. False only when a test's exit routine returned.
    bool startUp();

    // A section button: brings its frame to the front.
    void selectSection(int section);
    int currentSection() const;
    QToolButton* sectionButton(int section) const;
    QWidget* sectionFrame(int section) const;

    // A menu entry, toolbar button or frame button of the window table.
    void openEntry(const QString& name);
    QAction* menuEntry(const QString& name) const;

    // F12: a member card into the desk's search box, then the desk's lookup.
    void readMemberCard();
    // Timer1's tick: the daily reminder window, once, when it is provided.
    void dailyReminders();
    // Timer1 on or off from "Sys_Setup.ini" [F_Everyday] Everyday.
    void setEverydayTimer();
    // "软件帮助" and the reservation program, from the executable's folder.
    void openHelp();
    void startReservation();

    void setStatusPanel(int panel, const QString& text);
    QString statusPanel(int panel) const;

    QToolButton* AdvShapeButton1;
    QToolButton* AdvShapeButton2;
    QToolButton* AdvShapeButton10;
    QToolButton* AdvShapeButton12;
    QToolButton* AdvShapeButton16;
    QWidget* F_Consumption1;
    QWidget* F_Member1;
    QWidget* F_Stock1;
    QWidget* F_Report1;
    QWidget* F_Basic_Settings1;
    QWidget* F_System1;
    zd::ClockTimer* Timer1;
    zd::ClockTimer* Timer4;
    zd::ClockTimer* Timer5;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildSectionColumn();
    void buildSections();
    void buildMenus();
    void buildStatusBar();

    QStackedWidget* m_sections;
    QButtonGroup* m_sectionGroup;
    QList<QToolButton*> m_sectionButtons;
    QList<QLabel*> m_statusPanels;
};

extern TForm1* Form1;

// The texts of the caption and of the application title.
inline constexpr char kMainCaption[] = "Quilora美容院管理系统";
inline constexpr char kVersion[] = "v6.5";
inline constexpr char kApplicationTitle[] = "Sunavel美容院管理";
// Beside the executable.
inline constexpr char kHelpDocument[] = "Marovi美容院管理系统操作说明.doc";
inline constexpr char kReservationProgram[] = "Marovi_Zaduva_Reservation";
