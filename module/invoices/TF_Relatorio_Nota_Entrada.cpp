/*
 * Collects the filters of the incoming-invoices report, shows beside the fields what they select,
 * and runs the report to the preview or the printer. Leaving a field looks up its name or, for the
 * two memos, stores the list under its key; only the flags p_categoria and p_empenho then go into
 * the request. A run reads the controls once into a PedidoNotas and takes the steps of
 * RequisicaoNotas one by one, with its messages in between. A list that could not be stored leaves
 * its memo in m_listaComFalha, which stops the run that follows.
 */
#include "module/invoices/TF_Relatorio_Nota_Entrada.h"

#include "module/data/Traducao.h"
#include "module/data/U_KORVA.h"
#include "module/invoices/NotasLayouts.h"
#include "module/invoices/NotasQueries.h"
#include "module/invoices/RequisicaoNotas.h"
#include "module/invoices/TRadioGroup.h"
#include "module/library/Module.h"
#include "module/lookup/PesquisasNotas.h"
#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "module/reportui/Icones.h"
#include "module/reportui/TF_Preview.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/report/PrintDialog.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// A display label that stands for "every one" keeps the caption's source, so
// it follows the language; one that shows a name does not.
const char* const kOrigem = "korvaCaptionSource";

void mostraTodas(QLabel* label, const char* origem)
{
    ui::setLabelText(label, notas::tr(origem));
    label->setProperty(kOrigem, QByteArray(origem));
}

void mostraDado(QLabel* label, const QString& texto)
{
    ui::setLabelText(label, texto);
    // An invalid QVariant removes the property, so changeEvent finds no source for this label and
    // leaves the name as it is.
    label->setProperty(kOrigem, QVariant());
}

// Where the fields start, right of the captions (at least).
constexpr int kXCampo = 104;
// Also the limit ajustaAoTexto uses: controls at this height or below do not move with the field
// column.
constexpr int kTopoGrupos = 234;
constexpr int kLarguraCliente = 520;

