#pragma once

#include "client/core/pCCU.h"

#include <QByteArray>
#include <QString>
#include <utility>

// The request id of a money call: the same as long as the window sends the same content, so that
// pressing F5 again after a lost answer books once; new content, or a success, gets a new id.
class RetryRequest
{
public:
    QString idFor(const QByteArray& content)
    {
        if (m_id.isEmpty() || content != m_content) {
            m_id = newRequestId();
            m_content = content;
        }
        return m_id;
    }
    void succeeded() { m_last = std::exchange(m_id, QString()); }
    // The id of the call that succeeded last, for what must follow it (the scans it booked).
    const QString& lastSucceeded() const { return m_last; }

private:
    QString m_id;
    QString m_last;
    QByteArray m_content;
};
