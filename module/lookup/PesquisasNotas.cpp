/*
 * Feeds fixed SQL statements to three kinds of lookup dialog and turns what the user picks into a
 * form the invoice filter can store. The supplier and company lookups run on dialogs the caller
 * passes in, while the two multiple-choice ones share a helper that builds its own dialog. Column
 * positions passed to the dialogs count from 1 in the statement's select list, so reordering a
 * select list means changing them too.
 */
#include "module/lookup/PesquisasNotas.h"

#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"
#include "platform/core/Any.h"

namespace {

std::unique_ptr<QStringList> PesquisaMultipla(const QString& sql)
{
    auto pesquisa = std::make_unique<TF_PesquisaMultiplaSelecao>(nullptr);
    return pesquisa->Open(sql, 2, 2, 2, QString());
}

} // namespace

QStringList SqlPesquisaFornecedor()
{
    return {QStringLiteral("SELECT razao_social \"Razão Social\", CGC \"CGC\", CODIGO_FORNECEDOR \"Código\""),
            QStringLiteral("  FROM KORVA_MAT.Fornecedor"), QStringLiteral(" WHERE razao_social like :wordsearch ")};
}

QString SqlPesquisaEmpresa()
{
    // Open places this text inside SELECT * FROM (...), so it must stay a complete select without
    // a closing semicolon, and its quoted aliases become the outer column names.
    return QStringLiteral("select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from korva_fis.empresa "
                          " where korva.permissao_empresa(empresa.codigo_empresa) = 1");
}

QString SqlPesquisaCategorias()
{
    return QStringLiteral("SELECT DESCRICAO \"Descrição\", SEQUENCIAL_CATEGORIA_ENTRADA \"Sequencial\"   FROM "
                          "KORVA_MAT.Categoria_nota_entrada ");
}

QString SqlPesquisaContasContabeis()
{
    return QStringLiteral("SELECT DESCRICAO \"Descrição\", Codigo_Empenho \"Código\"   FROM KORVA_GER.Empenho ");
}

std::optional<QString> PesquisaFornecedor(TF_PesquisaGlobal& F_PesquisaGlobal)
{
    // The caller's dialog may still hold an earlier statement, so the lines are cleared before
    // these are added.
    F_PesquisaGlobal.Query.clearSql();
    for (const QString& linha : SqlPesquisaFornecedor())
        F_PesquisaGlobal.Query.addSql(linha);
    F_PesquisaGlobal.ResultField = 3;
    F_PesquisaGlobal.WordSearch = true;
    const core::Any codigo = F_PesquisaGlobal.Open();
    if (codigo.isNullOrEmpty())
        return std::nullopt;
    if (codigo.isInteger())
        return QString::number(codigo.toInt64());
    return codigo.toText();
}

std::optional<double> PesquisaEmpresa(TF_PesquisaGlobal2& F_PesquisaGlobal2)
{
    const core::Any codigo = F_PesquisaGlobal2.Open(SqlPesquisaEmpresa(), 1, 2, 1, pgWordSearch);
    if (codigo.isNullOrEmpty())
        return std::nullopt;
    return codigo.toDouble();
}

std::unique_ptr<QStringList> PesquisaCategorias()
{
    return PesquisaMultipla(SqlPesquisaCategorias());
}

std::unique_ptr<QStringList> PesquisaContasContabeis()
{
    return PesquisaMultipla(SqlPesquisaContasContabeis());
}

QString AcrescentaLinhas(const QString& texto, const QStringList& valores)
{
    QString resultado = texto;
    for (const QString& valor : valores) {
        // The break is added only when needed: "A" plus 7 gives two lines, and neither "A\n" nor
        // an empty text gains a blank one.
        if (!resultado.isEmpty() && !resultado.endsWith(QLatin1Char('\n')))
            resultado += QLatin1Char('\n');
        resultado += valor;
    }
    return resultado;
}
