/*
 * Builds the report preview window and links its controls to the viewer, which does the paging,
 * zooming and printing. Execute() attaches the report, and the report is generated when the page
 * box first receives the focus in a showing, with Executed guarding against a second run. Commands
 * go from buttons, menu and keys to the viewer; the page number and status come back through its
 * signals. The page box is also the keyboard control of the viewer, so the focus is returned to it
 * after a zoom choice or a closed search.
 */
#include "module/reportui/TF_Preview.h"

#include "module/reportui/Icones.h"
#include "module/reportui/PainelMarcadores.h"
#include "module/reportui/PainelLocalizar.h"
#include "module/reportui/TNumEdit.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/core/Convert.h"
#include "platform/core/Format.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

using namespace notas;

namespace {

// The bar's margins of 2 and 3 pixels leave 50 of its 55 for the contents, so a group of 49 fits.
constexpr int kToolBarHeight = 55;
constexpr int kGroupHeight = 49;
constexpr int kGroupTop = 20; // controls of a group stand below its heading

// The zoom list in its order, with what each entry asks of the viewer.
struct ZoomChoice {
    const char* text;
    report::Viewer::Zoom zoom;
    int percent;
};

// The index of an entry here is its index in ComboBox1, which is filled from this table, and
// ComboBox1Change() looks the choice up by it. The first entry must stay the zoom the constructor
// sets, because FormShow() selects it without applying it. The percent counts for Percentage
// entries alone.
const ZoomChoice kZoomChoices[] = {
    {"Largura da Página", report::Viewer::Zoom::PageWidth, 0},
    {"Página Inteira", report::Viewer::Zoom::WholePage, 0},
    {"Tamanho Normal", report::Viewer::Zoom::Percentage, 100},
    {"10%", report::Viewer::Zoom::Percentage, 10},
    {"25%", report::Viewer::Zoom::Percentage, 25},
    {"50%", report::Viewer::Zoom::Percentage, 50},
    {"75%", report::Viewer::Zoom::Percentage, 75},
    {"100%", report::Viewer::Zoom::Percentage, 100},
    {"150%", report::Viewer::Zoom::Percentage, 150},
};

// Buttons are placed by hand, left being measured from the edge of the group, since the groups
// have no layout.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon, int left)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    ui::makeFlatButton(button);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(left, kGroupTop, 25, 25);
    return button;
}

} // namespace

