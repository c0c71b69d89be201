/*
 * Runs SQL through the access layer on a connection it is given and turns the result into one line
 * of text. The constructor places the connection in a private session and attaches a database to
 * it; rows and exec then build a fresh query per call, setting database and text before bind fills
 * the parameters by name. error chooses between those two and hands back the message of a
 * core::Error.
 */
#include "Runner.h"

#include "platform/core/DateTime.h"

#include <QStringList>
#include <cmath>

namespace servertest {

Runner::Runner(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_database(m_session)
{
    m_database.setDatabaseName(QStringLiteral("runner"));
    // The constructor's argument has been moved from by now, so the member is used.
    m_database.adopt(m_session.addConnection(m_connection));
}

Runner::~Runner()
{
    m_database.close();
}

QString Runner::render(const core::Any& v)
{
    using K = core::Any::Kind;
    switch (v.kind()) {
    case K::Empty:
    case K::Null: return QStringLiteral("(null)");
    case K::DateTime: return v.toDateTime().toIso();
    case K::Bytes: return QStringLiteral("<%1 bytes>").arg(v.toBytes().size());
    case K::Float:
    case K::Double:
    case K::Currency: {
        // Whole values below 1e15 print as integers, 1000.0 as 1000; others get up to 15
        // significant digits, so 37.04 does not show its binary rounding.
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        if (v.isInteger())
            return QString::number(v.toInt64());
        return v.toText();
    }
}

void Runner::bind(db::Query& q, const std::vector<P>& params)
{
    for (const P& p : params) {
        db::Param& param = q.paramByName(p.name);
        switch (p.value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: param.setAsInteger(p.value.toLongLong()); break;
        case QMetaType::Double: param.setAsFloat(p.value.toDouble()); break;
        case QMetaType::QDate: param.setAsDate(core::DateTime::fromDate(p.value.toDate())); break;
        case QMetaType::QString: param.setAsString(p.value.toString()); break;
        default: param.setNull(db::ParamType::Text); break;
        }
    }
}

QString Runner::rows(const QString& sql, const std::vector<P>& params, bool header)
{
    db::Query q;
    q.setDatabase(&m_database);
    q.setSqlText(sql);
    bind(q, params);
    q.open();
    QStringList lines;
    if (header)
        lines << q.fieldNames().join(QLatin1Char('|'));
    for (q.first(); !q.eof(); q.next()) {
        QStringList cols;
        for (int i = 0; i < q.fieldCount(); ++i)
            cols << render(q.field(i).value());
        lines << cols.join(QLatin1Char('|'));
    }
    q.close();
    return lines.join(QLatin1Char(';'));
}

void Runner::exec(const QString& sql, const std::vector<P>& params)
{
    db::Query q;
    q.setDatabase(&m_database);
    q.setSqlText(sql);
    bind(q, params);
    q.execSQL();
}

QString Runner::error(const QString& sql, const std::vector<P>& params)
{
    try {
        // The first word decides: SELECT and WITH, in either case, are opened and read through
        // rows, and any other start goes to exec.
        const bool select = sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
            || sql.trimmed().startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
        if (select)
            rows(sql, params);
        else
            exec(sql, params);
    } catch (const core::Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace servertest
