#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Export.h"
#include "platform/core/FormatSettings.h"

#include <QString>
#include <optional>

namespace core {

// Leading blanks, an optional sign and decimal digits, nothing else, within
// the 32-bit range. Otherwise ConvertError "'<text>' is not a valid integer value".
KORVA_EXPORT int strToInt(const QString& text);
KORVA_EXPORT std::optional<int> tryStrToInt(const QString& text);

// Same rules over 64 bits.
KORVA_EXPORT qint64 strToInt64(const QString& text);
KORVA_EXPORT std::optional<qint64> tryStrToInt64(const QString& text);

// Blanks around, a sign, digits with the settings' decimal separator, an
// optional exponent. Otherwise ConvertError "'<text>' is not a valid floating point value".
KORVA_EXPORT double strToFloat(const QString& text, const FormatSettings& settings = moduleSettings());
KORVA_EXPORT std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& settings = moduleSettings());

// A date in the settings' short date form (day, month, year order as the
// pattern has them), optionally followed by a time. Otherwise ConvertError
// "'<text>' is not a valid date".
KORVA_EXPORT DateTime strToDate(const QString& text, const FormatSettings& settings = moduleSettings());
KORVA_EXPORT std::optional<DateTime> tryStrToDate(const QString& text, const FormatSettings& settings = moduleSettings());

} // namespace core
