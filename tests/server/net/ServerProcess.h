#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// The real server program as a child process with its log in a file. Killed when destroyed,
// and by the kernel if this test program dies first.
class ServerProcess
{
public:
    explicit ServerProcess(const QStringList& arguments,
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits for "listening on <port>"; false when the program ended or took too long.
    bool waitReady();
    quint16 port() const { return port_; }
    // Exit code once the program ends by itself; -1 when it is still running after a while.
    int waitExit();
    void kill();
    QString log() const;
    // A scratch folder that lives as long as this object.
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString logPath_;
    QProcess process_;
    quint16 port_ = 0;
};

// The arguments for a server on a free port with a database in the scratch folder.
QStringList testServerArguments(const QString& folder, const QString& password, int workers = 4);

// QProcess wants an application object.
void ensureApplication();
