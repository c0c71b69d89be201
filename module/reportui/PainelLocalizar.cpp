/*
 * Runs the find bar of the preview: keys, buttons and the window's shortcuts all end in procura(),
 * which searches the viewer's pages and hands the result back as marks, a scroll position and a
 * status text. Three values carry a search from one call to the next: the search object, the page
 * source it was used on and the current match. Each call first checks them against the text, the
 * source and the page shown, and drops what no longer fits. Editing the text discards the search
 * at once, while closing the bar keeps it.
 */
#include "module/reportui/PainelLocalizar.h"

#include "module/data/Traducao.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

PainelLocalizar::PainelLocalizar(report::Viewer& viewer, QWidget* parent) : QWidget(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("P_Localizar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    L_Localizar = new QLabel(QStringLiteral("Localizar:"), this);
    L_Localizar->setObjectName(QStringLiteral("L_Localizar"));
    E_Texto = new QLineEdit(this);
    E_Texto->setObjectName(QStringLiteral("E_Texto"));
    E_Texto->setPlaceholderText(QStringLiteral("Texto a localizar"));
    E_Texto->setMinimumWidth(220);
    L_Localizar->setBuddy(E_Texto);
    // The filter sees the keys of the text box before the box does; eventFilter() turns Enter and
    // Esc into searches and closing.
    E_Texto->installEventFilter(this);

    auto botao = [this](const char* nome, const QString& texto, const QString& dica) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setToolTip(dica);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // the keys stay in the text
        return b;
    };
    B_Anterior = botao("B_Anterior", QStringLiteral("Anterior"), QStringLiteral("Localizar a ocorrência anterior (Shift+F3)"));
    B_Proxima = botao("B_Proxima", QStringLiteral("Próxima"), QStringLiteral("Localizar a próxima ocorrência (F3)"));
    B_Fechar = botao("B_Fechar", QStringLiteral("✕"), QStringLiteral("Fechar a busca (Esc)"));

    layout->addWidget(L_Localizar);
    layout->addWidget(E_Texto);
    layout->addWidget(B_Anterior);
    layout->addWidget(B_Proxima);
    layout->addStretch(1);
    layout->addWidget(B_Fechar);

    connect(B_Anterior, &QToolButton::clicked, this, ui::guarded([this] { Anterior(); }));
    connect(B_Proxima, &QToolButton::clicked, this, ui::guarded([this] { Proxima(); }));
    connect(B_Fechar, &QToolButton::clicked, this, ui::guarded([this] { Fecha(); }));
    // textEdited reports typing but not setText(), so procura() compares the texts again for a
    // change made by code.
    connect(E_Texto, &QLineEdit::textEdited, this, [this] { textoMudou(); });
    // An explicit hide keeps the bar out of sight when the window is shown, and is what isHidden()
    // in procura() tests.
    hide();
}

PainelLocalizar::~PainelLocalizar() = default;

void PainelLocalizar::Abre()
{
    show();
    E_Texto->setFocus(Qt::ShortcutFocusReason);
    E_Texto->selectAll();
}

// The search and its current match survive closing, so a later F3 reopens the bar and goes on from
// the same match if that page is still shown.
void PainelLocalizar::Fecha()
{
    hide();
    m_viewer.clearMarks();
    if (OnFecha)
        OnFecha();
}

void PainelLocalizar::Proxima()
{
    procura(true);
}

void PainelLocalizar::Anterior()
{
    procura(false);
}

void PainelLocalizar::textoMudou()
{
    m_busca.reset();
    m_atual.reset();
    m_viewer.clearMarks();
}

void PainelLocalizar::mensagem(const QString& texto)
{
    if (OnMensagem)
        OnMensagem(texto);
}

void PainelLocalizar::procura(bool adiante)
{
    if (isHidden())
        Abre();
    // Blank text ends the call without a message. The trimming serves this test alone: the search
    // gets the text with its spaces.
    if (E_Texto->text().trimmed().isEmpty())
        return;
    if (!m_busca || m_busca->text() != E_Texto->text()) {
        m_busca = std::make_unique<report::PageSearch>([this](int i) { return m_viewer.pageAt(i); }, E_Texto->text());
        m_atual.reset();
    }
    // A new run (after a print, or generated again) is new pages.
    if (m_origem != m_viewer.pageSource()) {
        // The text stays the same here, but matches found on the former pages must not be carried
        // over. The source pointer is compared and not followed.
        m_busca->forget();
        m_origem = m_viewer.pageSource();
        m_atual.reset();
    }
    // The user paged elsewhere since: the search goes on from the page shown.
    const int pagina = std::max(0, m_viewer.absolutePageNo() - 1);
    if (m_atual && m_atual->page != pagina)
        m_atual.reset();

    std::optional<report::PageSearch::Found> achado;
    // A long way through pages not made yet shows its progress and can be stopped.
    m_viewer.withProgress(notas::tr("Localizando \"%1\"").arg(E_Texto->text()), [&] {
        achado = adiante ? m_busca->next(m_atual, pagina) : m_busca->previous(m_atual, pagina);
    });
    // Making pages may have replaced the run the viewer shows.
    m_origem = m_viewer.pageSource();
    if (!achado) {
        m_atual.reset();
        m_viewer.clearMarks();
        mensagem(notas::tr("Texto não encontrado: \"%1\"").arg(E_Texto->text()));
        return;
    }
    m_atual = achado->match;
    const int naPagina = achado->match.page;
    QList<QRectF> caixas;
    int atual = -1;
    // The size before appending is the index the box is about to get: if the third match is the
    // current one, atual becomes 2.
    for (const report::TextMatch& m : m_busca->matchesOn(naPagina)) {
        if (m == achado->match)
            atual = int(caixas.size());
        caixas << m_busca->box(m);
    }
    m_viewer.setMarks(naPagina, caixas, atual);
    m_viewer.showBox(naPagina, m_busca->box(achado->match));

    const int numero = m_busca->ordinal(achado->match);
    // A total can be given once the report is complete; until then more pages may add matches, so
    // the text has the ordinal alone.
    QString texto = m_viewer.isComplete()
                        ? notas::tr("%1 de %2").arg(numero).arg(m_busca->countIn(m_viewer.pageCountSoFar()))
                        : notas::tr("Ocorrência %1").arg(numero);
    if (achado->wrapped)
        texto = (adiante ? notas::tr("Fim do relatório: a busca continuou da primeira página. %1")
                         : notas::tr("Início do relatório: a busca continuou da última página. %1"))
                    .arg(texto);
    mensagem(texto);
}

bool PainelLocalizar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != E_Texto)
        return QWidget::eventFilter(watched, event);
    // Qt asks with ShortcutOverride before it runs a shortcut; accepting it makes the key arrive
    // as a normal KeyPress. Without this, Esc would trigger the window's Sair1 action and close
    // the preview instead of the bar.
    if (event->type() == QEvent::ShortcutOverride) {
        // Esc and Enter belong to the box here, not to the window's own keys.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        switch (e->key()) {
        case Qt::Key_Escape:
            ui::guard([this] { Fecha(); });
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (e->modifiers() & Qt::ShiftModifier)
                ui::guard([this] { Anterior(); });
            else
                ui::guard([this] { Proxima(); });
            // Returning true ends the key here, so the dialog's own handling of Enter and Esc does
            // not see it.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
