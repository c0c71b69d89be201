#include "platform/db/Query.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"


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
    m_types.clear();
    for (const QString& name : parseParamNames(m_text)) {
        m_params.emplace_back(name);
        m_types.insert(name.toUpper(), ParamType::Unknown);
    }
    m_typesSeen.assign(m_params.size(), ParamType::Unknown);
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

const QHash<QString, ParamType>& Query::paramTypes()
{
    // Only a type bound since the last opening changes the map; names were
    // put in upper case once, with the statement.
    for (size_t i = 0; i < m_params.size(); ++i) {
        const ParamType type = m_params[i].type();
        if (type != m_typesSeen[i]) {
            m_types.insert(m_params[i].name().toUpper(), type);
            m_typesSeen[i] = type;
        }
    }
    return m_types;
}

void Query::bindAll(DriverStatement& statement)
{
    const int count = statement.parameterCount();
    for (int i = 0; i < count; ++i) {
        const QString name = statement.parameterName(i);
        if (name.isEmpty())
            continue;
        Param* p = findParam(name);
        if (!p || !p->isBound())
            throw core::Error(QStringLiteral("No value for parameter '%1'").arg(p ? p->name() : name));
        const core::Any& v = p->value();
        if (v.isNullOrEmpty()) {
            statement.bindNull(i);
            continue;
        }
        switch (p->type()) {
        case ParamType::Integer:
            statement.bindInteger(i, v.toInt64());
            break;
        case ParamType::Float:
            statement.bindFloat(i, v.toDouble());
            break;
        case ParamType::Date:
            statement.bindDate(i, v.toDateTime());
            break;
        case ParamType::Blob:
            statement.bindBlob(i, v.toBytes());
            break;
        default:
            statement.bindText(i, v.toText());
            break;
        }
    }
}

std::vector<DataSet::Column> Query::openSource()
{
    bindFromMaster();
    Database& database = resolveDatabase();
    Connection& connection = database.connection();
    // An unchanged text with unchanged parameter types translates to the same
    // driver text, whose prepared statement the connection keeps between
    // openings: a detail reopened for every master row is prepared once.
    QString translated = connection.translate(m_text, paramTypes());
    std::unique_ptr<DriverStatement> statement = connection.takeStatement(translated);
    try {
        bindAll(*statement);
    } catch (...) {
        connection.giveBack(translated, std::move(statement));
        throw;
    }
    // The first step runs the statement; its failure is the opening's failure
    // (the statement is dropped, not kept).
    const bool onRow = statement->step();
    const int count = statement->columnCount();
    std::vector<Column> columns;
    columns.reserve(size_t(count));
    m_columnTypes.assign(size_t(count), FieldType::Unknown);
    for (int i = 0; i < count; ++i) {
        const FieldType type = statement->columnType(i);
        m_columnTypes[size_t(i)] = type;
        columns.push_back({statement->columnName(i), type});
    }
    m_statement = std::move(statement);
    m_statementText = std::move(translated);
    m_connection = &connection;
    m_openOn = &database;
    m_pendingFirst = true;
    m_pendingRow = onRow;
    database.attach(this);
    return columns;
}

bool Query::fetchSource(std::vector<core::Any>& row)
{
    if (!m_statement)
        return false;
    bool onRow;
    if (m_pendingFirst) {
        m_pendingFirst = false;
        onRow = m_pendingRow;
    } else {
        try {
            onRow = m_statement->step();
        } catch (...) {
            m_statement.reset();
            throw;
        }
    }
    if (!onRow) {
        // Reset at once: the read ends with the last row, not with close().
        release();
        return false;
    }
    m_statement->readRow(row, m_columnTypes);
    return true;
}

void Query::release()
{
    if (m_statement)
        m_connection->giveBack(m_statementText, std::move(m_statement));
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
    // A translated block may hold several statements: the driver runs them in order.
    connection.driver().run(connection.translate(m_text, paramTypes()), [this](DriverStatement& statement) { bindAll(statement); });
}

} // namespace db
