/*
 * Runs a statement with named parameters and serves its rows as a data set, or just runs it
 * through execSQL. Setting the text scans out the parameter names; opening fills them from the
 * master, if any, translates the text, then binds and steps a prepared statement, whose rows
 * fetchSource hands out. With a prefetch source, the openings its next rows will need run in one
 * batch. Their results wait in a window that later openings take from and release() returns to,
 * until the connection, text, change serial or source row no longer fits.
 */
#include "platform/db/Query.h"

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QSet>
#include <algorithm>
#include <map>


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
    // A null asked for without a type becomes Text, so this method does not leave the type
    // Unknown.
    m_type = type == ParamType::Unknown ? ParamType::Text : type;
    m_value = core::Any::null();
}

void Param::clear()
{
    // Unlike setNull, this forgets the type too.
    m_type = ParamType::Unknown;
    m_value = core::Any();
}

// ---- parameter scanning ---------------------------------------------------

namespace {
bool isNameChar(QChar c)
{
    // QChar's letter and digit tests are Unicode ones, so accented names are read whole.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
} // namespace

QStringList parseParamNames(const QString& text)
{
    // One pass from left to right that skips quoted text and comments, where a colon starts no
    // parameter. For A = :ID AND B = ':X' AND C = :id the result is just ID: :X lies in a literal,
    // and :id repeats the first name in other letters.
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
            // Steps over the closing quote. When the text ends inside the quotes, i becomes n + 1
            // and the outer loop still stops.
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            // The search starts after the opening pair, so its star cannot also serve as the end.
            // A comment left open takes in the rest of the text.
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            // An assignment (:=) or a double colon is stepped over whole; otherwise its second
            // character would be looked at afresh, and a name right after :: would count as a
            // parameter.
            if (i + 1 < n && (text.at(i + 1) == QLatin1Char('=') || text.at(i + 1) == QLatin1Char(':'))) {
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            // A colon with no name after it adds nothing, and j = i + 1 still moves the scan on.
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

// ---- values from a data set's fields -------------------------------------

namespace {
// A parameter takes a field's value, typed as the field's value is.
void takeFieldValue(Param& p, const core::Any& v, FieldType fieldType)
{
    // The parameter keeps the type it had, so a null in one row does not change the types the
    // statement is translated with; an Unknown type becomes Text.
    if (v.isNullOrEmpty()) {
        p.setNull(p.type());
    } else if (fieldType == FieldType::Date || v.kind() == core::Any::Kind::DateTime) {
        // Tried ahead of the number tests, so a Date field binds as a date whatever kind its value
        // is held in.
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

// The parameters as the binding hands them to the driver: each one's type and
// the value bindParams gives (null for null or empty). Equal keys bind alike.
QByteArray bindingKey(const std::vector<Param>& params)
{
    QByteArray key;
    auto add = [&key](const char* data, qsizetype size) {
        // The length in front keeps neighbouring values apart: the texts 1 and 23 would otherwise
        // run together into the same bytes as 12 and 3.
        key += QByteArray::number(size);
        key += ':';
        key.append(data, size);
    };
    for (const Param& p : params) {
        // The type is part of the key, as 'A' plus its enum position: a null Integer gives BN and
        // a null Text gives DN, which count as different bindings.
        key += char('A' + int(p.type()));
        const core::Any& v = p.value();
        if (!p.isBound() || v.isNullOrEmpty()) {
            key += 'N';
            continue;
        }
        switch (p.type()) {
        case ParamType::Integer: {
            const qint64 i = v.toInt64();
            add(reinterpret_cast<const char*>(&i), sizeof i);
            break;
        }
        case ParamType::Float: {
            const double d = v.toDouble();
            // Compared by its bytes, not as a number: 0.0 and -0.0 give different keys, which
            // costs one more run but cannot mix up results.
            add(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case ParamType::Date: {
            const double d = v.toDateTime().days();
            add(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case ParamType::Blob: {
            const QByteArray b = v.toBytes();
            add(b.constData(), b.size());
            break;
        }
        default: {
            const QString t = v.toText();
            // The size is in bytes, two for each UTF-16 unit, so the text AB is written with
            // length 4.
            add(reinterpret_cast<const char*>(t.constData()), t.size() * qsizetype(sizeof(QChar)));
            break;
        }
        }
    }
    return key;
}
} // namespace

// ---- master link ----------------------------------------------------------

class Query::MasterLink : public DataSetObserver {
public:
    // Observes the master for as long as the link lives. The destructor calls the master again, so
    // the master must still exist when the link goes.
    MasterLink(Query& detail, DataSet& master) : m_detail(detail), m_master(master) { m_master.addObserver(this); }
    ~MasterLink() override { m_master.removeObserver(this); }

    void dataSetChanged(DataSet&, DataSetEvent event) override
    {
        // Closing the master or editing its row leaves the detail's rows as they are.
        if (event != DataSetEvent::Opened && event != DataSetEvent::Scrolled)
            return;
        // Run again when read, not now: a detail nobody reads on this row
        // (a band that does not print) runs nothing.
        m_detail.refreshWhenRead();
    }

private:
    Query& m_detail;
    DataSet& m_master;
};

// ---- read-ahead -----------------------------------------------------------

// Results of openings run ahead of time, for one driver text, one state of
// the connection and one window of the source's rows.
struct Query::Prefetched {
    // These members say what the results were run for; takePrefetched checks them at each opening
    // before it serves anything.
    Connection* connection = nullptr;
    QString driverText;
    quint64 changeSerial = 0;
    DataSet* source = nullptr;
    int from = 0; // the source rows the window covers: [from, to)
    int to = 0;
    // By binding key; null while its statement is being read, or when the
    // run was not made.
    std::map<QByteArray, std::unique_ptr<DriverStatement>> results;
};

class Query::PrefetchLink : public DataSetObserver {
public:
    PrefetchLink(Query& query, DataSet& source) : m_query(query), m_source(source) { m_source.addObserver(this); }
    ~PrefetchLink() override { m_source.removeObserver(this); }

    // Scrolling needs no action here, since takePrefetched compares the source's row with the
    // window.
    void dataSetChanged(DataSet&, DataSetEvent event) override
    {
        // Its rows are gone: so is what was read for them.
        if (event == DataSetEvent::Closed)
            m_query.dropPrefetched();
    }

private:
    Query& m_query;
    DataSet& m_source;
};

// ---- Query ----------------------------------------------------------------

Query::Query() = default;

Query::~Query()
{
    // Order matters. The handler goes first so that it is not called with a query being destroyed,
    // and the links go next so that no data set calls back. The close has to happen here, as the
    // base destructor can no longer reach this class's closeSource. The window goes last because
    // closing may put a statement back into it.
    afterClose = nullptr;
    m_masterLink.reset();
    m_prefetchLink.reset();
    close();
    dropPrefetched();
}

void Query::setPrefetchSource(DataSource* source)
{
    // The old link and window belong to the old source. The new link watches the data set that the
    // source holds at this moment.
    m_prefetchLink.reset();
    dropPrefetched();
    m_prefetchSource = source;
    if (source && source->dataSet())
        m_prefetchLink = std::make_unique<PrefetchLink>(*this, *source->dataSet());
}

void Query::dropPrefetched()
{
    // A statement now serving this query is not in the window, as takePrefetched moved it out, so
    // its read goes on; release() then finds no window and lets it go.
    m_prefetched.reset();
}

std::unique_ptr<DriverStatement> Query::takePrefetched(Connection& connection, const QString& driverText)
{
    if (!m_prefetched)
        return nullptr;
    Prefetched& p = *m_prefetched;
    DataSet* source = m_prefetchSource ? m_prefetchSource->dataSet() : nullptr;
    // The null test on source comes before its use. With a window of [10, 15), row 14 can be
    // served, while row 15 or a step back to row 9 drops the window.
    const bool valid = p.connection == &connection && p.changeSerial == connection.changeSerial() && p.driverText == driverText
        && source == p.source && source && source->active() && source->recNo() >= p.from && source->recNo() < p.to;
    if (!valid) {
        dropPrefetched();
        return nullptr;
    }
    const QByteArray key = bindingKey(m_params);
    auto it = p.results.find(key);
    // A missing or null result leaves the window in place: just this opening has to run by itself.
    if (it == p.results.end() || !it->second)
        return nullptr;
    // Kept because the parameters may be given new values while the rows are being read; release()
    // needs the key the result was taken under.
    m_servedKey = key;
    // The entry stays in the map with a null pointer, which marks the result as lent out.
    return std::move(it->second);
}

void Query::prefetchFor(Connection& connection, const QString& driverText, DriverStatement& statement)
{
    // Any old window goes before the early returns below, so after a return without a batch the
    // caller finds nothing to take.
    dropPrefetched();
    DataSet* source = m_prefetchSource ? m_prefetchSource->dataSet() : nullptr;
    if (!source || !source->active() || source->isEmpty())
        return;
    const int from = source->recNo();
    const int rows = source->readAhead(m_prefetchWindow);
    // The parameters the source's next rows will bring, each distinct tuple
    // once, but for this opening's own. A tuple bound with other types would
    // translate to another text: it waits for its own opening.
    const QByteArray own = bindingKey(m_params);
    // Starting with this opening's own key keeps rows that repeat it out of the batch. If the next
    // five rows bring 7, 7, 8, 9 and 8 and this opening is for 7, the runs are 7, 8 and 9.
    QSet<QByteArray> seen{own};
    std::vector<QByteArray> keys;
    std::vector<std::vector<Param>> upcoming;
    const bool master = m_master && m_master->dataSet() == source;
    std::vector<int> fields(m_params.size(), -1);
    // Looked up once for all rows; -1 marks a parameter that the source has no field for.
    for (size_t i = 0; i < m_params.size(); ++i)
        fields[i] = source->fieldIndex(m_params[i].name());
    std::vector<Param> next = m_params;
    for (int row = from; row < from + rows; ++row) {
        bool sameTypes = true;
        for (size_t i = 0; i < next.size(); ++i) {
            // Starts again from this opening's parameter, so nothing carries over from the row
            // before. Without a field, the value stays as it is, unless the source is also the
            // master.
            next[i] = m_params[i];
            if (fields[i] >= 0)
                takeFieldValue(next[i], source->valueAt(row, fields[i]), source->field(fields[i]).type());
            else if (master)
                next[i].setNull(ParamType::Text); // as bindFromMaster leaves it
            sameTypes = sameTypes && next[i].type() == m_params[i].type();
        }
        if (!sameTypes)
            continue;
        QByteArray key = bindingKey(next);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        keys.push_back(std::move(key));
        upcoming.push_back(next);
    }
    // Nothing else to run: this opening runs alone, as ever.
    if (upcoming.empty())
        return;
    // Keys and runs must stay in step, as results are matched to keys by position: this opening's
    // own run is added first, so its key goes in front.
    keys.insert(keys.begin(), own);
    bindAll(statement);
    statement.addToBatch();
    for (const std::vector<Param>& params : upcoming) {
        // addToBatch cleared the bindings of the run before, so each run is bound in full.
        bindParams(statement, params);
        statement.addToBatch();
    }
    std::vector<std::unique_ptr<DriverStatement>> results = statement.runBatch();
    auto window = std::make_unique<Prefetched>();
    window->connection = &connection;
    window->driverText = driverText;
    // Read after the batch has run, so just a later move of the serial makes the window stale.
    window->changeSerial = connection.changeSerial();
    window->source = source;
    window->from = from;
    // Covers at least the current row, even when readAhead gives 0, so this opening can take its
    // own result. From row 10 with five rows held, the window ends before row 15.
    window->to = from + std::max(rows, 1);
    // Runs that the driver did not make are left out, and their openings run by themselves. A
    // failed run is kept and raises when its own opening steps it.
    for (size_t i = 0; i < keys.size() && i < results.size(); ++i)
        if (results[i])
            window->results.emplace(keys[i], std::move(results[i]));
    m_prefetched = std::move(window);
}

void Query::setSql(const QStringList& lines)
{
    // The rows and the window belong to the old text, so both go before it is replaced.
    close();
    dropPrefetched();
    m_lines = lines;
    m_text.clear();
    for (const QString& line : m_lines)
        m_text += line + QStringLiteral("\r\n");
    // Values bound to the old statement are lost here, even for names that appear again; addSql
    // saves and restores them for that reason.
    m_params.clear();
    m_types.clear();
    for (const QString& name : parseParamNames(m_text)) {
        m_params.emplace_back(name);
        m_types.insert(name.toUpper(), ParamType::Unknown);
    }
    // Runs parallel to m_params: paramTypes compares the two by index, so they must be rebuilt
    // together.
    m_typesSeen.assign(m_params.size(), ParamType::Unknown);
}

void Query::setSqlText(const QString& text)
{
    // ParamList serves here just for its line splitting, so CR, LF and CR LF all work and a final
    // break adds no empty line.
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
    // The reference points into m_params, so it no longer holds once setSql, setSqlText or addSql
    // rebuilds the list.
    if (Param* p = findParam(paramName))
        return *p;
    throw core::Error(QStringLiteral("%1: Parameter '%2' not found").arg(name().isEmpty() ? QStringLiteral("Query") : name(), paramName));
}

void Query::setParams(const std::vector<Param>& params)
{
    // Names the statement does not have are passed over without an error, and parameters not named
    // in the list keep their values.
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
    // The master also becomes the prefetch source. To read ahead from another source, call
    // setPrefetchSource after this method, not before.
    setPrefetchSource(source);
}

Database& Query::resolveDatabase()
{
    // A database set directly wins over the name, which is looked up in the query's own session or
    // else in the default one.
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
    // With a master, each parameter is overwritten at each opening: one with no matching field, or
    // with the master closed or empty, becomes a null Text. Values set by hand therefore do not
    // last. Reading the master also runs a reopening it had put off, so a chain of details is
    // brought up to date from the top.
    for (Param& p : m_params) {
        Field* f = master.active() ? master.findField(p.name()) : nullptr;
        if (!f || master.isEmpty())
            p.setNull(ParamType::Text);
        else
            takeFieldValue(p, f->value(), f->type());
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

void Query::bindParams(DriverStatement& statement, const std::vector<Param>& params)
{
    // Goes by the driver statement's own parameters, not by the query's list, so a name is bound
    // at each index where the statement reports it.
    const int count = statement.parameterCount();
    for (int i = 0; i < count; ++i) {
        const QString name = statement.parameterName(i);
        // A positional parameter has no name to look up. It stays unbound, which the driver takes
        // as null.
        if (name.isEmpty())
            continue;
        const Param* p = nullptr;
        for (const Param& q : params)
            if (q.name() == name) {
                p = &q;
                break;
            }
        if (!p)
            for (const Param& q : params)
                if (q.name().compare(name, Qt::CaseInsensitive) == 0) {
                    p = &q;
                    break;
                }
        // Null and unbound differ: a null value is bound as null below, while a parameter that was
        // given no value stops the run.
        if (!p || !p->isBound())
            throw core::Error(QStringLiteral("No value for parameter '%1'").arg(p ? p->name() : name));
        const core::Any& v = p->value();
        // Tested before the type, so an empty value is not converted to 0 or to an empty text.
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
    // Comes first, because the translation depends on the parameter types and the window lookup on
    // their values.
    bindFromMaster();
    Database& database = resolveDatabase();
    Connection& connection = database.connection();
    // An unchanged text with unchanged parameter types translates to the same
    // driver text, whose prepared statement the connection keeps between
    // openings: a detail reopened for every master row is prepared once.
    QString translated = connection.translate(m_text, paramTypes());
    // A result read ahead serves the opening when it has one for these parameters.
    std::unique_ptr<DriverStatement> statement = m_prefetchSource ? takePrefetched(connection, translated) : nullptr;
    bool fromMemory = statement != nullptr;
    if (!statement) {
        statement = connection.takeStatement(translated);
        try {
            if (m_prefetchSource && statement->canBatch()) {
                prefetchFor(connection, translated, *statement);
                // This opening's own run was part of the batch, so its result is taken at once and
                // the prepared statement goes back to the connection. With no batch run, nothing
                // is found and the statement is bound as usual.
                if (std::unique_ptr<DriverStatement> served = takePrefetched(connection, translated)) {
                    connection.giveBack(translated, std::move(statement));
                    statement = std::move(served);
                    fromMemory = true;
                }
            }
            if (!fromMemory)
                bindAll(*statement);
        } catch (...) {
            // Nothing has been stepped for this opening yet, so the prepared statement goes back
            // for later use.
            connection.giveBack(translated, std::move(statement));
            throw;
        }
    }
    // The first step runs the statement; its failure is the opening's failure
    // (the statement is dropped, not kept).
    const bool onRow = statement->step();
    const int count = statement->columnCount();
    if (fromMemory)
        ++m_prefetchedOpenings;
    else if (count == 0)
        connection.noteChange(); // no rows: a write or a block
    std::vector<Column> columns;
    columns.reserve(size_t(count));
    // Types are settled once, on the first row, and used for the whole read: for a column with no
    // declared type, a later row could give a different answer.
    m_columnTypes.assign(size_t(count), FieldType::Unknown);
    for (int i = 0; i < count; ++i) {
        const FieldType type = statement->columnType(i);
        m_columnTypes[size_t(i)] = type;
        columns.push_back({statement->columnName(i), type});
    }
    // The members are set after the steps above that can raise, so a failed run leaves no
    // statement behind for fetchSource.
    m_statement = std::move(statement);
    m_servedFromMemory = fromMemory;
    m_statementText = std::move(translated);
    m_connection = &connection;
    m_openOn = &database;
    // The step above already stands on the first row, so fetchSource must hand that row out before
    // it steps again.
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
    // With two rows, the first call reads the row openSource stepped to, the second steps to row
    // two, and the third finds the end and releases the statement. Further calls stop at the test
    // above.
    if (m_pendingFirst) {
        m_pendingFirst = false;
        onRow = m_pendingRow;
    } else {
        try {
            onRow = m_statement->step();
        } catch (...) {
            // A statement that failed is dropped, not given back for another opening.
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
    if (!m_statement)
        return;
    if (m_servedFromMemory) {
        // Back to its window for the next opening with the same parameters,
        // unless the window went meanwhile.
        m_servedFromMemory = false;
        if (m_prefetched) {
            auto it = m_prefetched->results.find(m_servedKey);
            // Just an entry still marked as lent out takes the statement back. If a new window
            // holds a fresh result under the same key, that one stays and the old one is dropped.
            if (it != m_prefetched->results.end() && !it->second) {
                m_statement->reset();
                it->second = std::move(m_statement);
                return;
            }
        }
        m_statement.reset();
        return;
    }
    // m_connection is set whenever a statement is held, as openSource sets the two together and
    // closeSource clears the connection last.
    m_connection->giveBack(m_statementText, std::move(m_statement));
}

void Query::closeSource()
{
    // Must come before m_connection is cleared, since the statement goes back through it. After a
    // read to the end there is nothing left to release, but the query is still attached to its
    // database until the detach below.
    release();
    if (m_openOn) {
        m_openOn->detach(this);
        m_openOn = nullptr;
    }
    m_connection = nullptr;
}

void Query::execSQL()
{
    // Any open result ends first. The run then opens no data set, and the binding is called for
    // each statement of the block, picking its parameters by name.
    close();
    bindFromMaster();
    Database& database = resolveDatabase();
    Connection& connection = database.connection();
    // A translated block may hold several statements: the driver runs them in order.
    connection.run(connection.translate(m_text, paramTypes()), [this](DriverStatement& statement) { bindAll(statement); });
}

} // namespace db
