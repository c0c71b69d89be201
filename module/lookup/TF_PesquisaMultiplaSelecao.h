#pragma once

#include "module/lookup/PainelPesquisa.h"
#include "module/lookup/TF_PesquisaBase.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;
namespace ui {
class DataGrid;
}

// Multiple-choice lookup dialog. The caller creates one for each use, with no
// owner, calls Open once and releases it.
//
// The caller's statement (at most nine columns, none named SEL) is wrapped so
// that every row starts with the client-side mark SEL:
//     SELECT 0 SEL, V.* FROM (
//     SELECT * FROM (
//     <the caller's statement>
//     )) V
//     /* Clausula WHERE */
//     WHERE <column expression> <comparison>      (after a search)
//     /* Clausula ORDER BY */
//     ORDER BY V."<OrderField>"                   (when OrderField is given)
// Marks live only in the result set held in memory and are never written.
class TF_PesquisaMultiplaSelecao : public TF_PesquisaBase {
    Q_OBJECT
public:
    static constexpr int maximoColunas = 9;

    explicit TF_PesquisaMultiplaSelecao(QWidget* owner = nullptr);
    ~TF_PesquisaMultiplaSelecao() override;

    // The comparison words of ComboBox2, in their order (not the order of the
    // lookup with predicates).
    static QStringList Operadores();

    // Shows the rows of SQL modally. ResultField and DefaultField count from 1
    // among the caller's columns, DefaultOperator from 1 in Operadores();
    // OrderField names a caller's column for the first ordering, or is empty.
    // OK: a new list, the caller's, with column ResultField as text: the one
    // row when the result holds exactly one, otherwise each marked row in the
    // order the grid shows them (rows its filters hide are left out), possibly
    // none. Cancel: no list. A failure of the first run, too many columns, a
    // column named SEL or a position outside its list (core::Error) is raised
    // before the dialog shows.
    std::unique_ptr<QStringList> Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      const QString& OrderField);

    // The comparison builder of the lookup with predicates.
    static QString Predicado(const QString& operador, const QString& valor);

    db::Query QueryConsulta;

    // Controls (the tool bar's OK and Cancela and the menus are the base's).
    QToolButton* B_Localiza = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    ui::DataGrid* cxGrid1 = nullptr;
    QAction* Localizar1 = nullptr; // PopupMenu2's item

    // Handlers.
    void FormShow();
    void Word_SearchChange();
    void B_LocalizaClick();
    void Localizar1Click();
    void Pesquisar1Click() override;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the word box searches; anywhere else it confirms.
    Zona zonaDoFoco(QWidget* foco) const override;
    void buscaDoMenu2() override { Localizar1Click(); }

private:
    enum class Marca { Todos, Nenhum, Inverte };
    void Pesquisa();
    void Marcar(Marca marca);
    int colunaSel() const;

    PainelPesquisa m_busca; // the search row
};
