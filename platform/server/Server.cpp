/*
 * Gives the program its server sessions: each is an in-memory SQLite connection with the schema
 * files of a database folder attached, on which Oracle text is translated before it runs. connect
 * builds a SessionState, logs in, prepares the server's own statements and reads the catalog, and
 * sets the access check last, because those steps read tables the check would refuse. From then on
 * a statement passes through the translator, SQLite and, on failure, the mapper, and the three
 * callbacks share the one state. createDatabase builds such a folder aside and moves it into
 * place. The test hooks reach a live session's state through the registry.
 */
#include "platform/server/Server.h"

#include "platform/server/Admin.h"
#include "platform/server/Auth.h"
#include "platform/server/DemoData.h"
#include "platform/server/OraError.h"
#include "platform/server/PgServer.h"
#include "platform/server/Schema.h"
#include "platform/server/SessionState.h"
#include "platform/server/StagingFolder.h"
#include "platform/server/Testing.h"

#include "platform/db/Session.h"
#include "platform/db/drivers/SqliteDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>

namespace server {

// ---- clock ----

namespace {

// The function object is left undestroyed so that code running during static destruction can still
// ask for the time. No lock guards it, so set or reset the clock while no other thread reads it.
std::function<core::DateTime()>& clockOverride()
{
    static auto* clock = new std::function<core::DateTime()>;
    return *clock;
}

} // namespace

void setClock(std::function<core::DateTime()> clock)
{
    clockOverride() = std::move(clock);
}

void resetClock()
{
    // Assigning nullptr empties the function object; serverNow then finds it false and reads the
    // system clock.
    clockOverride() = nullptr;
}

// Runs at two points: before the next statement is translated, and after an error has been mapped.
// A block that failed midway has left its savepoint open, with part of its changes inside; this
// undoes that part and keeps what the surrounding transaction did before the block.
void settleBlock(SessionState& s)
{
    if (!s.blockPending || !s.db)
        return;
    s.blockPending = false;
    // Autocommit being on means no transaction is open, so the savepoint has gone with it and
    // there is nothing to undo.
    if (!sqlite3_get_autocommit(s.db)) {
        InternalScope internal(s);
        // Both commands are needed: ROLLBACK TO undoes the changes but leaves the savepoint on the
        // stack, and RELEASE takes it off. sqlite3_exec stops at the first command that fails.
        if (sqlite3_exec(s.db, "ROLLBACK TO korva_block; RELEASE korva_block", nullptr, nullptr, nullptr) != SQLITE_OK)
            s.blockPending = true; // still busy: the next statement tries again
    }
}

DateParts serverNow()
{
    // The clock is read once and split afterwards, so date and time come from the same instant
    // even around midnight. Fractions of a second are dropped.
    const QDateTime now = clockOverride() ? clockOverride()().toQDateTime() : QDateTime::currentDateTime();
    DateParts d;
    d.year = now.date().year();
    d.month = now.date().month();
    d.day = now.date().day();
    d.hour = now.time().hour();
    d.minute = now.time().minute();
    d.second = now.time().second();
    return d;
}

// ---- sessions ----

namespace {

// Makes a name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
QString quote(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Compiles one of the server's own statements, with SQLite told that it will be kept for long. The
// caller owns the result and must finalize it; a failure is thrown as the mapped server error.
sqlite3_stmt* prepareInternal(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        // On failure SQLite sets st to null, so the finalize below does nothing and the error code
        // read after it is still that of the failed prepare.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw mapSqliteError(sqlite3_extended_errcode(db), msg, nullptr);
    }
    return st;
}

std::vector<CatalogColumn> tableColumns(sqlite3* db, const QString& schema, const QString& table, QString* key = nullptr)
{
    std::vector<CatalogColumn> cols;
    QStringList keyColumns;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(quote(schema), quote(table)).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            const CatalogColumn c = declaredColumn(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper(),
                                                   declared, kindOfDeclaredType(declared));
            // The field is 0 for a column outside the key and 1, 2 and so on for those in it. Only
            // a single-column key is reported: with two key columns, key comes back empty.
            if (sqlite3_column_int(st, 5) > 0)
                keyColumns << c.name;
            cols.push_back(c);
        }
    }
    sqlite3_finalize(st);
    if (key)
        *key = keyColumns.size() == 1 ? keyColumns[0] : QString();
    return cols;
}

