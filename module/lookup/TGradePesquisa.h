#pragma once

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
// moves it. The data set must outlive the binding.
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

private:
    void cursorMovido(int row);
    void linhaMudou(const QModelIndex& current);
    void ajustaColunas();

    ui::DataSetModel* m_model;
    bool m_sincronizando = false;
};
