/*
 * Rewrites the embedded server's table and index statements for PostgreSQL and reads back the
 * catalog of what a connection can see. convert matches each statement as text, cuts its body with
 * topLevel and passes the pieces to column or indexExpression; mapType gives the types. schemaDdl
 * and schemaTables use it for the permanent schema, sessionDdl for the temporary tables. Names are
 * upper-cased and quoted throughout, so both sides must spell them so. readCatalog finds temporary
 * tables just on a connection that has already created them.
 */
#include "platform/server/PgSchema.h"

#include "platform/server/Schema.h"
#include "platform/server/Server.h"

#include "platform/core/Errors.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace server::pg {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

// The pieces of text at top level, cut at commas.
QStringList topLevel(const QString& body)
{
    // In A NUMBER(6,2), B DATE the first comma lies at depth 1 and is kept, so the pieces are A
    // NUMBER(6,2) and B DATE. Parentheses and commas inside a quoted text do not count; a doubled
    // quote flips inQuote twice and so changes nothing.
    QStringList parts;
    int depth = 0, start = 0;
    bool inQuote = false;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (!inQuote && c == QLatin1Char('('))
            ++depth;
        else if (!inQuote && c == QLatin1Char(')'))
            --depth;
        else if (!inQuote && depth == 0 && c == QLatin1Char(',')) {
            parts << body.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The last piece has no comma after it. An empty body thus gives one empty piece, not an empty
    // list.
    parts << body.mid(start).trimmed();
    return parts;
}

QString quotedList(const QString& list)
{
    QStringList out;
    for (const QString& name : list.split(QLatin1Char(',')))
        out << quoted(name.trimmed());
    return out.join(QStringLiteral(", "));
}

QString column(const QString& def)
{
    // Tried first, because PRIMARY KEY (A) also fits the column pattern, as a column PRIMARY of
    // type KEY(A), which mapType would refuse.
    static const QRegularExpression keyRe(QStringLiteral("^PRIMARY\\s+KEY\\s*\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto key = keyRe.match(def);
    if (key.hasMatch())
        return QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(key.captured(1)));
    static const QRegularExpression colRe(QStringLiteral("^(\\w+)\\s+(\\w+(?:\\s*\\([^)]*\\))?)(.*)$"));
    const auto m = colRe.match(def);
    if (!m.hasMatch())
        throw core::Error(QStringLiteral("Definição de coluna não reconhecida: %1").arg(def));
    // What follows the type is copied as it stands: VALOR NUMBER(12,2) DEFAULT 0 NOT NULL becomes
    // "VALOR" numeric(12,2) DEFAULT 0 NOT NULL. Defaults and constraints must therefore already be
    // valid in PostgreSQL.
    return quoted(m.captured(1)) + QLatin1Char(' ') + mapType(m.captured(2)) + m.captured(3);
}

QString indexExpression(const QString& part)
{
    // The embedded server's ROUND(x, n) of a number: PostgreSQL's round of numeric.
    static const QRegularExpression roundRe(QStringLiteral("^korva_round\\((\\w+),\\s*(\\d+),\\s*0\\)$"));
    // korva_round(VALOR, 2, 0) becomes round("VALOR", 2). Any other part is quoted whole, as a
    // column name.
    const auto m = roundRe.match(part);
    if (m.hasMatch())
        return QStringLiteral("round(%1, %2)").arg(quoted(m.captured(1)), m.captured(2));
    return quoted(part);
}

// The two lists do not run in step: an index adds a statement but no table. tables holds quoted
// references in the order of creation.
struct Converted {
    QStringList statements;
    QStringList tables;
};

// With temporary set, the schema written in a statement is dropped and pg_temp takes its place.
// Statements keep their order, so an index still follows its table if it did in ddl.
Converted convert(const QStringList& ddl, bool temporary)
{
    static const QRegularExpression tableRe(QStringLiteral("^CREATE\\s+(TEMP\\s+)?TABLE\\s+(?:(\\w+)\\.)?(\\w+)\\s*\\((.*)\\)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression indexRe(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?:(\\w+)\\.)?(\\w+)\\s+ON\\s+(\\w+)\\s*\\((.*)\\)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    Converted out;
    for (const QString& statement : ddl) {
        const auto t = tableRe.match(statement);
        if (t.hasMatch()) {
            const QString schema = t.captured(2);
            const QString name = t.captured(3);
            // Protected tables are left out of both lists.
            if (!schema.isEmpty() && schema::isProtected(schema, name))
                continue;
            QStringList columns;
            for (const QString& def : topLevel(t.captured(4)))
                columns << column(def);
            const QString ref = temporary ? QStringLiteral("pg_temp.") + quoted(name) : quoted(schema) + QLatin1Char('.') + quoted(name);
            // Both texts go in with one arg call, so a percent sign in a column's default is not
            // taken for a place to fill.
            out.statements << (temporary ? QStringLiteral("CREATE TEMP TABLE %1 (%2)") : QStringLiteral("CREATE TABLE %1 (%2)"))
                                  .arg(ref, columns.join(QStringLiteral(", ")));
            out.tables << ref;
            continue;
        }
        const auto ix = indexRe.match(statement);
        if (ix.hasMatch()) {
            // PostgreSQL takes no schema on the index's name and puts the index beside its table,
            // so the schema moves there: CREATE INDEX KORVA.IX_A ON NOTA (NUMERO) becomes CREATE
            // INDEX "IX_A" ON "KORVA"."NOTA" ("NUMERO").
            const QString schema = temporary ? QStringLiteral("pg_temp") : quoted(ix.captured(2));
            QStringList parts;
            for (const QString& p : topLevel(ix.captured(5)))
                parts << indexExpression(p);
            out.statements << QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
                                  .arg(ix.captured(1), quoted(ix.captured(3)), schema, quoted(ix.captured(4)), parts.join(QStringLiteral(", ")));
            continue;
        }
        if (statement.contains(QRegularExpression(QStringLiteral("^CREATE\\s+(TEMP\\s+)?VIEW\\b"))))
            continue; // written for PostgreSQL in packages.sql
        // Raising keeps a statement of a new form from being silently missing in the PostgreSQL
        // schema.
        throw core::Error(QStringLiteral("Comando de esquema não reconhecido: %1").arg(statement.left(60)));
    }
    return out;
}

// type is format_type's text, which carries lengths, as in numeric(12,2) or character varying(60);
// hence the tests on the beginning. A type outside these groups, such as boolean, is Unknown.
ValueKind kindOfPgType(const QByteArray& type)
{
    if (type.startsWith("numeric") || type.startsWith("integer") || type.startsWith("bigint") || type.startsWith("smallint")
        || type.startsWith("double") || type.startsWith("real"))
        return ValueKind::Number;
    if (type.startsWith("timestamp") || type == "date")
        return ValueKind::Date;
    if (type == "bytea")
        return ValueKind::Blob;
    if (type.startsWith("character") || type == "text" || type.startsWith("varchar"))
        return ValueKind::Text;
    return ValueKind::Unknown;
}

} // namespace

// Text that does not fit the pattern leaves base empty and ends in the error below. Spaces in the
// arguments are removed: NUMBER(12, 2) gives numeric(12,2).
QString mapType(const QString& oracleType)
{
    static const QRegularExpression re(QStringLiteral("^(\\w+)\\s*(\\(([^)]*)\\))?$"));
    const auto m = re.match(oracleType.trimmed());
    const QString base = m.captured(1).toUpper();
    const QString args = m.captured(3).simplified().remove(QLatin1Char(' '));
    if (base == QLatin1String("NUMBER"))
        return args.isEmpty() ? QStringLiteral("numeric") : QStringLiteral("numeric(%1)").arg(args);
    // Oracle's INTEGER is a NUMBER(38), wider than PostgreSQL's integer.
    if (base == QLatin1String("INTEGER"))
        return QStringLiteral("numeric(38)");
    if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR"))
        return QStringLiteral("varchar(%1)").arg(args);
    if (base == QLatin1String("CHAR"))
        return QStringLiteral("char(%1)").arg(args.isEmpty() ? QStringLiteral("1") : args);
    // Oracle's DATE holds a time of day to the second, which PostgreSQL's date would lose.
    if (base == QLatin1String("DATE"))
        return QStringLiteral("timestamp(0) without time zone");
    if (base == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    if (base == QLatin1String("CLOB"))
        return QStringLiteral("text");
    throw core::Error(QStringLiteral("Tipo de coluna sem correspondente no PostgreSQL: %1").arg(oracleType));
}

QStringList schemaDdl()
{
    return convert(schema::ddl(), false).statements;
}

QStringList schemaTables()
{
    return convert(schema::ddl(), false).tables;
}

QString sessionDdl()
{
    // One text for the whole session, with statements parted by semicolons. korva_pendente is
    // added here because it has no counterpart in the embedded schema; its ordem column numbers
    // the rows as they are inserted.
    QStringList statements = convert(schema::sessionDdl(), true).statements;
    // The accounting inconsistencies the session's routines have found and not yet written.
    statements << QStringLiteral("CREATE TEMP TABLE korva_pendente (ordem bigserial, \"CODIGO_EMPRESA\" numeric(6), "
                                 "\"DATA\" timestamp(0) without time zone, \"CHAVE\" numeric(12), \"ESPECIE\" varchar(60), "
                                 "\"DOCUMENTO\" varchar(60), \"DESCRICAO_ERRO\" varchar(4000))");
    return statements.join(QStringLiteral(";\n"));
}

Catalog readCatalog(pg_conn* conn)
{
    // One query: every column of the schemas' tables and views, the session's
    // temporary tables and the single-column primary keys.
    static const char* sql =
        "SELECT n.nspname, c.relname, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), "
        "       (SELECT CASE WHEN array_length(i.indkey::int2[], 1) = 1 AND i.indkey[0] = a.attnum THEN 1 ELSE 0 END "
        "          FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary) "
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        " WHERE c.relkind IN ('r', 'v', 'p') "
        "   AND (n.nspname IN ('KORVA', 'KORVA_MAT', 'KORVA_FIS', 'KORVA_FIN', 'KORVA_PEC', 'KORVA_VEN', 'KORVA_GER') "
        "        OR n.oid = pg_my_temp_schema() OR (n.nspname = 'korva_rt' AND c.relname = 'DUAL')) "
        " ORDER BY n.nspname, c.relname, a.attnum";
    // Rows come ordered by table and column number, so columns are added below in the order they
    // were declared. The sixth field is 1 for the column of a single-column primary key, 0 for
    // other columns of a table with a primary key and null without one.
    PGresult* r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        // The message belongs to the result, so it is copied before PQclear.
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        throw core::DatabaseError(QStringLiteral("ORA-00600"), QStringLiteral("ORA-00600: internal error code, arguments: [catalog], [%1]").arg(message));
    }
    // Session-private objects, named by the schema the statements give them.
    const QHash<QString, QString> temporary = {
        {QStringLiteral("KORVA_SESSION"), QStringLiteral("KORVA.KORVA_SESSION")},
        {QStringLiteral("CLAUSULA_IN"), QStringLiteral("KORVA.CLAUSULA_IN")},
        {QStringLiteral("INCONSISTENCIA_CONTABILIZACAO"), QStringLiteral("KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")},
    };
    Catalog catalog;
    for (int row = 0; row < PQntuples(r); ++row) {
        const QString schema = QString::fromUtf8(PQgetvalue(r, row, 0));
        const QString table = QString::fromUtf8(PQgetvalue(r, row, 1));
        QString key;
        QString ref;
        if (schema == QLatin1String("korva_rt")) {
            key = QStringLiteral("DUAL");
            ref = QStringLiteral("korva_rt.\"DUAL\"");
        } else if (schema.startsWith(QLatin1String("pg_temp"))) {
            // Temporary tables lie in a schema such as pg_temp_3, whose number varies by session;
            // the alias pg_temp is used instead. A table not in the list above, such as
            // korva_pendente, stays out of the catalog.
            key = temporary.value(table);
            if (key.isEmpty())
                continue;
            ref = QStringLiteral("pg_temp.") + quoted(table);
        } else {
            key = schema + QLatin1Char('.') + table;
            ref = quoted(schema) + QLatin1Char('.') + quoted(table);
        }
        // The first row of a table creates its entry and the following ones add to it.
        CatalogTable& t = catalog.tables[key];
        t.sqlRef = ref;
        t.isView = *PQgetvalue(r, row, 2) == 'v';
        const QByteArray type(PQgetvalue(r, row, 4));
        const CatalogColumn c = declaredColumn(QString::fromUtf8(PQgetvalue(r, row, 3)).toUpper(), QString::fromUtf8(type), kindOfPgType(type));
        t.columns.push_back(c);
        // A null field reads as empty text, so a table with a composite key or none keeps key
        // empty.
        if (QByteArray(PQgetvalue(r, row, 5)) == "1")
            t.key = c.name;
    }
    PQclear(r);
    return catalog;
}

} // namespace server::pg
