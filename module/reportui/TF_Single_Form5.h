#pragma once

#include "module/reportui/TF_Global_Form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

// Base of ordinary windows: a "&Sair" button, Esc closing the window and Enter
// moving to the next control except in grids and multi-line text.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    // Derived creation handlers run this first.
    virtual void FormCreate();
    // Returns true when the key is swallowed.
    virtual bool FormKeyPress(QKeyEvent* event);
    void B_SairClick();
    void Sair1Click();
};

