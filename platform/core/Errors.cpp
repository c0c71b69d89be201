/*
 * Composes error messages and anchors the error classes' type information here through their
 * out-of-line destructors.
 */
#include "platform/core/Errors.h"

namespace core {

Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
Error::~Error() = default;

static QString fullText(const QString& code, const QString& text)
{
    if (code.isEmpty() || text.startsWith(code))
        return text;
    return code + QStringLiteral(": ") + text;
}

// The base is built first, so fullText reads code before the move empties it.
DatabaseError::DatabaseError(QString code, const QString& text)
    : Error(fullText(code, text)), m_code(std::move(code)) {}
DatabaseError::~DatabaseError() = default;

ConvertError::~ConvertError() = default;
SilentAbort::~SilentAbort() = default;

} // namespace core
