/*
 * Runs a modal lookup in which the user marks rows of a caller's statement and gets one column of
 * them back as text. Open wraps the statement, runs it, checks the caller's positions against the
 * columns found, fills the grid and the search row, and then waits in exec. Meanwhile Pesquisa
 * rewrites the condition of the statement held in QueryConsulta and runs it again, and Marcar
 * changes the marks through the grid's model. After OK, Open reads the marks back from that same
 * query, which is the state all these steps share.
 */
#include "module/lookup/TF_PesquisaMultiplaSelecao.h"

#include "module/data/Traducao.h"
#include "module/lookup/CursorEspera.h"
#include "module/lookup/PainelPesquisa.h"
#include "module/reportui/Icones.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// Pictures of the marking buttons: a ticked box, an empty box, half of each.
QIcon desenho(const std::function<void(QPainter&)>& pinta)
{
    // Drawn in 16 x 16 units and scaled, so size 24 draws the same shape at 1.5 times. QPixmap
    // needs the application object, so no icon can be made before it exists.
    QIcon icon;
    for (int tamanho : {16, 24}) {
        QPixmap pixmap(tamanho, tamanho);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(tamanho / 16.0, tamanho / 16.0);
        pinta(p);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The tick is placed relative to the box. For the box at (2.5, 2.5) with side 11 it runs from
// (4.5, 8) down to (8, 11.5) and up to (12, 4).
void caixa(QPainter& p, const QRectF& r, bool marcada)
{
    p.setPen(QPen(QColor(0, 0, 128), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    if (!marcada)
        return;
    QPen tique(QColor(20, 120, 40), 1.8);
    tique.setCapStyle(Qt::RoundCap);
    p.setPen(tique);
    p.drawLine(QPointF(r.left() + 2, r.center().y()), QPointF(r.center().x(), r.bottom() - 2));
    p.drawLine(QPointF(r.center().x(), r.bottom() - 2), QPointF(r.right() - 1.5, r.top() + 1.5));
}

QIcon iconeTodos()
{
    return desenho([](QPainter& p) { caixa(p, QRectF(2.5, 2.5, 11, 11), true); });
}

QIcon iconeNenhum()
{
    return desenho([](QPainter& p) { caixa(p, QRectF(2.5, 2.5, 11, 11), false); });
}

// The boxes overlap between 6.5 and 9.5. The empty one is drawn second, so its white fill covers
// the corner of the ticked one; swapping the calls would hide part of the empty box instead.
QIcon iconeInverte()
{
    return desenho([](QPainter& p) {
        caixa(p, QRectF(1.5, 1.5, 8, 8), true);
        caixa(p, QRectF(6.5, 6.5, 8, 8), false);
    });
}

// A value as the text the caller gets, as a field reads it.
QString textoDe(const core::Any& valor)
{
    // A null becomes an empty string, so a marked row still adds an entry to the caller's list.
    if (valor.isNullOrEmpty())
        return QString();
    if (valor.kind() == core::Any::Kind::DateTime)
        return core::dateTimeToText(valor.toDateTime(), core::moduleSettings());
    // Integers are taken before the floating branch, so a value beyond 2^53 keeps all its digits
    // instead of passing through a double.
    if (valor.isInteger())
        return QString::number(valor.toInt64());
    if (valor.isNumber())
        return core::floatToText(valor.toDouble(), core::moduleSettings());
    return valor.toText();
}

} // namespace

// The order of construction matters: the search row is built first, then exposed as this window's
// members, and only then can Panel1 be laid out and Word_Search get its menu and signal. The query
// is bound to the grid here but stays closed until Open.
TF_PesquisaMultiplaSelecao::TF_PesquisaMultiplaSelecao(QWidget* owner)
    : TF_PesquisaBase(owner, QStringLiteral("F_PesquisaMultiplaSelecao"))
{
    QueryConsulta.setName(QStringLiteral("QueryConsulta"));
    QueryConsulta.setDatabaseName(QStringLiteral("Data_Base"));
    QVBoxLayout* layout = corpo();

    ToolBar1->addDivider();
    B_Localiza = ToolBar1->addButton(QStringLiteral("&Localizar"), QString(), notas::icones::pesquisa());
    B_Localiza->setObjectName(QStringLiteral("B_Localiza"));
    // The word box starts empty; Word_SearchChange enables the button once there is text.
    B_Localiza->setEnabled(false);

    m_busca = PainelPesquisa::monta(this, Operadores());
    m_busca.expoe(*this);
    QFrame* painel = m_busca.painel;
    QHBoxLayout* linha = m_busca.linha;
    linha->addStretch(1);
    const auto botaoDeMarcar = [painel, linha](const char* nome, const QString& dica, const QIcon& icone) {
        auto* botao = new QToolButton(painel);
        botao->setObjectName(QLatin1String(nome));
        botao->setToolTip(dica);
        botao->setIcon(icone);
        botao->setAutoRaise(true);
        // A click on a marking button leaves the focus where it was, so zonaDoFoco gives the same
        // answer before and after it.
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setCursor(Qt::PointingHandCursor);
        linha->addWidget(botao);
        return botao;
    };
    b_SelecionarTodos = botaoDeMarcar("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), iconeTodos());
    b_DesmarcarTodos = botaoDeMarcar("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), iconeNenhum());
    b_InverterSelecao = botaoDeMarcar("b_InverterSelecao", QStringLiteral("Inverter Seleção"), iconeInverte());
    layout->addWidget(Panel1);

    cxGrid1 = new ui::DataGrid(this);
    cxGrid1->model()->setTitleContext(notas::kContextoTraducao);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setDataSet(&QueryConsulta);
    layout->addWidget(cxGrid1, 1);

    Localizar1 = montaMenus({.pesquisar1 = QStringLiteral("&Localizar"),
                             .nomeBusca = "Localizar1",
                             .textoBusca = QStringLiteral("Localizar"),
                             .teclasSoNaGrade = false});
    menuDeContexto(this, PopupMenu1);
    menuDeContexto(Word_Search, PopupMenu2);

    connect(Word_Search, &QLineEdit::textChanged, this, ui::guarded([this] { Word_SearchChange(); }));
    connect(B_Localiza, &QToolButton::clicked, this, ui::guarded([this] { B_LocalizaClick(); }));
    connect(b_SelecionarTodos, &QToolButton::clicked, this, ui::guarded([this] { b_SelecionarTodosClick(); }));
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, ui::guarded([this] { b_DesmarcarTodosClick(); }));
    connect(b_InverterSelecao, &QToolButton::clicked, this, ui::guarded([this] { b_InverterSelecaoClick(); }));

    resize(516, 368);
    // Where the window was laid out, not centred.
    move(194, 107);
}

TF_PesquisaMultiplaSelecao::~TF_PesquisaMultiplaSelecao()
{
    // The grid goes with the window's children, after the query it observes.
    cxGrid1->setDataSet(nullptr);
}

// The order is part of the interface: Open counts DefaultOperator from 1 in this list, so 3 is
// "Contendo" and 4 is "=". Moving an entry changes what existing callers select.
QStringList TF_PesquisaMultiplaSelecao::Operadores()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString TF_PesquisaMultiplaSelecao::Predicado(const QString& operador, const QString& valor)
{
    // The leading :: is needed; without it the name would resolve to this method, which would call
    // itself without end.
    return ::Predicado(operador, valor);
}

int TF_PesquisaMultiplaSelecao::colunaSel() const
{
    return 0; // the wrapping statement puts SEL first
}

std::unique_ptr<QStringList> TF_PesquisaMultiplaSelecao::Open(const QString& SQL, int ResultField, int DefaultField,
                                                              int DefaultOperator, const QString& OrderField)
{
    FechaConsulta fecha(QueryConsulta);

    // The two marker lines stay in the stored statement. Pesquisa takes the text back from
    // QueryConsulta and passes it to SubstituiCondicao, so a change to this layout has to suit
    // that function too.
    QStringList linhas{QStringLiteral("SELECT 0 SEL, V.* FROM ("), QStringLiteral("SELECT * FROM ("), SQL,
                       QStringLiteral(")) V"), MarcadorWhere, MarcadorOrderBy};
    // An OrderField made only of blanks counts as empty and adds no ordering.
    const QString ordem = TrimTexto(OrderField);
    if (!ordem.isEmpty())
        linhas.append(QStringLiteral("ORDER BY V.") + IdentificadorSql(ordem));
    QueryConsulta.close();
    QueryConsulta.setSql(linhas);
    QueryConsulta.open();

    // The column names are known only once the query has run, so the checks come after open but
    // still before exec. The first name is SEL, hence the minus one below.
    const QStringList nomes = QueryConsulta.fieldNames();
    const int colunas = int(nomes.size()) - 1;
    if (colunas > maximoColunas)
        throw core::Error(notas::tr("Pesquisa: a consulta tem %1 colunas; o máximo é %2.").arg(colunas).arg(maximoColunas));
    // The wrapper's own SEL accounts for one match; a second one comes from the caller.
    // Upper-casing makes "sel" count as well.
    if (std::count_if(nomes.begin(), nomes.end(), [](const QString& n) { return n.toUpper() == QLatin1String("SEL"); }) > 1)
        throw core::Error(notas::tr("Pesquisa: a consulta não pode ter uma coluna chamada SEL."));
    confereFaixa("ResultField", ResultField, colunas);
    confereFaixa("DefaultField", DefaultField, colunas);
    confereFaixa("DefaultOperator", DefaultOperator, int(Operadores().size()));

    B_Localiza->show();
    Panel1->show();
    Pesquisar1->setEnabled(true);

    // The mark first, then the caller's columns, each titled with its name.
    QList<ui::GridColumn> grade;
    ui::GridColumn marca;
    marca.field = nomes.at(colunaSel());
    marca.title = QStringLiteral("");
    marca.width = 41;
    marca.checkBox = true;
    marca.titleAlignment = Qt::AlignCenter;
    grade.append(marca);
    for (int i = 1; i < nomes.size(); ++i) {
        ui::GridColumn coluna;
        coluna.field = nomes.at(i);
        coluna.titleAlignment = Qt::AlignCenter;
        grade.append(coluna);
    }
    cxGrid1->setColumns(grade);
    cxGrid1->sizeColumnsToContent();

    m_busca.preencheCampos(nomes);
    // Set while SEL still takes index 0 of the list, so DefaultField, counted from 1, serves
    // directly as the index. With DefaultField 2, taking SEL out below shifts the chosen entry to
    // index 1 and the combo box keeps it selected.
    ComboBox1->setCurrentIndex(DefaultField);
    // SEL is not a column of the caller's, so it is not offered for searching. Going backwards and
    // stopping at the first match keeps the indexes valid during the removal.
    for (int i = ComboBox1->count() - 1; i >= 0; --i) {
        if (ComboBox1->itemData(i).toString().toUpper() == QLatin1String("SEL")) {
            ComboBox1->removeItem(i);
            break;
        }
    }
    ComboBox2->setCurrentIndex(DefaultOperator - 1);

    // Null means cancelled, while OK gives a list even when nothing is marked, so a caller has to
    // test the pointer before the contents.
    if (exec() != QDialog::Accepted)
        return nullptr;

    auto lista = std::make_unique<QStringList>();
    if (!QueryConsulta.active() || QueryConsulta.isEmpty())
        return lista;
    // Leaving the row commits a mark still being edited.
    QueryConsulta.first();
    const int resultado = ResultField; // SEL is column 0
    // A single row is returned whether marked or not. Pesquisa relies on this when it confirms by
    // itself, since the row it found still has SEL 0.
    if (QueryConsulta.recordCount() == 1) {
        lista->append(textoDe(QueryConsulta.valueAt(0, resultado)));
        return lista;
    }
    for (int row : cxGrid1->visibleRows()) {
        const core::Any sel = QueryConsulta.valueAt(row, colunaSel());
        // A null mark counts as unmarked, the same reading Marcar uses when it inverts.
        if (!sel.isNullOrEmpty() && sel.toDouble() == 1.0)
            lista->append(textoDe(QueryConsulta.valueAt(row, resultado)));
    }
    return lista;
}

void TF_PesquisaMultiplaSelecao::FormShow()
{
    Word_Search->setFocus();
    // With the old word selected, typing replaces it.
    Word_Search->selectAll();
}

void TF_PesquisaMultiplaSelecao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs the statement again with the condition now set in the search row. Each row comes back with
// SEL 0, so marks made before a search are lost.
void TF_PesquisaMultiplaSelecao::Pesquisa()
{
    {
        // The inner block ends the life of the cursor object before the dialog may be confirmed
        // below.
        CursorEspera cursor;
        QStringList linhas = QueryConsulta.sql();
        SubstituiCondicao(linhas, m_busca.condicao(Operadores()));
        QueryConsulta.setSql(linhas);
        QueryConsulta.open();
    }
    // With no match the dialog stays open, so the user can try another word.
    if (QueryConsulta.isEmpty())
        return;
    // Stepping once past the first row tells one row from several: with two rows next lands on the
    // second and eof is false, with one it reaches the end. In the first case the cursor goes back
    // to the top.
    QueryConsulta.first();
    QueryConsulta.next();
    if (!QueryConsulta.eof()) {
        QueryConsulta.first();
        return;
    }
    // Exactly one row: it is the answer.
    B_OKClick();
}

void TF_PesquisaMultiplaSelecao::Word_SearchChange()
{
    // Only the button depends on the text; the two menu handlers call Pesquisa even when the word
    // is empty.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaMultiplaSelecao::B_LocalizaClick()
{
    Pesquisa();
}

// Unlike the other two ways to search, this one moves the focus to the grid, so zonaDoFoco then
// reports Grade and no longer Busca.
void TF_PesquisaMultiplaSelecao::Localizar1Click()
{
    Pesquisa();
    cxGrid1->setFocus();
}

void TF_PesquisaMultiplaSelecao::Pesquisar1Click()
{
    Pesquisa();
}

void TF_PesquisaMultiplaSelecao::b_SelecionarTodosClick()
{
    Marcar(Marca::Todos);
}

void TF_PesquisaMultiplaSelecao::b_DesmarcarTodosClick()
{
    Marcar(Marca::Nenhum);
}

void TF_PesquisaMultiplaSelecao::b_InverterSelecaoClick()
{
    Marcar(Marca::Inverte);
}

// Changes only the rows the grid shows. Rows hidden by its filters keep their marks, and Open
// leaves those rows out of its result.
void TF_PesquisaMultiplaSelecao::Marcar(Marca marca)
{
    if (!QueryConsulta.active() || QueryConsulta.isEmpty())
        return;
    const int atual = cxGrid1->currentRow();
    ui::DataSetModel* modelo = cxGrid1->model();
    cxGrid1->beginUpdate();
    try {
        for (int row : cxGrid1->visibleRows()) {
            bool marcado = true;
            if (marca == Marca::Nenhum) {
                marcado = false;
            } else if (marca == Marca::Inverte) {
                const core::Any sel = QueryConsulta.valueAt(row, colunaSel());
                // Null or 0 becomes marked, and any other value becomes unmarked.
                marcado = sel.isNullOrEmpty() || sel.toDouble() == 0.0;
            }
            modelo->setChecked(row, colunaSel(), marcado);
        }
    } catch (...) {
        // Each beginUpdate needs its endUpdate, on the failing path too, or the grid would be left
        // in its updating state.
        cxGrid1->endUpdate();
        throw;
    }
    cxGrid1->endUpdate();
    // Puts the user back on the row that was current before the marks changed; a negative row
    // means there was none.
    if (atual >= 0)
        cxGrid1->setCurrentRow(atual);
}

TF_PesquisaBase::Zona TF_PesquisaMultiplaSelecao::zonaDoFoco(QWidget* foco) const
{
    // Only the word box itself counts as Busca; the combo boxes and radio buttons of the same row
    // count as Grade.
    return foco == Word_Search ? Zona::Busca : Zona::Grade;
}
