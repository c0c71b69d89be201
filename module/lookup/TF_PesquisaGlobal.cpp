/*
 * Runs a reusable modal lookup over a statement its caller has loaded into Query. Open binds the
 * initial pattern and opens the query through FormShow, checks the result column, and then enters
 * the modal loop. Searches rebind the pattern and reopen the same query, so the grid and the final
 * row read share one Query. A failure in a handler is stored by Executa, which closes the dialog,
 * and Open rethrows it once the loop has ended. Results changes only after a confirmed choice.
 */
#include "module/lookup/TF_PesquisaGlobal.h"

#include "module/data/Traducao.h"
#include "module/lookup/ClausulaPesquisa.h"
#include "module/lookup/OrdenaPorColuna.h"
#include "module/lookup/TGradePesquisa.h"
#include "module/reportui/Icones.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : TF_PesquisaBase(owner, QStringLiteral("F_PesquisaGlobal"))
{
    Query.setName(QStringLiteral("Query"));
    Query.setDatabaseName(QStringLiteral("Data_Base"));
    QVBoxLayout* layout = corpo();

    auto* painel = new QFrame(this);
    Panel1 = painel;
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setFrameShape(QFrame::StyledPanel);
    auto* grade = new QGridLayout(painel);
    grade->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), painel);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), painel);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), painel);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), painel);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton1->setChecked(true);
    // The caption above the three modes: beside them, the row would be wider
    // than the window's 426 pixels in every language.
    grade->setVerticalSpacing(2);
    grade->addWidget(Label1, 0, 0, 1, 2);
    auto* modos = new QHBoxLayout;
    modos->addWidget(RadioButton1);
    modos->addWidget(RadioButton2);
    modos->addWidget(RadioButton3);
    modos->addStretch(1);
    grade->addLayout(modos, 1, 0, 1, 2);
    Word_Search = new QLineEdit(painel);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    grade->addWidget(Word_Search, 2, 0);
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), painel);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setIcon(notas::icones::pesquisa());
    // A QDialog gives its push buttons auto-default behaviour, which would let Enter press this
    // one; here Enter is decided by FormKeyDown.
    B_Pesquisa->setAutoDefault(false);
    grade->addWidget(B_Pesquisa, 2, 1);
    layout->addWidget(Panel1);

    DBGrid1 = new TGradePesquisa(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(&Query);
    layout->addWidget(DBGrid1, 1);

    // Esc and F3 belong to the grid's menu and act there only.
    Pesquisar2 = montaMenus({.pesquisar1 = QStringLiteral("&Pesquisar"),
                             .nomeBusca = "Pesquisar2",
                             .textoBusca = QStringLiteral("&Localizar"),
                             .teclasSoNaGrade = true});
    menuDeContexto(DBGrid1, PopupMenu1);
    menuDeContexto(Panel1, PopupMenu2);

    // The panel and grid signals pass through Executa like the base's own, so a failing search or
    // sort also ends the lookup.
    connect(B_Pesquisa, &QPushButton::clicked, this, ui::guarded([this] { Executa([this] { B_PesquisaClick(); }); }));
    connect(DBGrid1, &TGradePesquisa::linhaDuploClique, this,
            ui::guarded([this] { Executa([this] { DBGrid1DblClick(); }); }));
    connect(DBGrid1, &TGradePesquisa::tituloClicado, this,
            ui::guarded([this](int column) { Executa([this, column] { DBGrid1TitleClick(column); }); }));

    resize(426, 336);
    // The size must be set first, as rect() supplies half of it. On a free area of 1920 by 1080
    // the centre (959, 539) minus (212, 167) puts the corner at (747, 372).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TF_PesquisaGlobal::~TF_PesquisaGlobal()
{
    // Query is a member and is destroyed before QWidget deletes the child grid, so the grid must
    // let go of it here.
    DBGrid1->setDataSet(nullptr);
}

void TF_PesquisaGlobal::Executa(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const core::SilentAbort&) {
        // Already told; the dialog stays as it is.
    } catch (...) {
        // Outside the modal loop there is no Open waiting to pick up a stored error, so it travels
        // on to whoever called the handler.
        if (!m_emUso)
            throw;
        // A failing statement ends the lookup; Open hands the error to its caller.
        if (!m_falha)
            m_falha = std::current_exception();
        // Rejecting makes exec() return. Only the first failure is kept, so a later one cannot
        // hide the cause.
        reject();
    }
}

