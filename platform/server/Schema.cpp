/*
 * Describes the SQLite form of the database and opens it: one file per schema, attached to a
 * connection under the schema's name, so a statement's KORVA_MAT.MATERIAL resolves as it would in
 * Oracle. The list of schema names drives the file names and the attachments, and the permanent
 * statements use the same names as prefixes. The order of calls matters: library settings come
 * before SQLite's first use, the schemas are attached before either set of statements is used, and
 * korva_round must be registered on a connection before the permanent statements run, because two
 * indexes are built on it.
 */
#include "platform/server/Schema.h"

#include "platform/server/OraError.h"
#include "platform/server/PgServer.h"
#include "platform/server/Server.h"
#include "platform/server/SessionState.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace server {

// Each name serves as file name, attachment name and prefix in ddl(), so a schema added here needs
// its file created as well, or attachAll refuses existing folders. SQLite allows ten attached
// databases by default, and these seven fit within that.
const QStringList& schemaNames()
{
    static const QStringList names = {
        QStringLiteral("KORVA"), QStringLiteral("KORVA_MAT"), QStringLiteral("KORVA_FIS"), QStringLiteral("KORVA_FIN"),
        QStringLiteral("KORVA_PEC"), QStringLiteral("KORVA_VEN"), QStringLiteral("KORVA_GER"),
    };
    return names;
}

// Lower case throughout, so the name is the same on file systems that tell case apart: KORVA_MAT
// gives korva_mat.db.
QString schemaFileName(const QString& schema)
{
    return schema.toLower() + QStringLiteral(".db");
}

// The KORVA file stands for the whole SQLite set; the other files are not looked at here, and
// attachAll reports one that is absent. A PostgreSQL deployment in the folder counts as well.
bool databaseExists(const QString& dir)
{
    return QFileInfo(QDir(dir).filePath(schemaFileName(QStringLiteral("KORVA")))).isFile() || pg::isDeployment(dir);
}

