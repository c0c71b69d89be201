#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QToolButton;
class QVBoxLayout;
namespace db {
class Query;
}
namespace ui {
class ToolBar;
}

// What the three lookup dialogs share: the window itself (module language,
// title), the tool bar with OK and Cancela, the grid's menu (PopupMenu1: the
// search, OK, Cancela), the search panel's menu (PopupMenu2, one item) and the
// keys of both menus. Each lookup adds its search panel and grid between the
// tool bar and the menus, then calls montaMenus.
class TF_PesquisaBase : public QDialog {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    // Controls.
    ui::ToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // Handlers every lookup has.
    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    virtual void Pesquisar1Click() = 0;

protected:
    TF_PesquisaBase(QWidget* owner, const QString& nome);

    // The window's column: the tool bar is in it; the lookup adds the rest.
    QVBoxLayout* corpo() const { return m_corpo; }

    // Where the focus stands, as the menus' keys tell it apart.
    enum class Zona {
        Busca, // the search panel: Enter runs PopupMenu2's item
        Grade, // the rows: Enter confirms
        Outra, // Enter is left to the control
    };
    virtual Zona zonaDoFoco(QWidget* foco) const = 0;
    // A search panel (when shown) and a grid; anywhere else is Outra.
    static Zona zonaPainelGrade(QWidget* foco, const QWidget* painel, const QWidget* grade);
    // PopupMenu2's item.
    virtual void buscaDoMenu2() = 0;

    // Runs a handler of the open window; a lookup may end itself on a failure.
    virtual void Executa(const std::function<void()>& handler);

    struct Menus {
        QString pesquisar1;       // PopupMenu1's search item, F3
        const char* nomeBusca;    // PopupMenu2's item, Enter
        QString textoBusca;
        bool teclasSoNaGrade;     // Esc and F3 act only in the rows (else anywhere)
    };
    // Builds both menus, ties the tool bar, the menu items and the keys to
    // their handlers and returns PopupMenu2's item.
    QAction* montaMenus(const Menus& menus);
    // Shows a menu on a control's right click.
    void menuDeContexto(QWidget* onde, QMenu* menu);

    // Refuses a position (from 1) outside its list before the window shows.
    static void confereFaixa(const char* nome, int posicao, int limite);

    // Closes a query on every way out of Open.
    class FechaConsulta {
    public:
        explicit FechaConsulta(db::Query& consulta) : m_consulta(consulta) {}
        ~FechaConsulta();
        FechaConsulta(const FechaConsulta&) = delete;
        FechaConsulta& operator=(const FechaConsulta&) = delete;

    private:
        db::Query& m_consulta;
    };

private:
    bool FormKeyDown(QKeyEvent* event);

    QVBoxLayout* m_corpo = nullptr;
    QAction* m_busca = nullptr;
    bool m_teclasSoNaGrade = false;
};