QLabel* rotulo(const QString& texto, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(texto, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Bold navy, as the labels that show what a field selects.
// A name cut at the label's edge ends with "…", the whole name in its tool tip.
QLabel* rotuloExibicao(const QString& nome, const QString& texto, QWidget* parent, int x, int y, int largura)
{
    auto* label = new ui::ElidedLabel(texto, parent);
    label->setObjectName(nome);
    label->setGeometry(x, y, largura, 21);
    QFont fonte = label->font();
    fonte.setBold(true);
    label->setFont(fonte);
    QPalette paleta = label->palette();
    paleta.setColor(QPalette::WindowText, ui::navy());
    label->setPalette(paleta);
    return label;
}

QToolButton* botaoPesquisa(const QString& nome, QWidget* parent, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(nome);
    button->setIcon(notas::icones::pesquisa());
    button->setAutoRaise(true);
    // A click leaves the focus where it was, so it does not by itself run the exit of the field
    // being edited. The click handlers that need the focus in a field set it themselves.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, y, 23, 22);
    return button;
}

bool ehF3(const QKeyEvent* key)
{
    return key && key->key() == Qt::Key_F3;
}

// The focus left the field for another control of the form, or was taken away
// by code; losing it because the window was deactivated is no leaving.
bool saiuDoCampo(const QFocusEvent* event)
{
    // A popup, such as the field's own context menu, takes the focus only for a while, so it does
    // not count either.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

// The focus arrived because the user moved it.
bool entradaDoUsuario(const QFocusEvent* event)
{
    // setFocus() without a reason gives OtherFocusReason, and a window that becomes active again
    // gives ActiveWindowFocusReason; both fall to the default.
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: return true;
    default: return false;
    }
}

// The module's long-lived lookups, which the dialog uses without owning.
TF_PesquisaGlobal& pesquisaGlobal()
{
    if (!Module::instance().F_PesquisaGlobal)
        throw core::Error(notas::tr("A janela de pesquisa do módulo não existe (módulo não iniciado)."));
    return *Module::instance().F_PesquisaGlobal;
}

TF_PesquisaGlobal2& pesquisaGlobal2()
{
    if (!Module::instance().F_PesquisaGlobal2)
        throw core::Error(notas::tr("A janela de pesquisa do módulo não existe (módulo não iniciado)."));
    return *Module::instance().F_PesquisaGlobal2;
}

// Closes a query when the scope ends, on every path.
struct FechaAoSair {
    db::Query& query;
    ~FechaAoSair() { query.close(); }
};

} // namespace

TF_Relatorio_Nota_Entrada::TF_Relatorio_Nota_Entrada(QWidget* owner)
    : TF_Print_Form(owner)
{
    setObjectName(QStringLiteral("F_Relatorio_Nota_Entrada"));
    setWindowTitle(QStringLiteral("Notas Entrada"));
    NotasLayouts::Opcoes opcoes;
    // The check boxes do not exist yet. The options read them through this when they are called,
    // so they must not be called before montaControles has run.
    opcoes.exibeVencimentos = [this] { return Chk_VencimentoNota->isChecked(); };
    opcoes.exibePatrimonial = [this] { return Chk_DadosPatrimonial->isChecked(); };
    opcoes.total_produtos = &total_produtos;
    m_requisicao = std::make_unique<RequisicaoNotas>(std::move(opcoes));
    montaControles();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TF_Relatorio_Nota_Entrada::~TF_Relatorio_Nota_Entrada() = default;

NotasQueries& TF_Relatorio_Nota_Entrada::consultas()
{
    return m_requisicao->consultas();
}

NotasLayouts& TF_Relatorio_Nota_Entrada::layouts()
{
    return m_requisicao->layouts();
}

void TF_Relatorio_Nota_Entrada::montaControles()
{
    QWidget* area = clientArea();
    setClientSize(kLarguraCliente, 318);

    const int xCampo = kXCampo;
    // Remembers where the field column stands now; ajustaAoTexto moves the controls by the
    // difference from it.
    m_xCampo = kXCampo;
    m_rotulos << rotulo(QStringLiteral("Empresa"), area, 12, 15);
    Edit4 = new ui::CurrencyEdit(area);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setDecimals(2);
    Edit4->setDisplayFormat(QStringLiteral("0"));
    Edit4->setZeroEmpty(true);
    Edit4->setGeometry(xCampo, 12, 64, 21);
    b_empresa = botaoPesquisa(QStringLiteral("b_empresa"), area, xCampo + 66, 11);
    // Starts as "-" with no caption source, so a change of language leaves it alone until the
    // company field is left or a company is chosen.
    Label11 = rotuloExibicao(QStringLiteral("Label11"), QStringLiteral("-"), area, xCampo + 94, 12, 320);

    m_rotulos << rotulo(QStringLiteral("Fornecedor"), area, 12, 42);
    Edit1 = new QLineEdit(area);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(xCampo, 39, 64, 21);
    b_fornecedor = botaoPesquisa(QStringLiteral("b_fornecedor"), area, xCampo + 66, 38);
    Label3 = rotuloExibicao(QStringLiteral("Label3"), QString(), area, xCampo + 94, 39, 320);

    m_rotulos << rotulo(QStringLiteral("Nota"), area, 12, 69);
    Edit2 = new ui::CurrencyEdit(area);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setDecimals(0);
    Edit2->setDisplayFormat(QStringLiteral("0"));
    Edit2->setZeroEmpty(true);
    Edit2->setGeometry(xCampo, 66, 64, 21);
    Label8 = rotuloExibicao(QStringLiteral("Label8"), QString(), area, xCampo + 94, 66, 200);

    m_rotulos << rotulo(QStringLiteral("Período"), area, 12, 96);
    DateEdit1 = new ui::DateEdit(area);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(xCampo, 93, 84, 21);
    DateEdit2 = new ui::DateEdit(area);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setGeometry(xCampo + 90, 93, 84, 21);

    m_rotulos << rotulo(QStringLiteral("Categoria"), area, 12, 123);
    edtCategoria = new QPlainTextEdit(area);
    edtCategoria->setObjectName(QStringLiteral("edtCategoria"));
    edtCategoria->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next field, which stores the list, instead of typing a tab character into
    // it.
    edtCategoria->setTabChangesFocus(true);
    edtCategoria->setGeometry(xCampo, 120, 150, 50);
    SpeedButton1 = botaoPesquisa(QStringLiteral("SpeedButton1"), area, xCampo + 152, 119);
    Label7 = rotuloExibicao(QStringLiteral("Label7"), QString(), area, xCampo + 180, 120, 200);
    mostraTodas(Label7, "<Todas>");

    m_rotulos << rotulo(QStringLiteral("Conta Contábil"), area, 12, 179);
    edtContaContabil = new QPlainTextEdit(area);
    edtContaContabil->setObjectName(QStringLiteral("edtContaContabil"));
    edtContaContabil->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtContaContabil->setTabChangesFocus(true);
    edtContaContabil->setGeometry(xCampo, 176, 150, 50);
    SpeedButton2 = botaoPesquisa(QStringLiteral("SpeedButton2"), area, xCampo + 152, 175);
    Label13 = rotuloExibicao(QStringLiteral("Label13"), QString(), area, xCampo + 180, 176, 200);
    mostraTodas(Label13, "<Todas>");

    // The index goes unchanged into PedidoNotas::tipo, so the order of the items matters: 0 is the
    // invoices, 1 the itemised report.
    RadioGroupTipo = new TRadioGroup(QStringLiteral("Tipo"), {QStringLiteral("Notas"), QStringLiteral("Notas/Itens")}, 2, area);
    RadioGroupTipo->setObjectName(QStringLiteral("RadioGroupTipo"));
    RadioGroupTipo->setGeometry(12, kTopoGrupos, 200, 44);
    RadioGroupTipo->setItemIndex(1);
    // The order must match the cases of RequisicaoNotas::escolhe: 0 date, 1 supplier, 2 invoice
    // number.
    RadioGroupAgrupamento = new TRadioGroup(QStringLiteral("Agrupado por"),
                                            {QStringLiteral("Data"), QStringLiteral("Fornecedor"), QStringLiteral("Nota")},
                                            3, area);
    RadioGroupAgrupamento->setObjectName(QStringLiteral("RadioGroupAgrupamento"));
    RadioGroupAgrupamento->setGeometry(218, kTopoGrupos, 290, 44);
    RadioGroupAgrupamento->setItemIndex(0);
    // Agrees with the itemised kind chosen above; RadioGroupTipoClick keeps the two in step from
    // here on.
    RadioGroupAgrupamento->setEnabled(false);

    Chk_DadosPatrimonial = new QCheckBox(QStringLiteral("Exibir Dados Patrimonial"), area);
    Chk_DadosPatrimonial->setObjectName(QStringLiteral("Chk_DadosPatrimonial"));
    Chk_DadosPatrimonial->setGeometry(12, 288, 200, 20);
    Chk_VencimentoNota = new QCheckBox(QStringLiteral("Exibir Vencimentos da Nota"), area);
    Chk_VencimentoNota->setObjectName(QStringLiteral("Chk_VencimentoNota"));
    Chk_VencimentoNota->setGeometry(218, 288, 220, 20);

    // The memos stand between the period and the radio groups but come last.
    QWidget* ordem[] = {Edit4, Edit1, Edit2, DateEdit1, DateEdit2, Chk_DadosPatrimonial, Chk_VencimentoNota,
                        edtCategoria, edtContaContabil};
    // Links each control to the next one, so the nine controls take eight calls and the last has
    // no successor here.
    for (size_t i = 0; i + 1 < std::size(ordem); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);

    // All nine are watched, not just those with a key or an exit to handle, because the user
    // entering one of them clears m_listaComFalha.
    for (QWidget* campo : ordem)
        campo->installEventFilter(this);

    // The currency edits report entering and leaving by signals of their own. Edit1 and the memos
    // are plain Qt widgets, so eventFilter handles their exits.
    connect(Edit4, &ui::CurrencyEdit::exited, this, ui::guarded([this] { CurrencyEdit1Exit(); }));
    connect(Edit2, &ui::CurrencyEdit::entered, this, ui::guarded([this] { Edit2Enter(); }));
    connect(Edit2, &ui::CurrencyEdit::exited, this, ui::guarded([this] { Edit2Exit(); }));
    connect(b_empresa, &QToolButton::clicked, this, ui::guarded([this] { b_empresaClick(); }));
    connect(b_fornecedor, &QToolButton::clicked, this, ui::guarded([this] { b_fornecedorClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, ui::guarded([this] { SpeedButton2Click(); }));
    connect(RadioGroupTipo, &TRadioGroup::clicked, this, ui::guarded([this] { RadioGroupTipoClick(); }));
    // Comes last, since it measures and moves the controls created above.
    ajustaAoTexto();
}

bool TF_Relatorio_Nota_Entrada::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Edit4 && ehF3(key))
            ui::guard([&] { CurrencyEdit1KeyDown(key); });
        else if (watched == Edit1 && ehF3(key))
            ui::guard([&] { Edit1KeyDown(key); });
        break;
    }
    case QEvent::FocusIn:
        // The user moving into a watched field drops the mark of a failed list. Focus that returns
        // because a message was closed keeps it, and so does going straight from the memo to a
        // button, which is not watched here.
        if (entradaDoUsuario(static_cast<QFocusEvent*>(event)))
            m_listaComFalha = nullptr;
        break;
    case QEvent::FocusOut: {
        auto* focus = static_cast<QFocusEvent*>(event);
        if (!saiuDoCampo(focus))
            break;
        if (watched == Edit1)
            ui::guard([this] { Edit1Exit(); });
        else if (watched == edtCategoria)
            ui::guard([this] { edtCategoriaExit(); });
        else if (watched == edtContaContabil)
            ui::guard([this] { edtContaContabilExit(); });
        break;
    }
    default: break;
    }
    // The handlers above only look on: the event still goes to the base class, and its answer
    // decides whether the field gets it.
    return TF_Print_Form::eventFilter(watched, event);
}

