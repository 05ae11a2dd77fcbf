#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zd::test {

// A private CUPS scheduler for one test: its own configuration, spool and logs in a temporary
// folder and its own loopback port, so the machine's print system is neither needed nor touched.
// This process's CUPS calls go to it while it runs.
class CupsScheduler
{
public:
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Starts cupsd and waits until it answers; false with error() when it does not.
    bool start();
    // "127.0.0.1:<port>".
    QString server() const;
    // Adds an enabled raw queue sending to that device address; false with error().
    bool addRawQueue(const QString& name, const QString& deviceUri);
    const QString& error() const { return m_error; }

private:
    bool startOnce(quint16 port);
    bool writeConfiguration(quint16 port);
    QString logTail() const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace zd::test
