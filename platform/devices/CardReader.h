#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace zd {

// A member-card reader for 4442 and M1 cards on a serial line at kBaud, 8N1. Its line protocol:
// ASCII lines ending in CR LF (a bare LF is taken too), one answer to each request.
//
//   host -> reader   "READ 4442 <password>"   read the card on the reader; the password is the
//   host -> reader   "READ M1 <password>"     4442 card's PSC or the M1 card's sector key
//   reader -> host   "CARD <number>"          the member number stored on the card
//   reader -> host   "NOCARD"                 no card lies on the reader
//   reader -> host   "ERR <reason>"           the card refused the password or could not be read
//
// Anything the reader sent before a request is dropped; any other line is ignored.
class CardReader
{
public:
    enum class CardKind
    {
        Sle4442,
        Mifare1
    };

    static constexpr int kBaud = 9600;
    // How long a read waits for the reader's answer.
    static constexpr int kReadTimeoutMs = 2000;

    virtual ~CardReader() = default;
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // The reader on that serial device, or nullptr with *error when it cannot be opened.
    static std::unique_ptr<CardReader> openSerial(const QString& device, QString* error);

    // The number on the card, or empty: no card, a refused password, no answer within timeoutMs,
    // a failed line, or a password that is not printable ASCII without blanks (not sent at all).
    // While it waits the event loop runs, user input held back, so windows still paint and
    // timers fire; the caller must not be deleted by what runs meanwhile.
    virtual QString readCard(CardKind kind, const QString& password, int timeoutMs = kReadTimeoutMs) = 0;

protected:
    CardReader() = default;
};

// The protocol's lines, as both ends write them.
namespace CardReaderLine {
QByteArray read(CardReader::CardKind kind, const QByteArray& password);
QByteArray card(const QByteArray& number);
QByteArray noCard();
QByteArray refused(const QByteArray& reason);
} // namespace CardReaderLine

} // namespace zd
