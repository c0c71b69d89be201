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
    QMessageBox box(icon, caption, text, QMessageBox::Ok, dialogParent());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace ui
