#pragma once

// What both drivers check of a text bound to a statement.

#include "platform/core/Errors.h"

#include <QString>

namespace db {

// A bound text holds no U+0000: neither server's texts can keep it whole
// (PostgreSQL's none at all, and libpq would end the value there), so it is
// refused alike (ORA-00911) rather than cut at it.
inline void refuseNulCharacter(const QString& text)
{
    if (text.contains(QChar(0)))
        throw core::DatabaseError(QStringLiteral("ORA-00911"), QStringLiteral("ORA-00911: invalid character (U+0000 in a text)"));
}

} // namespace db
