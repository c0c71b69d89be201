#pragma once

#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/QtPrinters.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <algorithm>

namespace lookuptest {

// Clicks a column title in the middle of its section.
inline void clicaTitulo(QHeaderView* h, int column)
{
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Gives a widget the focus and presses a key on it, as the keyboard does.
inline void tecla(QWidget* w, int key)
{
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w) << "the focus did not move";
    QTest::keyClick(w, Qt::Key(key));
}

// Replaces a word box's text by typing.
inline void digita(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // The test library types only ASCII keys; other letters are inserted as typed text.
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(box, c.toLatin1());
        else
            box->insert(QString(c));
    }
}

// A list in ascending order, for results whose order no statement fixes.
template <class T>
QList<T> ordenado(QList<T> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Every value of a column of an open data set, in the data set's order.
inline QList<qint64> inteiros(db::DataSet& dataSet, int column)
{
    QList<qint64> result;
    if (!dataSet.active())
        return result;
    const int rows = dataSet.recordCount();
    for (int r = 0; r < rows; ++r)
        result << dataSet.valueAt(r, column).toInt64();
    return result;
}

// Makes a row current by clicking one of its cells.
inline void clicaLinha(QTableView* view, int row, int column = 0)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

inline void duploCliqueLinha(QTableView* view, int row)
{
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Clicks the check box of a data set row in a data grid's first column.
inline void clicaMarca(ui::DataGrid* grid, int dataSetRow)
{
    const int viewRow = grid->viewRow(dataSetRow);
    ASSERT_GE(viewRow, 0) << "row " << dataSetRow << " is not shown";
    QTableView* view = grid->view();
    view->scrollTo(view->model()->index(viewRow, 0));
    const QRect r = view->visualRect(view->model()->index(viewRow, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

} // namespace lookuptest
