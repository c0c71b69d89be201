#include "module/reportui/TF_Global_Form5.h"

#include "module/reportui/CentraNaTela.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/ToolBar.h"

#include <QShowEvent>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setButtonWidth(70);
    layout->addWidget(ToolBar1);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_client, 1);
    setClientSize(398, 210);
}

void TF_Global_Form5::setClientSize(int width, int height)
{
    resize(width, height);
}

void TF_Global_Form5::showEvent(QShowEvent* event)
{
    // Centred each time the program shows it, at the size it has then; a
    // window restored by the window system stays where it was.
    if (!event->spontaneous())
        notas::CentraNaTela(this);
    QDialog::showEvent(event);
}
