#pragma once

#include "platform/core/Export.h"

#include <QChar>
#include <QString>

namespace core {

// Regional conventions for turning numbers and dates into text and back.
// Date and time formats use the platform's pattern letters (dd/mm/yyyy hh:nn).
struct KORVA_EXPORT FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    // The workstation's regional settings, read from the system locale.
    static FormatSettings fromSystem();
};

// The workstation's regional settings: an any value's text form follows them.
// Taken from the system on first use; tests may assign to it.
KORVA_EXPORT FormatSettings& regionalSettings();

// The module's own settings: regional at first, then the module sets its short
// date format to "dd/mm/yyyy" when it loads. Display formats, date edits and
// captions use these.
KORVA_EXPORT FormatSettings& moduleSettings();

} // namespace core
