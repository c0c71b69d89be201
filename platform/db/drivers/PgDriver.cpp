#include "platform/db/drivers/PgDriver.h"
#include "platform/db/drivers/PgConnectKeys.h"

#include "platform/db/Connection.h"
#include "platform/db/Params.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/BoundText.h"
#include "platform/db/drivers/PgStatementText.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <libpq-fe.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>

namespace db {

namespace {

// Type numbers of the built-in types the driver binds and reads.
constexpr Oid unknownOid = 0, boolOid = 16, byteaOid = 17, int8Oid = 20, int2Oid = 21, int4Oid = 23, textOid = 25, oidOid = 26,
              float4Oid = 700, float8Oid = 701, moneyOid = 790, dateOid = 1082, timeOid = 1083, timestampOid = 1114,
              timestamptzOid = 1184, numericOid = 1700;

// Rows a cursor hands over at a time.
constexpr int pageRows = 500;

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* p = nullptr) : r(p) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
    Result& operator=(Result&& o) noexcept
    {
        if (this != &o) {
            PQclear(r);
            r = o.r;
            o.r = nullptr;
        }
        return *this;
    }
    bool ok() const
    {
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
    }
    QString sqlState() const
    {
        const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? QString::fromLatin1(s) : QString();
    }
};

FieldType typeOf(Oid oid)
{
    switch (oid) {
    case boolOid: case int8Oid: case int2Oid: case int4Oid: case oidOid: case float4Oid: case float8Oid: case moneyOid:
    case numericOid:
        return FieldType::Float;
    case dateOid: case timestampOid: case timestamptzOid:
        return FieldType::Date;
    case byteaOid:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}

// The array type of a parameter's type, for the types the driver binds (unknown otherwise).
Oid arrayTypeOf(Oid element)
{
    switch (element) {
    case boolOid: return 1000;
    case byteaOid: return 1001;
    case int2Oid: return 1005;
    case int4Oid: return 1007;
    case textOid: return 1009;
    case 1042: return 1014; // bpchar
    case 1043: return 1015; // varchar
    case int8Oid: return 1016;
    case float4Oid: return 1021;
    case float8Oid: return 1022;
    case dateOid: return 1182;
    case timestampOid: return 1115;
    case timestamptzOid: return 1185;
    case numericOid: return 1231;
    default: return unknownOid;
    }
}

int digitsAt(const char* t, int at, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n = n * 10 + (t[at + i] - '0');
    return n;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff][+zz]]", as the server writes dates with DateStyle ISO.
std::optional<core::DateTime> isoDate(const char* t, int size)
{
    if (size < 10)
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
    if (t[4] != '-' || t[7] != '-')
        return std::nullopt;
    const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (size >= 19 && t[10] == ' ' && t[13] == ':' && t[16] == ':') {
        hour = digitsAt(t, 11, 2);
        minute = digitsAt(t, 14, 2);
        second = digitsAt(t, 17, 2);
    }
    // The same arithmetic as core::DateTime::fromIso, so the value is the same to the bit.
    static const QDate epoch(1899, 12, 30);
    const qint64 ms = (qint64(hour) * 3600 + minute * 60 + second) * 1000;
    return core::DateTime(static_cast<double>(epoch.daysTo(date)) + static_cast<double>(ms) / 86400000.0);
}

core::Any readValue(const PGresult* r, int row, int column, FieldType type)
{
    if (PQgetisnull(r, row, column))
        return core::Any::null();
    const char* t = PQgetvalue(r, row, column);
    const int size = PQgetlength(r, row, column);
    const Oid oid = PQftype(r, column);
    switch (type) {
    case FieldType::Float:
    case FieldType::Integer: {
        if (oid == boolOid)
            return core::Any(t[0] == 't' ? 1.0 : 0.0);
        const QByteArray text = QByteArray::fromRawData(t, size);
        // Numbers arrive as floating point, unless a double cannot hold a whole number exactly.
        if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
            bool whole = false;
            const qint64 v = text.toLongLong(&whole);
            constexpr qint64 exactInDouble = qint64(1) << 53;
            if (whole)
                return (v > exactInDouble || v < -exactInDouble) ? core::Any(v) : core::Any(double(v));
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return core::Any(d);
        return core::Any(QString::fromUtf8(t, size));
    }
    case FieldType::Date:
        if (const auto d = isoDate(t, size))
            return core::Any(*d);
        return core::Any(QString::fromUtf8(t, size));
    case FieldType::Blob:
        if (size >= 2 && t[0] == '\\' && t[1] == 'x')
            return core::Any(QByteArray::fromHex(QByteArray::fromRawData(t + 2, size - 2)));
        return core::Any(QByteArray(t, size));
    default:
        if (oid == byteaOid && size >= 2 && t[0] == '\\' && t[1] == 'x')
            return core::Any(QByteArray::fromHex(QByteArray::fromRawData(t + 2, size - 2)));
        return core::Any(QString::fromUtf8(t, size));
    }
}

