/*
 * Re-sorts a query by rewriting its SQL text. The grid overloads turn the clicked column into a
 * data set and a field name; the data set overload installs the statement made by
 * OrdenaPorColunaTexto, reopens the query and restores the old lines on failure. The current
 * direction is stored nowhere but in the statement, as the ORDER comment that the next click looks
 * for.
 */
#include "module/lookup/OrdenaPorColuna.h"

#include "module/data/Traducao.h"
#include "module/lookup/ClausulaPesquisa.h"
#include "module/lookup/CursorEspera.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/GridViewModel.h"
#include "platform/ui/MessageBox.h"

#include <QTableView>
#include <algorithm>
#include <vector>

QString OrdenaPorColunaTexto(const QString& texto, const QString& campo)
{
    const qsizetype where = texto.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const qsizetype orderBy = texto.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    // The text ends with its line break, which no piece takes.
    const qsizetype fim = std::max<qsizetype>(0, texto.size() - 2);
    // [de, ate) of the text, empty when the range is.
    const auto pedaco = [&texto](qsizetype de, qsizetype ate) {
        return de < ate ? texto.mid(de, ate - de) : QString();
    };

    // The character right after each keyword is its separator and is dropped.
    QString condicao;
    if (where >= 0)
        condicao = pedaco(where + 6, orderBy >= 0 ? orderBy : fim);
    QString ordenacao;
    if (orderBy >= 0)
        ordenacao = pedaco(orderBy + 9, fim);
    QString novo;
    // With neither keyword the whole text is kept, its line break included, and the ordering
    // starts on the next line.
    if (where >= 0)
        novo = texto.left(where);
    else if (orderBy >= 0)
        novo = texto.left(orderBy);
    else
        novo = texto;

    if (!condicao.isEmpty())
        novo += QStringLiteral(" where ") + TrimTexto(condicao);
    const QString nome = IdentificadorSql(campo);
    // The match is exact, so it finds only an ascending clause in the form written here. Repeated
    // clicks on one field give ASC, DESC, ASC; a click on another field starts at ASC.
    const QString direcao = texto.contains(QStringLiteral(" order by ") + nome + QStringLiteral(" ASC /* ORDER ASC */"))
                                ? QStringLiteral(" DESC /* ORDER DESC */")
                                : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordenacao != nome)
        novo += QStringLiteral(" order by ") + nome + direcao;
    return novo;
}

void OrdenaPorColuna(db::DataSet* dataSet, const QString& campo)
{
    CursorEspera cursor;
    auto* query = dynamic_cast<db::Query*>(dataSet);
    if (!query)
        return;
    // Lines and parameters are both copied before setSql, because the failure path needs them to
    // rebuild the old query.
    const QStringList antigas = query->sql();
    // Changing the statement drops the parameters' values; a running search keeps its word.
    const std::vector<db::Param> parametros = query->params();
    query->setSql({OrdenaPorColunaTexto(query->text(), campo)});
    query->setParams(parametros);
    try {
        query->close();
        query->open();
    } catch (...) {
        // Restored by hand because the message box waits for the user while this object is still
        // alive.
        cursor.restaura();
        ui::showMessage(notas::tr("Erro no filtro!"), QMessageBox::Critical);
        // Same order as above: statement first, then parameters. If this reopening fails too, its
        // own error leaves here instead of SilentAbort.
        query->setSql(antigas);
        query->setParams(parametros);
        query->close();
        query->open();
        throw core::SilentAbort();
    }
}

void OrdenaPorColuna(QTableView* Grid, int Column)
{
    if (!Grid)
        return;
    ui::DataSetModel* model = qobject_cast<ui::DataSetModel*>(Grid->model());
    // The view may show the data set model directly or through a GridViewModel, whose source is
    // then used.
    if (!model)
        if (auto* view = qobject_cast<ui::GridViewModel*>(Grid->model()))
            model = view->source();
    // The index is checked before column() is asked for it.
    if (!model || Column < 0 || Column >= model->columnCount())
        return;
    OrdenaPorColuna(model->dataSet(), model->column(Column).field);
}

void OrdenaPorColuna(ui::DataGrid* Grid, int Column)
{
    if (Grid)
        OrdenaPorColuna(Grid->view(), Column);
}
