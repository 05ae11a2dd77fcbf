#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Counter devices for tests and demos, each on the master side of a pseudo-terminal whose slave
// the program opens as its serial line. They speak the protocols of platform/devices. The
// simulator does not own the descriptor.

// A caller-ID box: answers INIT with its line count and rings numbers on demand.
class CallerIdSimulator : public QObject
{
    Q_OBJECT
public:
    explicit CallerIdSimulator(int masterFd, int lines = 1, QObject* parent = nullptr);

    // A call on a line from a number, sent at once.
    bool ring(int line, const QByteArray& number);
    // The INIT types received so far, oldest first.
    QList<int> initTypes() const { return m_inits; }

    // One control line: "ring <line> <number>", "lines <n>". False when unknown.
    bool control(const QString& line);

private:
    void readHost();

    int m_fd;
    int m_lines;
    QSocketNotifier* m_notifier;
    QByteArray m_pending;
    QList<int> m_inits;
};

// A card reader: answers every READ with the card lying on it, when the password is the card's.
class CardReaderSimulator : public QObject
{
    Q_OBJECT
public:
    explicit CardReaderSimulator(int masterFd, QObject* parent = nullptr);

    // A card on the reader, of that kind ("4442" or "M1") with its password and member number.
    void present(const QByteArray& kind, const QByteArray& password, const QByteArray& number);
    // No card on the reader.
    void remove();
    // A silent reader answers nothing.
    void setSilent(bool silent) { m_silent = silent; }
    // The READ requests received so far, with the password left out.
    int readCount() const { return m_reads; }

    // One control line: "card <4442|M1> <password> <number>", "remove", "silent on|off". False when
    // unknown.
    bool control(const QString& line);

private:
    void readHost();
    QByteArray answer(const QByteArray& request) const;

    int m_fd;
    QSocketNotifier* m_notifier;
    QByteArray m_pending;
    QByteArray m_kind;
    QByteArray m_password;
    QByteArray m_number;
    bool m_silent = false;
    int m_reads = 0;
};
