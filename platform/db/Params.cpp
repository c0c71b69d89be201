/*
 * Keeps NAME=VALUE pairs as plain text lines and searches them from the top at each call, so
 * order, blank lines and lines without an equals sign survive a pass through setText and text.
 */
#include "platform/db/Params.h"

namespace db {

namespace {
QString nameOf(const QString& line)
{
    // A line with no equals sign is all name.
    const int eq = int(line.indexOf(QLatin1Char('=')));
    return eq < 0 ? line : line.left(eq);
}
} // namespace

void ParamList::setText(const QString& text)
{
    m_lines.clear();
    QString current;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            m_lines.append(current);
            current.clear();
            // A CR LF pair counts as one break, so it adds no blank line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        m_lines.append(current);
}

QString ParamList::text() const
{
    QString out;
    for (const QString& line : m_lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

bool ParamList::contains(const QString& name) const
{
    for (const QString& line : m_lines)
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ParamList::value(const QString& name, const QString& fallback) const
{
    for (const QString& line : m_lines) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // For the line A=B=C, the name A gives B=C. A line with no equals sign gives a null text,
        // not the fallback.
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return fallback;
}

void ParamList::setValue(const QString& name, const QString& value)
{
    for (QString& line : m_lines) {
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0) {
            // The line takes on the caller's spelling of the name.
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    m_lines.append(name + QLatin1Char('=') + value);
}

} // namespace db
