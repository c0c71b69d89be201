#pragma once

#include "platform/report/PageSearch.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace report {
class PageSource;
class Viewer;
}

// The preview's find box: a bar under the pages with the text to find and
// buttons for the previous and the next occurrence. Searches the report as
// printed across all its pages (making them as it goes), ignoring letter case
// and accents; marks the occurrences of the page shown and scrolls to the
// current one. Enter finds the next, Shift+Enter the previous, Esc closes.
class PainelLocalizar : public QWidget {
    Q_OBJECT
public:
    PainelLocalizar(report::Viewer& viewer, QWidget* parent);
    ~PainelLocalizar() override;

    // Shows the box with its text selected for typing over.
    void Abre();
    // Hides the box and the marks; then OnFecha.
    void Fecha();
    void Proxima();
    void Anterior();

    // Told what to show in the status line.
    std::function<void(const QString&)> OnMensagem;
    std::function<void()> OnFecha;

    const std::optional<report::TextMatch>& atual() const { return m_atual; }

    QLabel* L_Localizar = nullptr;
    QLineEdit* E_Texto = nullptr;
    QToolButton* B_Anterior = nullptr;
    QToolButton* B_Proxima = nullptr;
    QToolButton* B_Fechar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void procura(bool adiante);
    void textoMudou();
    void mensagem(const QString& texto);

    report::Viewer& m_viewer;
    std::unique_ptr<report::PageSearch> m_busca;
    const report::PageSource* m_origem = nullptr; // the pages m_busca has learnt
    std::optional<report::TextMatch> m_atual;
};