void TF_Relatorio_Nota_Entrada::FormShow()
{
    TF_Print_Form::FormShow();
    // With both flags at 0 the request claims no list until a memo is left or its lookup button is
    // used.
    p_categoria = 0;
    p_empenho = 0;
}

void TF_Relatorio_Nota_Entrada::changeEvent(QEvent* event)
{
    TF_Print_Form::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    for (QLabel* label : {Label11, Label3, Label8, Label7, Label13}) {
        // Labels that show a name, or nothing, have no source and are passed over.
        const QByteArray origem = label->property(kOrigem).toByteArray();
        if (!origem.isEmpty())
            ui::setLabelText(label, notas::tr(origem.constData()));
    }
    // Captions in another language may be wider or narrower, so the field column is fitted again.
    ajustaAoTexto();
}

void TF_Relatorio_Nota_Entrada::ajustaAoTexto()
{
    QWidget* area = clientArea();
    int direita = 0;
    for (QLabel* rotulo : m_rotulos) {
        rotulo->adjustSize();
        direita = std::max(direita, rotulo->geometry().right());
    }
    // The column keeps 8 pixels from the widest caption and does not go left of kXCampo. A caption
    // ending at 130 gives 138, so from 104 the shift is 34.
    const int xCampo = std::max(kXCampo, direita + 8);
    // Negative when the captions became shorter: the fields then move back and the name labels
    // regain their width.
    const int desvio = xCampo - m_xCampo;
    if (desvio != 0) {
        // Everything right of the captions above the groups moves; the
        // labels that show names give up the width, so nothing leaves the window.
        const QList<QLabel*> exibicao = {Label11, Label3, Label8, Label7, Label13};
        for (QObject* filho : area->children()) {
            auto* w = qobject_cast<QWidget*>(filho);
            // Skips children that are not widgets, separate windows, the captions (they start at
            // 12, left of the column) and everything from the radio groups down.
            if (!w || w->isWindow() || w->x() < m_xCampo || w->y() >= kTopoGrupos)
                continue;
            w->move(w->x() + desvio, w->y());
            // The right edge stays in place: with a shift of 34, Label11 goes from x 198 and width
            // 320 to x 232 and width 286, ending at 518 both times.
            if (exibicao.contains(qobject_cast<QLabel*>(w)))
                w->resize(w->width() - desvio, w->height());
        }
        // Updated only after the loop, which needs the old position to tell fields from captions.
        m_xCampo = xCampo;
    }

    const int margem = 12;
    const int larguraTipo = std::max(200, RadioGroupTipo->sizeHint().width());
    RadioGroupTipo->resize(larguraTipo, RadioGroupTipo->height());
    // With the smallest width this is 12 + 200 + 6 = 218, the place montaControles gave the second
    // group; its width below is then 520 - 12 - 218 = 290.
    const int xDireita = margem + larguraTipo + 6;
    RadioGroupAgrupamento->setGeometry(xDireita, RadioGroupAgrupamento->y(), kLarguraCliente - margem - xDireita,
                                       RadioGroupAgrupamento->height());
    Chk_DadosPatrimonial->resize(std::max(Chk_DadosPatrimonial->sizeHint().width(), larguraTipo),
                                 Chk_DadosPatrimonial->height());
    // Wide enough for its text but cut at the window's edge: from x 218 it gets at most 302
    // pixels.
    Chk_VencimentoNota->setGeometry(xDireita, Chk_VencimentoNota->y(),
                                    std::min(std::max(220, Chk_VencimentoNota->sizeHint().width()), kLarguraCliente - xDireita),
                                    Chk_VencimentoNota->height());
}

