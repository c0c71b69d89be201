#pragma once

#include "module/lookup/PainelPesquisa.h"
#include "module/lookup/TF_PesquisaBase.h"
#include "platform/core/Any.h"
#include "platform/db/Query.h"

#include <QStringList>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TGradePesquisa;

// Whether the lookup with predicates offers its search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// Single-choice lookup dialog with predicates; one long-lived instance,
// F_PesquisaGlobal2, created hidden at module start-up.
//
// It wraps the caller's statement and writes the wrapping query's condition
// and ordering itself:
//     SELECT * FROM (
//     <the caller's statement>
//     )
//     /* Clausula WHERE */
//     WHERE <column expression> <comparison>      (after a search)
//     /* Clausula ORDER BY */
//     ORDER BY "<column>"                          (after a title click)
class TF_PesquisaGlobal2 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    // The comparison words of ComboBox2, in their order.
    static QStringList Operadores();

    // Shows the rows of SQL modally. ResultField and DefaultField count from 1
    // in SQL's select list, DefaultOperator from 1 in Operadores(). OK: the
    // value of column ResultField of the current row (null when the grid is
    // empty); Cancel: null. A failure of the first run, or a position outside
    // its list (core::Error), is raised before the dialog shows.
    core::Any Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    // The comparison that follows the column expression in the condition line.
    static QString Predicado(const QString& operador, const QString& valor);

    db::Query Query;

    // Controls (the tool bar and the menus are the base's).
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    TGradePesquisa* DBGrid1 = nullptr;
    QAction* Localizar1 = nullptr; // PopupMenu2's item

    // Handlers.
    void FormShow();
    void B_PesquisaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int Column);
    void Pesquisar1Click() override;
    void Localizar1Click();

protected:
    void showEvent(QShowEvent* event) override;
    Zona zonaDoFoco(QWidget* foco) const override;
    void buscaDoMenu2() override { Localizar1Click(); }

private:
    PainelPesquisa m_busca; // the search row
};
