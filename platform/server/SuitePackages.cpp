// The suite's own packages and functions on the SQLite server: current
// company, national settings, role (its challenge and proof), readable error messages, accounting
// inconsistencies, invoice cost, company permission. The routine table that
// names them is at the end.

#include "platform/db/RoleProof.h"
#include "platform/server/Auth.h"
#include "platform/server/Decimal.h"
#include "platform/server/FunctionSupport.h"
#include "platform/server/Routines.h"

#include <QDateTime>
#include <sqlite3.h>

namespace server {

namespace functions {

namespace {

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState& s = state(ctx);
    if (!s.hasEmpresa)
        return sqlite3_result_null(ctx);
    if (s.empresaIsInteger)
        sqlite3_result_int64(ctx, s.empresaInteger);
    else
        sqlite3_result_double(ctx, s.empresaReal);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    if (isNull(argv[0])) {
        s.hasEmpresa = false;
        return sqlite3_result_null(ctx);
    }
    const NumberValue n = valueNumber(argv[0], s.nls);
    s.hasEmpresa = true;
    s.empresaIsInteger = n.isInteger;
    s.empresaInteger = n.integer;
    s.empresaReal = n.real;
    sqlite3_result_null(ctx);
}

void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**)
{
    state(ctx).nls = Nls::brazilian();
    state(ctx).numberTexts.clear(); // they hold the old separators
    sqlite3_result_null(ctx);
}

// The role's verifier: salt, iterations and the PBKDF2 key the stored key is
// made from; false when the role does not exist.
bool roleVerifier(SessionState& s, const QString& role, auth::PasswordHash& stored)
{
    InternalScope internal(s);
    sqlite3_stmt* st = s.roleStmt;
    sqlite3_reset(st);
    const QByteArray r = role.toUtf8();
    sqlite3_bind_text(st, 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        stored.salt = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        stored.key = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
        stored.iterations = sqlite3_column_int(st, 2);
    }
    sqlite3_reset(st);
    return found;
}

[[noreturn]] void invalidRolePassword(const QString& role)
{
    oraRaise("ORA-01979", QStringLiteral("missing or invalid password for role '%1'").arg(role));
}

// KORVA.PAPEL_DESAFIO(role, client nonce): a fresh nonce for the session's
// next proof (one at a time), with the verifier's salt and iterations.
void fnPapelDesafio(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    const QString role = isNull(argv[0]) ? QString() : rawText(argv[0]);
    const QString client = isNull(argv[1]) ? QString() : rawText(argv[1]);
    auth::PasswordHash stored;
    if (!roleVerifier(s, role, stored))
        oraRaise("ORA-01919", QStringLiteral("role '%1' does not exist").arg(role));
    if (!db::roleproof::isNonce(client))
        invalidRolePassword(role);
    s.roleChallenge.role = role;
    s.roleChallenge.challenge.nonce = client + QString::fromLatin1(db::roleproof::randomBytes(12).toHex());
    s.roleChallenge.challenge.salt = stored.salt;
    s.roleChallenge.challenge.iterations = stored.iterations;
    resultText(ctx, db::roleproof::challengeText(s.roleChallenge.challenge));
}

// KORVA.PAPEL_PROVA(role, nonce, proof): enables the role when the proof
// answers the session's last challenge, which a proof that holds uses up. A
// failure changes nothing, as on PostgreSQL (where it is undone).
void fnPapelProva(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    const QString role = isNull(argv[0]) ? QString() : rawText(argv[0]);
    const QString nonce = isNull(argv[1]) ? QString() : rawText(argv[1]);
    const QString proof = isNull(argv[2]) ? QString() : rawText(argv[2]);
    const SessionState::RoleChallenge& pending = s.roleChallenge;
    auth::PasswordHash stored;
    if (!roleVerifier(s, role, stored))
        oraRaise("ORA-01919", QStringLiteral("role '%1' does not exist").arg(role));
    if (pending.role.isEmpty() || pending.role != role || pending.challenge.nonce != nonce || pending.challenge.salt != stored.salt
        || pending.challenge.iterations != stored.iterations
        || !db::roleproof::verifyProof(db::roleproof::storedKey(stored.key), role, pending.challenge, proof))
        invalidRolePassword(role);
    s.roleChallenge = {};
    s.roleEnabled = true;
    accessChanged(s);
    sqlite3_result_null(ctx);
}

// SET ROLE NONE.
void fnPapelNenhum(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState& s = state(ctx);
    s.roleEnabled = false;
    accessChanged(s);
    sqlite3_result_null(ctx);
}

void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, mensagemErro(valueText(argv[0], state(ctx).nls)));
}