// ---- company ----

void TF_Relatorio_Nota_Entrada::CurrencyEdit1Exit()
{
    // Zero, which is also the empty field, stands for every company and needs no lookup.
    if (Edit4->value() == 0) {
        mostraTodas(Label11, "< Todas >");
        return;
    }
    const core::Any nome = BuscaCampo(QStringLiteral("KORVA_FIS.Empresa"), QStringLiteral("Razao_Social"),
                                      QStringLiteral("Codigo_empresa"), QString(), Edit4->displayedText());
    // A code without a company leaves the label blank and shows no message, unlike the supplier
    // field.
    mostraDado(Label11, nome.isNullOrEmpty() ? QString() : nome.toText());
}

void TF_Relatorio_Nota_Entrada::CurrencyEdit1KeyDown(QKeyEvent* key)
{
    // Goes through the button, so the key and the mouse share one path.
    if (ehF3(key))
        b_empresa->click();
}

void TF_Relatorio_Nota_Entrada::b_empresaClick()
{
    const std::optional<double> codigo = PesquisaEmpresa(pesquisaGlobal2());
    if (!codigo)
        return;
    Edit4->setValue(*codigo);
    // Setting the value by code is no exit from the field, so the label is refreshed by a direct
    // call.
    CurrencyEdit1Exit();
}

