/*
 * Builds the frame of a lookup dialog and routes buttons, menu items and keys to one set of
 * handlers. A derived constructor adds its widgets to the column and then calls montaMenus, which
 * creates the actions that FormKeyDown relies on. From then on a click or key passes through the
 * virtual Executa, where a lookup may treat failures its own way, and reaches a handler that may
 * accept or reject the dialog. That result ends the modal loop in the lookup's Open.
 */
#include "module/lookup/TF_PesquisaBase.h"

#include "module/data/Traducao.h"
#include "module/reportui/FormKeys.h"
#include "module/reportui/Icones.h"
#include "platform/db/Query.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/ToolBar.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QAction* itemDeMenu(QMenu* menu, const char* nome, const QString& texto, const QKeySequence& atalho)
{
    QAction* action = menu->addAction(texto);
    action->setObjectName(QLatin1String(nome));
    // The key is shown in the menu; the form's key handling decides where it acts.
    action->setShortcut(atalho);
    // With the widget context Qt does not fire the key across the whole window, so it does not
    // compete with FormKeyDown, which checks the focus first.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

} // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget* owner, const QString& nome) : QDialog(owner)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setObjectName(nome);
    setWindowTitle(QStringLiteral("Pesquisa "));

    m_corpo = new QVBoxLayout(this);
    m_corpo->setContentsMargins(0, 0, 0, 0);
    m_corpo->setSpacing(0);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = ToolBar1->addButton(QStringLiteral("&OK"), QString(), notas::icones::ok());
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("&Cancela"), QString(), notas::icones::cancela());
    B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
    m_corpo->addWidget(ToolBar1);
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

QAction* TF_PesquisaBase::montaMenus(const Menus& menus)
{
    m_teclasSoNaGrade = menus.teclasSoNaGrade;
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = itemDeMenu(PopupMenu1, "Pesquisar1", menus.pesquisar1, QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = itemDeMenu(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = itemDeMenu(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    m_busca = itemDeMenu(PopupMenu2, menus.nomeBusca, menus.textoBusca, QKeySequence(Qt::Key_Return));

    // The handlers are called through member pointers only when a signal arrives, so the virtual
    // ones resolve to the finished lookup even though the binding happens during construction.
    // Executa sits inside ui::guarded: what it lets through goes on to the guard.
    const auto liga = [this](auto* emissor, auto sinal, void (TF_PesquisaBase::*handler)()) {
        connect(emissor, sinal, this, ui::guarded([this, handler] { Executa([this, handler] { (this->*handler)(); }); }));
    };
    liga(B_OK, &QToolButton::clicked, &TF_PesquisaBase::B_OKClick);
    liga(B_Cancela, &QToolButton::clicked, &TF_PesquisaBase::B_CancelaClick);
    liga(Pesquisar1, &QAction::triggered, &TF_PesquisaBase::Pesquisar1Click);
    liga(m_busca, &QAction::triggered, &TF_PesquisaBase::buscaDoMenu2);
    liga(OK1, &QAction::triggered, &TF_PesquisaBase::OK1Click);
    liga(Cancela1, &QAction::triggered, &TF_PesquisaBase::Cancela1Click);

    // Installed last because FormKeyDown dereferences m_busca, OK1 and Pesquisar1 without a null
    // check.
    new notas::KeyPreview(this, [this](QKeyEvent* event) { return FormKeyDown(event); });
    return m_busca;
}

void TF_PesquisaBase::menuDeContexto(QWidget* onde, QMenu* menu)
{
    onde->setContextMenuPolicy(Qt::CustomContextMenu);
    // A grid reports the point in its viewport's coordinates.
    auto* area = qobject_cast<QAbstractScrollArea*>(onde);
    QWidget* origem = area ? area->viewport() : onde;
    connect(onde, &QWidget::customContextMenuRequested, this,
            [menu, origem](const QPoint& pos) { menu->popup(origem->mapToGlobal(pos)); });
}

// Focus must be on a descendant of the panel or exactly on the grid. A null focus matches neither
// and gives Outra. isHidden asks whether the panel itself was hidden, not whether the window is on
// screen yet.
TF_PesquisaBase::Zona TF_PesquisaBase::zonaPainelGrade(QWidget* foco, const QWidget* painel, const QWidget* grade)
{
    if (foco && !painel->isHidden() && painel->isAncestorOf(foco))
        return Zona::Busca;
    return foco == grade ? Zona::Grade : Zona::Outra;
}

void TF_PesquisaBase::Executa(const std::function<void()>& handler)
{
    handler();
}

// Both ends are accepted: with a limit of 3, positions 1 to 3 pass and 0 or 4 throw. A limit of 0
// refuses every position.
void TF_PesquisaBase::confereFaixa(const char* nome, int posicao, int limite)
{
    if (posicao < 1 || posicao > limite)
        throw core::Error(notas::tr("Pesquisa: %1 %2 não está entre 1 e %3.")
                              .arg(QLatin1String(nome))
                              .arg(posicao)
                              .arg(limite));
}

// An exception leaving a destructor would terminate the program, so a failing close is dropped and
// an error already on its way to the caller survives.
TF_PesquisaBase::FechaConsulta::~FechaConsulta()
{
    try {
        m_consulta.close();
    } catch (...) {
    }
}

void TF_PesquisaBase::B_OKClick()
{
    accept();
}

void TF_PesquisaBase::B_CancelaClick()
{
    reject();
}

void TF_PesquisaBase::OK1Click()
{
    B_OKClick();
}

void TF_PesquisaBase::Cancela1Click()
{
    B_CancelaClick();
}

// Returns true only for a key it has dealt with. The keypad flag is masked out so the numeric
// keypad's Enter counts as plain Enter, while combinations such as Ctrl+F3 are declined.
bool TF_PesquisaBase::FormKeyDown(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A key acts where its menu belongs: the search panel's or the rows'.
    const Zona zona = zonaDoFoco(QApplication::focusWidget());
    // Enter is settled before the m_teclasSoNaGrade test, so it still starts a search from the
    // panel in lookups that keep Esc and F3 to the grid.
    if (notas::isEnterKey(event)) {
        if (zona == Zona::Busca && m_busca->isEnabled())
            Executa([this] { buscaDoMenu2(); });
        else if (zona == Zona::Grade && OK1->isEnabled())
            Executa([this] { OK1Click(); });
        else
            return false;
        return true;
    }
    if (m_teclasSoNaGrade && zona != Zona::Grade)
        return false;
    if (event->key() == Qt::Key_Escape) {
        Executa([this] { Cancela1Click(); });
        return true;
    }
    // F3 is reported as handled even when the search item is disabled; it then simply does
    // nothing.
    if (event->key() == Qt::Key_F3) {
        if (Pesquisar1->isEnabled())
            Executa([this] { Pesquisar1Click(); });
        return true;
    }
    return false;
}
