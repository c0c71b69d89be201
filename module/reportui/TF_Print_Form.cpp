/*
 * Builds the frame that report filter dialogs derive from: a tool bar above an empty client area,
 * and a context menu whose entries click the tool bar's buttons. A click on the view or print
 * button goes through executa, which takes the focus away, sets BotaoClicado and calls a stored
 * handler that ends in the derived form's virtual method. Showing the window centres it and asks
 * again for the print permission. Enter is caught by a key preview and turned into a move to the
 * next control.
 */
#include "module/reportui/TF_Print_Form.h"

#include "module/data/U_KORVA.h"
#include "module/reportui/CentraNaTela.h"
#include "module/reportui/FormKeys.h"
#include "module/reportui/Icones.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace notas;

TF_Print_Form::TF_Print_Form(QWidget* parent) : QDialog(parent)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setButtonWidth(87);
    layout->addWidget(ToolBar1);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    // Stretch 1 gives this area the height the tool bar leaves over.
    layout->addWidget(m_client, 1);

    B_Visualiza = ToolBar1->addButton(QStringLiteral("&Visualiza"), QStringLiteral("Exibe o relatório no vídeo"),
                                      icones::visualiza(), 80);
    B_Visualiza->setObjectName(QStringLiteral("B_Visualiza"));
    B_Imprime = ToolBar1->addButton(QStringLiteral("&Imprime"), QStringLiteral("Imprime o relatório"),
                                    icones::imprime(), 80);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    ToolBar1->addDivider(8);
    B_Sair = ToolBar1->addButton(QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"), icones::sair(), 80);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));

    // executa throws when a click is refused, and Qt's signal dispatch must not see exceptions, so
    // the slots are wrapped in ui::guarded.
    connect(B_Visualiza, &QToolButton::clicked, this, ui::guarded([this] { ExecutaVisualiza(B_Visualiza); }));
    connect(B_Imprime, &QToolButton::clicked, this, ui::guarded([this] { ExecutaImprime(B_Imprime); }));
    connect(B_Sair, &QToolButton::clicked, this, ui::guarded([this] { B_SairClick(); }));

    // The context menu's entries act through the buttons, so their shortcuts
    // pass the same guard.
    PopupMenu1 = new QMenu(this);
    // The action is added to the dialog as well as to the menu; without that its shortcut would
    // not fire while the menu is closed.
    auto addEntry = [this](const QString& caption, const QKeySequence& keys, QToolButton* button) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    addEntry(QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_L), B_Visualiza);
    addEntry(QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), B_Imprime);
    // As a window shortcut, Escape leaves through the button and close() instead of QDialog's own
    // reject().
    addEntry(QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), B_Sair);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    // The lambda calls a virtual method, so a derived form's FormKeyPress takes effect once
    // construction is over.
    new KeyPreview(this, [this](QKeyEvent* e) { return FormKeyPress(e); });
    // The stored client area holds the tool bar too.
    resize(467, 199);
    // Called from a constructor, this runs the version below even if a derived class overrides it.
    // A derived FormCreate that calls the base runs it a second time, so its steps must bear
    // repeating.
    FormCreate();
}

void TF_Print_Form::setClientSize(int width, int height)
{
    // Relies on the layout's zero margins and spacing: any added there would be taken from the
    // client area.
    resize(width, height + ui::ToolBar::barHeight);
}

void TF_Print_Form::FormCreate()
{
    // Pending events are delivered before the handlers below are bound; executa accepts an empty
    // handler for that reason.
    QApplication::processEvents();
    // The handlers the derived form's layout bound; dispatched when clicked,
    // so the derived form's own overrides are the ones that run.
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    BotaoClicado = false;
}

void TF_Print_Form::ExecutaVisualiza(QObject* sender)
{
    executa(EventoVisualizaFilho, sender);
}

void TF_Print_Form::ExecutaImprime(QObject* sender)
{
    executa(EventoImprimeFilho, sender);
}

// One flag serves both buttons, so printing is also refused while a preview handler is still
// running, for instance inside a nested event loop.
void TF_Print_Form::executa(const ClickHandler& handler, QObject* sender)
{
    // Leaving the field runs its leave handler now; that handler reports its
    // own failures, and the click goes on.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // Tested after the focus was cleared, so even a refused click runs the field's leave handler.
    if (BotaoClicado)
        throw core::SilentAbort();
    BotaoClicado = true;
    try {
        if (handler)
            handler(sender);
    } catch (...) {
        // Without this reset a handler that fails once would leave both buttons refusing clicks
        // for the rest of the form's life.
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form::FormShow()
{
    // Both buttons depend on the same "print" permission, looked up by objectName(), so a derived
    // form must have its name set before it is shown.
    B_Imprime->setEnabled(PermiteAcao(QStringLiteral("print"), objectName()));
    B_Visualiza->setEnabled(PermiteAcao(QStringLiteral("print"), objectName()));
}

void TF_Print_Form::showEvent(QShowEvent* event)
{
    // Centred each time the program shows it, at the size it has then.
    if (!event->spontaneous())
        CentraNaTela(this);
    QDialog::showEvent(event);
    // Runs for spontaneous shows too, such as a restore from minimised, where the centring above
    // is skipped.
    ui::guard([this] { FormShow(); });
}

bool TF_Print_Form::FormKeyPress(QKeyEvent* event)
{
    if (!isEnterKey(event))
        return false;
    QWidget* focused = QApplication::focusWidget();
    if (focusKind(focused) == FocusKind::ClassicGrid) {
        // The column moves here, yet false is returned, so the grid still receives the Enter key.
        selectNextGridColumn(focused);
        return false;
    }
    focusNextChild();
    return true;
}

void TF_Print_Form::B_SairClick()
{
    close();
}

