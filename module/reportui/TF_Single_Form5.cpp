/*
 * Adds the closing controls and the Enter handling of an ordinary window to its base form. The
 * context menu entry, with Escape as its shortcut, clicks the tool bar button, so both routes end
 * in B_SairClick and close(). The constructor does not call FormCreate; derived creation handlers
 * do.
 */
#include "module/reportui/TF_Single_Form5.h"

#include "module/reportui/FormKeys.h"
#include "module/reportui/Icones.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

using namespace notas;

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    B_Sair = ToolBar1->addButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                                 icones::sair(), 65);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    connect(B_Sair, &QToolButton::clicked, this, ui::guarded([this] { B_SairClick(); }));

    PopupMenu3 = new QMenu(this);
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    // Registering the action with the window lets Escape work while the popup menu is closed.
    addAction(Sair1);
    connect(Sair1, &QAction::triggered, this, ui::guarded([this] { Sair1Click(); }));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu3->popup(mapToGlobal(at)); });

    new KeyPreview(this, [this](QKeyEvent* e) { return FormKeyPress(e); });
}

void TF_Single_Form5::FormCreate()
{
    // Let the window settle before the derived form reads or shows anything.
    QApplication::processEvents();
}

bool TF_Single_Form5::FormKeyPress(QKeyEvent* event)
{
    if (!isEnterKey(event))
        return false;
    QWidget* focused = QApplication::focusWidget();
    // The result decides whether the key travels on: true swallows Enter after the focus has
    // moved, false lets the focused control receive it, even when the grid column has already been
    // advanced here.
    switch (focusKind(focused)) {
    case FocusKind::Other:
        focusNextChild();
        return true;
    case FocusKind::ClassicGrid:
        selectNextGridColumn(focused);
        return false;
    default:
        return false; // multi-line text and the pack's grid take Enter themselves
    }
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    // click() does nothing on a disabled button, so disabling B_Sair also blocks Escape and the
    // menu entry.
    B_Sair->click();
}

