#pragma once

#include "platform/core/Any.h"
#include "platform/core/DecimalSum.h"

#include <QString>
#include <vector>

namespace db {
class MemoryDataSet;
class Query;
}

// The totals of every tax a run prints (base, credited value, exempt and
// other), for the tax-breakdown layouts' summary and the spreadsheet: summed
// line by line as the tax lines go by, exactly (as decimals), and listed in the
// order of the tax table.
class TotaisImposto {
public:
    struct Linha {
        QString imposto;
        double base = 0;
        double valor = 0;
        double isentas = 0;
        double outras = 0;
    };

    void limpa();
    // One tax line; a line without a tax (an invoice without tax lines)
    // adds nothing.
    void soma(const core::Any& imposto, const core::Any& base, const core::Any& valor, const core::Any& isentas,
              const core::Any& outras);
    bool vazio() const { return m_impostos.empty(); }

    // The taxes met, in the order of the tax table (tabela: its codes and
    // names in order, opened here); a name the table does not hold comes
    // after, in the order met.
    std::vector<Linha> linhas(db::Query& tabela) const;

    // The columns of a data set of the lines: IMPOSTO, BASE, VALOR, ISENTAS, OUTRAS.
    static void preencheColunas(db::MemoryDataSet& dados);
    static void preenche(db::MemoryDataSet& dados, const std::vector<Linha>& linhas);

private:
    struct Soma {
        QString imposto;
        core::DecimalSum somas[4];
    };
    std::vector<Soma> m_impostos; // in the order met
};
