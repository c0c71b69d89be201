#include "platform/core/FormatSettings.h"

#include <QLocale>

namespace core {

namespace {
// Turns a locale's date pattern (Qt letters) into the platform's letters.
QString platformDatePattern(const QString& qtPattern)
{
    QString out;
    for (int i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern.at(i);
        if (c == QLatin1Char('M'))
            out += QLatin1Char('m');
        else
            out += c;
    }
    // Short year forms read badly in reports; the platform shows four digits.
    if (!out.contains(QLatin1String("yyyy")))
        out.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return out;
}
} // namespace

FormatSettings FormatSettings::fromSystem()
{
    const QLocale locale = QLocale::system();
    FormatSettings s;
    if (locale.language() == QLocale::C)
        return s; // no regional preference: keep the suite's own (Brazilian) forms
    s.decimalSeparator = locale.decimalPoint().at(0);
    s.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    s.shortDateFormat = platformDatePattern(locale.dateFormat(QLocale::ShortFormat));
    for (QChar c : s.shortDateFormat) {
        if (!c.isLetter()) {
            s.dateSeparator = c;
            break;
        }
    }
    return s;
}

FormatSettings& regionalSettings()
{
    static FormatSettings settings = FormatSettings::fromSystem();
    return settings;
}

FormatSettings& moduleSettings()
{
    static FormatSettings settings = regionalSettings();
    return settings;
}

} // namespace core
