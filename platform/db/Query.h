#pragma once

#include "platform/core/Any.h"
#include "platform/core/Export.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class Database;
class Session;

// A named parameter of a statement: ":NAME" in the text.
class KORVA_EXPORT Param {
public:
    explicit Param(QString name = QString()) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }
    ParamType type() const { return m_type; }
    const core::Any& value() const { return m_value; }
    bool isBound() const { return m_type != ParamType::Unknown; }
    bool isNull() const { return m_value.isNullOrEmpty(); }

    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsString(const QString& v);
    void setAsDate(core::DateTime v);
    void setAsDateTime(core::DateTime v) { setAsDate(v); }
    void setAsBlob(const QByteArray& v);
    void setNull(ParamType type);
    void clear();

private:
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    core::Any m_value;
};

// The ":NAME" parameters of a statement, in order of first appearance, each
// name once (letter case ignored). Colons inside string literals, double-quoted
// names and comments are not parameters, nor is ":=". An unterminated literal
// or comment runs to the end of the text.
KORVA_EXPORT QStringList parseParamNames(const QString& text);

// A statement with named parameters over a named database of the session.
// The statement is a list of lines; its text is every line followed by CR LF.
class KORVA_EXPORT Query : public DataSet {
public:
    Query();
    ~Query() override;

    // The database is found by name in the session when the query runs.
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& databaseName() const { return m_databaseName; }
    void setSession(Session* session) { m_session = session; }
    void setDatabase(Database* database) { m_database = database; }

    // Changing the statement closes the query and rebuilds the parameter list
    // (values are lost, as with the platform's query).
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text); // split at line breaks
    void clearSql() { setSql({}); }
    void addSql(const QString& line);
    const QStringList& sql() const { return m_lines; }
    const QString& text() const { return m_text; }

    int paramCount() const { return int(m_params.size()); }
    Param& param(int index) { return m_params.at(size_t(index)); }
    Param* findParam(const QString& name);
    // Raises core::Error "<name>: Parameter 'X' not found" when missing.
    Param& paramByName(const QString& name);
    const std::vector<Param>& params() const { return m_params; }
    // Puts back parameters with their values (matched by name).
    void setParams(const std::vector<Param>& params);

    // Runs a statement that returns no rows (DML, blocks, SET ROLE).
    void execSQL();

    // A master data source: when its current row changes, the parameters named
    // like the master's fields take the master's values and an open query runs
    // again, at its next read (DataSet::refreshWhenRead).
    // The master also becomes the query's read-ahead source (below).
    void setMasterSource(DataSource* source);
    DataSource* masterSource() const { return m_master; }

    // Where the query's next openings take their parameters from: the
    // upcoming rows of this data set, its fields named like the parameters
    // (for a master-linked query, its master). On a driver that runs
    // statements in batches, an opening whose parameters have not been read
    // ahead runs the statement at once for the distinct parameters of the
    // source's next rows (prefetchWindow of them, from its current row) and
    // later openings with those parameters are served from memory. What the
    // openings read is unchanged: a miss runs the statement as ever, and the
    // results read ahead are dropped when the session changes anything on the
    // connection, when the statement or its parameter types change, when the
    // source closes or reopens, and when the source's cursor leaves their
    // window. Null stops reading ahead.
    void setPrefetchSource(DataSource* source);
    DataSource* prefetchSource() const { return m_prefetchSource; }
    void setPrefetchWindow(int rows) { m_prefetchWindow = rows < 1 ? 1 : rows; }
    int prefetchWindow() const { return m_prefetchWindow; }
    static constexpr int defaultPrefetchWindow = 400;
    // Openings served from memory so far (for measurements and tests).
    quint64 prefetchedOpenings() const { return m_prefetchedOpenings; }

protected:
    std::vector<Column> openSource() override;
    bool fetchSource(std::vector<core::Any>& row) override;
    void closeSource() override;

private:
    class MasterLink;
    class PrefetchLink;
    struct Prefetched;
    Database& resolveDatabase();
    const QHash<QString, ParamType>& paramTypes();
    void bindAll(DriverStatement& statement) { bindParams(statement, m_params); }
    void bindParams(DriverStatement& statement, const std::vector<Param>& params);
    void bindFromMaster();
    void release();
    std::unique_ptr<DriverStatement> takePrefetched(Connection& connection, const QString& driverText);
    void prefetchFor(Connection& connection, const QString& driverText, DriverStatement& statement);
    void dropPrefetched();

    QStringList m_lines;
    QString m_text; // m_lines joined, as text() gives it
    std::vector<Param> m_params;
    // The parameters' bound types by upper-case name, as the translation takes
    // them: built with the statement, touched only where a type changed.
    QHash<QString, ParamType> m_types;
    std::vector<ParamType> m_typesSeen; // per parameter, as m_types holds it
    QString m_databaseName = QStringLiteral("Data_Base");
    Session* m_session = nullptr;
    Database* m_database = nullptr; // explicit, or found by name at open
    Database* m_openOn = nullptr;   // the database the open statement runs on
    Connection* m_connection = nullptr;
    std::unique_ptr<DriverStatement> m_statement;
    QString m_statementText; // the driver text m_statement was prepared from
    std::vector<FieldType> m_columnTypes;
    bool m_pendingFirst = false;
    bool m_pendingRow = false;
    DataSource* m_master = nullptr;
    std::unique_ptr<MasterLink> m_masterLink;
    DataSource* m_prefetchSource = nullptr;
    std::unique_ptr<PrefetchLink> m_prefetchLink;
    std::unique_ptr<Prefetched> m_prefetched;
    int m_prefetchWindow = defaultPrefetchWindow;
    bool m_servedFromMemory = false; // m_statement is a result read ahead, not the connection's
    QByteArray m_servedKey;
    quint64 m_prefetchedOpenings = 0;
};

} // namespace db
