#pragma once

#include "client/core/pCCU.h"

#include <QByteArray>
#include <QString>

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
    void succeeded() { m_id.clear(); }

private:
    QString m_id;
    QByteArray m_content;
};
