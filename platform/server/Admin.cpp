/*
 * Gives the server's own tools one SQLite connection over a database folder, to create the schema
 * files and fill their tables. The main database is an empty one in memory, and the files are
 * attached to it under their schema names, which is why insert() asks for SCHEMA.TABLE. Passwords
 * go through auth::hashPassword, and insert() stores the resulting salt, key and iteration count.
 * The methods share the one handle m_db, which the constructor either sets up fully or gives up by
 * throwing. Statements commit on their own unless the caller brackets them with begin() and
 * commit().
 */
#include "platform/server/Admin.h"

#include "platform/server/Auth.h"
#include "platform/server/OraError.h"
#include "platform/server/Schema.h"
#include "platform/server/Server.h"
#include "platform/server/SessionState.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace server {

AdminSession::AdminSession(const QString& dir, bool create)
{
    if (!create && !databaseExists(dir))
        oraRaise("ORA-12154", QStringLiteral("TNS:could not resolve the connect identifier specified"));
    if (create) {
        // One existing schema file is enough to refuse, so the DDL is not run over a database that
        // is already there.
        for (const QString& schema : schemaNames())
            if (QFileInfo::exists(QDir(dir).filePath(schemaFileName(schema))))
                throw core::Error(QStringLiteral("Já existe um banco de dados em %1.").arg(dir));
    }
    schema::prepareLibrary();
    const int rc = sqlite3_open_v2(":memory:", &m_db, schema::openFlags(), nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and that handle still has to be
        // closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        oraRaise("ORA-04030", QStringLiteral("out of process memory"));
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 10000);
        // With both DQS settings off, a misspelt name in double quotes is an error; SQLite could
        // otherwise read it as a text literal.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // Comes before the schemas are attached, because their expression indexes call
        // korva_round.
        registerIndexFunctions(m_db);
        schema::attachAll(m_db, dir, create);
        // With the write-ahead log, NORMAL keeps the files sound and spares a disk flush per statement.
        for (const QString& s : schemaNames())
            schema::exec(m_db, QStringLiteral("PRAGMA \"%1\".synchronous = NORMAL").arg(s));
        if (create) {
            // SQLite settles a file's page size while the file is still empty, so this precedes
            // the tables.
            for (const QString& s : schemaNames())
                schema::exec(m_db, QStringLiteral("PRAGMA \"%1\".page_size = 8192").arg(s));
            begin();
            for (const QString& statement : schema::ddl())
                schema::exec(m_db, statement);
            commit();
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle is closed here; closing
        // also rolls back an unfinished DDL transaction.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

AdminSession::~AdminSession()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

void AdminSession::exec(const QString& sqliteText)
{
    schema::exec(m_db, sqliteText);
}

// One transaction spans all the attached schemas. SQLite refuses a BEGIN inside another, so these
// calls must not nest.
void AdminSession::begin() { exec(QStringLiteral("BEGIN")); }
void AdminSession::commit() { exec(QStringLiteral("COMMIT")); }
void AdminSession::rollback() { exec(QStringLiteral("ROLLBACK")); }

// Builds the statement from quoted upper-case names and numbered marks, then binds the values in
// list order: KORVA.PAPEL with the one column papel becomes INSERT INTO "KORVA"."PAPEL" ("PAPEL")
// VALUES (?1). A name without a dot raises the missing-table error.
void AdminSession::insert(const QString& table, const std::vector<std::pair<QString, QVariant>>& values)
{
    const int dot = int(table.indexOf(QLatin1Char('.')));
    if (dot < 0)
        oraRaise(ora::noTable, QStringLiteral("table or view does not exist"));
    QStringList cols, marks;
    for (size_t i = 0; i < values.size(); ++i) {
        cols << QLatin1Char('"') + values[i].first.toUpper() + QLatin1Char('"');
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    const QString sql = QStringLiteral("INSERT INTO \"%1\".\"%2\" (%3) VALUES (%4)")
                            .arg(table.left(dot).toUpper(), table.mid(dot + 1).toUpper(), cols.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throw mapSqliteError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i].second;
        const int index = int(i) + 1;
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(st, index);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(st, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, index, v.toDouble());
            break;
        case QMetaType::QDate: {
            // Midnight is added so that a plain date has the same text shape as a QDateTime: 5
            // March 2024 is stored as 2024-03-05 00:00:00.
            const QByteArray iso = (v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes; iso is gone by the time the statement
            // is stepped.
            sqlite3_bind_text(st, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray iso = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            sqlite3_bind_text(st, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            if (t.isEmpty())
                sqlite3_bind_null(st, index);
            else
                sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    rc = sqlite3_step(st);
    // Message and code are read before the statement is finalized, since later calls on the
    // connection may replace them; the throw waits until the statement has been released.
    const QString err = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw mapSqliteError(code, err, nullptr);
}

// Stores the name in upper case as the key and as typed in NOME. Without a surrounding
// transaction, a grant that fails leaves the user and the earlier grants in place.
void AdminSession::addUser(const QString& user, const QString& password, const QList<qint64>& companies, int kdfIterations)
{
    const auth::PasswordHash h = auth::hashPassword(password, kdfIterations);
    insert(QStringLiteral("KORVA.USUARIO"), {{QStringLiteral("USUARIO"), user.toUpper()},
                                             {QStringLiteral("NOME"), user},
                                             {QStringLiteral("SENHA_SAL"), h.salt},
                                             {QStringLiteral("SENHA_CHAVE"), h.key},
                                             {QStringLiteral("SENHA_ITERACOES"), h.iterations}});
    for (qint64 c : companies)
        grantCompany(user, c);
}

void AdminSession::grantCompany(const QString& user, qint64 company)
{
    insert(QStringLiteral("KORVA.USUARIO_EMPRESA"), {{QStringLiteral("USUARIO"), user.toUpper()}, {QStringLiteral("CODIGO_EMPRESA"), company}});
}

// Deletes the role's row before inserting the new one, so a second call replaces the password.
// Bracket it with begin() and commit() when the role must not be left without a row on failure.
void AdminSession::setRolePassword(const QString& password, int kdfIterations)
{
    exec(QStringLiteral("DELETE FROM KORVA.PAPEL WHERE PAPEL = '%1'").arg(QString::fromLatin1(roleName)));
    const auth::PasswordHash h = auth::hashPassword(password, kdfIterations);
    insert(QStringLiteral("KORVA.PAPEL"), {{QStringLiteral("PAPEL"), QString::fromLatin1(roleName)},
                                           {QStringLiteral("SENHA_SAL"), h.salt},
                                           {QStringLiteral("SENHA_CHAVE"), h.key},
                                           {QStringLiteral("SENHA_ITERACOES"), h.iterations}});
}

void AdminSession::analyze()
{
    // Without a name, ANALYZE covers every attached schema.
    exec(QStringLiteral("ANALYZE"));
}

} // namespace server