namespace schema {

// Statements are in the order they must run, each index after its table. None says IF NOT EXISTS,
// so they suit only new files. An index carries the schema on its own name and names its table
// bare, as SQLite requires. Declared sizes such as VARCHAR2(30) or NUMBER(15,2) set only the
// affinity; SQLite does not enforce the length or scale. Text keys say NOT NULL beside PRIMARY KEY
// because SQLite would otherwise admit nulls there. No foreign keys are declared, and SQLite could
// not follow one from one file to another.
const QStringList& ddl()
{
    // Numbers are NUMBER (numeric affinity keeps whole values as integers),
    // texts VARCHAR2/CHAR, dates DATE holding "YYYY-MM-DD HH:MM:SS".
    // Surrogate keys are INTEGER PRIMARY KEY so joins on them use the row id.
    static const QStringList statements = {
        // KORVA: users, their companies, the application role.
        QStringLiteral("CREATE TABLE KORVA.USUARIO (USUARIO VARCHAR2(30) NOT NULL PRIMARY KEY, NOME VARCHAR2(100), "
                       "SENHA_SAL BLOB NOT NULL, SENHA_CHAVE BLOB NOT NULL, SENHA_ITERACOES NUMBER(10) NOT NULL, "
                       "ATIVO NUMBER(1) DEFAULT 1 NOT NULL)"),
        QStringLiteral("CREATE TABLE KORVA.PAPEL (PAPEL VARCHAR2(30) NOT NULL PRIMARY KEY, SENHA_SAL BLOB NOT NULL, "
                       "SENHA_CHAVE BLOB NOT NULL, SENHA_ITERACOES NUMBER(10) NOT NULL)"),
        QStringLiteral("CREATE TABLE KORVA.USUARIO_EMPRESA (USUARIO VARCHAR2(30) NOT NULL, CODIGO_EMPRESA NUMBER(6) NOT NULL, "
                       "PRIMARY KEY (USUARIO, CODIGO_EMPRESA))"),
        QStringLiteral("CREATE TABLE KORVA.PARAMETRO_SERVIDOR (NOME VARCHAR2(60) NOT NULL PRIMARY KEY, VALOR VARCHAR2(400))"),

        // KORVA_FIS: companies, tax types, fixed assets.
        QStringLiteral("CREATE TABLE KORVA_FIS.EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100) NOT NULL, "
                       "NOME_FANTASIA VARCHAR2(60), CGC VARCHAR2(18), INSCRICAO_ESTADUAL VARCHAR2(20), CIDADE VARCHAR2(60), "
                       "UF CHAR(2), LOGOTIPO BLOB)"),
        QStringLiteral("CREATE TABLE KORVA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(40) NOT NULL)"),
        QStringLiteral("CREATE TABLE KORVA_FIS.BEM (CODIGO_BEM INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(200) NOT NULL, "
                       "SEQUENCIAL_ITEM_ENTRADA NUMBER(12), CODIGO_EMPRESA NUMBER(6), DATA_AQUISICAO DATE, "
                       "VALOR_AQUISICAO NUMBER(15,2))"),
        QStringLiteral("CREATE INDEX KORVA_FIS.IX_BEM_ITEM ON BEM (SEQUENCIAL_ITEM_ENTRADA)"),

        // KORVA_MAT: suppliers, materials, incoming invoices, their items and tax lines.
        QStringLiteral("CREATE TABLE KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100) NOT NULL, "
                       "NOME_FANTASIA VARCHAR2(60), CGC VARCHAR2(18), INSCRICAO_ESTADUAL VARCHAR2(20), CIDADE VARCHAR2(60), UF CHAR(2))"),
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_FORNECEDOR_RAZAO ON FORNECEDOR (RAZAO_SOCIAL)"),
        QStringLiteral("CREATE TABLE KORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA INTEGER PRIMARY KEY, "
                       "DESCRICAO VARCHAR2(60) NOT NULL, DEVOLUCAO NUMBER(1) DEFAULT 0 NOT NULL)"),
        QStringLiteral("CREATE TABLE KORVA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA VARCHAR2(6) NOT NULL PRIMARY KEY, DESCRICAO VARCHAR2(40))"),
        QStringLiteral("CREATE TABLE KORVA_MAT.MATERIAL (CODIGO_MATERIAL INTEGER PRIMARY KEY, NOME VARCHAR2(100) NOT NULL, "
                       "CODIGO_UNIDADE_MEDIDA VARCHAR2(6))"),
        QStringLiteral("CREATE TABLE KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60), "
                       "CODIGO_EMPRESA NUMBER(6))"),
        QStringLiteral("CREATE TABLE KORVA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(100))"),
        QStringLiteral("CREATE TABLE KORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA INTEGER PRIMARY KEY, "
                       "CODIGO_EMPRESA NUMBER(6) NOT NULL, NOTA_ENTRADA NUMBER(10) NOT NULL, NUMERO_COMPLEMENTO NUMBER(4), "
                       "SERIE VARCHAR2(5), CODIGO_FORNECEDOR NUMBER(10) NOT NULL, ID_PROPRIEDADE_RURAL NUMBER(10), "
                       "DATA_EMISSAO DATE, DATA_ENTRADA DATE NOT NULL, VALOR_TOTAL NUMBER(15,2), "
                       "SEQUENCIAL_CATEGORIA_ENTRADA NUMBER(6) NOT NULL, CODIGO_OBJETO_CUSTO NUMBER(10), CODIGO_EMPENHO NUMBER(10), "
                       "ORIGEM CHAR(1) DEFAULT 'M' NOT NULL, SITUACAO CHAR(1) DEFAULT 'N' NOT NULL, OBSERVACAO VARCHAR2(400))"),
        // Date, then the key: the reports read a period in this order and can
        // group an invoice's rows as they come, without sorting the period.
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_NOTA_ENTRADA_DATA ON NOTA_ENTRADA (DATA_ENTRADA)"),
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_NOTA_ENTRADA_NUMERO ON NOTA_ENTRADA (NOTA_ENTRADA)"),
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_NOTA_ENTRADA_FORNECEDOR ON NOTA_ENTRADA (CODIGO_FORNECEDOR, DATA_ENTRADA)"),
        QStringLiteral("CREATE TABLE KORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_NOTA_ENTRADA NUMBER(12) NOT NULL, NUMERO_ITEM NUMBER(4), CODIGO_MATERIAL NUMBER(10), "
                       "CODIGO_ALMOXARIFADO NUMBER(6), QUANTIDADE NUMBER(15,4) DEFAULT 0 NOT NULL, QUANTIDADE_CAIXA NUMBER(15,4), "
                       "QUANTIDADE_CONFERIDA NUMBER(15,4), VALOR_UNITARIO NUMBER(17,6), "
                       "VALOR_MERCADORIA NUMBER(15,2) DEFAULT 0 NOT NULL, VALOR_ACRESCIMO NUMBER(15,2) DEFAULT 0 NOT NULL, "
                       "VALOR_IPI NUMBER(15,2) DEFAULT 0 NOT NULL, VALOR_DESCONTO NUMBER(15,2) DEFAULT 0 NOT NULL)"),
        // An invoice's items in the order the itemised report groups them
        // (material, warehouse, unit value rounded as the dialect writes
        // ROUND(x, 4)), then the values KORVA_MAT.CUSTO_TOTAL_NOTA adds up, which
        // the reports call on every row: the function reads the index alone.
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_ITEM_ENTRADA_NOTA ON ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, korva_round(VALOR_UNITARIO, 4, 0), "
                       "VALOR_MERCADORIA, VALOR_ACRESCIMO, VALOR_IPI, VALOR_DESCONTO)"),
        // Also serves lookups by material and warehouse alone. The asset lookup
        // matches items by unit value rounded to four places (Oracle: a
        // function-based index); the expression must stay exactly what the
        // dialect writes for ROUND(x, 4), or the planner ignores it.
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_ITEM_ENTRADA_VALOR ON ITEM_ENTRADA "
                       "(CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, korva_round(VALOR_UNITARIO, 4, 0))"),
        QStringLiteral("CREATE TABLE KORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_NOTA_ENTRADA NUMBER(12) NOT NULL, CODIGO_NATUREZA_OPERACAO NUMBER(6), "
                       "CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL, CODIGO_TIPO_TRIBUTACAO NUMBER(2) NOT NULL, ALIQUOTA NUMBER(7,4), "
                       "BASE_CALCULO NUMBER(15,2), IMPOSTO_CREDITADO NUMBER(15,2))"),
        // Likewise: an invoice's tax lines in the order the summary reports
        // group them, with every column they and CUSTO_TOTAL_NOTA read.
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_TRIBUTACAO_NOTA ON TRIBUTACAO_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, ALIQUOTA, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, "
                       "IMPOSTO_CREDITADO)"),
        QStringLiteral("CREATE TABLE KORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_OBJETO_CUSTO_ITEM INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_NOTA_ENTRADA NUMBER(12) NOT NULL, SEQUENCIAL_ITEM_ENTRADA NUMBER(12), "
                       "CODIGO_OBJETO_CUSTO NUMBER(10), CODIGO_EMPENHO NUMBER(10), PERCENTUAL NUMBER(7,4), VALOR NUMBER(15,2))"),
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_OCIE_NOTA ON OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE TABLE KORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA NUMBER(12) NOT NULL, "
                       "SEQUENCIAL_TITULO_PAGAR NUMBER(12) NOT NULL, VALOR_PAGO NUMBER(15,2), "
                       "PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR))"),
        QStringLiteral("CREATE INDEX KORVA_MAT.IX_VENCIMENTOS_TITULO ON VENCIMENTOS_NOTA (SEQUENCIAL_TITULO_PAGAR)"),

        // KORVA_PEC: rural properties of producers.
        QStringLiteral("CREATE TABLE KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL INTEGER PRIMARY KEY, "
                       "DESCRICAO VARCHAR2(100) NOT NULL, CODIGO_FORNECEDOR NUMBER(10), MUNICIPIO VARCHAR2(60), UF CHAR(2), "
                       "AREA_HECTARES NUMBER(12,2))"),
        QStringLiteral("CREATE INDEX KORVA_PEC.IX_PROPRIEDADE_FORNECEDOR ON PROPRIEDADE_RURAL (CODIGO_FORNECEDOR)"),

        // KORVA_FIN: payable titles and their cost split.
        QStringLiteral("CREATE TABLE KORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_NOTA_ENTRADA NUMBER(12), CODIGO_EMPRESA NUMBER(6), CODIGO_FORNECEDOR NUMBER(10), "
                       "NUMERO_TITULO VARCHAR2(20), PARCELA NUMBER(3), VALOR NUMBER(15,2) NOT NULL, DATA_EMISSAO DATE, "
                       "DATA_VENCIMENTO DATE NOT NULL, DATA_PAGAMENTO DATE, VALOR_PAGO NUMBER(15,2), "
                       "SITUACAO CHAR(1) DEFAULT 'A' NOT NULL)"),
        QStringLiteral("CREATE INDEX KORVA_FIN.IX_TITULO_NOTA ON TITULO_PAGAR (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE TABLE KORVA_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_CUSTO_TITULO INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_TITULO_PAGAR NUMBER(12) NOT NULL, CODIGO_OBJETO_CUSTO NUMBER(10), CODIGO_EMPENHO NUMBER(10), "
                       "VALOR NUMBER(15,2))"),
        QStringLiteral("CREATE INDEX KORVA_FIN.IX_CUSTO_TITULO ON CUSTO_TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("CREATE VIEW KORVA_FIN.V_TITULO_PAGAR AS SELECT T.SEQUENCIAL_TITULO_PAGAR, T.SEQUENCIAL_NOTA_ENTRADA, "
                       "T.CODIGO_EMPRESA, T.CODIGO_FORNECEDOR, T.NUMERO_TITULO, T.PARCELA, T.VALOR, T.DATA_EMISSAO, "
                       "T.DATA_VENCIMENTO, T.DATA_PAGAMENTO, T.VALOR_PAGO, T.SITUACAO, "
                       "CASE T.SITUACAO WHEN 'A' THEN 'Aberto' WHEN 'P' THEN 'Pago' WHEN 'C' THEN 'Cancelado' END "
                       "AS DESCRICAO_SITUACAO FROM TITULO_PAGAR T"),

        // KORVA_VEN: customer returns.
        QStringLiteral("CREATE TABLE KORVA_VEN.DEVOLUCAO_CLIENTE (SEQUENCIAL_DEVOLUCAO INTEGER PRIMARY KEY, "
                       "SEQUENCIAL_NOTA_ENTRADA NUMBER(12) NOT NULL, CODIGO_EMPRESA NUMBER(6), CODIGO_CLIENTE NUMBER(10), "
                       "DATA_DEVOLUCAO DATE, MOTIVO VARCHAR2(200))"),
        QStringLiteral("CREATE INDEX KORVA_VEN.IX_DEVOLUCAO_NOTA ON DEVOLUCAO_CLIENTE (SEQUENCIAL_NOTA_ENTRADA)"),

        // KORVA_GER: commitments and cost objects.
        QStringLiteral("CREATE TABLE KORVA_GER.EMPENHO (CODIGO_EMPENHO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(100) NOT NULL, "
                       "CODIGO_EMPRESA NUMBER(6), ANO NUMBER(4), VALOR NUMBER(15,2))"),
        QStringLiteral("CREATE TABLE KORVA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(100) NOT NULL, "
                       "CODIGO_EMPRESA NUMBER(6))"),
    };
    // Built once and shared by reference for the life of the process. Three things above are easy
    // to break. IX_NOTA_ENTRADA_DATA names only the date because SQLite ends each index entry with
    // the row id, which here is SEQUENCIAL_NOTA_ENTRADA. The indexes on korva_round store its
    // results, so a change to what that function returns calls for a REINDEX of existing files,
    // and it must be registered as deterministic or SQLite refuses the index. V_TITULO_PAGAR gives
    // a null DESCRICAO_SITUACAO for a SITUACAO other than A, P or C, since its CASE has no ELSE.
    return statements;
}

