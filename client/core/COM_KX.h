#pragma once

#include "platform/data/Currency.h"

#include <QString>

// The customer display of the counter: the Part's routines over the process's one display
// (zd::CounterDisplay), used by the bill for its totals and by the print settings for their test.
// Port n ("COMn", 1 to kDisplayPorts) is the serial device that "Sys_Setup.ini" [KX] key "COMn"
// names, by default /dev/ttyS<n-1>. Every routine answers whether its bytes went out; callers may
// ignore that. User-interface thread only.

// The ports a shop can choose ([KX] COM_KX 1 to 10; 0 is no display) and the rate callers open at.
inline constexpr int kDisplayPorts = 10;
inline constexpr int kDisplayBaud = 2400;

// The display in use by the shop's settings: [KX] COM_KX, 0 (none) when missing.
int kxPort();
// The device of "COMn".
QString comDevice(int port);

// Opens the display on that port at that rate and empties it. Whatever window opened the display
// before, its line is let go first, so opening again always works on a free port.
bool COM_Open(int port, int baud);
// Empties the display.
bool COM_Clear();
// Shows the amount in the mode (callers use 2, the total) as its shortest decimal text.
bool COM_Data(int mode, zd::Currency amount);
// Lets the port go; the next COM_Open opens it again.
void COM_Close();
