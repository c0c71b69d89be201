/*
 * Checks ui::DataGrid over a small data set in memory. Two kinds of row number are in play: rows
 * of the data set, and rows of the view, which sorting, filtering and grouping rearrange while the
 * data set keeps its order. codes() translates the view back into codes, and many tests compare
 * that list. The fixture fills the data and creates an unbound grid; a test sets columns and
 * options as it needs and binds the two with setDataSet().
 */
#include "platform/ui/DataGrid.h"

#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/ui/GridViewModel.h"

#include "support/QtApp.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTranslator>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using db::FieldType;

// Rows: code, name, date, value, mark.
class DataGridTest : public ::testing::Test {
protected:
    // The settings are shared by the process, so a copy is kept for the end of the suite. Expected
    // texts such as "1.500,50" and "10/05/2024" depend on the values set here.
    static void SetUpTestSuite()
    {
        testsupport::app();
        saved = core::moduleSettings();
        core::moduleSettings().decimalSeparator = QLatin1Char(',');
        core::moduleSettings().thousandSeparator = QLatin1Char('.');
        core::moduleSettings().dateSeparator = QLatin1Char('/');
        core::moduleSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    }
    static void TearDownTestSuite() { core::moduleSettings() = saved; }

    void SetUp() override
    {
        data.setName(QStringLiteral("Q_Teste"));
        data.setColumns({{QStringLiteral("CODIGO"), FieldType::Integer},
                         {QStringLiteral("NOME"), FieldType::Text},
                         {QStringLiteral("DATA"), FieldType::Date},
                         {QStringLiteral("VALOR"), FieldType::Float},
                         {QStringLiteral("SEL"), FieldType::Integer}});
        // Data rows 0 to 3 hold the codes 3, 1, 2, 4. The rows bring a name that occurs twice, one
        // in lower case, and a null value, which the sort, filter and footer tests rely on.
        addRow(3, "Beta", 2024, 5, 10, 1500.5);
        addRow(1, "alfa", 2024, 1, 2, 20.0);
        addRow(2, "Gama", 2023, 12, 31, 7.25);
        addRow(4, "Beta", 2024, 3, 1, core::Any::null());
        data.open();
        grid = std::make_unique<ui::DataGrid>();
        grid->resize(600, 300);
    }
    void TearDown() override
    {
        grid.reset(); // the grid goes before the data set it observes
    }

    // The values follow the column order given to setColumns(); the mark in SEL starts at 0 in
    // each row.
    void addRow(int code, const char* name, int y, int m, int d, core::Any value)
    {
        data.appendRow({core::Any(qint64(code)), core::Any(name), core::Any(core::DateTime::fromParts(y, m, d)), value,
                        core::Any(qint64(0))});
    }

    // Mouse clicks and cell rectangles need a window on the screen; tests that only read the model
    // can do without.
    void showGrid()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Clicks a column title in the middle of its section.
    void clickTitle(int column)
    {
        QHeaderView* h = grid->header();
        // sectionViewportPosition() already allows for scrolling, so the point fits the header's
        // viewport, which receives the click.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // visibleRows() lists data set rows in view order. Field 0 of the data set is the code
    // whatever columns the grid shows, so this also works with columns of the grid's own.
    QList<int> codes()
    {
        QList<int> result;
        for (int row : grid->visibleRows())
            result << int(data.valueAt(row, 0).toInt64());
        return result;
    }

    // Both numbers are the view's: group rows count as rows, and the column is the grid's, not the
    // data set's field.
    QString cell(int viewRow, int column) const
    {
        return grid->viewModel()->index(viewRow, column).data().toString();
    }

    // Searches depth first by exact text and enters submenus. The first match wins, and null means
    // no match; the action still belongs to its menu.
    QAction* menuAction(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu()) {
                if (QAction* inner = menuAction(a->menu(), text))
                    return inner;
            }
        }
        return nullptr;
    }

    static core::FormatSettings saved;
    // Declared before the grid, so the grid would go first even without TearDown(): members are
    // destroyed in reverse order.
    db::MemoryDataSet data;
    std::unique_ptr<ui::DataGrid> grid;
};

core::FormatSettings DataGridTest::saved;