// ---- supplier ----

void TF_Relatorio_Nota_Entrada::Edit1Exit()
{
    if (Edit1->text().isEmpty()) {
        mostraTodas(Label3, "<Todos>");
        return;
    }
    // A code the database cannot compare with a number raises here, and the label then keeps what
    // it showed.
    if (const std::optional<QString> nome = RequisicaoNotas::nomeFornecedor(Edit1->text())) {
        mostraDado(Label3, *nome);
        return;
    }
    ui::showMessage(notas::tr("Fornecedor não encontrado no Sistema!"), QMessageBox::Information);
    mostraTodas(Label3, "<Todos>");
}

void TF_Relatorio_Nota_Entrada::Edit1KeyDown(QKeyEvent* key)
{
    if (ehF3(key))
        b_fornecedor->click();
}

void TF_Relatorio_Nota_Entrada::b_fornecedorClick()
{
    // As the button takes no focus, this call is what makes another field being edited run its
    // exit before the lookup opens.
    Edit1->setFocus();
    const std::optional<QString> codigo = PesquisaFornecedor(pesquisaGlobal());
    if (!codigo)
        return;
    Edit1->setText(*codigo);
    // Called directly because setText does not make the field lose the focus; it shows the name of
    // the code just chosen.
    Edit1Exit();
}

// ---- invoice number and period ----

void TF_Relatorio_Nota_Entrada::Edit2Enter()
{
    // An invoice number replaces the period, so the dates are closed as soon as its field is
    // entered. Edit2Exit opens them again if the number is still zero.
    DateEdit1->setEnabled(false);
    DateEdit2->setEnabled(false);
}

