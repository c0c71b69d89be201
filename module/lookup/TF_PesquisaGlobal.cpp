#include "module/lookup/TF_PesquisaGlobal.h"

#include "module/data/Traducao.h"
#include "module/lookup/ClausulaPesquisa.h"
#include "module/lookup/OrdenaPorColuna.h"
#include "module/lookup/PainelPesquisa.h"
#include "module/lookup/TGradePesquisa.h"
#include "module/reportui/FormKeys.h"
#include "module/reportui/Icones.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QAction* itemDeMenu(QMenu* menu, const char* nome, const QString& texto, const QKeySequence& atalho)
{
    QAction* action = menu->addAction(texto);
    action->setObjectName(QLatin1String(nome));
    // The key is shown in the menu; the form's key handling decides where it acts.
    action->setShortcut(atalho);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : QDialog(owner)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    Query.setName(QStringLiteral("Query"));
    Query.setDatabaseName(QStringLiteral("Data_Base"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = BarraOkCancela(this, B_OK, B_Cancela);
    layout->addWidget(ToolBar1);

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
    B_Pesquisa->setAutoDefault(false);
    grade->addWidget(B_Pesquisa, 2, 1);
    layout->addWidget(Panel1);

    DBGrid1 = new TGradePesquisa(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(&Query);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = itemDeMenu(PopupMenu1, "Pesquisar1", QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = itemDeMenu(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = itemDeMenu(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = itemDeMenu(PopupMenu2, "Pesquisar2", QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));

    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(Panel1->mapToGlobal(pos)); });

    connect(B_OK, &QToolButton::clicked, this, ui::guarded([this] { Executa([this] { B_OKClick(); }); }));
    connect(B_Cancela, &QToolButton::clicked, this, ui::guarded([this] { Executa([this] { B_CancelaClick(); }); }));
    connect(B_Pesquisa, &QPushButton::clicked, this, ui::guarded([this] { Executa([this] { B_PesquisaClick(); }); }));
    connect(DBGrid1, &TGradePesquisa::linhaDuploClique, this,
            ui::guarded([this] { Executa([this] { DBGrid1DblClick(); }); }));
    connect(DBGrid1, &TGradePesquisa::tituloClicado, this,
            ui::guarded([this](int column) { Executa([this, column] { DBGrid1TitleClick(column); }); }));
    connect(Pesquisar1, &QAction::triggered, this, ui::guarded([this] { Executa([this] { Pesquisar1Click(); }); }));
    connect(Pesquisar2, &QAction::triggered, this, ui::guarded([this] { Executa([this] { Pesquisar2Click(); }); }));
    connect(OK1, &QAction::triggered, this, ui::guarded([this] { Executa([this] { OK1Click(); }); }));
    connect(Cancela1, &QAction::triggered, this, ui::guarded([this] { Executa([this] { Cancela1Click(); }); }));

    new notas::KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event); });

    resize(426, 336);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TF_PesquisaGlobal::~TF_PesquisaGlobal()
{
    DBGrid1->setDataSet(nullptr);
}

template <class F>
void TF_PesquisaGlobal::Executa(F&& handler)
{
    try {
        handler();
    } catch (const core::SilentAbort&) {
        // Already told; the dialog stays as it is.
    } catch (...) {
        if (!m_emUso)
            throw;
        // A failing statement ends the lookup; Open hands the error to its caller.
        if (!m_falha)
            m_falha = std::current_exception();
        reject();
    }
}

core::Any TF_PesquisaGlobal::Open()
{
    m_falha = nullptr;
    // The query is closed on every way out.
    struct Fecha {
        db::Query& query;
        ~Fecha()
        {
            try {
                query.close();
            } catch (...) {
            }
        }
    } fecha{Query};

    FormShow();
    const int colunas = Query.fieldCount();
    if (ResultField < 1 || ResultField > colunas)
        throw core::Error(notas::tr("Pesquisa: a coluna de resultado %1 não está entre 1 e %2.")
                              .arg(ResultField)
                              .arg(colunas));

    m_emUso = true;
    int resposta = QDialog::Rejected;
    try {
        resposta = exec();
    } catch (...) {
        m_emUso = false;
        throw;
    }
    m_emUso = false;
    if (m_falha) {
        std::exception_ptr falha = m_falha;
        m_falha = nullptr;
        std::rethrow_exception(falha);
    }
    if (resposta != QDialog::Accepted)
        return core::Any::null();

    std::vector<core::Any> valores(size_t(colunas), core::Any::null());
    const int linha = Query.active() ? DBGrid1->linhaAtual() : -1;
    if (linha >= 0) {
        for (int i = 0; i < colunas; ++i)
            valores[size_t(i)] = Query.valueAt(linha, i);
    }
    Results = std::move(valores);
    return Results[size_t(ResultField - 1)];
}

core::Any TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > int(Results.size()))
        throw core::Error(notas::tr("Pesquisa: a coluna %1 não está entre 1 e %2.").arg(index).arg(Results.size()));
    return Results[size_t(index - 1)];
}

QString TF_PesquisaGlobal::Padrao() const
{
    const QString palavra = TrimTexto(Word_Search->text().toUpper());
    if (RadioButton2->isChecked())
        return palavra + QLatin1Char('%');
    if (RadioButton3->isChecked())
        return QLatin1Char('%') + palavra;
    return QLatin1Char('%') + palavra + QLatin1Char('%');
}

void TF_PesquisaGlobal::OrdenaPorColuna(TGradePesquisa* Grid, int Column)
{
    ::OrdenaPorColuna(static_cast<QTableView*>(Grid), Column);
}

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

void TF_PesquisaGlobal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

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

void TF_PesquisaGlobal::B_OKClick()
{
    accept();
}

void TF_PesquisaGlobal::B_CancelaClick()
{
    reject();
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

void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::OK1Click()
{
    B_OKClick();
}

void TF_PesquisaGlobal::Cancela1Click()
{
    B_CancelaClick();
}

bool TF_PesquisaGlobal::FormKeyDown(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A shortcut acts where its menu belongs: the search panel's or the grid's.
    QWidget* foco = QApplication::focusWidget();
    const bool naGrade = foco == DBGrid1;
    const bool noPainel = foco && !Panel1->isHidden() && Panel1->isAncestorOf(foco);
    if (notas::isEnterKey(event)) {
        if (noPainel && Pesquisar2->isEnabled())
            Executa([this] { Pesquisar2Click(); });
        else if (naGrade && OK1->isEnabled())
            Executa([this] { OK1Click(); });
        else
            return false;
        return true;
    }
    if (!naGrade)
        return false;
    if (event->key() == Qt::Key_Escape) {
        Executa([this] { Cancela1Click(); });
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        if (Pesquisar1->isEnabled())
            Executa([this] { Pesquisar1Click(); });
        return true;
    }
    return false;
}
