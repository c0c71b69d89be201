#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Export.h"
#include "platform/core/FormatSettings.h"

#include <QString>

namespace core {

// Number display patterns: up to three sections split by ';' (positive,
// negative, zero); '0' and '#' digits, ',' anywhere for thousands, '.' for the
// decimal point, quoted or other characters as literal text. Rounds half away
// from zero. A negative value without a negative section gets a leading '-'.
KORVA_EXPORT QString formatFloat(const QString& pattern, double value,
                                 const FormatSettings& settings = moduleSettings());

// Date-time patterns: d dd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz,
// ddddd (short date), c (short date and time unless midnight), '/' and ':' as
// the regional separators, quoted literal text.
KORVA_EXPORT QString formatDateTime(const QString& pattern, DateTime value,
                                    const FormatSettings& settings = moduleSettings());

// The short date, followed by the time unless it is midnight.
KORVA_EXPORT QString dateTimeToText(DateTime value, const FormatSettings& settings);

// A number the way the platform writes it without a pattern: shortest exact
// digits, the settings' decimal separator, no thousands separator.
KORVA_EXPORT QString floatToText(double value, const FormatSettings& settings = moduleSettings());

// Rounds half away from zero at the given number of decimals, working on the
// shortest decimal form of the value so 1.005 rounds to 1.01.
KORVA_EXPORT double roundHalfAway(double value, int decimals);

} // namespace core