// To be run on each new connection, since SQLite's temp database belongs to one connection and
// vanishes when it closes. SQLite looks up an unqualified name in temp first, so a bare
// CLAUSULA_IN or DUAL in a statement finds these. The index needs its temp prefix to be created
// beside its table.
const QStringList& sessionDdl()
{
    // Rows of these belong to one session, like the real server's global temporary tables.
    static const QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE KORVA_SESSION (NAME VARCHAR2(200), C_VALUE VARCHAR2(4000), N_VALUE NUMBER)"),
        QStringLiteral("CREATE TEMP TABLE CLAUSULA_IN (CHAVE NUMBER(10) NOT NULL, NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(4000))"),
        QStringLiteral("CREATE INDEX temp.IX_CLAUSULA_IN ON CLAUSULA_IN (CHAVE, NUMERO)"),
        QStringLiteral("CREATE TEMP TABLE INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA NUMBER(6), DATA DATE, CHAVE NUMBER(12), "
                       "ESPECIE VARCHAR2(60), DOCUMENTO VARCHAR2(60), DESCRICAO_ERRO VARCHAR2(4000))"),
        QStringLiteral("CREATE TEMP VIEW DUAL AS SELECT CAST('X' AS VARCHAR2(1)) AS DUMMY"),
        QStringLiteral("CREATE TEMP VIEW EMPRESAS_PERMITIDAS AS SELECT UE.CODIGO_EMPRESA FROM KORVA.USUARIO_EMPRESA UE "
                       "WHERE UE.USUARIO = korva_user()"),
    };
    // EMPRESAS_PERMITIDAS is a temporary view because SQLite lets only those read tables of
    // another attached database. It stores nothing: korva_user() is evaluated when the view is
    // read, so that function must be registered on the connection by then, and changes to
    // USUARIO_EMPRESA show at the next query.
    return statements;
}

