#pragma once

#include "module/reportui/TF_Print_Form.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class NotasLayouts;
class NotasQueries;
class RequisicaoNotas;
struct PedidoNotas;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TRadioGroup;

namespace db {
class Query;
}
namespace report {
class Report;
}
namespace ui {
class CurrencyEdit;
class DateEdit;
} // namespace ui

// The incoming-invoices report dialog: the filters, the kind and grouping of
// the report, and Preview / Print of the chosen layout. A new one is created
// for each report request; the module's application object owns it.
class TF_Relatorio_Nota_Entrada : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_Relatorio_Nota_Entrada(QWidget* owner = nullptr);
    ~TF_Relatorio_Nota_Entrada() override;

    // Controls, in tab order.
    ui::CurrencyEdit* Edit4 = nullptr; // company
    QLineEdit* Edit1 = nullptr;        // supplier code
    ui::CurrencyEdit* Edit2 = nullptr; // invoice number
    ui::DateEdit* DateEdit1 = nullptr;
    ui::DateEdit* DateEdit2 = nullptr;
    TRadioGroup* RadioGroupTipo = nullptr;
    TRadioGroup* RadioGroupAgrupamento = nullptr;
    QCheckBox* Chk_DadosPatrimonial = nullptr;
    QCheckBox* Chk_VencimentoNota = nullptr;
    QPlainTextEdit* edtCategoria = nullptr;
    QPlainTextEdit* edtContaContabil = nullptr;

    // Lookup buttons, without focus.
    QToolButton* b_empresa = nullptr;
    QToolButton* b_fornecedor = nullptr;
    QToolButton* SpeedButton1 = nullptr; // categories
    QToolButton* SpeedButton2 = nullptr; // commitment codes

    // Display labels beside the fields.
    QLabel* Label11 = nullptr; // company name
    QLabel* Label3 = nullptr;  // supplier name
    QLabel* Label8 = nullptr;  // invoice number
    QLabel* Label7 = nullptr;  // categories
    QLabel* Label13 = nullptr; // commitment codes

    // 1 when key 1 (2) of the IN-list table holds the memo's list, 0 for a blank memo.
    int p_categoria = 0;
    int p_empenho = 0;
    // Running total of the itemised layout.
    double total_produtos = 0.0;

    NotasQueries& consultas();
    NotasLayouts& layouts();
    RequisicaoNotas& requisicao() { return *m_requisicao; }

    // The request the fields make now. The dates are read only when the
    // invoice number is 0 and neither field is empty.
    PedidoNotas pedido() const;

    // Where Print sends the layout once its query is open. Unset, the engine's
    // print dialog asks the user (the layout's own print settings); the
    // command-line report and tests send it to a file instead.
    std::function<void(report::Report&)> DestinoImpressao;

    // Handlers, as the user's actions trigger them.
    void FormShow() override;
    void CurrencyEdit1Exit();
    void CurrencyEdit1KeyDown(QKeyEvent* key);
    void b_empresaClick();
    void Edit1Exit();
    void Edit1KeyDown(QKeyEvent* key);
    void b_fornecedorClick();
    void Edit2Enter();
    void Edit2Exit();
    void RadioGroupTipoClick();
    void edtCategoriaExit();
    void edtContaContabilExit();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // Store the memo's list under its key of the IN-list table.
    void InsereCategoria();
    void InsereEmpenho();

protected:
    void B_VisualizaClick(QObject* sender) override;
    void B_ImprimeClick(QObject* sender) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void montaControles();
    // Makes room for the captions of the language shown: the field column
    // moves right of the widest caption, the "Tipo" group and the check boxes
    // widen as their items need.
    void ajustaAoTexto();
    // Storing, leaving and picking work alike for both lists.
    void insereLista(QPlainTextEdit* memo, int chave, int& flag);
    void saiLista(QPlainTextEdit* memo, QLabel* label, void (TF_Relatorio_Nota_Entrada::*insere)());
    void escolheLista(QPlainTextEdit* memo, std::unique_ptr<QStringList> (*pesquisa)(),
                      void (TF_Relatorio_Nota_Entrada::*sai)());
    void falhaNoPeriodo(const QString& mensagem);

    std::unique_ptr<RequisicaoNotas> m_requisicao;
    // The memo whose list failed to store when the focus last left it; a
    // Preview or Print started by that leave does not run.
    QPlainTextEdit* m_listaComFalha = nullptr;
    QList<QLabel*> m_rotulos; // the captions left of the fields
    int m_xCampo = 0;         // where the field column starts now
};
