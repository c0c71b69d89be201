#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;

// The incoming-invoices filter dialog's four lookups, each with its own
// statement and arguments. A cancelled lookup gives nothing back, and the
// dialog then changes nothing.

// The supplier lookup's statement, three lines, compared with :wordsearch.
QStringList SqlPesquisaFornecedor();
// The company lookup's statement: the companies the user may see.
QString SqlPesquisaEmpresa();
// The invoice-category and commitment lookups' statements.
QString SqlPesquisaCategorias();
QString SqlPesquisaContasContabeis();

// Supplier (b_fornecedorClick): fills the single-choice lookup with the
// supplier statement, ResultField 3 (the code), WordSearch on, and opens it.
// Gives the chosen code as the text Edit1 takes (then Edit1Exit runs).
std::optional<QString> PesquisaFornecedor(TF_PesquisaGlobal& F_PesquisaGlobal);

// Company (b_empresaClick): the lookup with predicates over the company
// statement, ResultField 1 (the code), DefaultField 2 (the name),
// DefaultOperator 1 ("Contendo"), pgWordSearch. Gives the chosen code as the
// number Edit4 takes (then CurrencyEdit1Exit runs).
std::optional<double> PesquisaEmpresa(TF_PesquisaGlobal2& F_PesquisaGlobal2);

// Categories (SpeedButton1Click) and commitment codes (SpeedButton2Click): a
// multiple-choice lookup created for this one use and released before
// returning, also on failure, opened with ResultField 2 (the code),
// DefaultField 2, DefaultOperator 2 ("Finalizado") and no ordering. Gives the
// picked codes as texts, in the grid's order, or no list when cancelled.
std::unique_ptr<QStringList> PesquisaCategorias();
std::unique_ptr<QStringList> PesquisaContasContabeis();

// A memo's text with each value appended as a new last line; the lines already
// there stay as they are (so a code may appear twice).
QString AcrescentaLinhas(const QString& texto, const QStringList& valores);
