#pragma once

#include "platform/core/Export.h"

#include <QString>
#include <QStringList>

namespace db {

// A NAME=VALUE parameter list. Names compare without regard to letter case and
// the first line with a name wins.
class KORVA_EXPORT ParamList {
public:
    ParamList() = default;
    explicit ParamList(QStringList lines) : m_lines(std::move(lines)) {}

    // Replaces the list with the lines of text; CR LF, LF and CR all break lines,
    // and a final line break adds no empty line.
    void setText(const QString& text);
    QString text() const; // every line followed by CR LF
    const QStringList& lines() const { return m_lines; }
    void setLines(QStringList lines) { m_lines = std::move(lines); }
    void clear() { m_lines.clear(); }

    bool contains(const QString& name) const;
    QString value(const QString& name, const QString& fallback = QString()) const;
    // Replaces the first line of that name, or appends one.
    void setValue(const QString& name, const QString& value);

private:
    QStringList m_lines;
};

} // namespace db