void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState& s = state(ctx);
    InternalScope internal(s);
    sqlite3_stmt* st = s.inconsistenciaStmt;
    for (const testing::Inconsistency& i : s.pending) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, i.empresa);
        const QDateTime dt = i.data.toQDateTime();
        DateParts d;
        d.year = dt.date().year();
        d.month = dt.date().month();
        d.day = dt.date().day();
        d.hour = dt.time().hour();
        d.minute = dt.time().minute();
        d.second = dt.time().second();
        const QByteArray iso = d.toIso().toUtf8();
        sqlite3_bind_text(st, 2, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, i.chave);
        const QByteArray especie = i.especie.toUtf8(), documento = i.documento.toUtf8(), descricao = i.descricao.toUtf8();
        if (!especie.isEmpty())
            sqlite3_bind_text(st, 4, especie.constData(), int(especie.size()), SQLITE_TRANSIENT);
        if (!documento.isEmpty())
            sqlite3_bind_text(st, 5, documento.constData(), int(documento.size()), SQLITE_TRANSIENT);
        if (!descricao.isEmpty())
            sqlite3_bind_text(st, 6, descricao.constData(), int(descricao.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw mapSqliteError(rc, QString::fromUtf8(sqlite3_errmsg(s.db)), &s);
    }
    sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    state(ctx).pending.clear();
    sqlite3_result_null(ctx);
}

