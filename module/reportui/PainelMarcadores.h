#pragma once

#include <QObject>

class QAction;
class QSplitter;
class QToolButton;
class TF_Preview;

namespace report {
class OutlinePanel;
}

// The outline of the report beside the preview's viewer: a panel the user
// shows or hides with the tool-bar button "Marcadores" or F9 (hidden at
// first), following the page shown; a click on an entry moves the viewer there.
class PainelMarcadores : public QObject {
    Q_OBJECT
public:
    explicit PainelMarcadores(TF_Preview& preview);

    report::OutlinePanel* painel() const { return m_painel; }
    QToolButton* botao() const { return m_botao; }
    QAction* tecla() const { return m_tecla; }
    bool visivel() const;
    void alterna();

private:
    TF_Preview& m_preview;
    QSplitter* m_divisao = nullptr;
    report::OutlinePanel* m_painel = nullptr;
    QToolButton* m_botao = nullptr;
    QAction* m_tecla = nullptr;
};