TF_Preview::TF_Preview(QWidget* AOwner) : QDialog(AOwner)
{
    // Follows the module's language wherever it is parented.
    ui::LanguageDispatcher::markModuleWindow(this);
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    // Replaces the dialog's default flags, so that the window has minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- tool bar ----
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolBarHeight);
    ToolBar1->layout()->setContentsMargins(0, 2, 0, 3);
    layout->addWidget(ToolBar1);

    B_Sair = ToolBar1->addButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), icones::sair(), 65);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Imprime = ToolBar1->addButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                                    icones::imprime(), 65);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    // Taller than the bar's other buttons: room for the picture above the caption.
    for (QToolButton* button : {B_Sair, B_Imprime})
        ui::makePictureAboveCaption(button, QSize(65, 50));
    ToolBar1->addDivider(8)->setFixedHeight(50);

    // Page group: first, previous, the page box, next, last.
    QFont bold = font();
    bold.setBold(true);
    // The stored 34 pixels hold four digits of the stored font; a larger
    // screen font gets the room it needs for "9.999".
    const int boxWidth = std::max(34, QFontMetrics(bold).horizontalAdvance(QStringLiteral("9.999")) + 10);
    // What the box gains, the controls to its right and the group must gain too. If the text needs
    // 40 pixels, the box is 50 wide and extra is 16: the next-page button moves from 98 to 114,
    // the last-page one from 125 to 141, and the group grows from 155 to 171.
    const int extra = boxWidth - 34;

    Panel_Paginacao = group(QStringLiteral("Paginação"), 155 + extra);
    Panel_Paginacao->setObjectName(QStringLiteral("Panel_Paginacao"));
    SpeedButton3 = pictureButton(Panel_Paginacao, "SpeedButton3", QStringLiteral("Primeira página"), icones::primeira(), 7);
    SpeedButton4 = pictureButton(Panel_Paginacao, "SpeedButton4", QStringLiteral("Página anterior"), icones::anterior(), 34);
    NumEdit1 = new TNumEdit(Panel_Paginacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setFont(bold);
    NumEdit1->SetAlignment(TNumEdit::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetMinValue(0);
    NumEdit1->SetMaxValue(0);
    NumEdit1->SetValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setGeometry(61, kGroupTop, boxWidth, 24);
    SpeedButton5 = pictureButton(Panel_Paginacao, "SpeedButton5", QStringLiteral("Próxima página"), icones::proxima(), 98 + extra);
    SpeedButton6 = pictureButton(Panel_Paginacao, "SpeedButton6", QStringLiteral("Última página"), icones::ultima(), 125 + extra);
    ToolBar1->addWidget(Panel_Paginacao);

    auto* gap = new QWidget;
    gap->setFixedSize(3, 1);
    ToolBar1->addWidget(gap);

    // Created without a parent because the group's width depends on the list's own size hint,
    // which is known once the entries are in; it moves into the group below.
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomChoice& choice : kZoomChoices)
        ComboBox1->addItem(QString::fromUtf8(choice.text));
    ComboBox1->setMaxVisibleItems(int(std::size(kZoomChoices)));
    // As with the page box: the stored width, or what the longest entry needs.
    const int listWidth = std::max(124, ComboBox1->sizeHint().width());
    // The 138 are a list of 124 with 7 pixels on either side, so a list of 140 gives a group of
    // 154.
    Panel_Zoom = group(QStringLiteral("Zoom"), 138 + listWidth - 124);
    Panel_Zoom->setObjectName(QStringLiteral("Panel_Zoom"));
    ComboBox1->setParent(Panel_Zoom);
    ComboBox1->setGeometry(7, kGroupTop, listWidth, std::min(25, ComboBox1->sizeHint().height()));
    ToolBar1->addWidget(Panel_Zoom);

    // ---- viewer ----
    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // The page box is where the keys go; the viewer only shows and scrolls.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    ppViewer1->setZoom(report::Viewer::Zoom::PageWidth);
    layout->addWidget(ppViewer1, 1);

    // ---- find box, hidden until asked for ----
    P_Localizar = new PainelLocalizar(*ppViewer1, this);
    layout->addWidget(P_Localizar);

    // ---- status line ----
    Panel_Status = new QWidget(this);
    Panel_Status->setObjectName(QStringLiteral("Panel_Status"));
    auto* statusLayout = new QHBoxLayout(Panel_Status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel_Status);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(bold);
    L_Status->setTextFormat(Qt::PlainText); // a report title is no markup
    statusLayout->addWidget(L_Status, 1);
    Panel_Status->setFixedHeight(std::max(15, QFontMetrics(bold).height() + 2));
    layout->addWidget(Panel_Status);
    // Has to follow the tool bar and the placing of the viewer in the layout, because it adds a
    // button to the one and puts a splitter in the viewer's place in the other.
    Marcadores = new PainelMarcadores(*this);

    // ---- context menu and its keys ----
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // A key of the window, and the same as an item of the menu.
    auto key = [this](QAction* action, const char* name, const QKeySequence& keys) {
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works through the widgets its action is added to. The popup menu hangs on no
        // menu bar, so without this the keys would do nothing, and the find actions are in no menu
        // at all.
        addAction(action);
        return action;
    };
    auto entry = [this, key](const char* name, const QString& caption, const QKeySequence& keys) {
        return key(PopupMenu1->addAction(caption), name, keys);
    };
    Imprime1 = entry("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = entry("Irparapgina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = entry("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    // Esc reaches this action from the whole window except the find box's text, whose event filter
    // claims the key first.
    Sair1 = entry("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    Localizar1 = key(new QAction(this), "Localizar1", QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProxima1 = key(new QAction(this), "LocalizarProxima1", QKeySequence(Qt::Key_F3));
    LocalizarAnterior1 = key(new QAction(this), "LocalizarAnterior1", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position within the window, while popup() wants it on the screen.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    // ---- handlers ----
    connect(B_Sair, &QToolButton::clicked, this, ui::guarded([this] { B_SairClick(); }));
    connect(B_Imprime, &QToolButton::clicked, this, ui::guarded([this] { B_ImprimeClick(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton6Click(); }));
    // Raised by the user's choice only, so showing the first entry runs nothing.
    connect(ComboBox1, &QComboBox::activated, this, ui::guarded([this] { ComboBox1Change(); }));
    connect(ppViewer1, &report::Viewer::pageChanged, this, ui::guarded([this] { ppViewer1PageChange(); }));
    connect(ppViewer1, &report::Viewer::statusChanged, this, ui::guarded([this] { ppViewer1StatusChange(); }));
    connect(Imprime1, &QAction::triggered, this, ui::guarded([this] { Imprime1Click(); }));
    connect(Irparapgina1, &QAction::triggered, this, ui::guarded([this] { Irparapgina1Click(); }));
    connect(Zoom1, &QAction::triggered, this, ui::guarded([this] { Zoom1Click(); }));
    connect(Sair1, &QAction::triggered, this, ui::guarded([this] { Sair1Click(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guarded([this] { P_Localizar->Abre(); }));
    connect(LocalizarProxima1, &QAction::triggered, this, ui::guarded([this] { P_Localizar->Proxima(); }));
    connect(LocalizarAnterior1, &QAction::triggered, this, ui::guarded([this] { P_Localizar->Anterior(); }));
    // Search messages share the label with the viewer's status, so a message stands until the next
    // statusChanged replaces it.
    P_Localizar->OnMensagem = [this](const QString& texto) { L_Status->setText(texto); };
    // The keys go back to the page box, which pages and scrolls the viewer.
    P_Localizar->OnFecha = [this] { NumEdit1->setFocus(); };
    // The control runs these through the module's guard itself.
    NumEdit1->OnEnter = [this](TNumEdit&) { NumEdit1Enter(); };
    NumEdit1->OnExit = [this](TNumEdit&) { NumEdit1Exit(); };
    NumEdit1->OnKeyDown = [this](TNumEdit&, int& Key, Qt::KeyboardModifiers Shift) { NumEdit1KeyDown(Key, Shift); };

    // The page box is first in the tab order, so it takes the focus on showing.
    setTabOrder(NumEdit1, ComboBox1);
    NumEdit1->setFocus();

    // Maximised, and centred on the screen when restored.
    QScreen* screen = AOwner ? AOwner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 979, 692);
    // Set before the maximised state, so this is the geometry the window returns to when restored.
    // With no screen known, the same size is used at the origin.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(979, 692), available));
    setWindowState(Qt::WindowMaximized);
}

TF_Preview::~TF_Preview() = default;

// Makes a framed panel with its heading. The panel has no parent yet: the caller adds it to the
// tool bar, and places the controls in it by coordinates.
QFrame* TF_Preview::group(const QString& caption, int width)
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The lit edges of a sunken frame are white, which the white tool bar
    // would swallow.
    QPalette edges = panel->palette();
    edges.setColor(QPalette::Light, QColor(0xd4, 0xd4, 0xd4));
    edges.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    panel->setPalette(edges);
    panel->setFixedSize(width, kGroupHeight);
    auto* heading = new QLabel(caption, panel);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, ui::navy());
    heading->setPalette(palette);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The heading starts at 2 and is 18 high, so it ends at 20, just where the controls begin.
    heading->setGeometry(2, 2, width - 4, kGroupTop - 2);
    return panel;
}

// The report is attached before the focus is set, because the page box generates from whatever the
// viewer holds when it is entered. The viewer is given the address of the caller's object, so the
// report must outlive the call, which blocks in exec() until the window closes.
void TF_Preview::Execute(report::Report& Report)
{
    ppViewer1->setReport(&Report);
    NumEdit1->setFocus();
    exec();
}

void TF_Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window is no new showing.
    if (!event->spontaneous())
        ui::guard([this] { FormShow(); });
}

// Clearing Executed makes the next entry into the page box generate the report again, so each new
// showing gets its own run.
void TF_Preview::FormShow()
{
    Executed = false;
    // The viewer already stands at page width: no zoom to apply.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(0);
}

// Runs whenever the page box gains the focus, but generates once per showing; coming back from the
// zoom list or the find box returns at once.
void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->generate();
    // Set after generate() has returned: if that throws, the flag stays false and the next entry
    // tries again.
    Executed = true;
}

// Goes to the page typed in the box, both when the focus leaves it and when NumEdit1KeyDown()
// passes on Enter.
void TF_Preview::NumEdit1Exit()
{
    // The box holds a whole number unless text was pasted into it; a fraction
    // fails here and goes to the module's error handling.
    const int page = core::strToInt(core::floatToText(double(NumEdit1->Value())));
    ppViewer1->gotoPage(page);
}

// Lets the user scroll and page the viewer while the focus stays in the page box.
void TF_Preview::NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // Keeps the real modifier keys and drops flags such as the keypad's, so Ctrl+Home on the
    // numeric keypad still counts as Ctrl alone.
    const Qt::KeyboardModifiers held =
        Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlAlone = held == Qt::ControlModifier;
    report::Viewer& v = *ppViewer1;
    // The scroll position at which the end of the page is in view: a range of 1000 in a window 600
    // high gives 400. A page shorter than the window gives a negative value.
    const int bottom = v.verticalRange() - v.clientHeight();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        // Scrolls by ten steps, so from 400 with a step of 16 to 240. From the top it turns back a
        // page and stands at its end, to be read upwards.
        if (v.verticalPosition() != 0) {
            v.setVerticalPosition(v.verticalPosition() - 10 * v.verticalStep());
        } else {
            v.priorPage();
            // Worked out afresh and not taken from bottom, which was measured on the page just
            // left and may not fit the new one.
            v.setVerticalPosition(v.verticalRange() - v.clientHeight());
        }
        break;
    case Qt::Key_PageDown:
        // For a page that fits the window, bottom is zero or less, so position 0 fails the test
        // and the key turns the page at once.
        if (v.verticalPosition() < bottom) {
            v.setVerticalPosition(v.verticalPosition() + 10 * v.verticalStep());
        } else {
            v.nextPage();
            v.setVerticalPosition(0);
        }
        break;
    case Qt::Key_Home:
        // Ctrl alone moves through the report; with no modifier, or with others held as well, the
        // key moves within the page. End works the same way.
        if (ctrlAlone)
            v.firstPage();
        else
            v.setVerticalPosition(0);
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            v.setVerticalPosition(bottom);
        break;
    case Qt::Key_Up:
        v.setVerticalPosition(v.verticalPosition() - v.verticalStep());
        break;
    case Qt::Key_Down:
        v.setVerticalPosition(v.verticalPosition() + v.verticalStep());
        break;
    case Qt::Key_Left:
        v.setHorizontalPosition(v.horizontalPosition() - v.horizontalStep());
        break;
    case Qt::Key_Right:
        v.setHorizontalPosition(v.horizontalPosition() + v.horizontalStep());
        break;
    default:
        break;
    }
}

// Writes the number into the box however the page was changed. This starts no new jump, since the
// box calls gotoPage() on Enter or on losing the focus, not on a new value.
void TF_Preview::ppViewer1PageChange()
{
    NumEdit1->SetValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->status());
}

