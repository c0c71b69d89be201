#pragma once

#include <QList>
#include <QTableView>

namespace db {
class DataSet;
}
namespace ui {
class DataSetModel;
}

// The single-choice lookups' classic grid: a read-only table over a data set
// with bold clickable titles that light up under the mouse, a row indicator
// and resizable columns. Its current row follows the data set's cursor and
// moves it. The columns are sized to their content and, when that is wider
// than the grid, narrowed so that all of them fit. The data set must outlive
// the binding.
class TGradePesquisa : public QTableView {
    Q_OBJECT
public:
    explicit TGradePesquisa(QWidget* parent = nullptr);
    ~TGradePesquisa() override;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const;
    ui::DataSetModel* dataModel() const { return m_model; }

    // The data set row that is current; -1 when the grid is empty.
    int linhaAtual() const;
    // The field shown in a column.
    QString campo(int column) const;

signals:
    void tituloClicado(int column);
    void linhaDuploClique(int row);

protected:
    void changeEvent(QEvent* event) override;
    // A new width shares the columns out again.
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int larguraMaxima = 320;

    void cursorMovido(int row);
    void linhaMudou(const QModelIndex& current);
    void ajustaColunas();
    void distribuiColunas();

    ui::DataSetModel* m_model;
    bool m_sincronizando = false;
    QList<int> m_conteudo; // what each column's title and rows ask for, within reason
    QList<int> m_titulo;   // what each column's title asks for
    int m_larguraDistribuida = -1;
};
