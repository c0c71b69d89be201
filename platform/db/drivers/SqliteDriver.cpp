/*
 * Runs SQL on a SQLite database and converts values between SQLite's storage and the core types.
 * SqliteDriver holds the connection, prepares statements and turns return codes into errors; a
 * SqliteStatement owns one prepared statement and refers back to its driver for those errors, so
 * the driver must outlive it. A statement is used in a fixed round: bind, step, read while step
 * returns true, then reset before it is bound again. Dates are stored as ISO text, so reading has
 * to recognise them by declared type or by shape. The last functions connect the driver to a
 * Session and give other code the raw handle.
 */
#include "platform/db/drivers/SqliteDriver.h"

#include "platform/db/Connection.h"
#include "platform/db/Params.h"
#include "platform/db/Session.h"
#include "platform/db/drivers/BoundText.h"
#include "platform/db/drivers/SqliteErrors.h"

#include <QDate>
#include <optional>
#include <string>
#include <sqlite3.h>

namespace db {

namespace {

// Looks for fragments of the declared type, and the first group that matches wins: "TIMESTAMP" is
// a date, "VARCHAR2(20)" text, "NUMBER(10,2)" a float. An expression has no declared type, SQLite
// gives null for it and the result is Unknown.
FieldType typeFromDeclared(const char* declared)
{
    if (!declared)
        return FieldType::Unknown;
    // Runs for every column at every opening: plain bytes, no text objects.
    std::string d(declared);
    for (char& c : d)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    auto has = [&d](const char* part) { return d.find(part) != std::string::npos; };
    if (has("DATE") || has("TIME"))
        return FieldType::Date;
    if (has("CHAR") || has("TEXT") || has("CLOB"))
        return FieldType::Text;
    if (has("BLOB") || has("RAW"))
        return FieldType::Blob;
    if (has("INT") || has("NUM") || has("REAL") || has("FLOA") || has("DOUB") || has("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

bool looksLikeIsoDateTime(const unsigned char* text, int size)
{
    // Exactly "YYYY-MM-DD HH:MM:SS": what the server writes for a date.
    if (size != 19)
        return false;
    // A "d" stands for any digit, other characters for themselves. Only the shape is tested, so
    // month 13 passes here and is refused by isoDateTime.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        const char c = char(text[i]);
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i])
            return false;
    }
    return true;
}

// The date of text of exactly the stored form, read straight from its digits
// (every date of a report passes here); none when it names no real date.
std::optional<core::DateTime> isoDateTime(const unsigned char* text)
{
    // Does no checking of its own: the text must already have passed looksLikeIsoDateTime, or
    // characters that are not digits would yield a meaningless number.
    auto number = [text](int at, int digits) {
        int n = 0;
        for (int i = 0; i < digits; ++i)
            n = n * 10 + (text[at + i] - '0');
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The same arithmetic as core::DateTime::fromIso, so the value is the same to the bit.
    static const QDate epoch(1899, 12, 30);
    // The day count from the epoch is the whole part and the time of day the fraction: 1900-01-01
    // 12:00:00 is 2 days and 43200000 ms, which gives 2.5.
    const qint64 ms = (qint64(hour) * 3600 + minute * 60 + second) * 1000;
    return core::DateTime(static_cast<double>(epoch.daysTo(date)) + static_cast<double>(ms) / 86400000.0);
}

// The storage class of this very value picks the conversion, since SQLite lets rows of one column
// differ; the column's type matters only for text.
core::Any readColumn(sqlite3_stmt* statement, int column, FieldType type)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return core::Any::null();
    case SQLITE_INTEGER: {
        // Oracle numbers arrive as floating point, as the access layer gives
        // them, unless a double cannot hold the whole number exactly.
        const qint64 v = sqlite3_column_int64(statement, column);
        // 2^53 is 9007199254740992. The next whole number, ending in 993, has no double of its own
        // and would be rounded, so from there on the integer itself is kept.
        constexpr qint64 exactInDouble = qint64(1) << 53;
        if (v > exactInDouble || v < -exactInDouble)
            return core::Any(v);
        return core::Any(double(v));
    }
    case SQLITE_FLOAT:
        return core::Any(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        // The bytes are copied into the QByteArray because SQLite's pointer lasts only until the
        // statement moves on.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return core::Any(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default: {
        // The text is fetched before its size: fetching may convert the value, and the size must
        // be that of the UTF-8 form.
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        // A column declared as text keeps a date-like value as a string; only a declared date, or
        // an undeclared column with the exact shape, is converted.
        if (type == FieldType::Date || (type == FieldType::Unknown && looksLikeIsoDateTime(text, size))) {
            // The quick path for the usual form. Other forms, and dates it refuses, go on to
            // fromIso, and if that fails too the value is returned as text rather than lost.
            if (looksLikeIsoDateTime(text, size))
                if (const auto dt = isoDateTime(text))
                    return core::Any(*dt);
            core::DateTime dt;
            if (core::DateTime::fromIso(QString::fromUtf8(reinterpret_cast<const char*>(text), size), dt))
                return core::Any(dt);
        }
        return core::Any(QString::fromUtf8(reinterpret_cast<const char*>(text), size));
    }
    }
}

// Owns the prepared statement and finalizes it when destroyed. Indexes are counted from 0 here, as
// the interface has them, while SQLite numbers parameters from 1, hence the "+ 1" in each bind.
class SqliteStatement final : public DriverStatement {
public:
    SqliteStatement(const SqliteDriver& driver, sqlite3_stmt* statement) : m_driver(driver), m_statement(statement)
    {
        // Kept statements open many times: their names are read once.
        const int count = sqlite3_bind_parameter_count(statement);
        m_names.reserve(size_t(count));
        for (int i = 1; i <= count; ++i) {
            // The first character is the marker (":", "@" or "$") and is dropped; a bare "?" has
            // no name and gets an empty one, which keeps the positions aligned.
            const char* raw = sqlite3_bind_parameter_name(statement, i);
            m_names.push_back(raw ? QString::fromUtf8(raw + 1) : QString());
        }
    }

