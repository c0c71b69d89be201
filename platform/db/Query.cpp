#include "platform/db/Query.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QDate>
#include <optional>
#include <string>
#include <sqlite3.h>

namespace db {

// ---- Param ----------------------------------------------------------------

void Param::setAsInteger(qint64 v)
{
    m_type = ParamType::Integer;
    m_value = core::Any(v);
}

void Param::setAsFloat(double v)
{
    m_type = ParamType::Float;
    m_value = core::Any(v);
}

void Param::setAsString(const QString& v)
{
    m_type = ParamType::Text;
    m_value = core::Any(v);
}

void Param::setAsDate(core::DateTime v)
{
    m_type = ParamType::Date;
    m_value = core::Any(v);
}

void Param::setAsBlob(const QByteArray& v)
{
    m_type = ParamType::Blob;
    m_value = core::Any(v);
}

void Param::setNull(ParamType type)
{
    m_type = type == ParamType::Unknown ? ParamType::Text : type;
    m_value = core::Any::null();
}

void Param::clear()
{
    m_type = ParamType::Unknown;
    m_value = core::Any();
}

// ---- parameter scanning ---------------------------------------------------

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
} // namespace

QStringList parseParamNames(const QString& text)
{
    QStringList names;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Literal or quoted name; a doubled quote stays inside.
            ++i;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && (text.at(i + 1) == QLatin1Char('=') || text.at(i + 1) == QLatin1Char(':'))) {
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            if (j > i + 1) {
                const QString name = text.mid(i + 1, j - i - 1);
                bool seen = false;
                for (const QString& known : names)
                    if (known.compare(name, Qt::CaseInsensitive) == 0)
                        seen = true;
                if (!seen)
                    names << name;
            }
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

// ---- master link ----------------------------------------------------------

class Query::MasterLink : public DataSetObserver {
public:
    MasterLink(Query& detail, DataSet& master) : m_detail(detail), m_master(master) { m_master.addObserver(this); }
    ~MasterLink() override { m_master.removeObserver(this); }

    void dataSetChanged(DataSet&, DataSetEvent event) override
    {
        if (event != DataSetEvent::Opened && event != DataSetEvent::Scrolled)
            return;
        if (!m_detail.active())
            return;
        m_detail.close();
        m_detail.open();
    }

private:
    Query& m_detail;
    DataSet& m_master;
};

// ---- Query ----------------------------------------------------------------

Query::Query() = default;

Query::~Query()
{
    afterClose = nullptr;
    m_masterLink.reset();
    close();
}

void Query::setSql(const QStringList& lines)
{
    close();
    m_lines = lines;
    m_text.clear();
    for (const QString& line : m_lines)
        m_text += line + QStringLiteral("\r\n");
    m_params.clear();
    for (const QString& name : parseParamNames(m_text))
        m_params.emplace_back(name);
}

void Query::setSqlText(const QString& text)
{
    ParamList split;
    split.setText(text);
    setSql(split.lines());
}

void Query::addSql(const QString& line)
{
    QStringList lines = m_lines;
    lines << line;
    // Values bound so far stay with their names.
    const auto kept = m_params;
    setSql(lines);
    setParams(kept);
}

Param* Query::findParam(const QString& name)
{
    // Names are nearly always written alike; the exact match is much cheaper.
    for (Param& p : m_params)
        if (p.name() == name)
            return &p;
    for (Param& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Query::paramByName(const QString& paramName)
{
    if (Param* p = findParam(paramName))
        return *p;
    throw core::Error(QStringLiteral("%1: Parameter '%2' not found").arg(name().isEmpty() ? QStringLiteral("Query") : name(), paramName));
}

void Query::setParams(const std::vector<Param>& params)
{
    for (const Param& kept : params)
        if (Param* p = findParam(kept.name()))
            *p = kept;
}

void Query::setMasterSource(DataSource* source)
{
    m_masterLink.reset();
    m_master = source;
    if (source && source->dataSet())
        m_masterLink = std::make_unique<MasterLink>(*this, *source->dataSet());
}

Database& Query::resolveDatabase()
{
    if (m_database)
        return *m_database;
    Session& session = m_session ? *m_session : Session::defaultSession();
    Database* found = session.findDatabase(m_databaseName);
    if (!found)
        throw core::Error(QStringLiteral("%1: banco de dados '%2' não encontrado").arg(name().isEmpty() ? QStringLiteral("Query") : name(), m_databaseName));
    return *found;
}

void Query::bindFromMaster()
{
    if (!m_master || !m_master->dataSet())
        return;
    DataSet& master = *m_master->dataSet();
    for (Param& p : m_params) {
        Field* f = master.active() ? master.findField(p.name()) : nullptr;
        if (!f || master.isEmpty()) {
            p.setNull(ParamType::Text);
            continue;
        }
        const core::Any v = f->value();
        if (v.isNullOrEmpty()) {
            p.setNull(p.type());
        } else if (f->type() == FieldType::Date || v.kind() == core::Any::Kind::DateTime) {
            p.setAsDate(v.toDateTime());
        } else if (v.isInteger()) {
            p.setAsInteger(v.toInt64());
        } else if (v.isNumber()) {
            p.setAsFloat(v.toDouble());
        } else if (v.kind() == core::Any::Kind::Bytes) {
            p.setAsBlob(v.toBytes());
        } else {
            p.setAsString(v.toText());
        }
    }
}

void Query::bindAll(Connection& connection, sqlite3_stmt* statement)
{
    const int count = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(statement, i);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw + 1);
        Param* p = findParam(name);
        if (!p || !p->isBound())
            throw core::Error(QStringLiteral("No value for parameter '%1'").arg(p ? p->name() : name));
        const core::Any& v = p->value();
        int rc = SQLITE_OK;
        if (v.isNullOrEmpty()) {
            rc = sqlite3_bind_null(statement, i);
        } else {
            switch (p->type()) {
            case ParamType::Integer:
                rc = sqlite3_bind_int64(statement, i, v.toInt64());
                break;
            case ParamType::Float:
                rc = sqlite3_bind_double(statement, i, v.toDouble());
                break;
            case ParamType::Date: {
                const QByteArray iso = v.toDateTime().toIso().toUtf8();
                rc = sqlite3_bind_text(statement, i, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
                break;
            }
            case ParamType::Blob: {
                const QByteArray bytes = v.toBytes();
                rc = sqlite3_bind_blob(statement, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // The server speaks Oracle: an empty text is null.
                const QString s = v.toText();
                if (s.isEmpty()) {
                    rc = sqlite3_bind_null(statement, i);
                } else {
                    const QByteArray utf8 = s.toUtf8();
                    rc = sqlite3_bind_text(statement, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                }
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw connection.lastError(rc);
    }
}

namespace {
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
    const qint64 ms = (qint64(hour) * 3600 + minute * 60 + second) * 1000;
    return core::DateTime(static_cast<double>(epoch.daysTo(date)) + static_cast<double>(ms) / 86400000.0);
}

core::Any readColumn(sqlite3_stmt* statement, int column, FieldType type)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return core::Any::null();
    case SQLITE_INTEGER: {
        // Oracle numbers arrive as floating point, as the access layer gives
        // them, unless a double cannot hold the whole number exactly.
        const qint64 v = sqlite3_column_int64(statement, column);
        constexpr qint64 exactInDouble = qint64(1) << 53;
        if (v > exactInDouble || v < -exactInDouble)
            return core::Any(v);
        return core::Any(double(v));
    }
    case SQLITE_FLOAT:
        return core::Any(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return core::Any(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default: {
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        if (type == FieldType::Date || (type == FieldType::Unknown && looksLikeIsoDateTime(text, size))) {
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
} // namespace

std::vector<DataSet::Column> Query::openSource()
{
    bindFromMaster();
    Database& database = resolveDatabase();
    Connection& connection = database.connection();
    QHash<QString, ParamType> types;
    for (const Param& p : m_params)
        types.insert(p.name().toUpper(), p.type());
    // An unchanged text with unchanged parameter types translates to the same
    // SQLite text, whose prepared statement the connection keeps between
    // openings: a detail reopened for every master row is prepared once.
    QString translated = connection.translate(m_text, types);
    sqlite3_stmt* statement = connection.takeStatement(translated);
    try {
        bindAll(connection, statement);
    } catch (...) {
        connection.giveBack(translated, statement);
        throw;
    }
    // The first step runs the statement; its failure is the opening's failure.
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        auto error = connection.lastError(rc);
        sqlite3_finalize(statement);
        throw error;
    }
    m_statement = statement;
    m_statementText = std::move(translated);
    m_connection = &connection;
    m_openOn = &database;
    m_pendingFirst = true;
    m_pendingRc = rc;
    database.attach(this);

    std::vector<Column> columns;
    const int count = sqlite3_column_count(statement);
    m_columnTypes.assign(size_t(count), FieldType::Unknown);
    for (int i = 0; i < count; ++i) {
        FieldType type = typeFromDeclared(sqlite3_column_decltype(statement, i));
        if (type == FieldType::Unknown && rc == SQLITE_ROW) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                type = FieldType::Float;
                break;
            case SQLITE_BLOB:
                type = FieldType::Blob;
                break;
            case SQLITE_TEXT:
                type = looksLikeIsoDateTime(sqlite3_column_text(statement, i), sqlite3_column_bytes(statement, i))
                           ? FieldType::Date
                           : FieldType::Text;
                break;
            default:
                break;
            }
        }
        m_columnTypes[size_t(i)] = type;
        columns.push_back({QString::fromUtf8(sqlite3_column_name(statement, i)), type});
    }
    return columns;
}

bool Query::fetchSource(std::vector<core::Any>& row)
{
    if (!m_statement)
        return false;
    int rc;
    if (m_pendingFirst) {
        m_pendingFirst = false;
        rc = m_pendingRc;
    } else {
        rc = sqlite3_step(m_statement);
    }
    if (rc == SQLITE_DONE) {
        // Reset at once: the read ends with the last row, not with close().
        release();
        return false;
    }
    if (rc != SQLITE_ROW) {
        auto error = m_connection->lastError(rc);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw error;
    }
    const int count = int(m_columnTypes.size());
    row.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        row[size_t(i)] = readColumn(m_statement, i, m_columnTypes[size_t(i)]);
    return true;
}

void Query::release()
{
    if (m_statement) {
        m_connection->giveBack(m_statementText, m_statement);
        m_statement = nullptr;
    }
}

void Query::closeSource()
{
    release();
    if (m_openOn) {
        m_openOn->detach(this);
        m_openOn = nullptr;
    }
    m_connection = nullptr;
}

void Query::execSQL()
{
    close();
    bindFromMaster();
    Database& database = resolveDatabase();
    Connection& connection = database.connection();
    QHash<QString, ParamType> types;
    for (const Param& p : m_params)
        types.insert(p.name().toUpper(), p.type());
    const QByteArray utf8 = connection.translate(m_text, types).toUtf8();
    // A translated block may hold several statements; run them in order.
    const char* cursor = utf8.constData();
    const char* end = cursor + utf8.size();
    while (cursor < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(connection.handle(), cursor, int(end - cursor), &statement, &tail);
        if (rc != SQLITE_OK) {
            auto error = connection.lastError(rc);
            sqlite3_finalize(statement);
            throw error;
        }
        cursor = tail ? tail : end;
        if (!statement)
            continue; // only blanks or comments were left
        try {
            bindAll(connection, statement);
        } catch (...) {
            sqlite3_finalize(statement);
            throw;
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            auto error = connection.lastError(rc);
            sqlite3_finalize(statement);
            throw error;
        }
        sqlite3_finalize(statement);
    }
}

} // namespace db
