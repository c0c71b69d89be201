/*
 * Runs a modal lookup over any select statement by wrapping it as a subquery with two replaceable
 * lines, one for the condition and one for the ordering. Open builds that text, runs it, checks
 * the requested positions against the columns found, and sets up or hides the search panel before
 * showing the window. Searches and title clicks then edit the query's current lines and reopen it.
 * The chosen value is read from the same Query after the dialog closes.
 */
#include "module/lookup/TF_PesquisaGlobal2.h"

#include "module/data/Traducao.h"
#include "module/lookup/CursorEspera.h"
#include "module/lookup/PainelPesquisa.h"
#include "module/lookup/TGradePesquisa.h"
#include "module/reportui/Icones.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : TF_PesquisaBase(owner, QStringLiteral("F_PesquisaGlobal2"))
{
    Query.setName(QStringLiteral("Query"));
    Query.setDatabaseName(QStringLiteral("Data_Base"));
    QVBoxLayout* layout = corpo();

    m_busca = PainelPesquisa::monta(this, Operadores());
    // Copies the row's widget pointers into the public names, so Panel1, ComboBox1 and the others
    // can be used only from here on.
    m_busca.expoe(*this);
    QFrame* painel = m_busca.painel;
    QHBoxLayout* linha = m_busca.linha;
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), painel);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setIcon(notas::icones::pesquisa());
    B_Pesquisa->setAutoDefault(false);
    linha->addStretch(1);
    linha->addWidget(B_Pesquisa);
    layout->addWidget(Panel1);

    DBGrid1 = new TGradePesquisa(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(&Query);
    layout->addWidget(DBGrid1, 1);

    // The form carries PopupMenu1: Esc and F3 act wherever the focus is.
    Localizar1 = montaMenus({.pesquisar1 = QStringLiteral("&Pesquisar"),
                             .nomeBusca = "Localizar1",
                             .textoBusca = QStringLiteral("&Localizar"),
                             .teclasSoNaGrade = false});
    // The form and the grid share PopupMenu1; the search panel has its own.
    menuDeContexto(this, PopupMenu1);
    menuDeContexto(DBGrid1, PopupMenu1);
    menuDeContexto(Panel1, PopupMenu2);

    connect(B_Pesquisa, &QPushButton::clicked, this, ui::guarded([this] { B_PesquisaClick(); }));
    connect(DBGrid1, &TGradePesquisa::linhaDuploClique, this, ui::guarded([this] { DBGrid1DblClick(); }));
    connect(DBGrid1, &TGradePesquisa::tituloClicado, this, ui::guarded([this](int column) { DBGrid1TitleClick(column); }));

    resize(705, 440);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2()
{
    // The grid outlives the Query member, because child widgets are deleted later by the QWidget
    // base, so the link is cut first.
    DBGrid1->setDataSet(nullptr);
}

// The order is part of the contract: Open's DefaultOperator counts from 1 in this list, so 1 is
// Contendo and 9 is <>, and the panel also takes the operator by position. A new entry in the
// middle would shift the meaning of callers' numbers.
QStringList TF_PesquisaGlobal2::Operadores()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor)
{
    return ::Predicado(operador, valor);
}

core::Any TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style)
{
    // Closes the query on refusals and errors as well as on a normal return, where the chosen
    // value is read before this object is destroyed.
    FechaConsulta fecha(Query);

    Query.close();
    // The wrapping lets a condition or ordering name the statement's output columns, whatever
    // WHERE it already has inside. The markers are separate list entries so that each can be
    // replaced without touching the caller's SQL.
    Query.setSql({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), MarcadorWhere, MarcadorOrderBy});
    Query.open();

    // The columns are known only once the query is open, so the positions are checked after it.
    // The search defaults are checked only when the panel will be used.
    const int colunas = Query.fieldCount();
    confereFaixa("ResultField", ResultField, colunas);
    if (Style == pgWordSearch) {
        confereFaixa("DefaultField", DefaultField, colunas);
        confereFaixa("DefaultOperator", DefaultOperator, int(Operadores().size()));
        Panel1->show();
        B_Pesquisa->show();
        Pesquisar1->setEnabled(true);
        // The list must be filled before the index is set, since an empty combo box has no entry
        // to select. DefaultField 2 becomes index 1.
        m_busca.preencheCampos(Query.fieldNames());
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        Panel1->hide();
        B_Pesquisa->hide();
        Pesquisar1->setEnabled(false);
    }

    // A search that failed while the window was open may have left the query closed, so OK alone
    // does not prove there is a row to read.
    if (exec() != QDialog::Accepted || !Query.active())
        return core::Any::null();
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return core::Any::null();
    return Query.valueAt(linha, ResultField - 1);
}

// Called from showEvent, this only places the focus; the query is already open by then. The grid
// takes the focus when the panel is hidden or the word box is disabled.
void TF_PesquisaGlobal2::FormShow()
{
    if (!Panel1->isHidden() && Word_Search->isEnabled())
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    CursorEspera cursor;
    // Works on the current lines instead of rebuilding the statement, so an ordering set by a
    // title click goes into the new search.
    QStringList linhas = Query.sql();
    SubstituiCondicao(linhas, m_busca.condicao(Operadores()));
    Query.setSql(linhas);
    Query.open();
}

void TF_PesquisaGlobal2::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int Column)
{
    CursorEspera cursor;
    QStringList linhas = Query.sql();
    // Column names here are often display aliases such as Razão Social, whose space would break a
    // bare ORDER BY, so the name goes through IdentificadorSql.
    SubstituiOrdenacao(linhas, QStringLiteral("ORDER BY ") + IdentificadorSql(DBGrid1->campo(Column)));
    Query.setSql(linhas);
    Query.open();
}

void TF_PesquisaGlobal2::Pesquisar1Click()
{
    B_PesquisaClick();
}

// The focus moves only after the search has succeeded; if it throws, the user stays in the panel
// with the word still there.
void TF_PesquisaGlobal2::Localizar1Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

TF_PesquisaBase::Zona TF_PesquisaGlobal2::zonaDoFoco(QWidget* foco) const
{
    return zonaPainelGrade(foco, Panel1, DBGrid1);
}