// Builds the map from upper-case names, as statements write them, to quoted SQLite references:
// KORVA_MAT.ITEM_ENTRADA leads to "KORVA_MAT"."ITEM_ENTRADA" with its columns. It must run after
// the session's temporary objects exist and before the access check is set; under the check,
// without the role, reading sqlite_schema is refused and the schema would be skipped silently.
Catalog buildCatalog(sqlite3* db)
{
    Catalog catalog;
    for (const QString& schema : schemaNames()) {
        sqlite3_stmt* st = nullptr;
        // In LIKE an underscore matches any character, so it is escaped to stand for itself. The
        // condition drops SQLite's own tables, such as sqlite_sequence.
        const QByteArray sql = QStringLiteral("SELECT name, type FROM %1.sqlite_schema WHERE type IN ('table', 'view') "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'").arg(quote(schema)).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            // Protected tables stay out of the catalog; authorize refuses them as well, for text
            // that names them all the same.
            if (schema::isProtected(schema, name))
                continue;
            CatalogTable t;
            t.sqlRef = quote(schema) + QLatin1Char('.') + quote(name);
            t.isView = type == QLatin1String("view");
            t.columns = tableColumns(db, schema, name, t.isView ? nullptr : &t.key);
            catalog.tables.insert(schema + QLatin1Char('.') + name.toUpper(), t);
        }
        sqlite3_finalize(st);
    }
    // Session-private objects, named by the schema the statements give them.
    const std::pair<const char*, const char*> sessionObjects[] = {
        {"KORVA.KORVA_SESSION", "KORVA_SESSION"},
        {"KORVA.CLAUSULA_IN", "CLAUSULA_IN"},
        {"KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO", "INCONSISTENCIA_CONTABILIZACAO"},
        {"KORVA.EMPRESAS_PERMITIDAS", "EMPRESAS_PERMITIDAS"},
    };
    // The key carries the schema the statements write, while the object itself lives in temp:
    // KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO resolves to temp."INCONSISTENCIA_CONTABILIZACAO".
    for (const auto& [key, name] : sessionObjects) {
        CatalogTable t;
        t.sqlRef = QStringLiteral("temp.") + quote(QString::fromLatin1(name));
        t.isView = QByteArray(name) == "EMPRESAS_PERMITIDAS";
        t.columns = tableColumns(db, QStringLiteral("temp"), QString::fromLatin1(name));
        catalog.tables.insert(QString::fromLatin1(key), t);
    }
    // DUAL is entered without a schema prefix, and its one column is given by hand instead of
    // being read from the database.
    CatalogTable dual;
    dual.sqlRef = QStringLiteral("temp.\"DUAL\"");
    dual.isView = true;
    dual.columns.push_back(CatalogColumn{QStringLiteral("DUMMY"), ValueKind::Text});
    catalog.tables.insert(QStringLiteral("DUAL"), dual);
    return catalog;
}

// Session statements reach the schemas only with the role enabled, and never
// the tables that hold password keys.
int authorize(void* p, int action, const char* a1, const char*, const char* dbName, const char*)
{
    // SQLite calls this while it compiles a statement, not while it steps through the rows. A
    // change of rights therefore reaches statements already prepared only when they are compiled
    // again, which accessChanged brings about.
    auto* s = static_cast<SessionState*>(p);
    if (s->internal > 0)
        return SQLITE_OK;
    // These actions name no table to check here: the tables and columns a SELECT touches arrive as
    // separate SQLITE_READ calls.
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_PRAGMA:
        return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const QString db = QString::fromUtf8(dbName ? dbName : "");
        const QString table = QString::fromUtf8(a1 ? a1 : "");
        // temp holds the session's private objects and main is its own empty in-memory database,
        // so neither depends on the role.
        if (db == QLatin1String("temp") || db == QLatin1String("main"))
            return SQLITE_OK;
        // Protection comes before the role: with the role enabled, a protected table is still
        // refused. SQLITE_DENY makes the whole prepare fail, and the name kept here stays in the
        // state that the mapper passes on.
        if (schema::isProtected(db, table) || !s->roleEnabled) {
            s->deniedObject = db + QLatin1Char('.') + table;
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    // Whatever is not listed is refused, such as creating or dropping objects or attaching a file.
    // The name is cleared so that an earlier refusal is not taken for the object of this one.
    default:
        s->deniedObject.clear();
        return SQLITE_DENY;
    }
}

