#include "module/lookup/TF_PesquisaGlobal2.h"

#include "module/data/Traducao.h"
#include "module/lookup/CursorEspera.h"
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
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : QDialog(owner)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    Query.setName(QStringLiteral("Query"));
    Query.setDatabaseName(QStringLiteral("Data_Base"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = BarraOkCancela(this, B_OK, B_Cancela);
    layout->addWidget(ToolBar1);

    m_busca = PainelPesquisa::monta(this, Operadores());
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

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = itemDeMenu(PopupMenu1, "Pesquisar1", QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = itemDeMenu(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = itemDeMenu(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = itemDeMenu(PopupMenu2, "Localizar1", QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));

    // The form and the grid share PopupMenu1; the search panel has its own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(Panel1->mapToGlobal(pos)); });

    connect(B_OK, &QToolButton::clicked, this, ui::guarded([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, ui::guarded([this] { B_CancelaClick(); }));
    connect(B_Pesquisa, &QPushButton::clicked, this, ui::guarded([this] { B_PesquisaClick(); }));
    connect(DBGrid1, &TGradePesquisa::linhaDuploClique, this, ui::guarded([this] { DBGrid1DblClick(); }));
    connect(DBGrid1, &TGradePesquisa::tituloClicado, this, ui::guarded([this](int column) { DBGrid1TitleClick(column); }));
    connect(Pesquisar1, &QAction::triggered, this, ui::guarded([this] { Pesquisar1Click(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guarded([this] { Localizar1Click(); }));
    connect(OK1, &QAction::triggered, this, ui::guarded([this] { OK1Click(); }));
    connect(Cancela1, &QAction::triggered, this, ui::guarded([this] { Cancela1Click(); }));

    new notas::KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event); });

    resize(705, 440);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2()
{
    DBGrid1->setDataSet(nullptr);
}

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

    Query.close();
    Query.setSql({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), MarcadorWhere, MarcadorOrderBy});
    Query.open();

    const int colunas = Query.fieldCount();
    const auto confere = [](const char* nome, int posicao, int limite) {
        if (posicao < 1 || posicao > limite)
            throw core::Error(notas::tr("Pesquisa: %1 %2 não está entre 1 e %3.")
                                  .arg(QLatin1String(nome))
                                  .arg(posicao)
                                  .arg(limite));
    };
    confere("ResultField", ResultField, colunas);
    if (Style == pgWordSearch) {
        confere("DefaultField", DefaultField, colunas);
        confere("DefaultOperator", DefaultOperator, int(Operadores().size()));
        Panel1->show();
        B_Pesquisa->show();
        Pesquisar1->setEnabled(true);
        m_busca.preencheCampos(Query.fieldNames());
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        Panel1->hide();
        B_Pesquisa->hide();
        Pesquisar1->setEnabled(false);
    }

    if (exec() != QDialog::Accepted || !Query.active())
        return core::Any::null();
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return core::Any::null();
    return Query.valueAt(linha, ResultField - 1);
}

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
    QStringList linhas = Query.sql();
    SubstituiCondicao(linhas, m_busca.condicao(Operadores()));
    Query.setSql(linhas);
    Query.open();
}

void TF_PesquisaGlobal2::B_OKClick()
{
    accept();
}

void TF_PesquisaGlobal2::B_CancelaClick()
{
    reject();
}

void TF_PesquisaGlobal2::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int Column)
{
    CursorEspera cursor;
    QStringList linhas = Query.sql();
    SubstituiOrdenacao(linhas, QStringLiteral("ORDER BY ") + IdentificadorSql(DBGrid1->campo(Column)));
    Query.setSql(linhas);
    Query.open();
}

void TF_PesquisaGlobal2::Pesquisar1Click()
{
    B_PesquisaClick();
}

void TF_PesquisaGlobal2::Localizar1Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::OK1Click()
{
    B_OKClick();
}

void TF_PesquisaGlobal2::Cancela1Click()
{
    B_CancelaClick();
}

bool TF_PesquisaGlobal2::FormKeyDown(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* foco = QApplication::focusWidget();
    if (notas::isEnterKey(event)) {
        // The search panel's menu takes Enter there; in the grid it confirms.
        if (foco && !Panel1->isHidden() && Panel1->isAncestorOf(foco))
            Localizar1Click();
        else if (foco == DBGrid1)
            OK1Click();
        else
            return false;
        return true;
    }
    // The form carries PopupMenu1: Esc and F3 act wherever the focus is.
    if (event->key() == Qt::Key_Escape) {
        Cancela1Click();
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        if (Pesquisar1->isEnabled())
            Pesquisar1Click();
        return true;
    }
    return false;
}
