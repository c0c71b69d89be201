#include "platform/ui/MessageBox.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QPushButton>

namespace ui {

QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (Application* app = Application::instance())
        return app->mainWindow();
    return nullptr;
}

void showMessage(const QString& text, QMessageBox::Icon icon)
{
    const QString caption = Application::instance() ? Application::instance()->title()
                                                    : QCoreApplication::applicationName();
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, dialogParent());
    // A button of our own: the toolkit would put its own wording back on a
    // standard one whenever the language changes.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace ui
