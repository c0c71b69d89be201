// The report preview window, shown modally over a generated multi-page report
// and driven through its keys, buttons, zoom list and context menu.

#include "FocusKeys.h"
#include "module/reportui/TF_Preview.h"
#include "module/reportui/TNumEdit.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"
#include "report/UiTestUtil.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using report::Viewer;

namespace {

// A listing of numbered suppliers on A4 portrait, about forty rows to a page.
struct Listing {
    // Members go in reverse order of declaration, so the report is destroyed before the pipeline
    // and the pipeline before the data set, each of which was handed on by address.
    std::unique_ptr<db::MemoryDataSet> data = std::make_unique<db::MemoryDataSet>();
    report::Pipeline pipe;
    report::Report rel;
    int runs = 0;      // starts of a run (screen or printer)
    int failAtRow = 0; // the detail of this row raises; 0 for none

    // The hooks set at the end capture this object's address, so a Listing has to stay where it
    // was built; the fixture keeps it as a plain member.
    explicit Listing(int rows)
    {
        using namespace report;
        data->setName(QStringLiteral("LISTA"));
        data->setColumns({{QStringLiteral("N"), db::FieldType::Integer},
                          {QStringLiteral("NOME"), db::FieldType::Text},
                          {QStringLiteral("VALOR"), db::FieldType::Float}});
        // N equals the row's number, which is what failAtRow is compared with; row 150, for
        // instance, is "Fornecedor 150 Ltda" with a value of 1875.
        for (int i = 1; i <= rows; ++i)
            data->appendRow({core::Any(i), core::Any(QStringLiteral("Fornecedor %1 Ltda").arg(i)), core::Any(i * 12.5)});
        pipe.setDataSet(data.get());

        rel.setPaper(Paper::A4);
        rel.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
        rel.setPrintJobName(QStringLiteral("Listagem de teste"));
        rel.setPipeline(&pipe);
        // Heading, rule, amounts and page number all take their right edge from this width, so
        // changing the paper or margins keeps them lined up.
        const double width = rel.printableWidth();
        Band& head = rel.pageHeader().setHeight(16);
        head.addLabel(QStringLiteral("Listagem de fornecedores"), {0, 0}, arial(14, Bold));
        head.addLabel(QStringLiteral("Código"), {0, 10, 20}, arial(9, Bold));
        head.addLabel(QStringLiteral("Nome"), {25, 10, 100}, arial(9, Bold));
        head.addLabel(QStringLiteral("Valor"), Box::rightEdge(width, 10), arial(9, Bold), Align::Right);
        head.addLine({0, 15, width});
        Band& detail = rel.detail().setHeight(6);
        detail.addDBText(QStringLiteral("N"), {0, 1, 20}, arial(9));
        detail.addDBText(QStringLiteral("NOME"), {25, 1, 100}, arial(9));
        detail.addDBText(QStringLiteral("VALOR"), Box::rightEdge(width, 1, 30), arial(9), Align::Right)
            .setDisplayFormat(QStringLiteral("#,0.00;-#,0.00"));
        rel.pageFooter().setHeight(6).addSystemVariable(SystemVariable::Kind::PageNumberDesc,
                                                        Box::rightEdge(width, 1), arial(8), Align::Right);
        // Belongs to the report, not to a band, so it counts once for a run however many pages or
        // rows follow. The tests use the count to tell paging within a run from starting a new
        // one.
        rel.beforePrint = [this] { ++runs; };
        // Runs while the rows are being generated, with the pipeline standing on the row about to
        // print. The exception therefore comes out of whichever action made the viewer generate
        // that far, not out of the setup.
        detail.beforePrint = [this] {
            if (failAtRow != 0 && pipe.value(QStringLiteral("N")).toInt64() == failAtRow)
                throw core::Error(QStringLiteral("falha na linha %1").arg(failAtRow));
        };
    }
};

// Counts the report's pages in a run of its own, then lets a test show the window through
// execute(). Execute blocks until the window closes, so a test's steps run as a callback inside
// it, and what is checked after execute() is the state left behind by the closed window.
class PreviewTest : public ::testing::Test {
protected:
    // Declared first because members are built in order: the Qt application has to be there before
    // anything below that may need it.
    QApplication* qapp = testsupport::app();
    ui::Application application;
    // Copies, taken while the fixture is constructed and so before SetUp overwrites both globals.
    core::FormatSettings savedRegional = core::regionalSettings();
    core::FormatSettings savedModule = core::moduleSettings();
    // Text of the exceptions that reach the application's handler, in order of arrival. A test
    // that expects a failure compares the list; others expect it to stay empty.
    QStringList errors;
    // A4 leaves 277 in height within the margins and 255 after the page header and footer, so 42
    // rows of 6 fit. Three hundred rows then take eight pages: seven full ones with 294 rows and a
    // last one with six.
    Listing listing{300};
    int pages = 0;
    std::unique_ptr<TF_Preview> preview;
    // Kept as a member so that steps already running inside one modal window can queue a handler
    // for the next one, as the printing tests do.
    std::unique_ptr<testsupport::ModalDriver> modal;