void TF_Relatorio_Nota_Entrada::Edit2Exit()
{
    // With a number given, the dates stay disabled and the label is blanked.
    if (Edit2->value() != 0) {
        mostraDado(Label8, QString());
        return;
    }
    mostraTodas(Label8, "< Todas >");
    DateEdit1->setEnabled(true);
    DateEdit2->setEnabled(true);
    // Must follow the enabling, as a disabled widget does not take the focus.
    DateEdit1->setFocus();
}

// ---- kind of report ----

void TF_Relatorio_Nota_Entrada::RadioGroupTipoClick()
{
    const bool itens = RadioGroupTipo->ItemIndex() == 1;
    RadioGroupAgrupamento->setEnabled(!itens);
    for (QCheckBox* opcao : {Chk_DadosPatrimonial, Chk_VencimentoNota}) {
        opcao->setEnabled(itens);
        // Cleared as well as disabled, because pedido() reads whether a box is checked and does
        // not ask whether it is enabled.
        opcao->setChecked(false);
    }
}

// ---- category and commitment lists ----

void TF_Relatorio_Nota_Entrada::insereLista(QPlainTextEdit* memo, int chave, int& flag)
{
    RequisicaoNotas::gravaLista(chave, memo->toPlainText(), flag);
}

void TF_Relatorio_Nota_Entrada::InsereCategoria()
{
    // Key 1 and p_categoria belong together: pedido() hands the flag on as categoria, which speaks
    // for key 1 of the IN-list table.
    insereLista(edtCategoria, 1, p_categoria);
}

void TF_Relatorio_Nota_Entrada::InsereEmpenho()
{
    // The memo named for accounts fills key 2 and p_empenho, which pedido() hands on as empenho.
    insereLista(edtContaContabil, 2, p_empenho);
}

void TF_Relatorio_Nota_Entrada::saiLista(QPlainTextEdit* memo, QLabel* label,
                                          void (TF_Relatorio_Nota_Entrada::*insere)())
{
    // Marked before the list is stored: if storing raises, the line that clears the mark is not
    // reached, the memo stays marked and the label keeps its text. No catch is needed for this.
    m_listaComFalha = memo;
    (this->*insere)();
    m_listaComFalha = nullptr;
    if (RequisicaoNotas::listaEmBranco(memo->toPlainText()))
        mostraTodas(label, "<Todas>");
    else
        mostraDado(label, QString());
}

void TF_Relatorio_Nota_Entrada::edtCategoriaExit()
{
    saiLista(edtCategoria, Label7, &TF_Relatorio_Nota_Entrada::InsereCategoria);
}

void TF_Relatorio_Nota_Entrada::edtContaContabilExit()
{
    saiLista(edtContaContabil, Label13, &TF_Relatorio_Nota_Entrada::InsereEmpenho);
}

void TF_Relatorio_Nota_Entrada::escolheLista(QPlainTextEdit* memo, std::unique_ptr<QStringList> (*pesquisa)(),
                                              void (TF_Relatorio_Nota_Entrada::*sai)())
{
    // Stores what is typed so far, so a line that is not a whole number raises before the lookup
    // opens and the memo keeps its text.
    if (memo == edtCategoria)
        InsereCategoria();
    else
        InsereEmpenho();
    memo->setFocus();
    const std::unique_ptr<QStringList> escolhidos = pesquisa();
    // No list means nothing was chosen; the memo stays as typed.
    if (!escolhidos)
        return;
    // The chosen lines join those already in the memo. The exit called next stores the whole text
    // again; gravaLista empties the key first, so the values stored above are not doubled.
    memo->setPlainText(AcrescentaLinhas(memo->toPlainText(), *escolhidos));
    (this->*sai)();
}

void TF_Relatorio_Nota_Entrada::SpeedButton1Click()
{
    escolheLista(edtCategoria, &PesquisaCategorias, &TF_Relatorio_Nota_Entrada::edtCategoriaExit);
}