// Turns the parameter types into a cache key. QHash has no fixed order, so the pairs are sorted by
// name: B with type 1 and A with type 2 give "A=2,B=1," however they were inserted.
QString typesKey(const QHash<QString, db::ParamType>& types)
{
    // Built at every opening of a statement: no list of texts to sort and join.
    std::vector<std::pair<QString, int>> parts;
    parts.reserve(size_t(types.size()));
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        parts.emplace_back(it.key(), int(it.value()));
    std::sort(parts.begin(), parts.end());
    QString key;
    for (const auto& [name, type] : parts) {
        key += name;
        key += QLatin1Char('=');
        key += QString::number(type);
        key += QLatin1Char(',');
    }
    return key;
}

// A message that starts with a code keeps it: "ORA-00060: x" is raised as ORA-00060 with its text
// unchanged. Any other text, such as "boom", becomes ORA-20000 with the message "ORA-20000: boom".
core::DatabaseError armedError(const QString& message)
{
    static const QRegularExpression codeRe(QStringLiteral("^(ORA-\\d{5})"));
    const auto m = codeRe.match(message);
    if (m.hasMatch())
        return core::DatabaseError(m.captured(1), message);
    return core::DatabaseError(QStringLiteral("ORA-20000"), QStringLiteral("ORA-20000: ") + message);
}

// The user name is trimmed and upper-cased, so " ana " finds ANA, while the password is taken as
// typed. Unknown user, inactive user and wrong password all return false, and the caller answers
// them with the same error. storedName may be set even when the result is false.
bool checkLogin(sqlite3* db, const QString& user, const QString& password, QString& storedName)
{
    sqlite3_stmt* st = prepareInternal(db, "SELECT USUARIO, SENHA_SAL, SENHA_CHAVE, SENHA_ITERACOES FROM KORVA.USUARIO "
                                           "WHERE USUARIO = ?1 AND ATIVO = 1");
    const QByteArray u = user.trimmed().toUpper().toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    auth::PasswordHash stored;
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        storedName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // These are deep copies: the column pointers stop being valid at sqlite3_finalize, and the
        // password is verified after that.
        stored.salt = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
        stored.key = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2));
        stored.iterations = sqlite3_column_int(st, 3);
    }
    sqlite3_finalize(st);
    return found && !password.isEmpty() && auth::verifyPassword(password, stored);
}

} // namespace

void accessChanged(SessionState& s)
{
    // Setting the check again expires every prepared statement, so statements
    // kept for reuse are checked anew against the session's new rights.
    if (s.db)
        sqlite3_set_authorizer(s.db, authorize, &s);
}