core::Any TF_PesquisaGlobal::Open()
{
    m_falha = nullptr;
    FechaConsulta fecha(Query);

    // Runs before the loop and outside Executa, so an error in the statement goes straight to the
    // caller without a window appearing. The column count is read only after this opening.
    FormShow();
    const int colunas = Query.fieldCount();
    if (ResultField < 1 || ResultField > colunas)
        throw core::Error(notas::tr("Pesquisa: a coluna de resultado %1 não está entre 1 e %2.")
                              .arg(ResultField)
                              .arg(colunas));

    m_emUso = true;
    int resposta = QDialog::Rejected;
    // The flag must fall even when exec() throws, or a later handler failure would be stored
    // instead of raised.
    try {
        resposta = exec();
    } catch (...) {
        m_emUso = false;
        throw;
    }
    m_emUso = false;
    // Tested before the answer: a failure also leaves the dialog rejected and would otherwise look
    // like a cancel.
    if (m_falha) {
        std::exception_ptr falha = m_falha;
        m_falha = nullptr;
        std::rethrow_exception(falha);
    }
    if (resposta != QDialog::Accepted)
        return core::Any::null();

    // Starts as one null per column, so OK without a current row still replaces Results, with
    // nulls. The values are gathered aside and moved in at the end, so a failing read leaves the
    // earlier Results whole.
    std::vector<core::Any> valores(size_t(colunas), core::Any::null());
    const int linha = Query.active() ? DBGrid1->linhaAtual() : -1;
    if (linha >= 0) {
        for (int i = 0; i < colunas; ++i)
            valores[size_t(i)] = Query.valueAt(linha, i);
    }
    Results = std::move(valores);
    return Results[size_t(ResultField - 1)];
}

// Until a first lookup is confirmed Results is empty, so every index is refused.
core::Any TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > int(Results.size()))
        throw core::Error(notas::tr("Pesquisa: a coluna %1 não está entre 1 e %2.").arg(index).arg(Results.size()));
    return Results[size_t(index - 1)];
}

// Typing silva gives %SILVA%, SILVA% or %SILVA for the three modes in button order. An empty word
// gives %% or %, which LIKE matches against any non-null text.
QString TF_PesquisaGlobal::Padrao() const
{
    const QString palavra = TrimTexto(Word_Search->text().toUpper());
    if (RadioButton2->isChecked())
        return palavra + QLatin1Char('%');
    if (RadioButton3->isChecked())
        return QLatin1Char('%') + palavra;
    return QLatin1Char('%') + palavra + QLatin1Char('%');
}

// The global qualifier reaches the free function of the same name, which this method would
// otherwise hide.
void TF_PesquisaGlobal::OrdenaPorColuna(TGradePesquisa* Grid, int Column)
{
    ::OrdenaPorColuna(static_cast<QTableView*>(Grid), Column);
}

// The word is cleared before Padrao reads it, so the first opening uses an empty word. The chosen
// mode is not reset and carries over from the last use. The parameter is touched only with
// WordSearch on, since only then does the statement carry it.
void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Query.paramByName(QStringLiteral("WordSearch")).setAsString(Padrao());
    } else {
        Panel1->hide();
    }
    Query.close();
    Query.open();
}

// Focus is set here because FormShow runs before the window is shown.
void TF_PesquisaGlobal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

// The new pattern is bound first, then the query is closed and reopened so that it runs with that
// value.
void TF_PesquisaGlobal::Pesquisa()
{
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(Padrao());
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    Pesquisa();
}

void TF_PesquisaGlobal::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column)
{
    OrdenaPorColuna(DBGrid1, Column);
}

void TF_PesquisaGlobal::Pesquisar1Click()
{
    B_PesquisaClick();
}

// Moving to the grid puts the focus in the zone where the next Enter confirms the row. F3 goes
// through Pesquisar1Click instead and does not move the focus.
void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

TF_PesquisaBase::Zona TF_PesquisaGlobal::zonaDoFoco(QWidget* foco) const
{
    return zonaPainelGrade(foco, Panel1, DBGrid1);
}
