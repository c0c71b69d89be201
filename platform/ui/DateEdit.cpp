/*
 * A line edit whose input mask follows the order of day, month and year in the module's short date
 * format. applyFormat() turns that format into a list of segments, and the mask, the empty text,
 * parse() and setDate() all walk this list, so their positions agree. parse() is the one reader
 * behind date(), tryDate() and isValid(), while value() goes through date().
 */
#include "platform/ui/DateEdit.h"

#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"

namespace ui {

namespace {

// Characters with a meaning of their own in a Qt input mask; a separator among them needs a
// backslash to stand for itself.
bool isMaskMetaCharacter(QChar c)
{
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]\\;");
    return meta.contains(c);
}

} // namespace

DateEdit::DateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    applyFormat();
}

void DateEdit::applyFormat()
{
    // Read before the segments and separator change, because parse() needs the old layout to
    // understand the text on show.
    const std::optional<core::DateTime> shown = tryDate();
    const core::FormatSettings& settings = core::moduleSettings();
    m_separator = settings.dateSeparator;
    m_segments.clear();

    const QString format = settings.shortDateFormat.toLower();
    bool seen[3] = {false, false, false};
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // Letters are taken in runs: "dd/mm/yyyy" gives runs of 2, 1, 2, 1 and 4. Runs of three or
        // more d or m, and repeats of a part already found, add no segment.
        int run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('d') && run <= 2 && !seen[0]) {
            m_segments.push_back({Part::Day, 2});
            seen[0] = true;
        } else if (c == QLatin1Char('m') && run <= 2 && !seen[1]) {
            m_segments.push_back({Part::Month, 2});
            seen[1] = true;
        } else if (c == QLatin1Char('y') && !seen[2]) {
            m_segments.push_back({Part::Year, run <= 2 ? 2 : 4});
            seen[2] = true;
        }
        i += run;
    }
    if (m_segments.size() != 3) // a form without day, month and year in it
        m_segments = {{Part::Day, 2}, {Part::Month, 2}, {Part::Year, 4}};

    QString mask;
    for (size_t s = 0; s < m_segments.size(); ++s) {
        if (s > 0) {
            if (isMaskMetaCharacter(m_separator))
                mask += QLatin1Char('\\');
            mask += m_separator;
        }
        mask += QString(m_segments[s].width, QLatin1Char('0'));
    }
    // The character after the semicolon stands for untyped positions. It must be the blank that
    // emptyMask() uses, or an empty field would not be recognised.
    mask += QStringLiteral("; ");
    setInputMask(mask);
    setDate(shown);
}

QString DateEdit::emptyMask() const
{
    QString text;
    for (size_t s = 0; s < m_segments.size(); ++s) {
        if (s > 0)
            text += m_separator;
        text += QString(m_segments[s].width, QLatin1Char(' '));
    }
    return text;
}

std::optional<core::DateTime> DateEdit::parse(bool* valid) const
{
    *valid = true;
    const QString shown = displayText();
    if (shown == emptyMask())
        return std::nullopt;

    // The mask fixes every part's place; blanks inside a part are not typed digits.
    QStringList parts;
    int pos = 0;
    for (const Segment& segment : m_segments) {
        const QString part = shown.mid(pos, segment.width).trimmed();
        // The extra 1 steps over the separator: widths 2, 2 and 4 start at 0, 3 and 6.
        pos += segment.width + 1;
        // Blanks at the ends were trimmed, so "5 " counts as 5, but a gap as in "2 24" makes the
        // date invalid.
        if (part.isEmpty() || part.contains(QLatin1Char(' '))) {
            *valid = false;
            return std::nullopt;
        }
        parts << part;
    }
    const QString compact = parts.join(m_separator);
    std::optional<core::DateTime> date = core::tryStrToDate(compact, core::moduleSettings());
    if (!date) {
        *valid = false;
        return std::nullopt;
    }
    return date->dateOnly();
}

std::optional<core::DateTime> DateEdit::date() const
{
    bool valid = false;
    std::optional<core::DateTime> result = parse(&valid);
    if (!valid)
        throw core::ConvertError(QStringLiteral("'%1' is not a valid date").arg(displayText()));
    return result;
}

std::optional<core::DateTime> DateEdit::tryDate() const
{
    // During construction there are no segments yet, so there is no date to keep.
    if (m_segments.empty())
        return std::nullopt;
    bool valid = false;
    return parse(&valid);
}

bool DateEdit::isValid() const
{
    bool valid = false;
    parse(&valid);
    return valid;
}

core::Any DateEdit::value() const
{
    const std::optional<core::DateTime> d = date();
    return d ? core::Any(*d) : core::Any::null();
}

void DateEdit::setDate(std::optional<core::DateTime> date)
{
    if (!date) {
        setText(QString());
        return;
    }
    const QDate d = date->date();
    QString text;
    for (size_t s = 0; s < m_segments.size(); ++s) {
        if (s > 0)
            text += m_separator;
        const Segment& segment = m_segments[s];
        int number = 0;
        switch (segment.part) {
        case Part::Day: number = d.day(); break;
        case Part::Month: number = d.month(); break;
        // A two-digit segment takes the last two digits, so 2024 becomes 24.
        case Part::Year: number = segment.width == 2 ? d.year() % 100 : d.year(); break;
        }
        // Zero padding fills the whole segment, 5 becoming "05", so each digit lands on its own
        // mask position.
        text += QStringLiteral("%1").arg(number, segment.width, 10, QLatin1Char('0'));
    }
    setText(text);
}

} // namespace ui
