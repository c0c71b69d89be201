/*
 * Turns demo rows into COPY text and sends them to PostgreSQL in pages. table gives out a writer
 * that appends to the buffer kept under the table's name, and flush runs one complete COPY when a
 * buffer is large enough. finish sends what is left and has to be called, as destruction sends
 * nothing. The transaction is the caller's.
 */
#include "platform/server/PgCopy.h"

#include "platform/db/drivers/PgErrors.h"

#include <QLocale>
#include <optional>
#include <libpq-fe.h>

namespace server::pg {

namespace {

constexpr qsizetype pageBytes = 4 * 1024 * 1024;

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

// COPY's text format: backslash, tab, line breaks escaped; \N is null.
void appendText(QByteArray& out, const QByteArray& utf8)
{
    // Going byte by byte is sound in UTF-8, where the bytes of a multi-byte character never equal
    // an ASCII one.
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Must run before PQclear, since the fields belong to r. A null r, or one without a state, is
// reported as 08006, connection failure.
core::DatabaseError copyFailure(pg_conn* conn, PGresult* r)
{
    db::PgFailure f;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    f.sqlState = state ? QString::fromLatin1(state) : QStringLiteral("08006");
    f.message = message ? QString::fromUtf8(message) : QString::fromUtf8(PQerrorMessage(conn));
    return db::pgErrorAsOracle(f);
}

} // namespace

// Holds references into the sink, which must outlive it.
class CopyTable final : public DemoTableSink {
public:
    CopyTable(CopySink& sink, CopySink::Buffer& buffer) : m_sink(sink), m_buffer(buffer) {}
    void row(const DemoRow& values) override
    {
        QByteArray& out = m_buffer.rows;
        bool first = true;
        for (const DemoValue& v : values) {
            if (!first)
                out += '\t';
            first = false;
            // The values must follow the column order given to table. Bytes 01 AB are written as
            // \\x01ab: COPY reads the double backslash as one, and bytea then receives \x01ab. An
            // alternative not tested for becomes null.
            if (const auto* n = std::get_if<qint64>(&v))
                out += QByteArray::number(*n);
            else if (const auto* f = std::get_if<double>(&v))
                out += QByteArray::number(*f, 'g', QLocale::FloatingPointShortest);
            else if (const auto* t = std::get_if<QString>(&v))
                appendText(out, t->toUtf8());
            else if (const auto* d = std::get_if<DemoDate>(&v))
                out += d->date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + " 00:00:00";
            else if (const auto* b = std::get_if<QByteArray>(&v))
                out += "\\\\x" + b->toHex();
            else
                out += "\\N";
        }
        out += '\n';
        // Tested after a whole row, so a page may pass 4 MB by part of a row but never splits one.
        if (out.size() >= pageBytes)
            m_sink.flush(m_buffer);
    }

private:
    CopySink& m_sink;
    CopySink::Buffer& m_buffer;
};

std::unique_ptr<DemoTableSink> CopySink::table(const QString& name, const QStringList& columns)
{
    Buffer& buffer = m_buffers[name];
    // A second call for the same name shares the buffer and keeps the first call's columns.
    if (buffer.command.isEmpty()) {
        const QString schema = name.section(QLatin1Char('.'), 0, 0), table = name.section(QLatin1Char('.'), 1);
        QStringList cols;
        for (const QString& c : columns)
            cols << quotedName(c);
        buffer.command = QStringLiteral("COPY %1.%2 (%3) FROM STDIN").arg(quotedName(schema), quotedName(table), cols.join(QStringLiteral(", "))).toUtf8();
    }
    return std::make_unique<CopyTable>(*this, buffer);
}

void CopySink::flush(Buffer& buffer)
{
    if (buffer.rows.isEmpty())
        return;
    PGresult* r = PQexec(m_conn, buffer.command.constData());
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        const auto error = copyFailure(m_conn, r);
        PQclear(r);
        throw error;
    }
    PQclear(r);
    if (PQputCopyData(m_conn, buffer.rows.constData(), int(buffer.rows.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
        throw copyFailure(m_conn, nullptr);
    buffer.rows.clear();
    std::optional<core::DatabaseError> error;
    // The results must be read until null before the connection takes another command, so the
    // first error is kept and raised afterwards.
    while (PGresult* done = PQgetResult(m_conn)) {
        if (PQresultStatus(done) != PGRES_COMMAND_OK && !error)
            error = copyFailure(m_conn, done);
        PQclear(done);
    }
    if (error)
        throw *error;
}

void CopySink::finish()
{
    for (auto& [name, b] : m_buffers)
        flush(b);
}

} // namespace server::pg