    ~SqliteStatement() override { sqlite3_finalize(m_statement); }

    int parameterCount() const override { return int(m_names.size()); }
    QString parameterName(int index) const override { return m_names.at(size_t(index)); }

    void bindNull(int index) override { check(sqlite3_bind_null(m_statement, index + 1)); }
    void bindInteger(int index, qint64 value) override { check(sqlite3_bind_int64(m_statement, index + 1, value)); }
    void bindFloat(int index, double value) override { check(sqlite3_bind_double(m_statement, index + 1, value)); }

    void bindText(int index, const QString& value) override
    {
        refuseNulCharacter(value);
        // The server speaks Oracle: an empty text is null.
        if (value.isEmpty()) {
            bindNull(index);
            return;
        }
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone when this method returns,
        // long before the statement is stepped.
        check(sqlite3_bind_text(m_statement, index + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }

    void bindDate(int index, core::DateTime value) override
    {
        // Dates are stored as their ISO text, which sorts and compares as dates do.
        const QByteArray iso = value.toIso().toUtf8();
        check(sqlite3_bind_text(m_statement, index + 1, iso.constData(), int(iso.size()), SQLITE_TRANSIENT));
    }

    void bindBlob(int index, const QByteArray& value) override
    {
        check(sqlite3_bind_blob(m_statement, index + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT));
    }

    bool step() override
    {
        const int rc = sqlite3_step(m_statement);
        // Set before the error test, so a failed step also leaves the statement marked as not
        // being on a row.
        m_onRow = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return m_onRow;
        throw m_driver.lastError(rc);
    }

    int columnCount() const override { return sqlite3_column_count(m_statement); }
    QString columnName(int column) const override { return QString::fromUtf8(sqlite3_column_name(m_statement, column)); }

    // The declared type comes first. Without one, the current row's value is looked at, which is
    // possible only after step has returned true; before that, and for a null value, the answer is
    // Unknown.
    FieldType columnType(int column) const override
    {
        const FieldType declared = typeFromDeclared(sqlite3_column_decltype(m_statement, column));
        if (declared != FieldType::Unknown || !m_onRow)
            return declared;
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return FieldType::Float;
        case SQLITE_BLOB:
            return FieldType::Blob;
        case SQLITE_TEXT:
            return looksLikeIsoDateTime(sqlite3_column_text(m_statement, column), sqlite3_column_bytes(m_statement, column))
                       ? FieldType::Date
                       : FieldType::Text;
        default:
            return FieldType::Unknown;
        }
    }

    void readRow(std::vector<core::Any>& row, const std::vector<FieldType>& types) const override
    {
        // The number of types decides how many columns are read, so types must not be longer than
        // the result's column count.
        const int count = int(types.size());
        row.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            row[size_t(i)] = readColumn(m_statement, i, types[size_t(i)]);
    }

    void reset() override
    {
        m_onRow = false;
        // The return code is ignored because it only repeats the failure of the last step, which
        // has already been thrown.
        sqlite3_reset(m_statement);
        // Resetting leaves the bound values in place; without this call a parameter not bound in
        // the next round would keep its old value.
        sqlite3_clear_bindings(m_statement);
    }

private:
    void check(int rc) const
    {
        // Must follow the SQLite call directly, as lastError reads the connection's latest
        // message.
        if (rc != SQLITE_OK)
            throw m_driver.lastError(rc);
    }

    const SqliteDriver& m_driver;
    sqlite3_stmt* m_statement;
    // Guards columnType from asking for a value when there is no current row.
    bool m_onRow = false;
    std::vector<QString> m_names;
};

} // namespace

// Takes over the handle: the destructor closes it, through closer if one is given.
SqliteDriver::SqliteDriver(sqlite3* handle, ErrorMapper mapper, Closer closer)
    : m_handle(handle), m_mapper(std::move(mapper)), m_closer(std::move(closer))
{
}

SqliteDriver::~SqliteDriver()
{
    if (!m_handle)
        return;
    // A given closer replaces SQLite's own closing altogether. The v2 call used otherwise puts off
    // the real closing until leftover statements are finalized.
    if (m_closer)
        m_closer(m_handle);
    else
        sqlite3_close_v2(m_handle);
}

std::unique_ptr<SqliteDriver> SqliteDriver::open(const ParamList& params, ErrorMapper mapper)
{
    // SQLite would accept an empty name and open a temporary database, so a missing parameter is
    // refused here.
    const QString name = params.value(QStringLiteral("DATABASE NAME"));
    if (name.isEmpty())
        throw core::DatabaseError(QStringLiteral("ORA-12162"), QStringLiteral("ORA-12162: TNS:net service name is incorrectly specified"));
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Built before the result is checked, since SQLite usually hands back a handle even when
    // opening fails. The driver can then read the message from it and closes it as the exception
    // leaves.
    auto driver = std::make_unique<SqliteDriver>(handle, std::move(mapper));
    if (rc != SQLITE_OK)
        throw driver->lastError(rc);
    return driver;
}

// The message belongs to the connection's most recent call, so this must run before another SQLite
// call replaces it. Without a handle, the general text for the code is used; without a mapper,
// code 19 becomes "SQLITE-19".
core::DatabaseError SqliteDriver::lastError(int sqliteCode) const
{
    const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString::fromUtf8(sqlite3_errstr(sqliteCode));
    if (m_mapper)
        return m_mapper(sqliteCode, message);
    return core::DatabaseError(QStringLiteral("SQLITE-%1").arg(sqliteCode), message);
}

QString SqliteDriver::name() const
{
    return QStringLiteral("SQLITE");
}

std::unique_ptr<DriverStatement> SqliteDriver::prepare(const QString& text)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = text.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused. Only the first
    // statement of the text is compiled; run is the one that handles several.
    const int rc = sqlite3_prepare_v3(m_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        // The error is taken before finalizing, which may change the connection's message.
        auto failure = lastError(rc);
        sqlite3_finalize(statement);
        throw failure;
    }
    // Blank text or a lone comment compiles without error but yields no statement.
    if (!statement)
        throw core::DatabaseError(QString(), QStringLiteral("O comando SQL está vazio."));
    return std::make_unique<SqliteStatement>(*this, statement);
}