// One row of a result as the types ask (a row of -1: no current row, every
// value null), for a statement reading a page and one reading a batch alike.
// The columns start at firstColumn of the result.
void readResultRow(const PGresult* r, int rowIndex, std::vector<core::Any>& row, const std::vector<FieldType>& types, int firstColumn = 0)
{
    const int count = int(types.size());
    row.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        row[size_t(i)] = rowIndex >= 0 ? readValue(r, rowIndex, firstColumn + i, types[size_t(i)]) : core::Any::null();
}

// Bound values as libpq takes them: a pointer and a length each, null for null.
struct WireValues {
    std::vector<const char*> values;
    std::vector<int> lengths;
    explicit WireValues(const std::vector<std::optional<QByteArray>>& bound) : values(bound.size()), lengths(bound.size())
    {
        for (size_t i = 0; i < bound.size(); ++i) {
            values[i] = bound[i] ? bound[i]->constData() : nullptr;
            lengths[i] = bound[i] ? int(bound[i]->size()) : 0;
        }
    }
    int count() const { return int(values.size()); }
};

QByteArray numberText(double v)
{
    if (v != v)
        return QByteArrayLiteral("NaN");
    if (v == std::numeric_limits<double>::infinity())
        return QByteArrayLiteral("Infinity");
    if (v == -std::numeric_limits<double>::infinity())
        return QByteArrayLiteral("-Infinity");
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

// One run of a batch, read whole: reads as the statement's own run would.
// Its rows are a range of a result, and its columns a range of the
// result's: a batch run as one statement shares that result among its runs.
class PgReadResult final : public DriverStatement {
public:
    explicit PgReadResult(Result result) : m_result(std::make_shared<Result>(std::move(result)))
    {
        m_end = PQntuples(m_result->r);
        m_columns = PQnfields(m_result->r);
    }
    PgReadResult(std::shared_ptr<const Result> shared, int firstRow, int endRow, int firstColumn, int columns)
        : m_result(std::move(shared)), m_first(firstRow), m_end(endRow), m_firstColumn(firstColumn), m_columns(columns)
    {
        m_row = m_first - 1;
    }
    explicit PgReadResult(core::DatabaseError failure) : m_failure(std::move(failure)) {}

    int parameterCount() const override { return 0; }
    QString parameterName(int) const override { return QString(); }
    void bindNull(int) override { refuse(); }
    void bindInteger(int, qint64) override { refuse(); }
    void bindFloat(int, double) override { refuse(); }
    void bindText(int, const QString&) override { refuse(); }
    void bindDate(int, core::DateTime) override { refuse(); }
    void bindBlob(int, const QByteArray&) override { refuse(); }

    bool step() override
    {
        if (m_failure)
            throw *m_failure;
        ++m_row;
        m_onRow = m_row < m_end;
        return m_onRow;
    }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override { return QString::fromUtf8(PQfname(m_result->r, m_firstColumn + column)); }
    FieldType columnType(int column) const override { return typeOf(PQftype(m_result->r, m_firstColumn + column)); }
    void readRow(std::vector<core::Any>& row, const std::vector<FieldType>& types) const override
    {
        readResultRow(m_result ? m_result->r : nullptr, m_onRow ? m_row : -1, row, types, m_firstColumn);
    }

    void reset() override
    {
        m_row = m_first - 1;
        m_onRow = false;
    }

private:
    [[noreturn]] static void refuse()
    {
        throw core::DatabaseError(QStringLiteral("ORA-01006"), QStringLiteral("ORA-01006: bind variable does not exist"));
    }

    std::shared_ptr<const Result> m_result;
    std::optional<core::DatabaseError> m_failure;
    int m_first = 0, m_end = 0, m_firstColumn = 0, m_columns = 0;
    int m_row = -1;
    bool m_onRow = false;
};

class PgStatement final : public DriverStatement, private PgDriver::Pending {
public:
    PgStatement(PgDriver& driver, const QString& text) : m_driver(driver), m_source(text)
    {
        const pg::NumberedText numbered = pg::numberParameters(text);
        m_text = numbered.text.toUtf8();
        m_names = numbered.names;
        m_reads = pg::readsRows(text);
        m_control = pg::controlsTransaction(text);
        clearBindings();
    }

    ~PgStatement() override
    {
        try {
            closeCursor();
            if (PQstatus(m_driver.handle()) == CONNECTION_OK) {
                if (!m_prepared.isEmpty())
                    m_batchPrepared.emplace_back(m_preparedFor, m_prepared);
                m_batchPrepared.insert(m_batchPrepared.end(), m_setPrepared.begin(), m_setPrepared.end());
                for (const auto& kept : m_batchPrepared) {
                    m_driver.countExchange();
                    PQclear(PQexec(m_driver.handle(), ("DEALLOCATE " + kept.second).constData()));
                }
            }
        } catch (...) {
        }
    }

    int parameterCount() const override { return int(m_names.size()); }
    QString parameterName(int index) const override { return m_names.at(index); }

    void bindNull(int index) override { set(index, std::nullopt, unknownOid); }
    void bindInteger(int index, qint64 value) override { set(index, QByteArray::number(value), numericOid); }
    void bindFloat(int index, double value) override { set(index, numberText(value), numericOid); }
    void bindText(int index, const QString& value) override
    {
        refuseNulCharacter(value);
        // The server speaks Oracle: an empty text is null.
        if (value.isEmpty())
            set(index, std::nullopt, unknownOid);
        else
            set(index, value.toUtf8(), unknownOid);
    }
    void bindDate(int index, core::DateTime value) override { set(index, value.toIso().toUtf8(), timestampOid); }
    void bindBlob(int index, const QByteArray& value) override
    {
        set(index, value, byteaOid);
        m_formats[size_t(index)] = 1;
    }

    bool step() override
    {
        if (!m_started) {
            m_started = true;
            start();
        }
        if (!m_reads) {
            m_onRow = false;
            return false;
        }
        ++m_row;
        if (m_row >= (m_page.r ? PQntuples(m_page.r) : 0)) {
            if (!m_exhausted)
                fetch();
            if (m_exhausted && m_row >= PQntuples(m_page.r)) {
                m_onRow = false;
                m_small = m_seen < pageRows;
                closeCursor();
                return false;
            }
        }
        ++m_seen;
        m_onRow = true;
        return true;
    }

    int columnCount() const override { return m_page.r ? PQnfields(m_page.r) : 0; }
    QString columnName(int column) const override { return QString::fromUtf8(PQfname(m_page.r, column)); }
    FieldType columnType(int column) const override { return typeOf(PQftype(m_page.r, column)); }
    void readRow(std::vector<core::Any>& row, const std::vector<FieldType>& types) const override
    {
        readResultRow(m_page.r, m_onRow ? m_row : -1, row, types);
    }

    // A read whose last run fit in a page takes part in batches: a result
    // read whole stays as small as the cursor's page.
    bool canBatch() const override { return m_reads && !m_control && m_small; }

    void addToBatch() override
    {
        if (!canBatch())
            DriverStatement::addToBatch();
        m_batch.push_back({m_values, m_types, m_formats});
        clearBindings();
    }

    std::vector<std::unique_ptr<DriverStatement>> runBatch() override
    {
        std::vector<Bindings> runs = std::move(m_batch);
        m_batch.clear();
        std::vector<std::unique_ptr<DriverStatement>> out(runs.size());
        PGconn* conn = m_driver.handle();
        // A transaction already failed, or a pipeline of someone else's: the
        // openings run one by one, and meet the failure there as they would.
        if (runs.empty() || PQtransactionStatus(conn) == PQTRANS_INERROR || PQpipelineStatus(conn) != PQ_PIPELINE_OFF)
            return out;
        if (runAsOne(runs, out))
            return out;
        std::vector<size_t> sent;
        std::vector<QByteArray> statements;
        for (size_t i = 0; i < runs.size(); ++i) {
            QByteArray statement = batchStatementFor(runs[i].types);
            if (statement.isEmpty())
                continue;
            sent.push_back(i);
            statements.push_back(std::move(statement));
        }
        std::vector<Result> results = pipelined(runs, sent, statements);
        // Errors are mapped once the connection is out of the pipeline: a
        // mapper may ask the server.
        for (size_t k = 0; k < sent.size(); ++k) {
            Result& r = results[k];
            if (!r.r)
                continue;
            if (r.ok())
                out[sent[k]] = std::make_unique<PgReadResult>(std::move(r));
            else
                out[sent[k]] = std::make_unique<PgReadResult>(m_driver.failure(r.r));
        }
        return out;
    }

    void reset() override
    {
        closeCursor();
        m_started = false;
        m_onRow = false;
        m_exhausted = false;
        m_row = -1;
        // The column descriptions stay for a caller that reads them after the rows.
        clearBindings();
        // Runs kept for a batch that never ran go too: the next batch starts afresh.
        m_batch.clear();
    }

private:
    struct Bindings {
        std::vector<std::optional<QByteArray>> values;
        std::vector<Oid> types;
        std::vector<int> formats;
    };

    // Sends every run of sent (indexes into runs, each to its prepared
    // statement of statements) in one pipeline and collects
    // their results, in order: a failed run's error, null for a run the server
    // skipped after a failure. Inside a transaction the batch runs under a
    // savepoint, rolled back to when a run failed, so the transaction and its
    // open cursors go on as after a failed statement of their own.
    std::vector<Result> pipelined(const std::vector<Bindings>& runs, const std::vector<size_t>& sent, const std::vector<QByteArray>& statements)
    {
        PGconn* conn = m_driver.handle();
        const bool inBlock = PQtransactionStatus(conn) == PQTRANS_INTRANS;
        std::vector<Result> results(sent.size());
        if (!PQenterPipelineMode(conn))
            throw m_driver.failure(nullptr);
        m_driver.countExchange();
        bool synced = false;
        auto leave = [&] {
            PQsetnonblocking(conn, 0);
            if (synced) {
                // Whatever was not collected yet, up to the end of the batch.
                while (PGresult* r = PQgetResult(conn)) {
                    const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                    PQclear(r);
                    if (end)
                        break;
                }
            }
            PQexitPipelineMode(conn);
        };
        bool failed = false;
        try {
            // Non-blocking while sending: the server's answers are taken in as
            // they come, so neither side waits on a full buffer.
            if (PQsetnonblocking(conn, 1) != 0)
                throw m_driver.failure(nullptr);
            auto sendText = [&](const char* text) {
                if (!PQsendQueryParams(conn, text, 0, nullptr, nullptr, nullptr, nullptr, 0))
                    throw m_driver.failure(nullptr);
            };
            if (inBlock)
                sendText("SAVEPOINT korva_batch");
            for (size_t k = 0; k < sent.size(); ++k) {
                const Bindings& b = runs[sent[k]];
                const WireValues wire(b.values);
                if (!PQsendQueryPrepared(conn, statements[k].constData(), wire.count(), wire.values.data(), wire.lengths.data(),
                                         b.formats.data(), 0))
                    throw m_driver.failure(nullptr);
            }
            if (inBlock)
                sendText("RELEASE SAVEPOINT korva_batch");
            if (!PQpipelineSync(conn))
                throw m_driver.failure(nullptr);
            synced = true;
            for (;;) {
                const int pending = PQflush(conn);
                if (pending == 0)
                    break;
                if (pending < 0)
                    throw m_driver.failure(nullptr);
                pollfd p{PQsocket(conn), short(POLLIN | POLLOUT), 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                    throw m_driver.failure(nullptr);
                if ((p.revents & POLLIN) && !PQconsumeInput(conn))
                    throw m_driver.failure(nullptr);
            }
            PQsetnonblocking(conn, 0);
            // One result per command, each followed by null; the run's own is
            // the first (a skipped one reports PGRES_PIPELINE_ABORTED).
            auto collect = [&]() {
                Result first;
                while (PGresult* r = PQgetResult(conn)) {
                    if (!first.r)
                        first.r = r;
                    else
                        PQclear(r);
                }
                const ExecStatusType status = first.r ? PQresultStatus(first.r) : PGRES_FATAL_ERROR;
                if (status == PGRES_FATAL_ERROR || status == PGRES_PIPELINE_ABORTED)
                    failed = true;
                return first;
            };
            if (inBlock)
                collect();
            for (size_t k = 0; k < sent.size(); ++k) {
                Result r = collect();
                if (r.r && PQresultStatus(r.r) != PGRES_PIPELINE_ABORTED)
                    results[k] = std::move(r);
            }
            if (inBlock)
                collect();
        } catch (...) {
            leave();
            throw;
        }
        leave();
        if (failed && inBlock && PQtransactionStatus(conn) == PQTRANS_INERROR)
            m_driver.rollbackTo("korva_batch");
        return results;
    }

    // The runs of a batch as one statement: each parameter's values of every
    // run in an array, the statement read beside each run's values, its rows
    // told apart by the run's number. A server runs this in a fraction of
    // the time the runs take one by one (each a round of the protocol and an
    // executor of its own). Binds only what every run binds alike; when the
    // statement cannot be read so or it fails, the runs go one by one and
    // meet their own failures. Whether it was run so.
    bool runAsOne(const std::vector<Bindings>& runs, std::vector<std::unique_ptr<DriverStatement>>& out)
    {
        if (runs.size() < 2 || m_names.isEmpty() || m_prepared.isEmpty() || m_setRefused)
            return false;
        const size_t count = size_t(m_names.size());
        // Each parameter's type, as the runs bound it: as one run would
        // prepare it.
        std::vector<Oid> arrayTypes(count);
        for (size_t j = 0; j < count; ++j) {
            std::optional<Oid> bound;
            for (const Bindings& run : runs) {
                if (!run.values[j])
                    continue;
                if (run.formats[j] != 0 || (bound && *bound != run.types[j]))
                    return false;
                bound = run.types[j];
            }
            Oid element = m_resolved[j]; // texts, or nulls only, typed as the server placed them
            if (bound && *bound != unknownOid) {
                element = *bound;
            } else if (m_preparedFor[j] != unknownOid) {
                if (bound)
                    return false; // texts where the statement was prepared for another type
                element = m_preparedFor[j];
            }
            arrayTypes[j] = arrayTypeOf(element);
            if (arrayTypes[j] == unknownOid)
                return false;
        }
        std::vector<QByteArray> arrays(count, QByteArrayLiteral("{"));
        for (size_t i = 0; i < runs.size(); ++i) {
            for (size_t j = 0; j < count; ++j) {
                const std::optional<QByteArray>& value = runs[i].values[j];
                QByteArray& array = arrays[j];
                if (i > 0)
                    array += ',';
                if (!value) {
                    array += "NULL";
                    continue;
                }
                array += '"';
                for (const char c : *value) {
                    if (c == '"' || c == '\\')
                        array += '\\';
                    array += c;
                }
                array += '"';
            }
        }
        for (QByteArray& array : arrays)
            array += '}';

        QByteArray name = keptFor(m_setPrepared, arrayTypes);
        if (name.isEmpty()) {
            name = newStatementName();
            try {
                prepareAs(name, arrayTypes, setText().toUtf8());
            } catch (const core::DatabaseError&) {
                m_setRefused = true; // not a statement that reads so: not asked again
                return false;
            }
            m_setPrepared.emplace_back(arrayTypes, name);
        }
        // Sent as a batch of one: one exchange, under the batch's savepoint.
        Bindings set{{}, arrayTypes, std::vector<int>(count, 0)};
        for (QByteArray& array : arrays)
            set.values.emplace_back(std::move(array));
        std::vector<Result> results = pipelined({set}, {0}, {name});
        if (!results[0].r || !results[0].ok())
            return false; // a run failed: each meets its own failure one by one
        Result result = std::move(results[0]);
        // Columns: the run's number, the statement's own, the row's place in its run.
        const int columns = PQnfields(result.r) - 2;
        const int rows = PQntuples(result.r);
        auto shared = std::make_shared<const Result>(std::move(result));
        int at = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const int first = at;
            while (at < rows && std::strtoll(PQgetvalue(shared->r, at, 0), nullptr, 10) == qint64(i + 1))
                ++at;
            out[i] = std::make_unique<PgReadResult>(shared, first, at, 1, columns);
        }
        return true;
    }

    QString setText() const
    {
        const pg::NumberedText inner = pg::numberParameters(m_source, [](int number) { return QStringLiteral("korva_run.p%1").arg(number + 1); });
        QStringList arrays, columns;
        for (int k = 1; k <= int(m_names.size()); ++k) {
            arrays << QStringLiteral("$%1").arg(k);
            columns << QStringLiteral("p%1").arg(k);
        }
        // Rows keep the order the statement gives them, numbered within their run.
        return QStringLiteral("SELECT korva_run.korva_i, korva_q.* FROM unnest(%1) WITH ORDINALITY AS korva_run(%2, korva_i) "
                              "CROSS JOIN LATERAL (SELECT korva_s.*, row_number() OVER () AS korva_n FROM (%3\n) AS korva_s) AS korva_q "
                              "ORDER BY korva_run.korva_i, korva_q.korva_n")
            .arg(arrays.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")), inner.text);
    }

    void set(int index, std::optional<QByteArray> value, Oid type)
    {
        if (index < 0 || index >= int(m_values.size()))
            throw core::DatabaseError(QStringLiteral("ORA-01006"), QStringLiteral("ORA-01006: bind variable does not exist"));
        m_values[size_t(index)] = std::move(value);
        m_types[size_t(index)] = type;
        m_formats[size_t(index)] = 0;
    }

    void guardedUnlessControl(const std::function<void()>& fn)
    {
        if (m_control)
            fn();
        else
            m_driver.guarded(fn);
    }

    void clearBindings()
    {
        m_values.assign(size_t(m_names.size()), std::nullopt);
        m_types.assign(size_t(m_names.size()), unknownOid);
        m_formats.assign(size_t(m_names.size()), 0);
    }

    // Parses the statement for the bound types once; a parameter PostgreSQL
    // cannot type from its place (a null, or a text only tested for null) is
    // taken as text.
    // Prepares the text under name for the bound types; gives the types sent
    // (unknown ones taken as text when the server could not place them).
    std::vector<Oid> prepareAs(const QByteArray& name, std::vector<Oid> types, const QByteArray& text = QByteArray())
    {
        const QByteArray& statement = text.isEmpty() ? m_text : text;
        auto attempt = [&] {
            guardedUnlessControl([&] {
                m_driver.countExchange();
                Result r(PQprepare(m_driver.handle(), name.constData(), statement.constData(), int(types.size()), types.data()));
                if (!r.ok())
                    throw m_driver.failure(r.r);
            });
        };
        try {
            attempt();
        } catch (const core::DatabaseError&) {
            bool retry = false;
            for (Oid& t : types)
                if (t == unknownOid) {
                    t = textOid;
                    retry = true;
                }
            if (!retry)
                throw;
            attempt();
        }
        return types;
    }

    // The prepared statement a batch's runs bound with types go to: the
    // statement's own when its types match, else one kept for the batches (a
    // few, the null values of a run changing its types).
    QByteArray batchStatementFor(const std::vector<Oid>& types)
    {
        if (types == m_preparedFor)
            return m_prepared;
        if (const QByteArray kept = keptFor(m_batchPrepared, types); !kept.isEmpty())
            return kept;
        if (m_batchPrepared.size() >= maxBatchStatements)
            return QByteArray();
        const QByteArray name = newStatementName();
        prepareAs(name, types);
        m_batchPrepared.emplace_back(types, name);
        return name;
    }
    static constexpr size_t maxBatchStatements = 8;

    using Kept = std::vector<std::pair<std::vector<Oid>, QByteArray>>; // prepared statements by their types
    static QByteArray keptFor(const Kept& kept, const std::vector<Oid>& types)
    {
        for (const auto& [keptTypes, name] : kept)
            if (keptTypes == types)
                return name;
        return QByteArray();
    }
    QByteArray newStatementName() { return "korva_st" + QByteArray::number(m_driver.nextSerial()); }

    void prepareFor()
    {
        if (!m_prepared.isEmpty() && m_preparedFor == m_types)
            return;
        if (!m_prepared.isEmpty()) {
            m_driver.countExchange();
            PQclear(PQexec(m_driver.handle(), ("DEALLOCATE " + m_prepared).constData()));
            m_prepared.clear();
        }
        const QByteArray name = newStatementName();
        const std::vector<Oid> types = prepareAs(name, m_types);
        m_prepared = name;
        m_preparedFor = m_types;
        // The types the server settled on: a cursor over the text binds the same.
        m_driver.countExchange();
        Result d(PQdescribePrepared(m_driver.handle(), name.constData()));
        if (!d.ok())
            throw m_driver.failure(d.r);
        m_resolved.resize(types.size());
        for (int i = 0; i < int(types.size()); ++i)
            m_resolved[size_t(i)] = PQparamtype(d.r, i);
    }

    void start()
    {
        prepareFor();
        const WireValues wire(m_values);
        PGconn* conn = m_driver.handle();
        // Runs it as prepared and takes the rows at once.
        auto execIt = [&] {
            m_driver.countExchange();
            Result r(PQexecPrepared(conn, m_prepared.constData(), wire.count(), wire.values.data(), wire.lengths.data(), m_formats.data(), 0));
            if (!r.ok())
                throw m_driver.failure(r.r);
            m_page = std::move(r);
        };
        if (!m_reads) {
            guardedUnlessControl(execIt);
            return;
        }
        m_seen = 0;
        if (m_small) {
            // Its last result fit in one page: one round trip and the kept
            // plan (a detail statement reopened for every row of a report).
            if (m_driver.keepsWorkOnFailure())
                m_driver.guarded(execIt);
            else
                execIt();
            m_exhausted = true;
            m_small = PQntuples(m_page.r) < pageRows;
            m_row = -1;
            return;
        }
        m_cursor = "korva_c" + QByteArray::number(m_driver.nextSerial());
        const QByteArray declare = "DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + m_text;
        m_driver.cursorOpening();
        auto declareIt = [&] {
            m_driver.countExchange();
            Result r(PQexecParams(conn, declare.constData(), wire.count(), m_resolved.data(), wire.values.data(), wire.lengths.data(),
                                  m_formats.data(), 0));
            if (!r.ok())
                throw m_driver.failure(r.r);
        };
        try {
            // Inside a transaction of the caller's, a failed read must not take it down.
            if (m_driver.keepsWorkOnFailure())
                m_driver.guarded(declareIt);
            else
                declareIt();
        } catch (...) {
            m_cursor.clear();
            m_driver.cursorOpenFailed();
            throw;
        }
        m_cursorSerial = m_driver.transactionSerial();
        // The rows of an earlier run are gone; its columns come again with the first page.
        m_page = Result();
        m_exhausted = false;
        m_row = -1;
    }

    void fetch()
    {
        if (m_cursor.isEmpty() || m_cursorSerial != m_driver.transactionSerial()) {
            m_ahead = Result();
            throw core::DatabaseError(QStringLiteral("ORA-01002"), QStringLiteral("ORA-01002: fetch out of sequence"));
        }
        if (m_aheadInFlight)
            collect();
        Result r = std::move(m_ahead);
        if (!r.r) {
            m_driver.countExchange();
            r = Result(PQexec(m_driver.handle(), fetchText().constData()));
        }
        if (!r.ok()) {
            const core::DatabaseError error = m_driver.failure(r.r);
            closeCursor();
            throw error;
        }
        m_page = std::move(r);
        m_row = 0;
        m_exhausted = PQntuples(m_page.r) < pageRows;
        // A first page that holds it all: the whole result is known small,
        // whether or not it is read to the end.
        if (m_exhausted && m_seen == 0)
            m_small = true;
        if (!m_exhausted)
            sendAhead();
    }

    QByteArray fetchText() const { return "FETCH FORWARD " + QByteArray::number(pageRows) + " FROM " + m_cursor; }

    // The next page is asked for now, and produced by the server while this
    // one is read; a command of anyone's on the connection collects it first.
    // It runs under a savepoint of its own: when it fails, the transaction
    // and the session's other cursors go on, and the failure is this
    // cursor's, met at the page that needs it, as if asked for then.
    void sendAhead()
    {
        PGconn* conn = m_driver.handle();
        if (PQtransactionStatus(conn) != PQTRANS_INTRANS || PQpipelineStatus(conn) != PQ_PIPELINE_OFF)
            return;
        const QByteArray text = "SAVEPOINT korva_ahead; " + fetchText() + "; RELEASE SAVEPOINT korva_ahead";
        if (!PQsendQuery(conn, text.constData()))
            return; // the page is asked for when it is needed, and meets any failure there
        m_driver.countExchange();
        m_aheadInFlight = true;
        m_driver.sentAhead(this);
    }

    void collect() override
    {
        m_driver.collected(this);
        m_aheadInFlight = false;
        PGconn* conn = m_driver.handle();
        // The page, or the first failure: the savepoint's own results aside.
        Result page;
        while (PGresult* r = PQgetResult(conn)) {
            if (!page.r && PQresultStatus(r) != PGRES_COMMAND_OK)
                page.r = r;
            else
                PQclear(r);
        }
        if (!page.ok() && PQtransactionStatus(conn) == PQTRANS_INERROR)
            m_driver.rollbackTo("korva_ahead");
        m_ahead = std::move(page);
    }

    void closeCursor()
    {
        if (m_aheadInFlight)
            collect();
        m_ahead = Result();
        if (m_cursor.isEmpty())
            return;
        const QByteArray cursor = m_cursor;
        m_cursor.clear();
        if (m_cursorSerial != m_driver.transactionSerial())
            return; // its transaction has ended, and the cursor with it
        if (PQstatus(m_driver.handle()) == CONNECTION_OK && PQtransactionStatus(m_driver.handle()) == PQTRANS_INTRANS) {
            m_driver.countExchange();
            PQclear(PQexec(m_driver.handle(), ("CLOSE " + cursor).constData()));
        }
        m_driver.cursorClosed();
    }

    PgDriver& m_driver;
    QString m_source; // as given, ":NAME" parameters and all
    QByteArray m_text;
    QStringList m_names;
    bool m_reads = false;
    bool m_control = false; // handles the transaction itself: never under a savepoint
    std::vector<std::optional<QByteArray>> m_values;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    QByteArray m_prepared;
    std::vector<Oid> m_preparedFor;
    std::vector<Oid> m_resolved;
    QByteArray m_cursor;
    quint64 m_cursorSerial = 0;
    Result m_page;
    Result m_ahead;              // the next page, asked for before it was needed
    bool m_aheadInFlight = false; // its result not taken in yet
    int m_row = -1;
    bool m_started = false;
    bool m_onRow = false;
    bool m_exhausted = false;
    qint64 m_seen = 0;    // rows of this run
    bool m_small = false; // the last run gave less than a page
    std::vector<Bindings> m_batch;
    Kept m_batchPrepared;
    Kept m_setPrepared; // the batch as one statement, by array types
    bool m_setRefused = false;
};

QString connectMessage(PGconn* conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
}

} // namespace

PgDriver::PgDriver(pg_conn* conn, ErrorMapper mapper) : m_conn(conn), m_mapper(std::move(mapper))
{
    // The server's notices (warnings, hints) are not the user's business.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

PgDriver::~PgDriver()
{
    PQfinish(m_conn);
}

pg_conn* PgDriver::handle() const
{
    if (Pending* pending = m_pending) {
        m_pending = nullptr;
        pending->collect();
    }
    return m_conn;
}

std::unique_ptr<PgDriver> PgDriver::open(const ParamList& params, ErrorMapper mapper)
{
    const PgConnectKeys keys(params);
    PGconn* conn = PQconnectdbParams(keys.keys(), keys.values(), 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString message = connectMessage(conn);
        PQfinish(conn);
        throw pgConnectErrorAsOracle(message, keys.connectTimeout());
    }
    return std::make_unique<PgDriver>(conn, std::move(mapper));
}

bool PgDriver::connectionLost()
{
    if (PQstatus(m_conn) == CONNECTION_OK && !m_pending && PQtransactionStatus(m_conn) != PQTRANS_ACTIVE)
        PQconsumeInput(m_conn);
    return PQstatus(m_conn) == CONNECTION_BAD;
}

std::unique_ptr<PgDriver> PgDriver::reopen() const
{
    PQconninfoOption* options = PQconninfo(m_conn);
    if (!options)
        throw pgConnectErrorAsOracle(QStringLiteral("out of memory"));
    std::vector<const char*> keys, values;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val) {
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    PQconninfoFree(options);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString message = connectMessage(conn);
        PQfinish(conn);
        throw pgConnectErrorAsOracle(message);
    }
    return std::make_unique<PgDriver>(conn, m_mapper);
}

QString PgDriver::name() const
{
    return QStringLiteral("POSTGRES");
}

core::DatabaseError PgDriver::failure(const pg_result* result) const
{
    PgFailure f;
    auto field = [result](int code) {
        const char* v = result ? PQresultErrorField(result, code) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    f.sqlState = field(PG_DIAG_SQLSTATE);
    f.message = field(PG_DIAG_MESSAGE_PRIMARY);
    f.schema = field(PG_DIAG_SCHEMA_NAME);
    f.table = field(PG_DIAG_TABLE_NAME);
    f.column = field(PG_DIAG_COLUMN_NAME);
    f.constraint = field(PG_DIAG_CONSTRAINT_NAME);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        f.sqlState = QStringLiteral("08006");
        if (f.message.isEmpty())
            f.message = connectMessage(m_conn);
    } else if (f.sqlState.isEmpty()) {
        f.sqlState = QStringLiteral("XX000");
        f.message = connectMessage(m_conn);
    }
    return m_mapper ? m_mapper(f) : pgErrorAsOracle(f);
}

void PgDriver::exec(const QString& text)
{
    countExchange();
    Result r(PQexec(handle(), text.toUtf8().constData()));
    if (!r.ok())
        throw failure(r.r);
}

void PgDriver::rollbackTo(const QByteArray& savepoint)
{
    countExchange();
    PQclear(PQexec(handle(), ("ROLLBACK TO SAVEPOINT " + savepoint + "; RELEASE SAVEPOINT " + savepoint).constData()));
}

void PgDriver::guarded(const std::function<void()>& fn)
{
    if (PQtransactionStatus(handle()) != PQTRANS_INTRANS) {
        fn();
        return;
    }
    // Oracle undoes a failed statement alone; PostgreSQL would lose the whole transaction.
    exec(QStringLiteral("SAVEPOINT korva_statement"));
    try {
        fn();
    } catch (...) {
        rollbackTo("korva_statement");
        throw;
    }
    exec(QStringLiteral("RELEASE SAVEPOINT korva_statement"));
}

void PgDriver::cursorOpening()
{
    if (!m_explicit && !m_implicit) {
        exec(QStringLiteral("BEGIN"));
        m_implicit = true;
    }
    ++m_cursors;
}

bool PgDriver::keepsWorkOnFailure() const
{
    return m_explicit || m_runs > 0;
}

void PgDriver::cursorOpenFailed()
{
    --m_cursors;
    if (keepsWorkOnFailure())
        return;
    if (m_cursors == 0) {
        endTransaction("ROLLBACK");
    } else if (PQtransactionStatus(handle()) == PQTRANS_INERROR) {
        // The other cursors went down with the failed one.
        endTransaction("ROLLBACK");
    }
}

void PgDriver::cursorClosed()
{
    if (m_cursors > 0)
        --m_cursors;
    endImplicitIfIdle();
}

void PgDriver::endImplicitIfIdle()
{
    if (m_implicit && !m_explicit && m_cursors == 0 && m_runs == 0)
        endTransaction("COMMIT");
}

void PgDriver::endTransaction(const char* how)
{
    m_explicit = false;
    m_implicit = false;
    m_nested = false;
    m_cursors = 0;
    ++m_serial;
    countExchange();
    Result r(PQexec(handle(), how));
    if (!r.ok())
        throw failure(r.r);
}

std::unique_ptr<DriverStatement> PgDriver::prepare(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw core::DatabaseError(QString(), QStringLiteral("O comando SQL está vazio."));
    return std::make_unique<PgStatement>(*this, text);
}

void PgDriver::run(const QString& text, const std::function<void(DriverStatement&)>& bind)
{
    const QStringList pieces = pg::splitStatements(text);
    // Several statements run inside a transaction (the driver's own when none
    // is open, committed at the end): each fails alone, under its savepoint, so
    // what ran before a failure stays, and a text may open savepoints of its own.
    if (pieces.size() > 1 && !m_explicit && !m_implicit) {
        exec(QStringLiteral("BEGIN"));
        m_implicit = true;
    }
    // A text that opens with a savepoint of its own is undone to it when it fails.
    static const QRegularExpression leading(QStringLiteral("^SAVEPOINT\\s+(\\w+)$"), QRegularExpression::CaseInsensitiveOption);
    const QString savepoint = pieces.isEmpty() ? QString() : leading.match(pieces.first()).captured(1);
    ++m_runs;
    try {
        for (const QString& piece : pieces) {
            PgStatement statement(*this, piece);
            if (bind)
                bind(statement);
            while (statement.step()) {
            }
        }
    } catch (...) {
        --m_runs;
        if (!savepoint.isEmpty() && PQtransactionStatus(handle()) != PQTRANS_IDLE)
            rollbackTo(savepoint.toUtf8());
        endImplicitIfIdle();
        throw;
    }
    --m_runs;
    endImplicitIfIdle();
}

// While the driver's own transaction holds open cursors, an explicit one is a
// savepoint inside it: its commit and rollback then reach only its own work,
// and neither closes the cursors nor undoes what the session wrote before it
// (which commits, as the rest, when the last cursor closes).
void PgDriver::beginTransaction()
{
    if (m_explicit)
        return;
    if (m_implicit) {
        exec(QStringLiteral("SAVEPOINT korva_transaction"));
        m_nested = true;
    } else {
        exec(QStringLiteral("BEGIN"));
    }
    m_explicit = true;
}

void PgDriver::commit()
{
    if (m_nested)
        endNested("RELEASE SAVEPOINT korva_transaction");
    else if (m_explicit)
        endTransaction("COMMIT");
}

void PgDriver::rollback()
{
    if (m_nested)
        endNested("ROLLBACK TO SAVEPOINT korva_transaction; RELEASE SAVEPOINT korva_transaction");
    else if (m_explicit)
        endTransaction("ROLLBACK");
}

void PgDriver::endNested(const char* how)
{
    // The cursors opened before it stay open: no transaction ended.
    m_explicit = false;
    m_nested = false;
    countExchange();
    Result r(PQexec(handle(), how));
    if (!r.ok())
        throw failure(r.r);
    endImplicitIfIdle();
}

bool PgDriver::inTransaction() const
{
    return m_explicit;
}

pg_conn* pgHandle(const Connection& connection)
{
    const auto* driver = dynamic_cast<const PgDriver*>(&connection.driver());
    return driver ? driver->handle() : nullptr;
}

void registerPgDriver(Session& session)
{
    session.registerDriver(QStringLiteral("POSTGRES"), [](const ParamList& params) {
        return std::make_shared<Connection>(PgDriver::open(params));
    });
}

} // namespace db
