/*
 * Accumulates four amounts per tax name while a run goes by, then turns them into rows for a data
 * set. The sums stay in the order met; only linhas sorts, on pointers, so it can be called without
 * disturbing them. Call limpa before a new run, or its amounts add to the previous ones.
 */
#include "module/invoices/TotaisImposto.h"

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QHash>
#include <algorithm>
#include <climits>

void TotaisImposto::limpa()
{
    m_impostos.clear();
}

void TotaisImposto::soma(const core::Any& imposto, const core::Any& base, const core::Any& valor,
                         const core::Any& isentas, const core::Any& outras)
{
    if (imposto.isNullOrEmpty())
        return;
    const QString nome = imposto.toText();
    auto it = std::find_if(m_impostos.begin(), m_impostos.end(), [&](const Soma& s) { return s.imposto == nome; });
    if (it == m_impostos.end()) {
        m_impostos.push_back(Soma{nome});
        // The push_back may have moved the vector's storage, so the iterator is taken again.
        it = m_impostos.end() - 1;
    }
    const core::Any* valores[] = {&base, &valor, &isentas, &outras};
    // A missing amount is skipped, but the tax is still listed, with 0 there.
    for (int i = 0; i < 4; ++i)
        if (!valores[i]->isNullOrEmpty())
            it->somas[i].add(valores[i]->toDouble());
}

std::vector<TotaisImposto::Linha> TotaisImposto::linhas(db::Query& tabela) const
{
    QHash<QString, int> ordem;
    if (!m_impostos.empty()) {
        tabela.close();
        tabela.open();
        const int descricao = tabela.fieldIndex(QStringLiteral("DESCRICAO"));
        for (int posicao = 0; !tabela.eof(); tabela.next(), ++posicao) {
            const QString nome = tabela.currentValue(descricao).toText();
            // A repeated name keeps its first position.
            if (!ordem.contains(nome))
                ordem.insert(nome, posicao);
        }
        tabela.close();
    }
    std::vector<const Soma*> somas;
    for (const Soma& s : m_impostos)
        somas.push_back(&s);
    // Stable: names the table does not hold keep the order they came in.
    std::stable_sort(somas.begin(), somas.end(), [&](const Soma* a, const Soma* b) {
        // With A, B in the table and X, B, A met, the keys are INT_MAX, 1, 0, giving A, B, X.
        return ordem.value(a->imposto, INT_MAX) < ordem.value(b->imposto, INT_MAX);
    });
    std::vector<Linha> out;
    for (const Soma* s : somas)
        out.push_back(Linha{s->imposto, s->somas[0].value(), s->somas[1].value(), s->somas[2].value(),
                            s->somas[3].value()});
    return out;
}

void TotaisImposto::preencheColunas(db::MemoryDataSet& dados)
{
    using db::FieldType;
    dados.setColumns({{QStringLiteral("IMPOSTO"), FieldType::Text},
                      {QStringLiteral("BASE"), FieldType::Float},
                      {QStringLiteral("VALOR"), FieldType::Float},
                      {QStringLiteral("ISENTAS"), FieldType::Float},
                      {QStringLiteral("OUTRAS"), FieldType::Float}});
}

void TotaisImposto::preenche(db::MemoryDataSet& dados, const std::vector<Linha>& linhas)
{
    dados.close();
    dados.clearRows();
    // Values go in by position, so their order must match preencheColunas.
    for (const Linha& l : linhas)
        dados.appendRow({core::Any(l.imposto), core::Any(l.base), core::Any(l.valor), core::Any(l.isentas),
                         core::Any(l.outras)});
    dados.open();
}
