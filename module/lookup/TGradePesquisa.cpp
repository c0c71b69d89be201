/*
 * Shows a data set as a read-only table and keeps the table's current row and the data set's
 * cursor equal in both directions. A cursor move arrives in cursorMovido and a selection change in
 * linhaMudou; m_sincronizando marks the one in progress, so that neither answers the other. Column
 * widths are worked out in two steps: ajustaColunas measures contents and titles whenever the
 * model resets or the language changes, and distribuiColunas shares the available width out from
 * those stored measures, also after a resize.
 */
#include "module/lookup/TGradePesquisa.h"

#include "module/data/Traducao.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridTitles.h"
#include "platform/ui/RowIndicator.h"

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>

TGradePesquisa::TGradePesquisa(QWidget* parent)
    : QTableView(parent)
    , m_model(new ui::DataSetModel(this))
{
    // Has to come before the connections below: setModel gives the view a new selection model, and
    // currentChanged is connected to that object.
    setModel(m_model);
    // Column titles are the statement's column names, shown in the user's language.
    m_model->setTitleContext(notas::kContextoTraducao);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);

    QHeaderView* titulos = horizontalHeader();
    ui::styleGridTitles(titulos);

    setVerticalHeader(new ui::RowIndicator(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(titulos, &QHeaderView::sectionClicked, this, [this](int column) { emit tituloClicado(column); });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit linhaDuploClique(index.row());
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            ui::guarded([this](const QModelIndex& current) { linhaMudou(current); }));
    connect(m_model, &ui::DataSetModel::cursorMoved, this, ui::guarded([this](int row) { cursorMovido(row); }));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ajustaColunas(); });
}

TGradePesquisa::~TGradePesquisa() = default;

void TGradePesquisa::setDataSet(db::DataSet* dataSet)
{
    m_model->setDataSet(dataSet);
}

db::DataSet* TGradePesquisa::dataSet() const
{
    return m_model->dataSet();
}

// The fallbacks go from the view's current cell to the data set's cursor and then to row 0, so a
// grid with rows never answers -1.
int TGradePesquisa::linhaAtual() const
{
    if (m_model->rowCount() == 0)
        return -1;
    const QModelIndex atual = currentIndex();
    if (atual.isValid())
        return atual.row();
    db::DataSet* ds = m_model->dataSet();
    return ds && ds->active() && ds->recNo() >= 0 ? ds->recNo() : 0;
}

QString TGradePesquisa::campo(int column) const
{
    return m_model->column(column).field;
}

void TGradePesquisa::cursorMovido(int row)
{
    if (m_sincronizando || row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    m_sincronizando = true;
    const int coluna = currentIndex().isValid() ? currentIndex().column() : 0;
    // Keeps the current column, limited to those that exist: column 5 in a grid of three becomes
    // 2. The inner max keeps the index from going below 0 when there are no columns.
    const QModelIndex alvo = m_model->index(row, std::min(coluna, std::max(0, m_model->columnCount() - 1)));
    selectionModel()->setCurrentIndex(alvo, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(alvo);
    m_sincronizando = false;
}

void TGradePesquisa::linhaMudou(const QModelIndex& current)
{
    // Done before the early return, so the row indicator is repainted also when the move came from
    // the data set.
    verticalHeader()->viewport()->update();
    if (m_sincronizando || !current.isValid())
        return;
    db::DataSet* ds = m_model->dataSet();
    if (ds && ds->active() && ds->recNo() != current.row()) {
        m_sincronizando = true;
        try {
            ds->moveTo(current.row());
        } catch (...) {
            // Without this reset a failed move would leave the flag set, and both directions would
            // stop following each other.
            m_sincronizando = false;
            throw;
        }
        m_sincronizando = false;
    }
}

void TGradePesquisa::ajustaColunas()
{
    // Each column as wide as its title and the rows it shows, within reason.
    m_conteudo.clear();
    m_titulo.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        resizeColumnToContents(c);
        // The content width is cut at larguraMaxima but the title width is not, so a longer title
        // still shows whole.
        m_conteudo.append(std::min(columnWidth(c), larguraMaxima));
        m_titulo.append(horizontalHeader()->sectionSizeHint(c));
    }
    distribuiColunas();
}

void TGradePesquisa::distribuiColunas()
{
    // When the columns do not fit the grid's width, the widest give way first,
    // down to their titles, so every column (the one the caller returns among
    // them) can be seen without scrolling.
    const int espaco = viewport()->width();
    m_larguraDistribuida = espaco;
    // The width all columns take together when none may exceed limite, except where its title
    // needs more.
    const auto total = [this](int limite) {
        int soma = 0;
        for (qsizetype c = 0; c < m_conteudo.size(); ++c)
            soma += std::max(m_titulo[c], std::min(m_conteudo[c], limite));
        return soma;
    };
    int limite = larguraMaxima;
    // Contents of 300, 100 and 80 with titles of 50 in a space of 300 need 480, so a limit is
    // searched for. The result is 120, as 120 + 100 + 80 fills the space exactly and only the
    // widest column shrinks.
    if (total(limite) > espaco) {
        // The largest limit that fits.
        int baixo = 0, alto = larguraMaxima;
        while (baixo < alto) {
            // Rounding up is needed: with baixo one below alto, rounding down would choose baixo
            // again and the loop would not end. If even the titles do not fit, the limit ends at 0
            // and each column gets its title's width.
            const int meio = (baixo + alto + 1) / 2;
            if (total(meio) <= espaco)
                baixo = meio;
            else
                alto = meio - 1;
        }
        limite = baixo;
    }
    for (qsizetype c = 0; c < m_conteudo.size(); ++c)
        setColumnWidth(int(c), std::max(m_titulo[c], std::min(m_conteudo[c], limite)));
}

void TGradePesquisa::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A change of height alone skips this, so widths the user dragged survive until the grid's
    // width changes.
    if (viewport()->width() != m_larguraDistribuida)
        distribuiColunas();
}

void TGradePesquisa::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The titles are translated before measuring, because their widths set each column's
        // minimum.
        m_model->retranslate();
        ajustaColunas();
    }
    QTableView::changeEvent(event);
}