TEST_F(DataGridTest, ShowsEveryFieldTitledWithItsName)
{
    grid->setDataSet(&data);
    ASSERT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->viewRowCount(), 4);
    EXPECT_EQ(grid->header()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    EXPECT_TRUE(grid->header()->font().bold());
    EXPECT_TRUE(grid->header()->sectionsClickable());
    EXPECT_EQ(cell(0, 1), QStringLiteral("Beta"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("10/05/2024"));
    EXPECT_EQ(cell(3, 3), QString()); // null
    // The role can combine horizontal and vertical flags, so '&' picks out the one that matters.
    EXPECT_TRUE(grid->viewModel()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(grid->viewModel()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    EXPECT_EQ(grid->viewModel()->flags(grid->viewModel()->index(0, 1)) & Qt::ItemIsEditable, Qt::NoItemFlags);
}

TEST_F(DataGridTest, ColumnsOfItsOwnWithTitlesFormatsAndWidths)
{
    ui::GridColumn valor;
    // Lower case on purpose of the check: the field is named VALOR, and the lookup must ignore
    // case.
    valor.field = QStringLiteral("valor");
    valor.title = QStringLiteral("Valor");
    valor.displayFormat = QStringLiteral("#,0.00");
    ui::GridColumn nome;
    nome.field = QStringLiteral("NOME");
    nome.title = QStringLiteral("Razão Social");
    nome.width = 150;
    ui::GridColumn hidden;
    hidden.field = QStringLiteral("CODIGO");
    hidden.visible = false;
    // This list sets the grid's column numbers: 0 is VALOR, 1 is NOME and 2 is CODIGO, which
    // counts in columnCount() although it is hidden.
    grid->setColumns({valor, nome, hidden});
    grid->setDataSet(&data);
    showGrid();

    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->header()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Razão Social"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1.500,50"));
    EXPECT_EQ(grid->columnWidth(1), 150);
    EXPECT_FALSE(grid->isColumnVisible(2));
    // Sized to content: the widest value fits.
    EXPECT_GE(grid->columnWidth(0), grid->view()->fontMetrics().horizontalAdvance(QStringLiteral("1.500,50")));
}

TEST_F(DataGridTest, TitleClicksSortInMemoryAndAreReported)
{
    grid->setDataSet(&data);
    showGrid();
    QSignalSpy clicked(grid.get(), &ui::DataGrid::titleClicked);
    clickTitle(1);
    EXPECT_EQ(codes(), (QList<int>{1, 3, 4, 2})); // alfa, Beta, Beta (stable), Gama
    clickTitle(1);
    // Not the ascending list turned round: the two Betas, 3 and 4, keep their data order in both
    // directions.
    EXPECT_EQ(codes(), (QList<int>{2, 3, 4, 1}));
    clickTitle(2);
    // Another title starts ascending again. The order is by date, 31/12/2023 first; compared as
    // text, 01/03/2024 would lead.
    EXPECT_EQ(codes(), (QList<int>{2, 1, 4, 3})); // by date
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_EQ(clicked.at(2).at(0).toInt(), 2);
    EXPECT_EQ(grid->header()->sortIndicatorSection(), 2);

    // The data set keeps its own order.
    EXPECT_EQ(data.valueAt(0, 0).toInt64(), 3);
}

TEST_F(DataGridTest, WithoutHeaderSortingTitleClicksOnlyReport)
{
    grid->setHeaderSorting(false);
    grid->setDataSet(&data);
    showGrid();
    QSignalSpy clicked(grid.get(), &ui::DataGrid::titleClicked);
    // The signal still comes, so a caller can sort in its own way, while the rows stay in data
    // order.
    clickTitle(1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(codes(), (QList<int>{3, 1, 2, 4}));
}

TEST_F(DataGridTest, NullsSortFirstAndNumbersByValue)
{
    grid->setDataSet(&data);
    grid->sortByColumn(3, Qt::AscendingOrder);
    // The null of code 4 comes first, then 7.25, 20 and 1500.5. Compared as text, "1.500,50" would
    // come before "20,00" and "7,25".
    EXPECT_EQ(codes(), (QList<int>{4, 2, 1, 3}));
    grid->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_EQ(codes(), (QList<int>{3, 1, 2, 4}));
    grid->clearSort();
    EXPECT_EQ(codes(), (QList<int>{3, 1, 2, 4}));
}

TEST_F(DataGridTest, HeaderFiltersDecideWhichRowsShow)
{
    grid->setDataSet(&data);
    // Each text is listed once although Beta occurs twice, and case does not count: a
    // case-sensitive order would put "alfa" last.
    EXPECT_EQ(grid->filterValues(1), (QStringList{QStringLiteral("alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")}));
    grid->setColumnFilter(1, {QStringLiteral("Beta")});
    EXPECT_EQ(codes(), (QList<int>{3, 4}));
    EXPECT_EQ(grid->viewRowCount(), 2);
    grid->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(codes(), (QList<int>{4, 3}));
    // Filters on different columns must all match. Beta leaves codes 3 and 4, and of these only 4
    // has a null value, which matches the empty text.
    grid->setColumnFilter(3, {QString()}); // the empty value
    EXPECT_EQ(codes(), (QList<int>{4}));
    grid->clearFilters();
    // Clearing the filters leaves the sort alone, so the codes still run downwards.
    EXPECT_EQ(codes(), (QList<int>{4, 3, 2, 1}));
}

TEST_F(DataGridTest, HeaderMenuOffersSortingFilterValuesAndGrouping)
{
    grid->setGroupByBoxVisible(true);
    grid->setDataSet(&data);
    // The caller owns the menu it gets.
    std::unique_ptr<QMenu> menu(grid->createHeaderMenu(1));
    QAction* beta = menuAction(menu.get(), QStringLiteral("Beta"));
    ASSERT_NE(beta, nullptr);
    beta->trigger();
    EXPECT_EQ(codes(), (QList<int>{3, 4}));

    // Built again, because the check marks have to show the filter set by the action just
    // triggered.
    menu.reset(grid->createHeaderMenu(1));
    QAction* all = menuAction(menu.get(), QStringLiteral("(Todos)"));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(menuAction(menu.get(), QStringLiteral("Beta"))->isChecked());
    // Lifts the filter of this column, so all four rows are back.
    all->trigger();
    EXPECT_EQ(grid->visibleRows().size(), 4);

    menu.reset(grid->createHeaderMenu(0));
    menuAction(menu.get(), QStringLiteral("Ordenar em ordem decrescente"))->trigger();
    EXPECT_EQ(codes(), (QList<int>{4, 3, 2, 1}));
    menuAction(menu.get(), QStringLiteral("Agrupar por esta coluna"))->trigger();
    EXPECT_EQ(grid->groupColumn(), 0);
}

TEST_F(DataGridTest, CheckBoxColumnMarksClientSideValuesThroughSortAndFilter)
{
    ui::GridColumn sel;
    sel.field = QStringLiteral("SEL");
    sel.checkBox = true;
    sel.width = 41;
    ui::GridColumn nome;
    nome.field = QStringLiteral("NOME");
    ui::GridColumn codigo;
    codigo.field = QStringLiteral("CODIGO");
    // SEL is column 0 of the grid but field 4 of the data set, so the view is asked for column 0
    // and the data for field 4 below.
    grid->setColumns({sel, nome, codigo});
    grid->setDataSet(&data);
    showGrid();
    EXPECT_EQ(grid->header()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("SEL"));

    // A click in the box of the second row (code 1).
    const QRect box = grid->view()->visualRect(grid->viewModel()->index(1, 0));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    // The mark keeps the column's kind.
    EXPECT_EQ(data.valueAt(1, 4).kind(), core::Any::Kind::Int64);
    EXPECT_EQ(data.valueAt(1, 4).toInt64(), 1);
    EXPECT_TRUE(data.rowEdited(1));
    EXPECT_EQ(grid->viewModel()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Sorting keeps the mark on its row.
    grid->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(codes(), (QList<int>{2, 3, 4, 1}));
    // Code 1 is now last, so its mark is looked for in view row 3.
    EXPECT_EQ(grid->viewModel()->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Space toggles the current row's mark.
    grid->setCurrentRow(0); // code 3
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Space);
    EXPECT_EQ(data.valueAt(0, 4).toInt64(), 1);
    QTest::keyClick(grid->view(), Qt::Key_Space);
    EXPECT_EQ(data.valueAt(0, 4).toInt64(), 0);

    // A filter hides a marked row from the rows shown.
    grid->setColumnFilter(1, {QStringLiteral("Beta")});
    EXPECT_FALSE(grid->visibleRows().contains(1));
    // The mark survives while its row is hidden, so code that collects marks must decide whether
    // hidden rows count; visibleRows() leaves them out.
    EXPECT_EQ(data.valueAt(1, 4).toInt64(), 1);
}

TEST_F(DataGridTest, MarkingManyRowsInOneUpdate)
{
    grid->setDataSet(&data);
    grid->sortByColumn(4, Qt::AscendingOrder);
    // The grid is sorted by the very column that changes, so rows could move between the two
    // writes. The bracket puts the sorting off until endUpdate().
    grid->beginUpdate();
    data.setValueAt(0, 4, core::Any(qint64(1)));
    data.setValueAt(2, 4, core::Any(qint64(1)));
    EXPECT_EQ(codes(), (QList<int>{3, 1, 2, 4})); // not re-sorted yet
    grid->endUpdate();
    // Codes 3 and 2 now hold 1 and sort after the zeros of 1 and 4; inside each pair the data
    // order stays.
    EXPECT_EQ(codes(), (QList<int>{1, 4, 3, 2}));
}

TEST_F(DataGridTest, CurrentRowFollowsAndMovesTheCursor)
{
    grid->setDataSet(&data);
    showGrid();
    EXPECT_EQ(grid->currentRow(), 0);
    // Moving the data set's cursor moves the grid; the click further down checks the other
    // direction.
    data.last();
    EXPECT_EQ(grid->currentRow(), 3);

    // Created after the move above, so only the click is counted.
    QSignalSpy moved(grid.get(), &ui::DataGrid::currentRowChanged);
    const QRect second = grid->view()->visualRect(grid->viewModel()->index(1, 1));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    // recNo() counts from 0, so the second row is 1.
    EXPECT_EQ(data.recNo(), 1);
    EXPECT_EQ(moved.count(), 1);

    grid->sortByColumn(0, Qt::AscendingOrder); // codes 1, 2, 3, 4
    EXPECT_EQ(grid->currentRow(), 1);          // still the same data row
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(data.recNo(), 2); // code 2 is the data set's third row
}

TEST_F(DataGridTest, FocusedTableBelongsToItsGrid)
{
    // Focus lands on the table or its viewport and not on the grid, so gridOf() finds the grid
    // from an inner widget and gives null for one outside any grid.
    EXPECT_EQ(ui::DataGrid::gridOf(grid->view()), grid.get());
    EXPECT_EQ(ui::DataGrid::gridOf(grid->view()->viewport()), grid.get());
    QWidget alone;
    EXPECT_EQ(ui::DataGrid::gridOf(&alone), nullptr);
    EXPECT_EQ(grid->focusProxy(), grid->view());
}

TEST_F(DataGridTest, DoubleClickReportsTheDataRow)
{
    grid->setDataSet(&data);
    grid->sortByColumn(0, Qt::AscendingOrder);
    showGrid();
    QSignalSpy doubleClicked(grid.get(), &ui::DataGrid::rowDoubleClicked);
    const QRect first = grid->view()->visualRect(grid->viewModel()->index(0, 1));
    // A real double-click: press and release, then the second press as a double-click.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    ASSERT_EQ(doubleClicked.count(), 1);
    // The signal carries the data set row. Code 1 is in view row 0 but data row 1, so a view row
    // would show up here as 0.
    EXPECT_EQ(doubleClicked.at(0).at(0).toInt(), 1); // code 1
}

TEST_F(DataGridTest, RowIndicatorIsOptional)
{
    grid->setDataSet(&data);
    showGrid();
    EXPECT_FALSE(grid->rowIndicatorVisible());
    // The indicator is the table's vertical header, off until asked for and kept narrow.
    grid->setRowIndicatorVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(grid->view()->verticalHeader()->isVisible());
    EXPECT_LE(grid->view()->verticalHeader()->width(), 14);
    EXPECT_EQ(grid->view()->model()->headerData(0, Qt::Vertical).toString(), QString()); // no row numbers
}

TEST_F(DataGridTest, GroupByBoxGroupsRowsUnderHeaderRows)
{
    grid->setGroupByBoxVisible(true);
    grid->setDataSet(&data);
    showGrid();
    ASSERT_TRUE(grid->groupByBox()->isVisible());
    EXPECT_EQ(ui::DataGrid::groupByPrompt(),
              QStringLiteral("Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna"));

    // A title dropped on the box.
    QMimeData mime;
    // The drag carries the column number as text under the grid's own type: "1" is NOME.
    mime.setData(QStringLiteral("application/x-korva-grid-column"), "1");
    QDropEvent drop(QPointF(20, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the box: a drop needs a drag in progress to pass QApplication.
    static_cast<QObject*>(grid->groupByBox())->event(&drop);
    ASSERT_EQ(grid->groupColumn(), 1);

    // alfa (1), Beta (3, 4), Gama (2): three group rows and four data rows.
    ASSERT_EQ(grid->viewRowCount(), 7);
    // View rows in order: group alfa, code 1, group Beta, codes 3 and 4, group Gama, code 2. That
    // puts the group rows at 0, 2 and 5.
    EXPECT_TRUE(grid->isGroupRow(0));
    // A group row shows the column title, the value and the number of rows in the group.
    EXPECT_EQ(cell(0, 0), QStringLiteral("NOME: alfa (1)"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("NOME: Beta (2)"));
    EXPECT_EQ(grid->view()->columnSpan(2, 0), grid->columnCount());
    EXPECT_EQ(codes(), (QList<int>{1, 3, 4, 2}));

    // The number is the view row of the group's header. Closing Beta hides two data rows, so 7
    // becomes 5.
    grid->setGroupExpanded(2, false);
    EXPECT_EQ(grid->viewRowCount(), 5);
    EXPECT_EQ(codes(), (QList<int>{1, 3, 4, 2})); // collapsed rows still count
    grid->expandAllGroups();
    EXPECT_EQ(grid->viewRowCount(), 7);

    // -1 ends the grouping, and the rows return to data order.
    grid->groupBy(-1);
    EXPECT_EQ(grid->viewRowCount(), 4);
    EXPECT_EQ(codes(), (QList<int>{3, 1, 2, 4}));
}

TEST_F(DataGridTest, FooterSummariesFollowTheFilters)
{
    grid->setDataSet(&data);
    // Text in front of the number part is taken as it stands, and the comma asks for thousands
    // separators.
    grid->addFooterSummary(0, ui::DataGrid::Summary::Count, QStringLiteral("Total:,0"), Qt::AlignCenter);
    grid->addFooterSummary(3, ui::DataGrid::Summary::Sum, QStringLiteral("#,0.00"));
    showGrid();
    EXPECT_TRUE(grid->footer()->isVisible());
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:4"));
    // 1500.5 + 20 + 7.25 = 1527.75; the null adds nothing.
    EXPECT_EQ(grid->footerText(3), QStringLiteral("1.527,75"));
    EXPECT_EQ(grid->footerText(1), QString());
    grid->setColumnFilter(1, {QStringLiteral("Beta")});
    // Counts rows and not values: code 4 is included though its value is null.
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:2"));
    EXPECT_EQ(grid->footerText(3), QStringLiteral("1.500,50"));
}

TEST_F(DataGridTest, FooterCountUsesThousandsSeparators)
{
    db::MemoryDataSet many;
    many.setColumns({{QStringLiteral("N"), FieldType::Integer}});
    // 1234 rows are enough to need a separator, which four rows can never show.
    for (int i = 0; i < 1234; ++i)
        many.appendRow({core::Any(qint64(i))});
    many.open();
    ui::DataGrid big;
    big.setDataSet(&many);
    big.addFooterSummary(0, ui::DataGrid::Summary::Count, QStringLiteral("Total:,0"));
    EXPECT_EQ(big.footerText(0), QStringLiteral("Total:1.234"));
    // Unbinds the grid before the two locals are destroyed.
    big.setDataSet(nullptr);
}

TEST_F(DataGridTest, ReopeningTheDataSetShowsTheNewRowsAndDropsTheMarks)
{
    grid->setDataSet(&data);
    grid->setColumnFilter(1, {QStringLiteral("Beta")});
    data.setValueAt(0, 4, core::Any(qint64(1)));
    data.close();
    EXPECT_EQ(grid->viewRowCount(), 0);
    data.open();
    EXPECT_EQ(grid->columnCount(), 5);
    // The filter belongs to the grid and outlasts the reopening; the mark was an edit of the open
    // data set and is gone, so SEL reads 0 again.
    EXPECT_EQ(codes(), (QList<int>{3, 4})); // the filter stays
    EXPECT_EQ(data.valueAt(0, 4).toInt64(), 0);
}

// Replaces every text of the grid's context with a marked one.
class MarkingTranslator : public QTranslator {
public:
    // Handles the context "grid" alone. For the rest the null string tells Qt that there is no
    // translation here, and it goes on to other translators or the source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "grid")
            return QStringLiteral("[es] ") + QString::fromUtf8(source);
        return QString();
    }
    // A QTranslator without a loaded file reports itself empty, and Qt then announces no language
    // change on installing it. This one has texts without a file.
    bool isEmpty() const override { return false; }
};

TEST_F(DataGridTest, OwnTextsGoThroughTheTranslationContextGrid)
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(ui::DataGrid::groupByPrompt(),
              QStringLiteral("[es] Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna"));
    grid->setDataSet(&data);
    // Created after the translator is installed, so its texts are looked up with the translator in
    // place.
    std::unique_ptr<QMenu> menu(grid->createHeaderMenu(1));
    EXPECT_NE(menuAction(menu.get(), QStringLiteral("[es] Ordenar em ordem crescente")), nullptr);
    // Other tests look for the Portuguese texts, so the translator must not stay installed.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