// Compiles each statement only after the previous one has run, so a later one can use a table that
// an earlier one created. A failure throws at once and leaves the rest of the text unexecuted.
void SqliteDriver::run(const QString& text, const std::function<void(DriverStatement&)>& bind)
{
    const QByteArray utf8 = text.toUtf8();
    const char* cursor = utf8.constData();
    const char* end = cursor + utf8.size();
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_handle, cursor, int(end - cursor), &raw, &tail);
        if (rc != SQLITE_OK) {
            auto failure = lastError(rc);
            sqlite3_finalize(raw);
            throw failure;
        }
        // tail points just past the statement that was compiled, so the next round starts there.
        cursor = tail ? tail : end;
        if (!raw)
            continue; // only blanks or comments were left
        // Finalized at the end of each round, even when bind or step throws.
        SqliteStatement statement(*this, raw);
        // Called once for each statement, so bind has to look at the parameters of the one it is
        // given.
        if (bind)
            bind(statement);
        // Rows are discarded, but stepping to the end is what carries the statement through.
        while (statement.step()) {
        }
    }
}

void SqliteDriver::exec(const char* sql)
{
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw lastError(rc);
}

void SqliteDriver::beginTransaction()
{
    exec("BEGIN");
}

void SqliteDriver::commit()
{
    exec("COMMIT");
}

void SqliteDriver::rollback()
{
    exec("ROLLBACK");
}

bool SqliteDriver::inTransaction() const
{
    // SQLite leaves autocommit mode from BEGIN until COMMIT or ROLLBACK. Asking it, rather than
    // keeping a flag, stays right when a transaction was opened through run or was rolled back by
    // SQLite itself.
    return sqlite3_get_autocommit(m_handle) == 0;
}

// Null when the connection uses another driver. The handle remains the driver's, so the caller
// must not close it.
sqlite3* sqliteHandle(const Connection& connection)
{
    const auto* driver = dynamic_cast<const SqliteDriver*>(&connection.driver());
    return driver ? driver->handle() : nullptr;
}

void registerSqliteDriver(Session& session)
{
    // The mapper is passed into open, so even a failure to open the database is reported with it.
    session.registerDriver(QStringLiteral("SQLITE"), [](const ParamList& params) {
        return std::make_shared<Connection>(SqliteDriver::open(params, sqliteErrorAsOracle));
    });
}

} // namespace db
