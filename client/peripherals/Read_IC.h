#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

// The member-card reader as the windows use it. [IC] of "Sys_Setup.ini" says whether it is on,
// the card type and the port; the port's device is the [IC] key named after the port ("COM1",
// "COM2", "COM3", "USB"), by default /dev/ttyS0 … /dev/ttyS2 and /dev/ttyUSB0.

// The port names of [IC] ICdk 0 to 3.
const QStringList& cardReaderPorts();
// The device of a port index, empty for an index outside the list.
QString cardReaderDevice(int port);

// The member number on the card on the reader, or empty: the reader is off in [IC] ICzt (then the
// device is not touched), the card type or port is unknown, the reader cannot be opened, there is no
// card or the card refused the password, or no answer came within two seconds. The card password
// is [IC] ICPWD unscrambled; it goes to the reader only. The hourglass shows meanwhile and the
// windows keep painting.
QString readMemberCardNumber();

// Reads a member card into the edit box, all of it selected; false, the box as it was, when no
// number was read. The window handle is not used.
bool Read_IC(QWidget* handle, QLineEdit* edit);