    void SetUp() override
    {
        // Decimal comma and thousands point, as in the module's home region.
        core::regionalSettings() = core::FormatSettings{};
        core::moduleSettings() = core::FormatSettings{};
        application.setErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
        // A complete run, separate from the one the window will make, gives the real page count
        // that the tests compare with. The window itself makes pages as they are needed, so it
        // could not supply the number at the start.
        pages = listing.rel.createRun()->pageCount();
        // The counting run above has already fired beforePrint; without this reset the first
        // showing would count as the second run.
        listing.runs = 0;
        preview = std::make_unique<TF_Preview>(application.mainWindow());
    }

    // The driver and the window go while the listing, the application and its error handler still
    // exist. The format settings are global to the process, so they are put back last for the
    // tests that follow.
    void TearDown() override
    {
        modal.reset();
        preview.reset();
        core::regionalSettings() = savedRegional;
        core::moduleSettings() = savedModule;
    }

    Viewer& viewer() { return *preview->ppViewer1; }
    // The furthest the page can be scrolled down: a range of 1200 in a client height of 700 gives
    // 500. It is 0 when the whole page fits.
    int bottom() { return viewer().verticalRange() - viewer().clientHeight(); }

    // Runs Execute; `steps` act on the window once it shows the report with
    // the page box focused. The driver closes the window if the steps did not.
    void execute(const std::function<void()>& steps)
    {
        modal = std::make_unique<testsupport::ModalDriver>();
        bool ran = false;
        // A failed assertion in here returns from this callback alone, not from the test. Since
        // ran is set after the check on the window, a wrong window also shows up as steps that did
        // not run.
        modal->whenModal([&](QWidget* w) {
            ASSERT_EQ(w, preview.get());
            ran = true;
            shown(steps);
        });
        // Has to start before Execute, which does not return while the window is open; the timer
        // fires from the event loop running inside it. Leaving this function destroys the watchdog
        // and with it the timer.
        Watchdog watchdog(*preview);
        preview->Execute(listing.rel);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(modal->waitForAll(5000));
    }

    // The same without the modal driver, which takes a window it has handled
    // once for handled while it stays open, so it cannot drive a second showing.
    void executeAgain(const std::function<void()>& steps)
    {
        modal.reset();
        bool ran = false;
        // Queued before Execute and delivered once its event loop turns, by which time the window
        // is open. Capturing by reference works because Execute keeps this function's locals alive
        // until the window closes.
        QTimer::singleShot(0, preview.get(), [&] {
            ran = true;
            shown(steps);
            // Reached even when an assertion in the steps fails, as that leaves just the steps'
            // own function. With no driver here, nothing but the watchdog would otherwise end
            // Execute.
            preview->close();
        });
        Watchdog watchdog(*preview);
        preview->Execute(listing.rel);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(preview->isVisible());
    }

    void shown(const std::function<void()>& steps)
    {
        // Both conditions matter: the report must have been started, and key() types into whatever
        // has the focus, so going on early would send the first keys elsewhere. The wait keeps
        // handling events, which lets the window finish opening.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Executed && focused() == preview->NumEdit1; }, 3000))
            << "the page box never took the focus";
        steps();
    }

    // Closes a preview left open far too long, so a failing test cannot hang.
    struct Watchdog {
        QTimer timer;
        explicit Watchdog(QWidget& window)
        {
            timer.setSingleShot(true);
            // The window is the connection's context object, so the connection goes with the
            // window and the captured reference cannot be used after it.
            QObject::connect(&timer, &QTimer::timeout, &window, [&window] {
                ADD_FAILURE() << "the preview was still open after 60 s";
                window.close();
            });
            timer.start(60000);
        }
    };

