#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace zd {

// A caller-ID box on a serial line at kBaud, 8N1. Its line protocol: ASCII lines ending in CR LF
// (a bare LF is taken too); anything else the box sends is ignored.
//
//   host -> box   "INIT <type>"           start in a signalling type (the shop uses 1)
//   box -> host   "LINES <n>"             the box serves n telephone lines (after INIT, or at any time)
//   box -> host   "CID <line> <number>"   a call on line <line> (0 is the first) from <number>
//
// Calls wait in the box object, oldest first per line, until they are received. A box that has not
// said how many lines it serves counts as one line. Nothing here ever waits for the box.
class CallerIdBox
{
public:
    static constexpr int kBaud = 9600;
    // A received number is cut to this many characters.
    static constexpr int kNumberLength = 16;

    virtual ~CallerIdBox() = default;
    CallerIdBox(const CallerIdBox&) = delete;
    CallerIdBox& operator=(const CallerIdBox&) = delete;

    // The box on that serial device, or nullptr with *error when it cannot be opened.
    static std::unique_ptr<CallerIdBox> openSerial(const QString& device, QString* error);

    // Starts the box in a signalling type; false when the line failed.
    virtual bool init(int type) = 0;
    // The number of lines the box serves.
    virtual int lineCount() = 0;
    // The oldest call not yet received on that line: 1 with *number set, 0 when there is none, -1 when
    // the line to the box failed (unplugged, hung up); the box is of no further use then.
    virtual int receiveCid(int line, QString* number) = 0;

protected:
    CallerIdBox() = default;
};

// The protocol's lines, as both ends write them.
namespace CallerIdLine {
QByteArray init(int type);
QByteArray lines(int count);
QByteArray call(int line, const QByteArray& number);
} // namespace CallerIdLine

} // namespace zd
