/*
 * Drives the report windows' base forms with Qt key and button events and checks focus moves,
 * handler order, repeated clicks, error reporting and opening geometry. Dialog and Single fill the
 * bases' client areas with widgets, and Dialog's handlers append to a log, so a test can compare
 * the order in which they ran. FormBases collects what reaches the application's error handler.
 * FormBasesGeometry extends it by choosing a language first, then reading sizes from inside the
 * modal loop that exec() starts.
 */
#include "module/reportui/TF_Print_Form.h"
#include "module/reportui/TF_Single_Form5.h"
#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/ToolBar.h"
#include "support/ModalDriver.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// A report dialog with three fields, one memo, and handlers that record what ran.
class Dialog : public TF_Print_Form {
public:
    Dialog()
    {
        auto* layout = new QVBoxLayout(clientArea());
        first = new QLineEdit(clientArea());
        memo = new QPlainTextEdit(clientArea());
        last = new QLineEdit(clientArea());
        layout->addWidget(first);
        layout->addWidget(memo);
        layout->addWidget(last);
        last->installEventFilter(this);
    }
    QLineEdit* first;
    QPlainTextEdit* memo;
    QLineEdit* last;
    QStringList log;
    std::function<void()> duringPreview;
    bool failPreview = false;
    bool failLeave = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ui::guard hands what the leave code throws to the application's error handler, so no
        // exception unwinds through Qt's event delivery. The event goes on to the base filter
        // whether or not the code failed.
        if (watched == last && event->type() == QEvent::FocusOut)
            ui::guard([this] {
                log << QStringLiteral("leave:") + last->text();
                if (failLeave)
                    throw core::Error(QStringLiteral("leave failed"));
            });
        return TF_Print_Form::eventFilter(watched, event);
    }
    // Runs while BotaoClicado is set. The entry is logged before duringPreview or a throw can
    // interrupt, so the log shows that the handler was entered even when it fails.
    void B_VisualizaClick(QObject* sender) override
    {
        log << QStringLiteral("preview");
        EXPECT_EQ(sender, B_Visualiza);
        EXPECT_TRUE(BotaoClicado);
        if (duringPreview)
            duringPreview();
        if (failPreview)
            throw core::Error(QStringLiteral("preview failed"));
    }
    void B_ImprimeClick(QObject* sender) override
    {
        log << QStringLiteral("print");
        EXPECT_EQ(sender, B_Imprime);
    }
};

class Single : public TF_Single_Form5 {
public:
    Single()
    {
        auto* layout = new QVBoxLayout(clientArea());
        field = new QLineEdit(clientArea());
        memo = new QPlainTextEdit(clientArea());
        grid = new QTableView(clientArea());
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
        layout->addWidget(field);
        layout->addWidget(memo);
        layout->addWidget(grid);
    }
    QLineEdit* field;
    QPlainTextEdit* memo;
    QTableView* grid;
    QStandardItemModel model;
};

struct FormBases : ::testing::Test {
    ui::Application app;
    QStringList errors;
    void SetUp() override
    {
        testsupport::app();
        app.setErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    }
};

// The window is activated before the focus is set, because a widget has the keyboard focus only in
// the active window. Processing events then delivers the focus change before a test sends keys.
void showAndFocus(QWidget* window, QWidget* focus)
{
    window->show();
    QApplication::setActiveWindow(window);
    focus->setFocus();
    QApplication::processEvents();
}

} // namespace

TEST_F(FormBases, EnterInTheLastFieldMovesToTheFirst)
{
    Dialog d;
    showAndFocus(&d, d.last);
    QTest::keyClick(d.last, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.first);
}

TEST_F(FormBases, EnterInAReportDialogMemoMovesOnButStartsALineInASingleForm)
{
    Dialog d;
    showAndFocus(&d, d.memo);
    // The report dialog takes Return before the memo can use it, so the memo stays empty. A single
    // form leaves the key to its memo, yet still moves on from a one-line field.
    QTest::keyClick(d.memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.last);
    EXPECT_EQ(d.memo->toPlainText(), QString());

    Single s;
    showAndFocus(&s, s.memo);
    QTest::keyClicks(s.memo, QStringLiteral("a"));
    QTest::keyClick(s.memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.memo);
    EXPECT_EQ(s.memo->toPlainText(), QStringLiteral("a\n"));

    showAndFocus(&s, s.field);
    QTest::keyClick(s.field, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.memo);
}

