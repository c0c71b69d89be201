#pragma once

#include "module/lookup/TF_PesquisaBase.h"
#include "platform/core/Any.h"
#include "platform/db/Query.h"

#include <exception>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TGradePesquisa;

// Single-choice lookup dialog; one long-lived instance, F_PesquisaGlobal,
// created hidden at module start-up.
//
// The caller fills Query's statement (clearSql, addSql), sets ResultField
// (from 1 in the select list) and WordSearch (the statement then carries the
// parameter :WordSearch, compared with the typed pattern), and calls Open.
class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;

    db::Query Query;
    int ResultField = 1;
    bool WordSearch = false;

    // Shows the dialog modally. OK: the value of column ResultField of the
    // current row (null when there is none), every column kept for GetResults.
    // Cancel: null, GetResults unchanged. The query is closed on return. A
    // statement that fails when shown or searched ends the lookup with its
    // error; a ResultField outside the select list is refused with core::Error.
    core::Any Open();
    // Column index (from 1) of the last confirmed row; core::Error outside it.
    core::Any GetResults(int index) const;

    // The pattern bound to :WordSearch for a typed word and the chosen mode.
    QString Padrao() const;

    // Re-sorts the query a grid shows by the clicked column.
    static void OrdenaPorColuna(TGradePesquisa* Grid, int Column);

    // Controls (the tool bar and the menus are the base's).
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    TGradePesquisa* DBGrid1 = nullptr;
    QAction* Pesquisar2 = nullptr; // PopupMenu2's item

    // Handlers.
    void FormShow();
    void B_PesquisaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int Column);
    void Pesquisar1Click() override;
    void Pesquisar2Click();

protected:
    void showEvent(QShowEvent* event) override;
    Zona zonaDoFoco(QWidget* foco) const override;
    void buscaDoMenu2() override { Pesquisar2Click(); }
    // A failure of the open dialog ends the lookup; Open raises it to the caller.
    void Executa(const std::function<void()>& handler) override;

private:
    void Pesquisa();

    std::vector<core::Any> Results;
    std::exception_ptr m_falha;
    bool m_emUso = false;
};
