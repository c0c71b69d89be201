#pragma once

// What the four invoice layouts share: report settings, the page frame (logo,
// title, selection captions, footer), the logo loader and the column helper.
// Internal to the layouts.

#include "platform/report/Report.h"

#include <QString>

namespace notas_layout {

inline const QString kDinheiro = QStringLiteral("#,0.00;-#,0.00");
inline const QString kQuantidade = QStringLiteral("#,0.0000;-#,0.000000");
inline const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:nn");
inline const QString kDia = QStringLiteral("ddddd"); // the regional short date, without the time

// Paper, margins, print job and file settings common to the four layouts.
void configura(report::Report& relatorio, const QString& nome, report::Orientation orientacao);

struct Cabecalho {
    double altura;
    QString titulo;
    report::Box caixaTitulo;       // right-aligned in its box
    double direitaLegendasEsq;      // right edge of "Empresa:", "Fornecedor:", "Período:"
    double direitaLegendasDir;      // right edge of "Nota:", "Categoria:"
    double larguraContaContabil;    // "Conta Contábil:" from 100.54
    double valoresDir;              // left of P_NOTA, P_CATEGORIA, P_EMPENHO
    double larguraValoresDir;
    double linhaFinal;
};

// Builds the page header; returns the logo image.
report::Image& montaCabecalho(report::Report& relatorio, const Cabecalho& c, const QString& nomeImagem);

struct Rodape {
    double usuario;
    double emissao;
    double larguraEmissao;
    double dataHora;
    double pagina;
};

void montaRodape(report::Report& relatorio, const Rodape& r);

// Loads the current company's logo into the image once for the life of the
// layout (its tag remembers the attempt); never fails.
void carregaLogotipo(report::Image& imagem);

// A text of a column: what its box cannot hold is cut and ends with "…".
report::DBText& campo(report::Container& onde, const QString& campo, double esquerda, double topo, double largura,
                      const report::Font& fonte, report::Align alinhamento);
// An amount, quantity, number, code or date: printed whole at its own size;
// wider than its box, it takes the free room beside it or a further line
// (never cut, never smaller, never over a neighbour).
report::DBText& valor(report::Container& onde, const QString& campo, double esquerda, double topo, double largura,
                      const report::Font& fonte, report::Align alinhamento = report::Align::Right);
// The outline's text of a field: a date as the layouts print it, anything else
// as it stands, line breaks as blanks.
QString textoMarcador(report::Pipeline& pipeline, const QString& campo);
// The summary's bookmark, last in the outline: "Total Geral".
void marcaResumo(report::Report& relatorio);

report::Sum& soma(report::Container& onde, const QString& campo, double direita, double topo, double largura,
                  const report::Font& fonte);

// Every text of the layout (its sub-reports included) that its box may cut
// ends with "…" where it is cut; figures stay whole.
void marcaCortes(report::ReportBase& relatorio);

// The mark a header printed again at the top of a further page shows.
report::Label& marcaContinuacao(report::Container& onde, double esquerda, double topo, const report::Font& fonte);

// A field of the pipeline's current row as a number; empty reads as 0.
double numero(report::Pipeline& pipeline, const QString& campo);

} // namespace notas_layout
