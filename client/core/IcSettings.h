#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The shipped IC-card key; "Sys_Setup.ini" [IC] ICKey replaces it.
inline constexpr char kDefaultIcCardKey[] = "qetnub";

// The card-reader settings as the windows edit them.
struct IcSettings
{
    bool enabled = false;
    int cardType = 0; // 0 4442 card, 1 M1 card
    int port = 0;     // 0 COM1, 1 COM2, 2 COM3, 3 USB
    QString password; // in the clear, as typed
};

// The fixed line of the card-reader settings: the reader models and the reading key.
inline constexpr char kIcReaderNote[] =
    "4442读卡器的型号是：明华RD-EB；M1读卡器的型号是KRF-35。读卡快捷键为：F12";
// The card type's factory password and the length a password must have.
QString icPasswordNote(int cardType);

// The key the card password is scrambled with.
QString icCardKey();

// [IC] of "Sys_Setup.ini": ICzt, IClx, ICdk (defaults false, 0, 0) and ICPWD unscrambled; a missing
// or unreadable ICPWD gives an empty password.
IcSettings readIcSection();

// ICPWD of [IC] as stored, still scrambled; empty when missing.
QString icSectionScrambledPassword();

// Why these settings cannot be saved, in the operator's words; empty when they can. A reader that
// is off needs no password.
QString icSettingsRefusal(const IcSettings& settings);
// The refusal as a message, the focus on the password field; true when there is none.
bool checkIcSettings(const IcSettings& settings, QWidget* passwordField);

// The text scrambled under the key, never equal to one of the texts to avoid, so that a new
// scramble always differs from the ones stored before it.
QString freshScramble(const QString& text, const QStringList& avoid = {});

// The assignments of IC, IC_LX, IC_DK and IC_MM for an update of Sys_Parameter; IC_MM is the
// scrambled trimmed password given.
QString icSettingsAssignments(const IcSettings& settings, const QString& scrambledPassword);

// Writes [IC] of "Sys_Setup.ini", ICPWD the trimmed password scrambled again (differing from the
// texts to avoid and from the old ICPWD), or empty for an empty password. False, with the reason
// shown, when the file could not be written.
bool writeIcSection(const IcSettings& settings, const QStringList& avoid);

// Panel 2 of the main window's status bar for a reader that is on or off.
void showIcStatus(bool enabled);

// The whole save of the card-reader settings: the refusal, the statement, [IC] and the status bar.
// storedPassword is IC_MM as last known (may be empty) and becomes the new one on success. False
// when refused or when the statement or the file failed (the message has been shown); the caller
// shows its own success message.
bool saveIcSettings(const IcSettings& settings, QWidget* passwordField, QString& storedPassword);
