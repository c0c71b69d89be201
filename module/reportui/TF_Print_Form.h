#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace ui {
class ToolBar;
}

// Base of report filter dialogs: Preview, Print and Exit on the white tool bar,
// Enter moving through the fields, and a guard around Preview and Print that
// first takes the focus away (so the last field's leave handler runs) and drops
// a second click while one is running.
class TF_Print_Form : public QDialog {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject* sender)>;

    explicit TF_Print_Form(QWidget* parent = nullptr);

    ui::ToolBar* ToolBar1 = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // Set while a guarded Preview or Print handler runs.
    bool BotaoClicado = false;

    QWidget* clientArea() const { return m_client; }

    // The guards bound to the two buttons.
    void ExecutaVisualiza(QObject* sender);
    void ExecutaImprime(QObject* sender);

protected:
    // The derived form's Preview and Print actions, as its layout binds them.
    virtual void B_VisualizaClick(QObject* sender) {}
    virtual void B_ImprimeClick(QObject* sender) {}
    void B_SairClick();

    // A derived form runs these first from its own handlers.
    virtual void FormCreate();
    virtual void FormShow();
    // Returns true when the key is swallowed.
    virtual bool FormKeyPress(QKeyEvent* event);

    // Opens centred on the screen.
    void showEvent(QShowEvent* event) override;
    // Sizes the window so that the area below the tool bar is width × height,
    // for a derived form whose controls are placed in that area.
    void setClientSize(int width, int height);

    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;

private:
    void executa(const ClickHandler& handler, QObject* sender);
    QWidget* m_client = nullptr;
};

