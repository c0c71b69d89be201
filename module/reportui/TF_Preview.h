#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QShowEvent;
class QToolButton;
class QWidget;
class TNumEdit;
class PainelLocalizar;

namespace report {
class Report;
class Viewer;
}

namespace ui {
class ToolBar;
}

// The modal window in which a report is shown on screen before it is printed:
// the engine's viewer with paging, a page-number box, zoom, printing and a
// status line around it.
//
//     auto F_Preview = std::make_unique<TF_Preview>(this);
//     F_Preview->Execute(ppRelNotasData); // returns when the window closes
//
// The caller keeps the report and releases the window afterwards.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* AOwner = nullptr);
    ~TF_Preview() override;

    // Attaches the report to the viewer and shows the window modally; returns
    // when the window has been closed.
    void Execute(report::Report& Report);

    // The report has been generated into the viewer during this showing.
    bool Executed = false;

    ui::ToolBar* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QFrame* Panel_Paginacao = nullptr;
    QToolButton* SpeedButton3 = nullptr; // first page
    QToolButton* SpeedButton4 = nullptr; // previous page
    TNumEdit* NumEdit1 = nullptr;        // page number
    QToolButton* SpeedButton5 = nullptr; // next page
    QToolButton* SpeedButton6 = nullptr; // last page
    QFrame* Panel_Zoom = nullptr;
    QComboBox* ComboBox1 = nullptr; // zoom list
    report::Viewer* ppViewer1 = nullptr;
    PainelLocalizar* P_Localizar = nullptr; // the find box, under the pages
    QWidget* Panel_Status = nullptr;
    QLabel* L_Status = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;
    // Window keys of the find box (not in the menu): Ctrl+F, F3, Shift+F3.
    QAction* Localizar1 = nullptr;
    QAction* LocalizarProxima1 = nullptr;
    QAction* LocalizarAnterior1 = nullptr;

protected:
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void ComboBox1Change();
    void B_ImprimeClick();
    void B_SairClick();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

    void showEvent(QShowEvent* event) override;

private:
    QFrame* group(const QString& caption, int width);
};
