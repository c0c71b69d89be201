/*
 * Answers small questions about companies, the server's clock and single table fields, and
 * maintains the lists in KORVA.CLAUSULA_IN. The routines that reach the database build a local
 * query, bind their values as parameters and copy the result out before the query goes out of
 * scope. They differ in what an empty result means: a blank name, no image, a null value, 0 or an
 * error. LimpaClausulaIn and InsereClausulaIn work on the same list when given the same key.
 */
#include "module/data/U_KORVA.h"

#include "module/data/Traducao.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace {

// Table and column names go into the statement text; anything but a plain
// (optionally schema-qualified) name is refused before it gets there.
void exigeNome(const QString& nome)
{
    // Each part between dots must start with a letter or an underscore: "KORVA_FIS.EMPRESA"
    // passes, while "EMPRESA E", "1A", "A..B" and an empty text raise the error.
    static const QRegularExpression valido(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)*$"));
    if (!valido.match(nome).hasMatch())
        throw core::Error(notas::tr("Nome de tabela ou coluna inválido: \"%1\"").arg(nome));
}

QString maiusculasAaZ(const QString& texto)
{
    // Only a-z are shifted, down by 32, so "São" becomes "SãO"; QString::toUpper would change the
    // accented letters as well.
    QString out = texto;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

} // namespace

QString NomeEmpresa(double codigo)
{
    if (codigo <= 0)
        return QStringLiteral("<Todas>");
    db::Query q;
    q.setName(QStringLiteral("NomeEmpresa"));
    q.setSql({QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q.open();
    const QString nome = q.eof() ? QString() : q.fieldByName(QStringLiteral("NOME")).asString();
    return maiusculasAaZ(nome);
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        db::Query q;
        q.setName(QStringLiteral("LogotipoEmpresa"));
        // The company comes from the session state on the server, through the same package
        // function EmpresaAtual reads, so the caller passes no code.
        q.setSql({QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")});
        q.open();
        if (q.eof())
            return std::nullopt;
        db::Field& logotipo = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (logotipo.isNull())
            return std::nullopt;
        QImage imagem;
        if (!imagem.loadFromData(logotipo.asBytes(), "BMP"))
            return std::nullopt;
        return imagem;
    } catch (...) {
        // A missing logo must never stop a report.
        return std::nullopt;
    }
}

core::Any BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                     const QString& condicao, const core::Any& chave)
{
    exigeNome(tabela);
    exigeNome(campo);
    exigeNome(campoChave);
    QStringList linhas{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela
                       + QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    // The brackets keep an OR inside the condition from escaping the key test: "A = 1 OR B = 2"
    // ends up as "WHERE KEY = :1 AND (A = 1 OR B = 2)". The condition enters the statement as
    // given; exigeNome checks the three names only.
    if (!condicao.isEmpty())
        linhas << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    db::Query q;
    q.setName(QStringLiteral("BuscaCampo"));
    q.setSql(linhas);
    q.paramByName(QStringLiteral("1")).setAsString(chave.toText());
    q.open();
    if (q.eof())
        return core::Any::null();
    return q.field(0).value();
}

int EmpresaAtual()
{
    db::Query q;
    q.setName(QStringLiteral("EmpresaAtual"));
    q.setSql({QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual")});
    q.open();
    // Passed on to NomeEmpresa, this 0 gives "<Todas>".
    if (q.eof())
        return 0;
    return int(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

core::DateTime DataHoraServidor()
{
    db::Query q;
    q.setName(QStringLiteral("DataHoraServidor"));
    // The quotes keep the alias in mixed case; without them Oracle would name the column DATA.
    q.setSql({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q.open();
    if (q.eof())
        throw core::Error(notas::tr("O servidor não informou a data e a hora."));
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

void LimpaClausulaIn(int chave)
{
    db::Query q;
    q.setName(QStringLiteral("LimpaClausulaIn"));
    q.setSql({QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSQL();
}

void InsereClausulaIn(int chave, const core::Any& valor)
{
    using Kind = core::Any::Kind;
    QString coluna;
    // Each branch supplies the column name together with the bracket that closes the column list,
    // so a number gives "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS
    // )". A refused kind raises before the statement is built.
    switch (valor.kind()) {
    case Kind::Int16:
    case Kind::Int32:
    case Kind::UInt8:
    case Kind::Float:
    case Kind::Double:
    case Kind::Currency:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case Kind::DateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case Kind::String:
    case Kind::UString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw core::Error(notas::tr("Tipo de dado inválido!"));
    }
    db::Query q;
    q.setName(QStringLiteral("InsereClausulaIn"));
    q.setSql({QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , "), coluna,
              QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // The value is bound in its text form, whichever of the three columns receives it.
    q.paramByName(QStringLiteral("DADOS")).setAsString(valor.toText());
    q.execSQL();
}

bool PermiteAcao(const QString& acao, const QString& nomeForm)
{
    return true;
}