void TF_Relatorio_Nota_Entrada::SpeedButton2Click()
{
    escolheLista(edtContaContabil, &PesquisaContasContabeis, &TF_Relatorio_Nota_Entrada::edtContaContabilExit);
}

// ---- running the report ----

void TF_Relatorio_Nota_Entrada::B_ImprimeClick(QObject* sender)
{
    // The sender is passed on unchanged, and that is what tells the shared handler to print: only
    // B_Visualiza leads to the preview.
    B_VisualizaClick(sender);
}

void TF_Relatorio_Nota_Entrada::falhaNoPeriodo(const QString& mensagem)
{
    ui::showMessage(mensagem, QMessageBox::Critical);
    DateEdit1->setFocus();
    // This method does not return, so B_VisualizaClick cannot go on past its catch block with a
    // refused period.
    throw core::SilentAbort();
}

PedidoNotas TF_Relatorio_Nota_Entrada::pedido() const
{
    PedidoNotas p;
    p.empresa = Edit4->value();
    p.fornecedor = Edit1->text();
    p.nota = Edit2->value();
    // Both dates or neither: with one field empty both stay unset, and verificaPeriodo refuses the
    // period as invalid. With an invoice number the date fields are not read.
    if (p.nota == 0 && !DateEdit1->isEmptyMask() && !DateEdit2->isEmptyMask()) {
        p.inicial = DateEdit1->date();
        p.dataFinal = DateEdit2->date();
    }
    p.tipo = RadioGroupTipo->ItemIndex();
    p.agrupamento = RadioGroupAgrupamento->ItemIndex();
    p.vencimentos = Chk_VencimentoNota->isChecked();
    p.patrimonio = Chk_DadosPatrimonial->isChecked();
    // Only the flags travel here; the values are already in the IN-list table, stored when the
    // memos were left.
    p.categoria = p_categoria;
    p.empenho = p_empenho;
    return p;
}

void TF_Relatorio_Nota_Entrada::B_VisualizaClick(QObject* sender)
{
    // Taking the focus away has just stored the list typed into a memo; when
    // that failed, the user has seen why, and a report over part of the list
    // would be wrong.
    if (QPlainTextEdit* memo = m_listaComFalha) {
        // The mark stops one run only. The focus goes back to the memo, and leaving it stores the
        // list again and marks it anew if that still fails.
        m_listaComFalha = nullptr;
        memo->setFocus();
        throw core::SilentAbort();
    }

    // Taken once, so the checks, the choice of layout and the filters all work on the same values.
    const PedidoNotas p = pedido();
    RequisicaoNotas& requisicao = *m_requisicao;
    requisicao.preparaLayout(p);
    TF_Print_Form::B_VisualizaClick(sender);

    try {
        RequisicaoNotas::verificaPeriodo(p);
    } catch (const RequisicaoRecusada& recusa) {
        falhaNoPeriodo(recusa.message());
    }

    // RelatorioAberto holds references, so it cannot be created empty and assigned later; the
    // optional lets it be built inside the try and used after it.
    std::optional<RelatorioAberto> escolhido;
    try {
        escolhido.emplace(requisicao.escolhe(p));
    } catch (const RequisicaoRecusada&) {
        return; // no grouping chosen: nothing to run
    }
    db::Query& query = escolhido->consulta;
    report::Report& layout = escolhido->layout;
    NotasQueries::vinculaFiltros(query, RequisicaoNotas::filtro(p));
    query.open();

    if (sender == B_Visualiza) {
        FechaAoSair fecha{query};
        // The preview keeps pages, not rows: each run reads the rows once
        // (a reprint from the preview reads them again).
        query.setUniDirectional(true);
        layout.setDeviceType(report::Device::Screen);
        // Declared after fecha, so the preview is destroyed before the query it printed from is
        // closed.
        auto preview = std::make_unique<TF_Preview>(this);
        preview->Execute(layout);
        return;
    }
    // The query stays open after printing; the next run closes it first.
    layout.setDeviceType(report::Device::Printer);
    // When set, DestinoImpressao receives the prepared layout in place of the print call below.
    if (DestinoImpressao)
        DestinoImpressao(layout);
    else
        report::printReport(layout, this);
}