    // Picks an entry of the zoom list as the user does: Ctrl+Z, open the list,
    // choose the entry.
    void chooseZoom(const QString& text)
    {
        // Starts from the keyboard shortcut, so each choice also checks that the focus can leave
        // the page box for the list.
        key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(focused(), preview->ComboBox1) << "Ctrl+Z did not reach the zoom list";
        QComboBox* combo = preview->ComboBox1;
        // findText matches the whole text by default, so "10%" does not pick "100%"; a missing
        // entry gives -1 and stops here.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // Marks the entry in the open list without choosing it yet. Return in the list then picks
        // it as a user would, which makes the combo emit its activated signal; setting the index
        // on the combo itself would not.
        list->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(combo->currentText(), text);
    }

    // Needs the page box focused with its text selected, as it is on entering, so that the digits
    // replace the old number. Typed after an unselected 1, a 2 would ask for page 12. The page
    // must exist, since the viewer has to end on exactly that number.
    void goToPage(int page)
    {
        type(QString::number(page));
        key(Qt::Key_Return);
        ASSERT_EQ(viewer().absolutePageNo(), page);
    }

    void openContextMenu()
    {
        QWidget* area = viewer().viewport();
        const QPoint at(60, 60);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
        // Delivered straight to the viewer's viewport, with the same point in local and screen
        // coordinates. The wait below is reached while the menu is open, so this relies on the
        // menu being shown without blocking, as popup() does and exec() does not.
        QApplication::sendEvent(area, &event);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->PopupMenu1->isVisible(); }, 2000));
    }
};

} // namespace

