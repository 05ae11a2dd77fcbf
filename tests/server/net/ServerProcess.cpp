/*
 * Runs the server executable as a child process and follows it through its log file. The
 * constructor starts it with stderr going to that log, and waitReady polls the log for the port,
 * so port() stays 0 until waitReady has returned true. waitExit and kill block, each with a time
 * limit.
 */
#include "ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

void ensureApplication()
{
    // QCoreApplication keeps using argc and argv after construction, so they must be static.
    static int argc = 1;
    static char name[] = "server_real_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv);
    }
}

QStringList testServerArguments(const QString& folder, const QString& password, int workers)
{
    return {"--port",     "0",      "--db",      folder + "/t.db",
            "--password", password, "--workers", QString::number(workers)};
}

ServerProcess::ServerProcess(const QStringList& arguments, const QProcessEnvironment& environment)
{
    ensureApplication();
    logPath_ = dir_.filePath("server.log");
    QStringList args = arguments;
    // The folder is unknown to callers beforehand: "@DIR@/t.db" becomes t.db inside dir_.
    args.replaceInStrings("@DIR@", dir_.path());
    process_.setProgram(QStringLiteral(ZD_SERVER_EXE));
    process_.setArguments(args);
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(logPath_);
    // Runs in the child between fork and exec, so keep it to async-signal-safe calls.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start();
}

ServerProcess::~ServerProcess()
{
    // Ends the child before the members go, since dir_ removes its folder.
    kill();
}

bool ServerProcess::waitReady()
{
    static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const QRegularExpressionMatch m = listening.match(log());
        if (m.hasMatch()) {
            port_ = quint16(m.captured(1).toUInt());
            return true;
        }
        // The 20 ms wait also paces the log reads.
        if (process_.state() == QProcess::NotRunning || process_.waitForFinished(20)) {
            return false;
        }
    }
    return false;
}

int ServerProcess::waitExit()
{
    if (!process_.waitForFinished(15000)) {
        return -1;
    }
    // A crash gives -1 too.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void ServerProcess::kill()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ServerProcess::log() const
{
    QFile f(logPath_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