TEST_F(FormBases, EnterInAClassicGridWalksItsColumns)
{
    Single s;
    showAndFocus(&s, s.grid);
    // The model has columns 0 to 2. From (1, 1) the first Return goes to column 2 and the second
    // wraps to column 0 of the same row.
    s.grid->setCurrentIndex(s.model.index(1, 1));
    QTest::keyClick(s.grid, Qt::Key_Return);
    EXPECT_EQ(s.grid->currentIndex().column(), 2);
    QTest::keyClick(s.grid, Qt::Key_Return);
    EXPECT_EQ(s.grid->currentIndex().column(), 0);
    EXPECT_EQ(s.grid->currentIndex().row(), 1);
    EXPECT_EQ(QApplication::focusWidget(), s.grid);
}

TEST_F(FormBases, EscClosesASingleForm)
{
    Single s;
    showAndFocus(&s, s.field);
    QTest::keyClick(s.field, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(FormBases, PrintRunsTheFieldsLeaveHandlerFirst)
{
    Dialog d;
    showAndFocus(&d, d.last);
    QTest::keyClicks(d.last, QStringLiteral("123"));
    // QAbstractButton::click() moves no focus by itself. The leave entry therefore shows that the
    // form drops the focus before running the print handler; without that step the handler would
    // run ahead of the field's leave code.
    d.B_Imprime->click();
    EXPECT_EQ(d.log, (QStringList{QStringLiteral("leave:123"), QStringLiteral("print")}));
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(FormBases, AFailingLeaveHandlerIsReportedAndTheClickGoesOn)
{
    Dialog d;
    d.failLeave = true;
    showAndFocus(&d, d.last);
    d.B_Imprime->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("leave failed")});
    EXPECT_EQ(d.log.last(), QStringLiteral("print"));
}

TEST_F(FormBases, AClickDuringAPreviewIsDroppedSilently)
{
    Dialog d;
    d.show();
    // The inner click arrives while the preview handler is still on the stack and BotaoClicado is
    // true, so the print handler is not entered and the log keeps its single entry.
    d.duringPreview = [&] { d.B_Imprime->click(); };
    d.B_Visualiza->click();
    EXPECT_EQ(d.log, QStringList{QStringLiteral("preview")});
    EXPECT_TRUE(errors.isEmpty()); // the silent abort reaches no handler
    EXPECT_FALSE(d.BotaoClicado);
    d.duringPreview = nullptr;
    d.B_Imprime->click(); // after the preview the next click works
    EXPECT_EQ(d.log.last(), QStringLiteral("print"));
}

TEST_F(FormBases, AFailingHandlerClearsTheGuardAndReachesTheErrorHandler)
{
    Dialog d;
    d.show();
    d.failPreview = true;
    // The throw ends the handler early, so BotaoClicado must be cleared on that path too; if it
    // stayed true, the print click below would be dropped.
    d.B_Visualiza->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("preview failed")});
    EXPECT_FALSE(d.BotaoClicado);
    d.B_Imprime->click();
    EXPECT_EQ(d.log.last(), QStringLiteral("print"));
}

TEST_F(FormBases, ButtonsFollowThePrintingRightWhenShown)
{
    Dialog d;
    // Both buttons start disabled, so finding them enabled later proves that showing the form sets
    // their state afresh.
    d.B_Imprime->setEnabled(false);
    d.B_Visualiza->setEnabled(false);
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.B_Imprime->isEnabled());
    EXPECT_TRUE(d.B_Visualiza->isEnabled());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(d.B_Visualiza->toolTip(), QStringLiteral("Exibe o relatório no vídeo"));
}

// ---- where and how large the bases open, in each language ----