// Captions, hints and settings are read before the window is shown; positions are read inside
// execute(), where the layout has its final sizes.
TEST_F(PreviewTest, ShowsItsControlsInTheStoredOrder)
{
    TF_Preview& p = *preview;
    EXPECT_EQ(p.windowTitle(), "Visualização");
    EXPECT_EQ(p.L_Status->text(), "...");
    EXPECT_TRUE(p.L_Status->font().bold());

    struct Expected {
        QWidget* widget;
        QString caption;
        QString hint;
    };
    // The order is part of the test: the loop over positions further down expects the controls
    // from left to right just as they are listed.
    const Expected controls[] = {
        {p.B_Sair, "&Sair", "Fechar a janela"},
        {p.B_Imprime, "&Imprime", "Imprimir o relatório"},
        {p.SpeedButton3, "", "Primeira página"},
        {p.SpeedButton4, "", "Página anterior"},
        {p.NumEdit1, "1", "Ir para a página ..."},
        {p.SpeedButton5, "", "Próxima página"},
        {p.SpeedButton6, "", "Última página"},
        {p.ComboBox1, "Largura da Página", "Zoom"},
    };
    for (const Expected& c : controls) {
        SCOPED_TRACE(c.hint.toStdString());
        EXPECT_EQ(c.widget->toolTip(), c.hint);
        // The caption is held differently by a button, an edit box and a list, so the type found
        // at run time decides where to read it.
        if (auto* button = qobject_cast<QToolButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_FALSE(button->icon().isNull());
            // Buttons that take no focus leave it in the page box when clicked, so keys go on
            // paging afterwards.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        } else if (auto* box = qobject_cast<QLineEdit*>(c.widget)) {
            EXPECT_EQ(box->text(), c.caption);
        } else if (auto* combo = qobject_cast<QComboBox*>(c.widget)) {
            EXPECT_EQ(combo->currentText(), c.caption);
        }
    }

    const auto heading = [](QFrame* group) {
        QStringList texts;
        for (QLabel* label : group->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_EQ(heading(p.Panel_Paginacao), QStringList{"Paginação"});
    EXPECT_EQ(heading(p.Panel_Zoom), QStringList{"Zoom"});

    QStringList zoom;
    for (int i = 0; i < p.ComboBox1->count(); ++i)
        zoom << p.ComboBox1->itemText(i);
    EXPECT_EQ(zoom, (QStringList{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                                 "100%", "150%"}));
    EXPECT_FALSE(p.ComboBox1->isEditable());

    EXPECT_EQ(p.NumEdit1->Decimals(), 0);
    EXPECT_EQ(p.NumEdit1->Alignment(), TNumEdit::taCenter);
    EXPECT_TRUE(p.NumEdit1->ShowSeparator());
    EXPECT_TRUE(p.NumEdit1->font().bold());
    // Both limits are 0, yet the box accepts 999 and -2 in the page box tests below. Bringing such
    // numbers into the report's range therefore happens when the page is shown, not while typing.
    EXPECT_EQ(p.NumEdit1->MinValue(), 0);
    EXPECT_EQ(p.NumEdit1->MaxValue(), 0);

    // Flattens the menu to one string per entry, text and shortcut together, so one comparison
    // covers wording, keys, separators and order.
    QStringList menu;
    for (QAction* a : p.PopupMenu1->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text() + " " + a->shortcut().toString());
    EXPECT_EQ(menu, (QStringList{"Imprime Ctrl+P", "-", "Ir para página ... Ctrl+G", "Zoom Ctrl+Z", "-", "Sair Esc"}));

    EXPECT_EQ(p.ppViewer1->zoom(), Viewer::Zoom::PageWidth);
    execute([&] {
        EXPECT_TRUE(p.isMaximized());
        EXPECT_TRUE(p.isModal());
        // Restored, it stands in the middle of the screen at its stored size.
        const QRect restored = p.normalGeometry();
        // The window is maximised at this point, so its current geometry would give the screen's
        // size; normalGeometry() holds the size it returns to. The two pixels allowed below absorb
        // the rounding of centres to whole pixels.
        EXPECT_EQ(restored.size(), QSize(979, 692));
        EXPECT_LE((restored.center() - p.screen()->availableGeometry().center()).manhattanLength(), 2);
        // Left to right along the tool bar, each wholly inside it.
        int lastRight = -1;
        for (const Expected& c : controls) {
            SCOPED_TRACE(c.hint.toStdString());
            const QRect r(c.widget->mapTo(p.ToolBar1, QPoint(0, 0)), c.widget->size());
            // Starting from -1 lets the first control stand at the very left edge, at 0.
            EXPECT_GE(r.left(), lastRight);
            EXPECT_TRUE(p.ToolBar1->rect().contains(r));
            lastRight = r.right();
        }
        // The viewer fills the space between the tool bar and the status line.
        // (The viewer sits in the outline's splitter: its place in the window.)
        const QRect viewer(p.ppViewer1->mapTo(&p, QPoint(0, 0)), p.ppViewer1->size());
        // QRect counts its bottom as the last row inside: a tool bar at 0 with a height of 40 has
        // its bottom at 39, and the viewer touching it starts at 40.
        EXPECT_EQ(viewer.top(), p.ToolBar1->geometry().bottom() + 1);
        EXPECT_EQ(p.Panel_Status->geometry().top(), viewer.bottom() + 1);
        EXPECT_EQ(p.Panel_Status->geometry().bottom(), p.rect().bottom());
    });
}

TEST_F(PreviewTest, GeneratesOncePerShowingWhenThePageBoxTakesTheFocus)
{
    ASSERT_GT(pages, 5);
    execute([&] {
        EXPECT_EQ(listing.runs, 1);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(preview->NumEdit1->text(), "1");
        EXPECT_EQ(preview->NumEdit1->selectedText(), "1");
        EXPECT_EQ(preview->L_Status->text(), viewer().status());
        EXPECT_TRUE(preview->L_Status->text().startsWith("Página 1")) << preview->L_Status->text().toStdString();

        // Leaving the box and coming back, by the menu keys and by Tab.
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(focused(), preview->ComboBox1);
        key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(focused(), preview->NumEdit1);
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), preview->ComboBox1);
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), preview->NumEdit1);
        EXPECT_EQ(listing.runs, 1);
        EXPECT_TRUE(preview->Executed);
    });
    // Checked again after the window has closed, since closing moves the focus too and must not
    // start another run.
    EXPECT_EQ(listing.runs, 1);

    // A new showing generates it again, once.
    executeAgain([&] {
        EXPECT_EQ(listing.runs, 2);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
    });
    EXPECT_EQ(listing.runs, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

// ---- the page box ---------------------------------------------------------------

namespace {

struct PageEntry {
    const char* name;
    const char* typed; // after the box's text, all selected on entering, is cleared
    bool leave;        // finish by leaving the box (else Enter)
    int page;          // -1: the last page
};

// The table is built before a fixture has counted the pages, so the last page cannot be given as a
// number and -1 stands in until the test body resolves it.
const PageEntry pageEntries[] = {
    {"ThreeAndEnter", "3", false, 3},
    {"ThreeAndLeaving", "3", true, 3},
    {"EmptyReadsZero", "", false, 1},
    {"ZeroShowsTheFirst", "0", false, 1},
    {"NegativeShowsTheFirst", "-2", false, 1},
    {"PastTheEndShowsTheLast", "999", false, -1},
};

// Found by googletest through the argument's namespace, so it has to stay in the same one as the
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const PageEntry& c, std::ostream* os)
{
    *os << c.name;
}

class PageBox : public PreviewTest, public ::testing::WithParamInterface<PageEntry> {};

} // namespace

