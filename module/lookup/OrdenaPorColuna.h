#pragma once

#include <QString>

class QTableView;

namespace db {
class DataSet;
}
namespace ui {
class DataGrid;
}

// The statement a column-title click makes of the text T of a query (its
// lines, each followed by CR LF): T cut at the first "where" and the first
// "order by" (any letter case) into head, condition and ordering; the head,
// " where " and the trimmed condition kept; any ordering replaced by
// " order by " and the quoted field name, with " ASC /* ORDER ASC */", or
// " DESC /* ORDER DESC */" when T is already sorted ascending by that field.
QString OrdenaPorColunaTexto(const QString& texto, const QString& campo);

// Re-sorts the query a grid shows by the field of the clicked column and runs
// it again, under the wait cursor; its parameters keep their values. When the
// new statement fails, says "Erro no filtro!", puts the old statement back,
// runs it again and ends with core::SilentAbort. Does nothing when the data
// set is not a query.
void OrdenaPorColuna(db::DataSet* dataSet, const QString& campo);
// The same for a classic grid over a ui::DataSetModel and for a ui::DataGrid.
void OrdenaPorColuna(QTableView* Grid, int Column);
void OrdenaPorColuna(ui::DataGrid* Grid, int Column);
