#pragma once

#include <QDialog>

class QFrame;
class QVBoxLayout;

namespace ui {
class ToolBar;
}

// Base of the module's ordinary windows: the white tool bar across the top
// and a client area below it.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    ui::ToolBar* toolBar() const { return ToolBar1; }
    // The area below the tool bar, for the derived form's controls.
    QWidget* clientArea() const { return m_client; }

protected:
    // Sizes the client area as the stored layouts give it: the tool bar is
    // part of it.
    void setClientSize(int width, int height);
    // Opens centred on the screen.
    void showEvent(QShowEvent* event) override;

    ui::ToolBar* ToolBar1 = nullptr;

private:
    QWidget* m_client = nullptr;
};