TEST_P(PageBox, GoesToThePageTypedAndShowsThePageShown)
{
    const PageEntry& c = GetParam();
    execute([&] {
        // One Backspace empties the box because its text is all selected on entering; the empty
        // entry in the table depends on this.
        key(Qt::Key_Backspace);
        ASSERT_EQ(preview->NumEdit1->text(), "");
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(preview->NumEdit1->text(), QString::fromUtf8(c.typed));
        // Ctrl+Z moves the focus to the zoom list, so the number must be taken up by the box
        // losing the focus, with no Enter.
        if (c.leave)
            key(Qt::Key_Z, Qt::ControlModifier);
        else
            key(Qt::Key_Return);
        const int expected = c.page < 0 ? pages : c.page;
        EXPECT_EQ(viewer().absolutePageNo(), expected);
        EXPECT_EQ(preview->NumEdit1->text(), QString::number(expected));
        // The two controls are different pointer types with neither convertible to the other;
        // casting one to QWidget gives the conditional a common type.
        EXPECT_EQ(focused(), c.leave ? static_cast<QWidget*>(preview->ComboBox1) : preview->NumEdit1);
        EXPECT_TRUE(preview->L_Status->text().startsWith(QStringLiteral("Página %1").arg(expected)))
            << preview->L_Status->text().toStdString();
    });
    EXPECT_EQ(listing.runs, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

// These names become part of the test names, so googletest requires them to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Entries, PageBox, ::testing::ValuesIn(pageEntries),
                         [](const ::testing::TestParamInfo<PageEntry>& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, PastedFractionReachesTheModulesErrorHandling)
{
    execute([&] {
        goToPage(2);
        QApplication::clipboard()->setText(QStringLiteral("2,5"));
        key(Qt::Key_V, Qt::ControlModifier);
        // Page 2 was showing, so getting exactly this text also proves that the box selects its
        // content again after Enter; otherwise the paste would have been added to the 2.
        ASSERT_EQ(preview->NumEdit1->text(), "2,5");
        key(Qt::Key_Return);
        EXPECT_EQ(errors, QStringList{"'2,5' is not a valid integer value"});
        EXPECT_EQ(viewer().absolutePageNo(), 2);
        EXPECT_EQ(focused(), preview->NumEdit1);
        EXPECT_TRUE(preview->isVisible());

        // Leaving the box fails the same way.
        errors.clear();
        // The bad text is still in the box, so losing the focus converts it once more. The list
        // was emptied first, which makes the comparison below see this second error alone.
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(errors, QStringList{"'2,5' is not a valid integer value"});
        EXPECT_EQ(viewer().absolutePageNo(), 2);
    });
}

TEST_F(PreviewTest, ErrorsOfTheRunReachTheModulesErrorHandling)
{
    // Set after SetUp, whose counting run goes through all rows and would have raised there. The
    // first page ends well before row 150, so the window opens normally and the error waits until
    // Ctrl+End has the rest generated.
    listing.failAtRow = 150;
    execute([&] {
        EXPECT_TRUE(errors.isEmpty());
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(errors, QStringList{"falha na linha 150"});
        EXPECT_TRUE(preview->isVisible());
        // The page reached is left open; what counts is that the box and the viewer agree on it
        // after the failure.
        EXPECT_EQ(preview->NumEdit1->text(), QString::number(viewer().absolutePageNo()));
    });
}

// ---- the key table ------------------------------------------------------------------

namespace {

enum class From { Top, Middle, Bottom };
enum class To { Top, Bottom, TenStepsUp, TenStepsDown, OneStepUp, OneStepDown };

struct KeyCase {
    const char* name;
    From from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page; // from page 2; -1: the last page
    To to;
};

// Ctrl alone turns Home and End into jumps to another page; with Shift added they scroll like the
// plain keys. Ctrl+End lands at the top of the last page, unlike End, which goes to the bottom of
// the current one.
const KeyCase keyCases[] = {
    {"PageDownScrollsTenSteps", From::Middle, Qt::Key_PageDown, Qt::NoModifier, 2, To::TenStepsDown},
    {"PageDownAtTheBottomShowsTheTopOfTheNextPage", From::Bottom, Qt::Key_PageDown, Qt::NoModifier, 3, To::Top},
    {"PageUpScrollsTenSteps", From::Middle, Qt::Key_PageUp, Qt::NoModifier, 2, To::TenStepsUp},
    {"PageUpAtTheTopShowsTheBottomOfThePreviousPage", From::Top, Qt::Key_PageUp, Qt::NoModifier, 1, To::Bottom},
    {"HomeScrollsToTheTop", From::Middle, Qt::Key_Home, Qt::NoModifier, 2, To::Top},
    {"CtrlHomeShowsTheFirstPage", From::Middle, Qt::Key_Home, Qt::ControlModifier, 1, To::Top},
    {"CtrlShiftHomeOnlyScrolls", From::Middle, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 2, To::Top},
    {"EndOnlyScrollsToTheBottom", From::Middle, Qt::Key_End, Qt::NoModifier, 2, To::Bottom},
    {"CtrlEndShowsTheLastPage", From::Middle, Qt::Key_End, Qt::ControlModifier, -1, To::Top},
    {"CtrlShiftEndOnlyScrolls", From::Middle, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 2, To::Bottom},
    {"UpScrollsOneStep", From::Middle, Qt::Key_Up, Qt::NoModifier, 2, To::OneStepUp},
    {"DownScrollsOneStep", From::Middle, Qt::Key_Down, Qt::NoModifier, 2, To::OneStepDown},
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageKeys : public PreviewTest, public ::testing::WithParamInterface<KeyCase> {};

} // namespace

TEST_P(PageKeys, MoveThroughThePagesAsTheTableSays)
{
    const KeyCase& c = GetParam();
    execute([&] {
        // Page 2 has a neighbour on either side, so both PageUp and PageDown have somewhere to go.
        goToPage(2);
        const int step = viewer().verticalStep();
        // Ten steps either way from the middle stay inside the page.
        ASSERT_GT(bottom(), 20 * step) << "the page does not scroll enough at page width";
        // With a step of 20 the check above asks for a bottom beyond 400. A bottom of 500 puts the
        // middle at 250, and ten steps lead to 50 or 450, neither cut short by an edge of the
        // page.
        const int middle = bottom() / 2;
        viewer().setVerticalPosition(c.from == From::Top ? 0 : c.from == From::Bottom ? bottom() : middle);

        key(c.key, c.modifiers);

        const int page = c.page < 0 ? pages : c.page;
        EXPECT_EQ(viewer().absolutePageNo(), page);
        EXPECT_EQ(preview->NumEdit1->text(), QString::number(page));
        int expected = 0;
        switch (c.to) {
        case To::Top: expected = 0; break;
        // Read after the key, so it is the bottom of the page now shown, which for PageUp is page
        // 1.
        case To::Bottom: expected = bottom(); break;
        case To::TenStepsUp: expected = middle - 10 * step; break;
        case To::TenStepsDown: expected = middle + 10 * step; break;
        case To::OneStepUp: expected = middle - step; break;
        case To::OneStepDown: expected = middle + step; break;
        }
        EXPECT_EQ(viewer().verticalPosition(), expected);
        EXPECT_EQ(focused(), preview->NumEdit1);
    });
    EXPECT_EQ(listing.runs, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PageKeys, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, LeftAndRightScrollSidewaysAndMoveTheCaretToo)
{
    execute([&] {
        // At page width there is nothing to scroll sideways; the larger zoom makes the page wider
        // than the viewer.
        chooseZoom("150%");
        ASSERT_GT(viewer().horizontalRange(), viewer().clientWidth());
        const int step = viewer().horizontalStep();
        ASSERT_EQ(viewer().horizontalPosition(), 0);
        // Replaces the selected 1 and leaves the caret at 2, the end of the text. The two Right
        // keys cannot move it further, so the one Left brings it to 1 while the viewer goes from
        // two steps back to one. No Enter follows, so the page stays 1.
        type("12");
        ASSERT_EQ(preview->NumEdit1->cursorPosition(), 2);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        EXPECT_EQ(viewer().horizontalPosition(), 2 * step);
        key(Qt::Key_Left);
        EXPECT_EQ(viewer().horizontalPosition(), step);
        // The key went on to the box as well.
        EXPECT_EQ(preview->NumEdit1->cursorPosition(), 1);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
    });
}

TEST_F(PreviewTest, PageDownAloneWalksThroughTheWholeReport)
{
    execute([&] {
        // Every page is reached, each shown from its top down to its bottom.
        int presses = 0;
        QList<int> shown{1};
        // The limit on presses ends the loop if PageDown ever stops making progress, and the
        // comparison of the lists then fails instead of the test hanging.
        while (viewer().absolutePageNo() < pages && presses < 500) {
            key(Qt::Key_PageDown);
            ++presses;
            if (viewer().absolutePageNo() != shown.last()) {
                shown << viewer().absolutePageNo();
                EXPECT_EQ(viewer().verticalPosition(), 0);
            }
        }
        QList<int> all;
        for (int i = 1; i <= pages; ++i)
            all << i;
        // Equal lists mean that no page was skipped and none was shown twice.
        EXPECT_EQ(shown, all);
        // With eight pages, seven presses would do if each one jumped straight to the next page.
        // More than that shows that pages were scrolled before being left.
        EXPECT_GT(presses, pages - 1) << "pages were left before their bottom";
        EXPECT_EQ(preview->NumEdit1->text(), QString::number(pages));

        // At the bottom of the last page the viewer keeps the page, which is
        // then shown from its top.
        key(Qt::Key_End);
        key(Qt::Key_PageDown);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        EXPECT_EQ(viewer().verticalPosition(), 0);
        EXPECT_EQ(listing.runs, 1);
        EXPECT_TRUE(errors.isEmpty());
    });
}

TEST_F(PreviewTest, PageButtonsMoveAndTheBoxFollows)
{
    const auto click = [](QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); };
    execute([&] {
        click(preview->SpeedButton5);
        click(preview->SpeedButton5);
        EXPECT_EQ(viewer().absolutePageNo(), 3);
        EXPECT_EQ(preview->NumEdit1->text(), "3");
        click(preview->SpeedButton6);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        EXPECT_EQ(preview->NumEdit1->text(), QString::number(pages));
        click(preview->SpeedButton5); // at the last page: the viewer keeps it
        EXPECT_EQ(viewer().absolutePageNo(), pages);
        click(preview->SpeedButton4);
        EXPECT_EQ(viewer().absolutePageNo(), pages - 1);
        click(preview->SpeedButton3);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(preview->NumEdit1->text(), "1");
        click(preview->SpeedButton4); // at the first page: the viewer keeps it
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(focused(), preview->NumEdit1);
    });
}

// ---- zoom ------------------------------------------------------------------------------

TEST_F(PreviewTest, ZoomChoicesSetTheViewerAndReturnToThePageBox)
{
    struct Choice {
        const char* text;
        Viewer::Zoom zoom;
        int percent; // 0: whatever fits
    };
    // The window opens on "Largura da Página", so keeping that entry last makes every pick in the
    // loop a real change from the one before.
    const Choice choices[] = {
        {"Página Inteira", Viewer::Zoom::WholePage, 0},  {"Tamanho Normal", Viewer::Zoom::Percentage, 100},
        {"10%", Viewer::Zoom::Percentage, 10},           {"25%", Viewer::Zoom::Percentage, 25},
        {"50%", Viewer::Zoom::Percentage, 50},           {"75%", Viewer::Zoom::Percentage, 75},
        {"100%", Viewer::Zoom::Percentage, 100},         {"150%", Viewer::Zoom::Percentage, 150},
        {"Largura da Página", Viewer::Zoom::PageWidth, 0},
    };
    execute([&] {
        for (const Choice& c : choices) {
            SCOPED_TRACE(c.text);
            chooseZoom(QString::fromUtf8(c.text));
            EXPECT_EQ(viewer().zoom(), c.zoom);
            if (c.percent > 0) {
                EXPECT_EQ(viewer().zoomPercentage(), c.percent);
            }
            EXPECT_EQ(focused(), preview->NumEdit1);
        }
        // Whole page fits the page in the viewer; page width fills its width.
        chooseZoom("Página Inteira");
        EXPECT_EQ(viewer().verticalRange(), viewer().clientHeight());
        chooseZoom("Largura da Página");
        EXPECT_GT(viewer().verticalRange(), viewer().clientHeight());
        EXPECT_EQ(viewer().horizontalRange(), viewer().clientWidth());

        chooseZoom("Tamanho Normal");
        const int percent = viewer().zoomPercentage();
        const int height = viewer().verticalRange();
        const int width = viewer().horizontalRange();
        // Going through 50% changes the size in between, so the equal measurements afterwards come
        // from choosing 100% and are not left over from "Tamanho Normal".
        chooseZoom("50%");
        ASSERT_NE(viewer().verticalRange(), height);
        chooseZoom("100%");
        EXPECT_EQ(viewer().zoomPercentage(), percent);
        EXPECT_EQ(viewer().verticalRange(), height);
        EXPECT_EQ(viewer().horizontalRange(), width);
    });
    EXPECT_EQ(listing.runs, 1);
}

// ---- printing ----------------------------------------------------------------------------

TEST_F(PreviewTest, CtrlPPrintsANewRunAndThePreviewCarriesOn)
{
    // Outlives execute(), so the printed file is still there when its pages are counted.
    testsupport::TempDir dir;
    const QString file = dir.filePath("preview.pdf");
    execute([&] {
        goToPage(2);
        modal->whenModal([&](QWidget* dialog) {
            reporttest::printToFile(dialog, file);
            testsupport::clickButton(dialog, "OK");
        });
        // The handler is queued beforehand because the dialog is modal: the key press does not
        // return until it has been dealt with, so pending() can be checked at once.
        key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(modal->pending(), 0);
        // One run for the screen and one for the file. Printing makes its own pages, so the file
        // has all of them although the preview had shown just page 2.
        EXPECT_EQ(listing.runs, 2);
        EXPECT_EQ(reporttest::pdfPages(file), pages);
        EXPECT_EQ(listing.rel.deviceType(), report::Device::Screen);
        EXPECT_TRUE(preview->isVisible());

        // The preview still pages, past what it had made before printing. (The
        // offscreen platform gives the activation back to no window when a
        // dialog closes; a window manager gives it to the preview.)
        preview->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == preview->NumEdit1; }, 2000));
        EXPECT_EQ(listing.runs, 2) << "the focus coming back generated the report again";
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer().absolutePageNo(), pages);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

TEST_F(PreviewTest, PrintButtonCancelledPrintsNothing)
{
    execute([&] {
        modal->whenModal([&](QWidget* dialog) { EXPECT_NE(dialog, preview.get()); }); // left open: cancelled
        // Cancelling must come before a run is started, so the count stays at the one made for the
        // screen.
        QTest::mouseClick(preview->B_Imprime, Qt::LeftButton);
        EXPECT_EQ(modal->pending(), 0);
        EXPECT_EQ(listing.runs, 1);
        EXPECT_TRUE(preview->isVisible());
    });
}

TEST_F(PreviewTest, PrintingWithoutAPrinterReachesTheModulesErrorHandling)
{
    // With a printer present, OK would send a real listing to it, and the error looked for here
    // would not occur.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    execute([&] {
        // The menu entry acts as the button does.
        modal->whenModal([&](QWidget* dialog) { testsupport::clickButton(dialog, "OK"); });
        openContextMenu();
        QMenu* menu = preview->PopupMenu1;
        // Clicks the middle of the entry's rectangle in the open menu instead of triggering the
        // action directly, so the menu itself is tested as well.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(preview->Imprime1).center());
        EXPECT_EQ(modal->pending(), 0);
        // Stops here when the list is empty, since the next line reads its first element.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Nenhuma impressora")) << errors[0].toStdString();
        // The missing printer is noticed before a new run starts, so the count is still that of
        // the screen.
        EXPECT_EQ(listing.runs, 1);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(listing.rel.deviceType(), report::Device::Screen);
    });
}

