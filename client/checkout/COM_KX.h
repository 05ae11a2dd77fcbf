#pragma once

#include "platform/data/Currency.h"

#include <QString>

// The customer display of the counter. "COMn" is the serial device that "Sys_Setup.ini" [KX]
// key "COMn" names, by default /dev/ttyS<n-1>. Every routine answers whether its bytes went out;
// callers may ignore that.

// The display in use by the shop's settings: [KX] COM_KX, 0 (none) when missing.
int kxPort();
// The device of "COMn".
QString comDevice(int port);

// Opens the display on that port at that rate (closing one opened before) and empties it.
bool COM_Open(int port, int baud);
// Empties the display.
bool COM_Clear();
// Shows the amount in the mode (callers use 2, the total) as its shortest decimal text.
bool COM_Data(int mode, zd::Currency amount);
// Lets the port go; the next COM_Open opens it again.
void COM_Close();
