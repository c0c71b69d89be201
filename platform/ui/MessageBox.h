#pragma once

#include <QMessageBox>
#include <QString>

namespace ui {

// A modal message box with an icon and one OK button, captioned with the
// module's application title. Returns when the user closes it.
void showMessage(const QString& text, QMessageBox::Icon icon);

// The window a modal box of the module should sit on: the active modal
// window, else the active window, else the module's hidden main window.
QWidget* dialogParent();

} // namespace ui