// ---- closing ---------------------------------------------------------------------------

namespace {

enum class CloseBy { Esc, Button, Menu };

// The ways of closing share one test body and must have the same outcome: a window already hidden
// when the step returns, and no errors.
class Closing : public PreviewTest, public ::testing::WithParamInterface<CloseBy> {};

} // namespace

TEST_P(Closing, EndsExecute)
{
    execute([&] {
        switch (GetParam()) {
        case CloseBy::Esc:
            key(Qt::Key_Escape);
            break;
        case CloseBy::Button:
            QTest::mouseClick(preview->B_Sair, Qt::LeftButton);
            break;
        // The braces give the menu variable its own scope, which a case holding an initialised
        // variable needs if other labels are to follow it.
        case CloseBy::Menu: {
            openContextMenu();
            QMenu* menu = preview->PopupMenu1;
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(preview->Sair1).center());
            break;
        }
        }
        // Closed by the step itself, not by the test driver.
        EXPECT_FALSE(preview->isVisible());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values(CloseBy::Esc, CloseBy::Button, CloseBy::Menu),
                         [](const ::testing::TestParamInfo<CloseBy>& info) {
                             switch (info.param) {
                             case CloseBy::Esc: return std::string("Esc");
                             case CloseBy::Button: return std::string("SairButton");
                             case CloseBy::Menu: return std::string("SairMenuItem");
                             }
                             // Reached by no listed value; it gives the function a result on every
                             // path, since an enum may hold a value outside its names.
                             return std::string();
                         });