namespace {

// Where a window of this frame size opens when centred on the screen: in the
// middle of the usable area, or at its edge when larger than it.
QPoint centrada(const QSize& moldura)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For an area 1920 pixels wide starting at 0, center().x() is 959, and a frame 467 wide opens
    // at 959 - 233 = 726. A frame 3000 wide would give 959 - 1499 = -540, which max() raises to 0.
    return {std::max(area.left(), area.center().x() - (moldura.width() - 1) / 2),
            std::max(area.top(), area.center().y() - (moldura.height() - 1) / 2)};
}

class FormBasesGeometry : public FormBases, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        FormBases::SetUp();
        languages = std::make_unique<ui::LanguageDispatcher>();
        ASSERT_TRUE(languages->setActiveLanguage(GetParam()));
    }
    void TearDown() override
    {
        // Portuguese is selected while the dispatcher still exists, so that this test's language
        // is not left behind for the next one.
        languages->setActiveLanguage(ui::LanguageDispatcher::Portuguese);
        languages.reset();
    }

    // Copies taken while the window is open. size leaves out the window frame; frame includes it
    // and is in screen coordinates; the other two are relative to their parent widgets.
    struct Seen {
        QSize size;
        QRect frame;
        QRect toolBar;
        QRect client;
    };

    // Opens the window modally, as the module does, and reads it back.
    Seen open(QDialog& window, QWidget* toolBar, QWidget* client, const char* name)
    {
        Seen seen;
        testsupport::ModalDriver modal;
        // The callback must be registered before exec(), which returns only once the window has
        // closed. It runs inside the modal loop, lets pending layout and move events finish, fills
        // seen and closes the window.
        modal.whenModal([&](QWidget* w) {
            QApplication::processEvents();
            seen = {w->size(), w->frameGeometry(), toolBar->geometry(), client->geometry()};
            testsupport::saveScreenshot(
                w, QStringLiteral("%1_%2").arg(QLatin1String(name), ui::LanguageDispatcher::languageCode(GetParam())));
            testsupport::closeModal(w);
        });
        window.exec();
        return seen;
    }

    std::unique_ptr<ui::LanguageDispatcher> languages;
};

class Global : public TF_Global_Form5 {
public:
    ui::ToolBar* bar() const { return ToolBar1; }
};

// A window derived from the single form with nothing of its own.
class Bare : public TF_Single_Form5 {};

} // namespace

TEST_P(FormBasesGeometry, PrintFormOpensCentredWithItsToolBarInsideItsClientArea)
{
    TF_Print_Form form;
    const Seen seen = open(form, form.ToolBar1, form.clientArea(), "print_form");
    EXPECT_EQ(seen.size, QSize(467, 199));
    EXPECT_EQ(seen.toolBar, QRect(0, 0, 467, 37));
    // The client area takes the 162 rows below the tool bar's 37, so the two fill the height of
    // 199 without overlapping.
    EXPECT_EQ(seen.client, QRect(0, 37, 467, 199 - 37));
    EXPECT_EQ(seen.frame.topLeft(), centrada(seen.frame.size()));
}

TEST_P(FormBasesGeometry, GlobalAndSingleFormsOpenCentred)
{
    Global global;
    Seen seen = open(global, global.bar(), global.clientArea(), "global_form5");
    EXPECT_EQ(seen.size, QSize(398, 210));
    EXPECT_EQ(seen.toolBar, QRect(0, 0, 398, 37));
    EXPECT_EQ(seen.frame.topLeft(), centrada(seen.frame.size()));

    // A derived window, moved away and opened again, opens centred again.
    Bare single;
    single.move(3, 5);
    seen = open(single, single.B_Sair->parentWidget(), single.clientArea(), "single_form5");
    EXPECT_EQ(seen.size, QSize(398, 210));
    EXPECT_EQ(seen.frame.topLeft(), centrada(seen.frame.size()));
    single.move(7, 9);
    seen = open(single, single.B_Sair->parentWidget(), single.clientArea(), "single_form5");
    EXPECT_EQ(seen.frame.topLeft(), centrada(seen.frame.size()));
}

// The values are language numbers. GoogleTest needs the generated names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Languages, FormBasesGeometry, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return ui::LanguageDispatcher::languageName(info.param).toStdString();
                         });
