#pragma once

#include "common/ResultCodes.h"

#include <QString>
#include <stdexcept>

namespace zd::server {

// A dedicated method's answer that it will not do what was asked: raised anywhere in the method's
// work, it undoes the work and answers `code` with `text` (for the operator) in Result_Str.
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString& text, int code = ResultCode::Refused)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code)
    {
    }
    const QString& text() const { return m_text; }
    int code() const { return m_code; }

private:
    QString m_text;
    int m_code;
};

} // namespace zd::server