// Picks out the two tables that hold password salts and keys. Case is ignored because SQLite
// ignores it in names: korva and Usuario answer true, while KORVA and USUARIO_EMPRESA answer
// false. The schema has to be resolved by the caller, as a table name without it does not match. A
// new table holding such columns must be added here.
bool isProtected(const QString& schema, const QString& table)
{
    return schema.compare(QLatin1String("KORVA"), Qt::CaseInsensitive) == 0
        && (table.compare(QLatin1String("USUARIO"), Qt::CaseInsensitive) == 0
            || table.compare(QLatin1String("PAPEL"), Qt::CaseInsensitive) == 0);
}

// The static's initialiser runs once even when several threads arrive together, which matters
// because sqlite3_config must not run alongside other SQLite calls. Its result is ignored. With
// the tally off, sqlite3_memory_used and the heap limits no longer work.
void prepareLibrary()
{
    // Only before the library's first use (later it refuses, harmlessly): no
    // process-wide tally of memory in use, which takes a lock on every
    // allocation a statement makes.
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)done;
}

// SQLITE_OPEN_URI is what lets attachAll pass file: addresses with a mode; without it the address
// could be taken for a plain file name. SQLITE_OPEN_CREATE must stay as well, because a URI may
// not ask for more than the connection's flags allow, and mode=rwc would then fail.
// SQLITE_OPEN_NOMUTEX drops the lock on the connection, so two threads must not use one connection
// at the same time.
int openFlags()
{
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}

