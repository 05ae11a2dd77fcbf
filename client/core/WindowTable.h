#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// One thing the main window opens: a menu entry, a toolbar button or a section frame's button.
// Its right check is done here, so a menu entry and the frame button it stands for behave alike.
struct WindowEntry
{
    QString name;    // control name: "N3", "AdvShapeButton1", "F_Report1.AdvShapeButton7"
    QString menu;    // caption of its main menu, empty when it has no menu entry
    QString caption; // caption of the entry or button
    int group = 0;   // rights group (Qx index), 0 for none
    int position = 0;
    bool adminOnly = false;
    QString adminRefusal; // what every operator but "admin" is told
    QString frame;        // the section frame it goes through ("F_Member1"), empty for direct
    int button = 0;       // the frame's button AdvShapeButton<n>
    QString window;       // class of the window it opens
};

// Every entry, menus in order and entries in menu order, then the buttons without a menu entry.
const QList<WindowEntry>& windowEntries();
const WindowEntry* findWindowEntry(const QString& name);
// The entries of a section frame, by button number.
QList<WindowEntry> frameEntries(const QString& frame);

// Creates the window of an entry; the caller shows it modally and deletes it.
using WindowFactory = std::function<QDialog*(QWidget* parent)>;
// Each area registers the windows of its entries when they exist; an entry without one does its
// checks and then tells the operator that the function is not provided yet. An empty factory
// removes the registration.
void registerWindow(const QString& entryName, WindowFactory factory);
WindowFactory windowFactory(const QString& entryName);

// The entry's checks (admin only, then its right) and its window, created with the hourglass,
// shown modally and deleted, or the notice that it is not provided. False when a check refused.
bool runWindowEntry(const QString& entryName, QWidget* parent);

// The section frames of the main window, by class name: "TF_Consumption", "TF_Member",
// "TF_Stock", "TF_Report", "TF_Basic_Settings". A class without a factory gets a stand-in
// that offers the table's buttons of that frame.
using FrameFactory = std::function<QWidget*(QWidget* parent)>;
void registerSectionFrame(const QString& className, FrameFactory factory);
FrameFactory sectionFrameFactory(const QString& className);

// Removes every window, frame and login window registration.
void clearRegistrations();
