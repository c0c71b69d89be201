#pragma once

#include "module/invoices/TotaisImposto.h"
#include "platform/core/DecimalSum.h"
#include "platform/db/DataSet.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <functional>
#include <unordered_set>

class NotasQueries;

// The four layouts of the incoming-invoices report: three tax-breakdown
// layouts (grouped by entry date, supplier or invoice number) and the
// itemised one. They own their bands, items and event handlers and read the
// report statements of the dialog through their data sources; the dialog
// opens the statement, sets the device and prints or previews the layout.
class NotasLayouts {
public:
    struct Opcoes {
        std::function<bool()> exibeVencimentos; // Chk_VencimentoNota checked
        std::function<bool()> exibePatrimonial; // Chk_DadosPatrimonial checked
        double* total_produtos = nullptr;       // the dialog's field, restarted per run
    };

    NotasLayouts(NotasQueries& consultas, Opcoes opcoes);
    ~NotasLayouts();
    NotasLayouts(const NotasLayouts&) = delete;
    NotasLayouts& operator=(const NotasLayouts&) = delete;

    report::Report& ppRelNotasData() { return m_ppRelNotasData; }
    report::Report& ppRelNotasFornecedor() { return m_ppRelNotasFornecedor; }
    report::Report& ppRelNotasNota() { return m_ppRelNotasNota; }
    report::Report& ppRelNotasItens() { return m_ppRelNotasItens; }

    // The running sum of the invoice totals of the itemised layout's current
    // (or last) run: the dialog's field when one was given.
    double totalProdutos() const { return *m_totalProdutos; }

    // The line a layout prints in place of the invoices when its statement
    // found none, in the language of the moment.
    static QString mensagemSemNotas();
    // True when the layout's statement is open and found no invoice.
    static bool semNotas(report::Report& layout);

private:
    void montaNotasData();
    void montaNotasFornecedor();
    void montaNotasNota();
    void montaNotasItens();
    void montaSemNotas(report::Report& relatorio, report::Pipeline& linhas);
    void ligaTotaisImposto(report::Report& relatorio, report::Pipeline& linhas);

    // Event handlers.
    void ppRelNotasDataBeforePrint();
    void ppRelNotasFornecedorBeforePrint();
    void ppRelNotasNotaBeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppRelNotasItensBeforePrint();
    void ppGroupHeaderBand3BeforePrint();
    void ppGroupHeaderBand3AfterPrint();
    void ppDetalheBeforePrint();
    void ppSummaryBand3BeforePrint();

    bool exibeVencimentos() const;
    bool exibePatrimonial() const;

    NotasQueries& m_consultas;
    Opcoes m_opcoes;
    double m_totalProprio = 0.0;  // used when the dialog gives no field
    double* m_totalProdutos;
    core::DecimalSum m_somaProdutos; // the run's sum behind *m_totalProdutos
    std::unordered_set<double> m_notasSomadas; // invoices (by internal key) in this run's total
    TotaisImposto m_totaisImposto;             // of the tax layout's run
    db::MemoryDataSet m_dadosImpostos;         // its lines, for the summary

    // Pipelines first: the layouts refer to them.
    report::Pipeline m_ppBDENotasData;
    report::Pipeline m_ppBDENotasFornecedor;
    report::Pipeline m_ppBDENotasNota;
    report::Pipeline m_ppBDENotasItens;
    report::Pipeline m_ppBDEVencimentos;
    report::Pipeline m_ppBDEDadosPatrimonial;
    report::Pipeline m_ppBDELegendas;
    report::Pipeline m_ppBDEImpostos;

    report::Report m_ppRelNotasData;
    report::Report m_ppRelNotasFornecedor;
    report::Report m_ppRelNotasNota;
    report::Report m_ppRelNotasItens;

    // Items the events change.
    report::Image* ppImage2 = nullptr; // logo of ppRelNotasData
    report::Image* ppImage1 = nullptr; // logo of ppRelNotasFornecedor
    report::Image* ppImage4 = nullptr; // logo of ppRelNotasNota
    report::Image* ppImage3 = nullptr; // logo of ppRelNotasItens

    // Supplier group header: first row and the property row.
    report::Item* lblFornecedor = nullptr;
    report::Item* dbCGC = nullptr;
    report::Item* dbRazaoSocial = nullptr;
    report::Item* lblPropriedade = nullptr;
    report::Item* dbIdPropriedade = nullptr;
    report::Item* dbPropriedade = nullptr;
    report::Group* grupoFornecedor = nullptr;
    report::Label* lblContinuacaoFornecedor = nullptr;

    report::Region* ppRegion1 = nullptr;
    report::Region* RG_Vencimentos = nullptr;
    report::SubReport* ppSR_DadosPatrimonial = nullptr;
    report::Label* ppLabel88 = nullptr;
    report::Label* lblContinuacaoNota = nullptr; // the invoice header printed again
    report::Group* grupoNota = nullptr;
};
