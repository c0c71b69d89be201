/*
 * Turns an error code and a text into a thrown core::DatabaseError, and names codes that callers
 * can pass as its first argument.
 */
#pragma once

#include "platform/core/Errors.h"

#include <QString>

namespace server {

// Raises the server's error "ORA-nnnnn: text".
[[noreturn]] inline void oraRaise(const char* code, const QString& text)
{
    const QString c = QString::fromLatin1(code);
    // The colon and blank are added here, so callers pass the bare text: invalidNumber with
    // "invalid number" gives "ORA-01722: invalid number".
    throw core::DatabaseError(c, c + QStringLiteral(": ") + text);
}

// Common texts, worded as the real server words them.
namespace ora {
// Each constant holds the code alone. The wording comes from the caller, so one code can be raised
// with different texts, as unimplemented is for each feature it refuses.
inline constexpr const char* invalidStatement = "ORA-00900";
inline constexpr const char* invalidCharacter = "ORA-00911";
inline constexpr const char* notProperlyEnded = "ORA-00933";
inline constexpr const char* missingExpression = "ORA-00936";
inline constexpr const char* missingKeyword = "ORA-00905";
inline constexpr const char* missingRightParen = "ORA-00907";
inline constexpr const char* missingLeftParen = "ORA-00906";
inline constexpr const char* fromNotFound = "ORA-00923";
inline constexpr const char* invalidRelOp = "ORA-00920";
inline constexpr const char* missingSelect = "ORA-00928";
inline constexpr const char* unimplemented = "ORA-03001";
inline constexpr const char* noTable = "ORA-00942";
inline constexpr const char* invalidIdentifier = "ORA-00904";
inline constexpr const char* insufficientPrivileges = "ORA-01031";
inline constexpr const char* invalidNumber = "ORA-01722";
inline constexpr const char* divideByZero = "ORA-01476";
inline constexpr const char* inconsistentTypes = "ORA-00932";
inline constexpr const char* plsql = "ORA-06550";
inline constexpr const char* wrongArguments = "ORA-06553";
inline constexpr const char* invalidArgCount = "ORA-00909";
} // namespace ora

} // namespace server
