#pragma once

// How "korva-server sql" writes a result: one line of column names, then one
// line per row, in PostgreSQL's text format (tab-separated, with backslash
// escapes) or as CSV (RFC 4180).

#include "platform/core/Any.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvaserver {

enum class RowFormat { Text, Csv };

// A value as text: whole numbers without decimals, others with a decimal point,
// dates as "YYYY-MM-DD HH:MM:SS", binary as hexadecimal, null as nothing.
QString valueText(const core::Any& value);

// A field of the text format: backslash, line feed, carriage return and tab
// written as \\, \n, \r and \t, so each row stays on one line.
QString textField(const QString& value);

// A field of CSV: in double quotes (doubled inside) when it holds a comma, a
// double quote, a line feed or a carriage return.
QString csvField(const QString& value);

// One line of fields in UTF-8, with its end of line (LF for text, CR LF for CSV).
QByteArray rowLine(const QStringList& fields, RowFormat format);

} // namespace korvaserver