void TF_Preview::ComboBox1Change()
{
    // By position: the texts shown are translated.
    const int selected = ComboBox1->currentIndex();
    // An index of -1, for no selection, changes no zoom. Index 4 is the "25%" entry and asks for
    // 25 percent.
    if (selected >= 0 && selected < int(std::size(kZoomChoices))) {
        const ZoomChoice& choice = kZoomChoices[selected];
        if (choice.zoom == report::Viewer::Zoom::Percentage)
            ppViewer1->setZoomPercentage(choice.percent);
        else
            ppViewer1->setZoom(choice.zoom);
    }
    // Gives the arrow and page keys back to the viewer; otherwise they would go on changing the
    // zoom choice.
    NumEdit1->setFocus();
}

void TF_Preview::B_ImprimeClick()
{
    // The engine's print dialog, then a new run of the report on the printer
    // or into a file; the preview stays open.
    ppViewer1->print();
}

// Closing the window ends the exec() in Execute(), which then returns to its caller.
void TF_Preview::B_SairClick()
{
    close();
}

// This and the three handlers after it ask the viewer to move and leave the page box alone; its
// number follows from the viewer's pageChanged signal.
void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

// Goes through the button, so the menu item and its key do nothing while the button is disabled;
// Sair1Click() does the same with B_Sair.
void TF_Preview::Imprime1Click()
{
    B_Imprime->click();
}

// Opens no dialog: the user types the number in the page box, and Enter or leaving the box goes
// there.
void TF_Preview::Irparapgina1Click()
{
    NumEdit1->setFocus();
}

// If the page box had the focus, leaving it runs NumEdit1Exit() first, so a number typed there
// takes effect before a zoom is chosen.
void TF_Preview::Zoom1Click()
{
    ComboBox1->setFocus();
}

void TF_Preview::Sair1Click()
{
    B_Sair->click();
}
