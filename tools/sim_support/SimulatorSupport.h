#pragma once

#include <QSslConfiguration>
#include <QString>
#include <functional>

// The TLS side of a simulator: its certificate chain and key (PEM, RSA or EC). Ends the program
// with a message when either cannot be read.
QSslConfiguration simulatorTls(const QString& certPath, const QString& keyPath, const char* program);
// A file's bytes; ends the program with a message when it cannot be read.
QByteArray simulatorFile(const QString& path, const char* program);
// Reads control lines from standard input for as long as the program runs; each goes to
// `control` and is confirmed on standard error with "done <line>", or "unknown <line>".
void watchControlLines(QObject* context, std::function<bool(const QString&)> control);
