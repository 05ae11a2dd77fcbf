#pragma once

#include <QByteArray>
#include <QString>
#include <openssl/bio.h>
#include <openssl/err.h>

namespace zd {

// The oldest error OpenSSL has queued on this thread, and the queue cleared; a failure with none
// queued is the socket's.
inline QString openSslErrorText()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("the connection broke");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// What one of OpenSSL's PEM writers makes of a value; empty on failure.
template <typename T, typename Writer> QByteArray pemText(T* value, Writer write)
{
    BIO* out = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (out && write(out, value)) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        pem = QByteArray(data, int(size));
    }
    BIO_free(out);
    return pem;
}

} // namespace zd