std::shared_ptr<db::Connection> connect(const QString& dir, const QString& user, const QString& password)
{
    // The same server on PostgreSQL: a connection URI, or a folder that holds one.
    if (pg::isServer(dir))
        return pg::connect(dir, user, password);
    if (dir.trimmed().isEmpty())
        oraRaise("ORA-12162", QStringLiteral("TNS:net service name is incorrectly specified"));
    if (!databaseExists(dir))
        oraRaise("ORA-12154", QStringLiteral("TNS:could not resolve the connect identifier specified"));

    schema::prepareLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, schema::openFlags(), nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it has to be closed; closing
        // a null one does nothing.
        sqlite3_close(db);
        oraRaise("ORA-04030", QStringLiteral("out of process memory"));
    }
    // The callbacks below and the registry share ownership of the state, while the registered
    // functions and the access check hold a bare pointer to it. It must therefore outlive their
    // use on the handle, which the closer's captured copy ensures.
    auto state = std::make_shared<SessionState>();
    state->db = db;
    state->dir = QFileInfo(dir).absoluteFilePath();
    try {
        sqlite3_extended_result_codes(db, 1);
        // Waits up to 10 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 10000);
        // Without these two, SQLite may read an unknown name in double quotes as a string, and a
        // misspelt column would give its own name as a value instead of an error.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        schema::attachAll(db, dir, false);
        // Sorts and groupings larger than the cache go to temporary files,
        // so a year's report takes no more memory than a month's.
        schema::exec(db, QStringLiteral("PRAGMA temp_store = FILE"));
        // Up to 8 MiB of pages per schema: what a report reads again soon
        // stays; the rest comes back from the system's file cache.
        for (const QString& s : schemaNames()) {
            // A negative cache_size counts KiB and a positive one pages, so -8192 means 8192 KiB
            // whatever the page size.
            schema::exec(db, QStringLiteral("PRAGMA %1.cache_size = -8192").arg(quote(s)));
            // createDatabase leaves the files in write-ahead mode, where NORMAL syncs at
            // checkpoints instead of at each commit: a power cut may lose the latest commits but
            // does not corrupt the file. The setting belongs to the connection, so each session
            // makes it anew.
            schema::exec(db, QStringLiteral("PRAGMA %1.synchronous = NORMAL").arg(quote(s)));
        }

        QString storedName;
        // Has to come before the access check is set: no role is enabled yet, and reading
        // KORVA.USUARIO would be refused.
        if (!checkLogin(db, user, password, storedName))
            oraRaise("ORA-01017", QStringLiteral("invalid username/password; logon denied"));
        state->user = storedName;

        registerFunctions(db, state.get());
        for (const QString& statement : schema::sessionDdl())
            schema::exec(db, statement);
        // The cost of an invoice is its items' value less the credited tax of type 1: an item of
        // 100 + 5 + 10 - 3 gives 112, and a credit of 18 leaves 94. The sums are separate
        // subqueries because a join would repeat each item for each tax row. coalesce turns a
        // missing side into 0.
        state->custoStmt = prepareInternal(db,
            "SELECT coalesce((SELECT SUM(I.VALOR_MERCADORIA + I.VALOR_ACRESCIMO + I.VALOR_IPI - I.VALOR_DESCONTO) "
            "FROM KORVA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = ?1), 0) - "
            "coalesce((SELECT SUM(T.IMPOSTO_CREDITADO) FROM KORVA_MAT.TRIBUTACAO_ENTRADA T "
            "WHERE T.SEQUENCIAL_NOTA_ENTRADA = ?1 AND T.CODIGO_TIPO_TRIBUTACAO = 1), 0)");
        // Yields exactly one row, 1 or 0, so a missing permission is a value and not an empty
        // result.
        state->permissaoStmt = prepareInternal(db,
            "SELECT CASE WHEN EXISTS (SELECT 1 FROM KORVA.USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2) "
            "THEN 1 ELSE 0 END");
        state->roleStmt = prepareInternal(db, "SELECT SENHA_SAL, SENHA_CHAVE, SENHA_ITERACOES FROM KORVA.PAPEL WHERE PAPEL = ?1");
        state->inconsistenciaStmt = prepareInternal(db,
            "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        state->catalog = buildCatalog(db);
        // The limit equals the number of schemas already attached, so no further file can be
        // attached, not even by a statement run as internal.
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, int(schemaNames().size()));
        // Setting the check also expires the statements prepared above. They are compiled again at
        // their next step, now under authorize, so those that read the schemas must be run inside
        // an InternalScope.
        sqlite3_set_authorizer(db, authorize, state.get());
    } catch (...) {
        // The pointers are nulled because ~SessionState finalizes whatever is left in them, and a
        // second finalize of the same statement is undefined.
        for (sqlite3_stmt** s : {&state->custoStmt, &state->permissaoStmt, &state->roleStmt, &state->inconsistenciaStmt}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        state->db = nullptr;
        sqlite3_close_v2(db);
        throw;
    }
    // Registered only once the steps that can fail are done, so the handler above has no registry
    // entry to remove.
    registerSession(state);

    auto translator = [state](const QString& text, const QHash<QString, db::ParamType>& types) -> QString {
        // A savepoint left by an earlier block is settled before anything else, so that its
        // half-done changes do not become part of this statement's work.
        settleBlock(*state);
        state->deniedObject.clear();
        ++state->statementSerial;
        // The first armed failure that fits is removed and raised, so each one strikes once. An
        // empty match fits whatever text comes next. The message is copied first because erase
        // destroys the entry.
        for (auto it = state->failures.begin(); it != state->failures.end(); ++it) {
            if (it->match.isEmpty() || text.contains(it->match, Qt::CaseInsensitive)) {
                const QString message = it->message;
                state->failures.erase(it);
                throw armedError(message);
            }
        }
        // By text, then by parameter types: the text, often long, is looked up as is.
        const QString key = typesKey(types);
        QString out;
        auto byText = state->translations.constFind(text);
        // constFind looks up without inserting, so a miss leaves no empty entry behind. The
        // default iterator only fills the variable when the text is unknown; the test below then
        // stops before comparing it.
        auto cached = byText != state->translations.constEnd() ? byText->constFind(key) : QHash<QString, QString>::const_iterator();
        if (byText != state->translations.constEnd() && cached != byText->constEnd()) {
            out = cached.value();
        } else {
            // If translate throws, nothing is stored, and the same text is translated afresh next
            // time.
            out = translate(text, types, state->catalog);
            // Counts distinct texts, not their type variants. The cache is emptied as a whole:
            // with 513 texts held, the next new translation clears it and starts again with one.
            if (state->translations.size() > 512)
                state->translations.clear();
            state->translations[text].insert(key, out);
        }
        // Assumes the block may fail: the flag is raised before it runs, and settleBlock finds out
        // later whether a savepoint is still there to undo.
        state->blockPending = out.startsWith(QLatin1String("SAVEPOINT korva_block"));
        return out;
    };
    auto mapper = [state](int code, const QString& message) {
        // The error is mapped first, while connection and state stand as the failure left them;
        // settleBlock then runs more SQL on the same handle.
        core::DatabaseError error = mapSqliteError(code, message, state.get());
        settleBlock(*state);
        return error;
    };
    // The order matters: the session leaves the registry first, so findSession no longer hands it
    // out, then the access check lets go of its bare pointer, and the kept statements are
    // finalized before the handle closes. sqlite3_close_v2 puts off the real close while other
    // statements are still open, where sqlite3_close would refuse.
    auto closer = [state](sqlite3* handle) {
        unregisterSession(handle);
        sqlite3_set_authorizer(handle, nullptr, nullptr);
        for (sqlite3_stmt** s : {&state->custoStmt, &state->permissaoStmt, &state->roleStmt, &state->inconsistenciaStmt}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        state->db = nullptr;
        sqlite3_close_v2(handle);
    };
    return std::make_shared<db::Connection>(std::make_unique<db::SqliteDriver>(db, mapper, closer), translator);
}

void registerDriver(db::Session& session)
{
    session.registerDriver(QStringLiteral("ORACLE"), [](const db::ParamList& params) {
        return connect(params.value(QStringLiteral("SERVER NAME")), params.value(QStringLiteral("USER NAME")),
                       params.value(QStringLiteral("PASSWORD")));
    });
}

// ---- creating a database ----

core::DeploymentSettings createDatabase(const QString& dir, const CreateOptions& options)
{
    if (dir.trimmed().isEmpty())
        throw core::Error(QStringLiteral("Informe a pasta do banco de dados."));
    if (options.invoices < 0)
        throw core::Error(QStringLiteral("O número de notas não pode ser negativo."));
    if (databaseExists(dir))
        throw core::Error(QStringLiteral("Já existe um banco de dados em %1.").arg(dir));
    // Built aside and renamed into place: an interrupted create leaves nothing in dir.
    StagingFolder staging(dir);
    const QString build = staging.path();

    // A count of zero or less is raised to 1. The same count serves the role and every user made
    // here.
    const int iterations = std::max(1, options.kdfIterations);
    core::DeploymentSettings demo;
    // The settings name the final folder, not the build path, which no longer exists after the
    // rename.
    demo.server = staging.target();
    demo.user = QString::fromLatin1(demoUserName);
    demo.password = auth::randomSecret(20);
    demo.rolePassword = auth::randomSecret(29);
    std::vector<core::DeploymentSettings> others;

    {
        // The enclosing braces end the admin session before the folder is renamed, since some
        // systems refuse to move a folder whose files are open.
        AdminSession admin(build, true);
        // The files will hold password keys: readable by their owner only, before anything is written.
        for (const QString& s : schemaNames())
            QFile::setPermissions(QDir(build).filePath(schemaFileName(s)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (const QString& s : schemaNames()) {
            // With no journal a failed write cannot be rolled back, so a build that breaks must be
            // thrown away whole, as the staging folder allows. SQLite does not change these
            // settings inside a transaction, hence their place before begin().
            admin.exec(QStringLiteral("PRAGMA %1.journal_mode = OFF").arg(quote(s)));
            admin.exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(quote(s)));
        }
        admin.begin();
        admin.setRolePassword(demo.rolePassword, iterations);
        admin.insert(QStringLiteral("KORVA.PARAMETRO_SERVIDOR"), {{QStringLiteral("NOME"), QStringLiteral("VERSAO_ESQUEMA")}, {QStringLiteral("VALOR"), QStringLiteral("1")}});
        QList<qint64> companies;
        if (options.demoData) {
            const DemoSummary summary = generateDemoData(admin, options.seed, options.invoices);
            companies = summary.companies;
            admin.insert(QStringLiteral("KORVA.PARAMETRO_SERVIDOR"), {{QStringLiteral("NOME"), QStringLiteral("SEMENTE")}, {QStringLiteral("VALOR"), QString::number(options.seed)}});
            admin.insert(QStringLiteral("KORVA.PARAMETRO_SERVIDOR"), {{QStringLiteral("NOME"), QStringLiteral("NOTAS")}, {QStringLiteral("VALOR"), QString::number(options.invoices)}});
        }
        // Follows the demo data because the company numbers are known only from its summary.
        // Without demo data the list is empty and the user is granted no company.
        admin.addUser(demo.user, demo.password, companies, iterations);
        if (options.demoData) {
            // Users who may see only some of the companies.
            const std::pair<const char*, QList<qint64>> users[] = {{"COMPRAS", {1, 2}}, {"FILIAL", {3}}};
            for (const auto& [name, list] : users) {
                // The copy keeps the server and the role password, which are the same for all
                // users; only the name and the user's own password are replaced.
                core::DeploymentSettings s = demo;
                s.user = QString::fromLatin1(name);
                s.password = auth::randomSecret(20);
                // Grants only companies that were really generated: if there are just 1 and 2,
                // COMPRAS gets both and FILIAL gets none.
                QList<qint64> granted;
                for (qint64 c : list)
                    if (companies.contains(c))
                        granted << c;
                admin.addUser(s.user, s.password, granted, iterations);
                others.push_back(s);
            }
        }
        admin.commit();
        admin.analyze();
        // Write-ahead mode is stored in the file itself, so later sessions find it without asking.
        // It cannot be switched on inside a transaction, so it waits for the commit.
        for (const QString& s : schemaNames())
            admin.exec(QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(quote(s)));
    }
    demo.save(QDir(build).filePath(QString::fromLatin1(core::DeploymentSettings::fileName)));
    if (!others.empty()) {
        const QString usersDir = QDir(build).filePath(QStringLiteral("users"));
        QDir().mkpath(usersDir);
        // On Unix a folder needs the execute permission to be entered; without it the owner could
        // not open the files inside.
        QFile::setPermissions(usersDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const core::DeploymentSettings& s : others)
            s.save(QDir(usersDir).filePath(s.user + QStringLiteral(".ini")));
    }
    staging.commit();
    return demo;
}

// ---- test hooks ----

namespace testing {

namespace {

// Goes from the connection's SQLite handle to its state through the registry. The returned pointer
// shares ownership, so the state stays alive while a hook uses it, and a handle that was never
// registered or is already closed raises the error.
std::shared_ptr<SessionState> sessionOf(const db::Connection& connection)
{
    auto s = findSession(db::sqliteHandle(connection));
    if (!s)
        throw core::Error(QStringLiteral("A conexão não é uma sessão do servidor embutido."));
    return s;
}

} // namespace

void queueInconsistency(const db::Connection& connection, const Inconsistency& inconsistency)
{
    sessionOf(connection)->pending.push_back(inconsistency);
}

int pendingInconsistencies(const db::Connection& connection)
{
    return int(sessionOf(connection)->pending.size());
}

// The failure waits in the session's queue and is raised by the translator, before SQLite sees the
// statement. match is sought in the Oracle text, ignoring case, and not in its translation.
// Failures are tried in the order they were armed, so two with an empty match hit the next two
// statements.
void failNextStatement(const db::Connection& connection, const QString& message, const QString& match)
{
    sessionOf(connection)->failures.push_back(ArmedFailure{match, message});
}

void clearFailures(const db::Connection& connection)
{
    sessionOf(connection)->failures.clear();
}

bool roleEnabled(const db::Connection& connection)
{
    return sessionOf(connection)->roleEnabled;
}

// Returns -1 when the session has no current company. A company held as a real number loses its
// fraction: 3.7 gives 3.
qint64 currentCompany(const db::Connection& connection)
{
    auto s = sessionOf(connection);
    if (!s->hasEmpresa)
        return -1;
    return s->empresaIsInteger ? s->empresaInteger : qint64(s->empresaReal);
}

} // namespace testing

} // namespace server
