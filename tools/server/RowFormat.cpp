/*
 * Turns database values into the lines a query result is written in, in two separate steps.
 * valueText first makes plain text of a value according to its kind; rowLine then encodes the
 * fields with textField or csvField, joins them and adds the end of line. Values must therefore
 * reach rowLine unescaped, or they would be escaped twice.
 */
#include "RowFormat.h"

#include "platform/core/DateTime.h"
#include "platform/server/OracleText.h"

#include <cmath>

namespace korvaserver {

namespace {

QString numberText(double v)
{
    // Below 1e15 a whole double converts to qint64 exactly, so 3.0 gives "3"; NaN and infinity
    // fail isfinite and do not reach the cast.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    server::Nls point; // decimal point, as the output promises
    QString s = server::numberText(v, point);
    // A zero missing before the point is put back: ".5" becomes "0.5" and "-.5" becomes "-0.5".
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, QLatin1Char('0'));
    return s;
}

} // namespace

QString valueText(const core::Any& v)
{
    using K = core::Any::Kind;
    switch (v.kind()) {
    case K::Empty:
    case K::Null: return QString();
    case K::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case K::Int8:
    case K::Int16:
    case K::Int32:
    case K::Int64:
    case K::UInt8:
    case K::UInt16:
    case K::UInt32: return QString::number(v.toInt64());
    case K::Float:
    case K::Double:
    case K::Currency: return numberText(v.toDouble());
    case K::DateTime: return v.toDateTime().toIso();
    case K::Bytes: return QString::fromLatin1(v.toBytes().toHex());
    default: return v.toText();
    }
}

QString textField(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        // The input is walked once, so the backslashes added here are not escaped again.
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString csvField(const QString& value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : value)
        quote = quote || special.contains(c);
    if (!quote)
        return value;
    // replace works in place, hence the copy: a"b becomes "a""b".
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QByteArray rowLine(const QStringList& fields, RowFormat format)
{
    QStringList encoded;
    encoded.reserve(fields.size());
    for (const QString& f : fields)
        encoded << (format == RowFormat::Csv ? csvField(f) : textField(f));
    if (format == RowFormat::Csv)
        return (encoded.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    return (encoded.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
}

} // namespace korvaserver