// Accepts several statements separated by semicolons and discards the rows they return. It stops
// at the first error, and what ran before stays done unless the caller opened a transaction.
void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed; sqlite3_free accepts null, so both
        // cases share the call. The extended code is then read from the connection, before another
        // statement can replace it.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw mapSqliteError(sqlite3_extended_errcode(db), msg, nullptr);
    }
}

// Attaches the schemas one by one in the order of schemaNames(). A failure part-way raises
// ORA-01157 with the name of the file concerned and leaves those already attached in place.
void attachAll(sqlite3* db, const QString& dir, bool create)
{
    const QDir folder(dir);
    for (const QString& schema : schemaNames()) {
        const QString path = QFileInfo(folder.filePath(schemaFileName(schema))).absoluteFilePath();
        // Checked for each schema when not creating, so an incomplete folder is reported by file
        // name instead of being filled with empty databases.
        if (!create && !QFileInfo(path).isFile())
            oraRaise("ORA-01157", QStringLiteral("cannot identify/lock data file %1").arg(schemaFileName(schema)));
        QUrl url = QUrl::fromLocalFile(path);
        // mode=rw refuses to create a file even though the connection's own flags allow it.
        // mode=rwc creates one that is absent and opens one that exists.
        url.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
        sqlite3_stmt* st = nullptr;
        // The address is bound as a parameter, so a quote in the folder's name needs no escaping.
        // The schema name is written in as a quoted identifier and comes from the fixed list.
        const QByteArray sql = QStringLiteral("ATTACH ?1 AS \"%1\"").arg(schema).toUtf8();
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
            // SQLITE_TRANSIENT makes SQLite keep its own copy, as uri goes out of scope before the
            // statement is finalised.
            sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        // Finalised before the result is examined, so raising the error leaves no open statement
        // behind. After a failed prepare st is null, which sqlite3_finalize accepts. A successful
        // ATTACH ends in SQLITE_DONE, not SQLITE_OK.
        sqlite3_finalize(st);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            oraRaise("ORA-01157", QStringLiteral("cannot identify/lock data file %1").arg(schemaFileName(schema)));
    }
}

} // namespace schema
} // namespace server
