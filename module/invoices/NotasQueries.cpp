#include "module/invoices/NotasQueries.h"

#include "module/data/Traducao.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"

#include <QFile>

namespace {
const QStringList kNomes = {
    QStringLiteral("Q_NotasData"),       QStringLiteral("Q_NotasFornecedor"), QStringLiteral("Q_NotasNota"),
    QStringLiteral("Q_NotasItens"),      QStringLiteral("Q_DadosPatrimonial"), QStringLiteral("Q_Vencimentos"),
    QStringLiteral("Q_NotasLegendas"),
};
} // namespace

NotasQueries::NotasQueries()
{
    monta();
}

NotasQueries::NotasQueries(db::Database& database)
{
    for (const QString& nome : kNomes)
        consulta(nome).setDatabase(&database);
    Q_TiposImposto.setDatabase(&database);
    monta();
}

NotasQueries::~NotasQueries()
{
    // The detail statements go first: their events read the itemised one.
    Q_NotasItens.afterOpen = nullptr;
    Q_NotasItens.afterClose = nullptr;
    Q_DadosPatrimonial.setMasterSource(nullptr);
    Q_Vencimentos.setPrefetchSource(nullptr);
    Q_DadosPatrimonial.close();
    Q_Vencimentos.close();
    Q_NotasLegendas.close();
    Q_TiposImposto.close();
}

void NotasQueries::monta()
{
    for (const QString& nome : kNomes) {
        db::Query& q = consulta(nome);
        q.setName(nome);
        q.setSqlText(textoSql(nome));
    }
    Q_TiposImposto.setName(QStringLiteral("Q_TiposImposto"));
    Q_TiposImposto.setSqlText(textoSql(QStringLiteral("Q_TiposImposto")));
    // The layout walks the itemised rows once; the asset records follow each row.
    Q_DadosPatrimonial.setMasterSource(&DS_NotasItens);
    // The instalments are opened by the layout, once per invoice, with the
    // invoice of the itemised row: their next openings are read ahead from it too.
    Q_Vencimentos.setPrefetchSource(&DS_NotasItens);

    Q_NotasItens.afterOpen = [this](db::DataSet& ds) { Q_NotasItensAfterOpen(ds); };
    Q_NotasItens.afterClose = [this](db::DataSet& ds) { Q_NotasItensAfterClose(ds); };
    Q_DadosPatrimonial.beforeOpen = [this](db::DataSet& ds) { Q_DadosPatrimonialBeforeOpen(ds); };
    Q_Vencimentos.beforeOpen = [this](db::DataSet& ds) { Q_VencimentosBeforeOpen(ds); };
}

void NotasQueries::Q_NotasItensAfterOpen(db::DataSet&)
{
    Q_DadosPatrimonial.open();
    Q_Vencimentos.open();
}

void NotasQueries::Q_NotasItensAfterClose(db::DataSet&)
{
    // The instalments stay open until the layout reopens them.
    Q_DadosPatrimonial.close();
}

namespace {
// A value of the itemised statement's current row; none when it is closed or empty.
db::Field* campoAtual(db::Query& itens, const char* nome)
{
    if (!itens.active() || itens.isEmpty())
        return nullptr;
    return &itens.fieldByName(QString::fromLatin1(nome));
}

double numeroAtual(db::Query& itens, const char* nome)
{
    db::Field* f = campoAtual(itens, nome);
    return f ? f->asFloat() : 0.0;
}

QString textoAtual(db::Query& itens, const char* nome)
{
    db::Field* f = campoAtual(itens, nome);
    return f ? f->asString() : QString();
}
} // namespace

void NotasQueries::Q_DadosPatrimonialBeforeOpen(db::DataSet&)
{
    Q_DadosPatrimonial.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(numeroAtual(Q_NotasItens, "CODIGO_MATERIAL"));
    Q_DadosPatrimonial.paramByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA"))
        .setAsString(textoAtual(Q_NotasItens, "CODIGO_UNIDADE_MEDIDA"));
    Q_DadosPatrimonial.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO"))
        .setAsFloat(numeroAtual(Q_NotasItens, "CODIGO_ALMOXARIFADO"));
    Q_DadosPatrimonial.paramByName(QStringLiteral("VALOR_UNITARIO")).setAsFloat(numeroAtual(Q_NotasItens, "VALOR_UNITARIO"));
}

void NotasQueries::Q_VencimentosBeforeOpen(db::DataSet&)
{
    Q_Vencimentos.paramByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
        .setAsFloat(numeroAtual(Q_NotasItens, "SEQUENCIAL_NOTA_ENTRADA"));
}

db::Query& NotasQueries::consulta(const QString& nome)
{
    db::Query* const todas[] = {&Q_NotasData,  &Q_NotasFornecedor,  &Q_NotasNota,    &Q_NotasItens,
                                &Q_DadosPatrimonial, &Q_Vencimentos, &Q_NotasLegendas};
    for (int i = 0; i < kNomes.size(); ++i)
        if (kNomes.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return *todas[i];
    throw core::Error(notas::tr("Consulta desconhecida: '%1'").arg(nome));
}

namespace {
// The last second of a date's day, the finest step of an entry's time.
core::DateTime fimDoDia(core::DateTime dia)
{
    const QDate d = dia.date();
    return core::DateTime::fromParts(d.year(), d.month(), d.day(), 23, 59, 59);
}
} // namespace

void NotasQueries::vinculaFiltros(db::Query& query, const FiltroNotas& filtro)
{
    query.close();
    query.paramByName(QStringLiteral("EMPRESA")).setAsInteger(filtro.empresa);
    // The statements compare entry date-times with the period: both its days
    // count whole, so an invoice entered at 14:30 on the last day is in it.
    // As text (the period caption) the values still read as the two days.
    query.paramByName(QStringLiteral("INICIAL")).setAsDate(filtro.inicial.dateOnly());
    query.paramByName(QStringLiteral("FINAL")).setAsDate(fimDoDia(filtro.dataFinal));
    query.paramByName(QStringLiteral("FORNECEDOR")).setAsInteger(filtro.fornecedor);
    query.paramByName(QStringLiteral("NOTA")).setAsInteger(filtro.nota);
    query.paramByName(QStringLiteral("CATEGORIA")).setAsInteger(filtro.categoria);
    query.paramByName(QStringLiteral("EMPENHO")).setAsInteger(filtro.empenho);
}

void NotasQueries::abreLegendas(const db::Query& relatorio)
{
    Q_NotasLegendas.close();
    Q_NotasLegendas.setParams(relatorio.params());
    Q_NotasLegendas.open();
}

QStringList NotasQueries::nomes()
{
    return kNomes;
}

QString NotasQueries::textoSql(const QString& nome)
{
    QFile file(QStringLiteral(":/invoices/sql/%1.sql").arg(nome));
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(notas::tr("Instrução SQL '%1' não encontrada no módulo").arg(nome));
    return QString::fromUtf8(file.readAll());
}
