/*
 * Puts an outline panel beside the viewer of an already built preview and gives it a button and a
 * key. Both controls lead to alterna(), which takes the panel's visibility as the one state to
 * flip and sets the button to match. The constructor needs the preview's viewer, layout and tool
 * bar to exist.
 */
#include "module/reportui/PainelMarcadores.h"

#include "module/reportui/Icones.h"
#include "module/reportui/TF_Preview.h"
#include "platform/report/OutlinePanel.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QLayout>
#include <QSplitter>
#include <QToolButton>

PainelMarcadores::PainelMarcadores(TF_Preview& preview) : QObject(&preview), m_preview(preview)
{
    report::Viewer* viewer = preview.ppViewer1;
    // The viewer's place in the window goes to a splitter: the panel, then the viewer.
    m_divisao = new QSplitter(Qt::Horizontal, &preview);
    m_divisao->setObjectName(QStringLiteral("Divisao_Marcadores"));
    m_divisao->setChildrenCollapsible(false);
    // replaceWidget() returns the layout item it took out, which now belongs to the caller;
    // deleting it leaves the viewer itself alive, to be added to the splitter below.
    delete preview.layout()->replaceWidget(viewer, m_divisao);
    m_painel = new report::OutlinePanel(viewer, m_divisao);
    m_painel->setObjectName(QStringLiteral("Painel_Marcadores"));
    m_painel->setMinimumWidth(120);
    m_divisao->addWidget(m_painel);
    m_divisao->addWidget(viewer);
    // Extra width goes to the viewer, and the panel keeps its size when the window grows.
    m_divisao->setStretchFactor(0, 0);
    m_divisao->setStretchFactor(1, 1);
    m_divisao->setSizes({220, 800});
    m_painel->hide();

    m_botao = preview.ToolBar1->addButton(QStringLiteral("&Marcadores"), QStringLiteral("Mostrar ou ocultar os marcadores (F9)"),
                                          notas::icones::marcadores(), 75);
    m_botao->setObjectName(QStringLiteral("B_Marcadores"));
    ui::makePictureAboveCaption(m_botao, QSize(75, 50));
    m_botao->setCheckable(true);
    m_botao->setFocusPolicy(Qt::NoFocus);
    connect(m_botao, &QToolButton::clicked, this, [this] { alterna(); });

    m_tecla = new QAction(&preview);
    m_tecla->setObjectName(QStringLiteral("Marcadores1"));
    m_tecla->setShortcut(QKeySequence(Qt::Key_F9));
    m_tecla->setShortcutContext(Qt::WindowShortcut);
    preview.addAction(m_tecla);
    connect(m_tecla, &QAction::triggered, this, [this] { alterna(); });
}

bool PainelMarcadores::visivel() const
{
    // Asked relative to the preview, so the answer is right even while the window itself is not on
    // screen.
    return m_painel->isVisibleTo(&m_preview);
}

void PainelMarcadores::alterna()
{
    const bool mostra = !visivel();
    m_painel->setVisible(mostra);
    // A click has already flipped the button but F9 has not; setting it from the panel's state
    // suits both, and setChecked() raises no clicked signal.
    m_botao->setChecked(mostra);
    if (mostra)
        m_painel->refresh();
}
