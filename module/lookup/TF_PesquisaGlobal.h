#pragma once

#include "platform/core/Any.h"
#include "platform/db/Query.h"

#include <QDialog>
#include <exception>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TGradePesquisa;
namespace ui {
class ToolBar;
}

// Single-choice lookup dialog; one long-lived instance, F_PesquisaGlobal,
// created hidden at module start-up.
//
// The caller fills Query's statement (clearSql, addSql), sets ResultField
// (from 1 in the select list) and WordSearch (the statement then carries the
// parameter :WordSearch, compared with the typed pattern), and calls Open.
class TF_PesquisaGlobal : public QDialog {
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

    // Controls.
    ui::ToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    TGradePesquisa* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr;

    // Handlers.
    void FormShow();
    void B_PesquisaClick();
    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int Column);
    void Pesquisar1Click();
    void Pesquisar2Click();
    void OK1Click();
    void Cancela1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs a handler of the open dialog; a failure ends the lookup and Open
    // raises it to the caller.
    template <class F>
    void Executa(F&& handler);
    bool FormKeyDown(QKeyEvent* event);
    void Pesquisa();

    std::vector<core::Any> Results;
    std::exception_ptr m_falha;
    bool m_emUso = false;
};