// Runs one of the server's cached single-value statements with one number bound.
void scalarLookup(sqlite3_context* ctx, sqlite3_stmt* st, SessionState& s, const std::vector<NumberValue>& args, bool userFirst)
{
    InternalScope internal(s);
    sqlite3_reset(st);
    int index = 1;
    QByteArray user;
    if (userFirst) {
        user = s.user.toUtf8();
        sqlite3_bind_text(st, index++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    }
    for (const NumberValue& n : args) {
        if (n.isInteger)
            sqlite3_bind_int64(st, index++, n.integer);
        else
            sqlite3_bind_double(st, index++, n.real);
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    const QString err = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    if (!err.isEmpty())
        throw mapSqliteError(rc, err, &s);
}

void fnCustoTotalNota(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    SessionState& s = state(ctx);
    const NumberValue key = valueNumber(argv[0], s.nls);
    // The last result stands while the calling statement reads the same
    // snapshot of the tables: within one statement of the session, inside a
    // read of KORVA_MAT (only then is its data version current), with no
    // commit of another session since (the data version) and no write of this
    // one (the change count).
    SessionState::CustoMemo& memo = s.custoMemo;
    const bool reading = sqlite3_txn_state(s.db, "KORVA_MAT") != SQLITE_TXN_NONE;
    unsigned dataVersion = 0;
    if (reading)
        sqlite3_file_control(s.db, "KORVA_MAT", SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    const qint64 changes = sqlite3_total_changes64(s.db);
    if (reading && memo.valid && memo.serial == s.statementSerial && memo.changes == changes && memo.dataVersion == dataVersion
        && memo.key.isInteger == key.isInteger && (key.isInteger ? memo.key.integer == key.integer : memo.key.real == key.real))
        return resultDouble(ctx, memo.cost);
    memo.valid = false;
    InternalScope internal(s);
    sqlite3_stmt* st = s.custoStmt;
    sqlite3_reset(st);
    if (key.isInteger)
        sqlite3_bind_int64(st, 1, key.integer);
    else
        sqlite3_bind_double(st, 1, key.real);
    const int rc = sqlite3_step(st);
    double cost = 0.0;
    if (rc == SQLITE_ROW)
        cost = sqlite3_column_double(st, 0);
    const QString err = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    if (!err.isEmpty())
        throw mapSqliteError(rc, err, &s);
    memo = {reading, s.statementSerial, changes, dataVersion, key, roundDecimal(cost, 2)};
    resultDouble(ctx, memo.cost);
}

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = state(ctx);
    if (isNull(argv[0]))
        return sqlite3_result_int(ctx, 0);
    scalarLookup(ctx, s.permissaoStmt, s, {valueNumber(argv[0], s.nls)}, true);
}

} // namespace

void registerRoutines(sqlite3* db, SessionState* s)
{
    for (const Routine& r : routines()) {
        const int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : SQLITE_DIRECTONLY);
        const int rc = sqlite3_create_function_v2(db, r.function, r.argc, flags, s, r.implementation, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raiseSqlite(rc, db, s);
    }
    // SET ROLE NONE is a statement, not a routine a statement names.
    const int rc = sqlite3_create_function_v2(db, "korva_papel_nenhum", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, s,
                                              guarded<fnPapelNenhum>, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raiseSqlite(rc, db, s);
}

} // namespace functions

namespace {

using VK = ValueKind;
using namespace functions;

// KORVA_MAT.CUSTO_TOTAL_NOTA written into the statement on PostgreSQL: the
// reports ask it on every row, and a function call there costs far more than
// its two index lookups. Same sums as korva_rt.korva_custo_total_nota; the
// role is checked once per statement, as the function checks it.
const char kCustoTotalNotaPostgres[] =
    "CASE WHEN %1 IS NULL THEN NULL ELSE round("
    "coalesce((SELECT sum(korva_item.\"VALOR_MERCADORIA\" + korva_item.\"VALOR_ACRESCIMO\" + korva_item.\"VALOR_IPI\""
    " - korva_item.\"VALOR_DESCONTO\") FROM \"KORVA_MAT\".\"ITEM_ENTRADA\" korva_item"
    " WHERE korva_item.\"SEQUENCIAL_NOTA_ENTRADA\" = %1 AND (SELECT korva_auth.exigir_papel())), 0)"
    " - coalesce((SELECT sum(korva_trib.\"IMPOSTO_CREDITADO\") FROM \"KORVA_MAT\".\"TRIBUTACAO_ENTRADA\" korva_trib"
    " WHERE korva_trib.\"SEQUENCIAL_NOTA_ENTRADA\" = %1 AND korva_trib.\"CODIGO_TIPO_TRIBUTACAO\" = 1), 0), 2) END";

// On PostgreSQL the suite's routines live in the schema korva_rt
// (postgres/packages.sql), under the same function names.
const Routine kRoutines[] = {
    {"KORVA.PKG_KORVA.GET_EMPRESA", "korva_get_empresa", "korva_rt.korva_get_empresa", guarded<fnGetEmpresa>, 0, false, false, VK::Number, VK::Unknown, nullptr},
    {"KORVA.PKG_KORVA.SET_EMPRESA", "korva_set_empresa", "korva_rt.korva_set_empresa", guarded<fnSetEmpresa>, 1, true, false, VK::Null, VK::Number, nullptr},
    {"KORVA.SET_NLS_PARAMETERS", "korva_set_nls_parameters", "korva_rt.korva_set_nls_parameters", guarded<fnSetNls>, 0, true, false, VK::Null, VK::Unknown, nullptr},
    {"KORVA.PKG_ERRO.MENSAGEM_ERRO", "korva_mensagem_erro", "korva_rt.korva_mensagem_erro", guarded<fnMensagemErro>, 1, false, true, VK::Text, VK::Text, nullptr},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", "korva_grava_inconsistencia", "korva_rt.korva_grava_inconsistencia",
     guarded<fnGravaInconsistencia>, 0, true, false, VK::Null, VK::Unknown, nullptr},
    {"KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", "korva_zera_inconsistencia", "korva_rt.korva_zera_inconsistencia",
     guarded<fnZeraInconsistencia>, 0, true, false, VK::Null, VK::Unknown, nullptr},
    {"KORVA_MAT.CUSTO_TOTAL_NOTA", "korva_custo_total_nota", "korva_rt.korva_custo_total_nota", guarded<fnCustoTotalNota>, 1, false, false, VK::Number, VK::Number, kCustoTotalNotaPostgres},
    {"KORVA.PAPEL_DESAFIO", "korva_papel_desafio", "korva_rt.korva_papel_desafio", guarded<fnPapelDesafio>, 2, false, false, VK::Text, VK::Text, nullptr},
    {"KORVA.PAPEL_PROVA", "korva_papel_prova", "korva_rt.korva_papel_prova", guarded<fnPapelProva>, 3, true, false, VK::Null, VK::Text, nullptr},
    {"KORVA.PERMISSAO_EMPRESA", "korva_permissao_empresa", "korva_rt.korva_permissao_empresa", guarded<fnPermissaoEmpresa>, 1, false, false, VK::Number, VK::Number, nullptr},
};

} // namespace

std::span<const Routine> routines()
{
    return kRoutines;
}

const Routine* findRoutine(const QString& oracleName)
{
    for (const Routine& r : kRoutines)
        if (oracleName == QLatin1String(r.oracleName))
            return &r;
    return nullptr;
}

} // namespace server
