/*
 * Lists accounting inconsistencies in a grid and prints them as a report.
 * ProcessarContabilizacaoInconsistencia drives the flow: it runs a server block, builds the
 * window, shows it only when the query has rows, and afterwards clears the table, even when the
 * window failed. The constructor prepares the query, grid and report before opening the data,
 * because the grid is bound to the query and the report's labels must exist before printing.
 * FormCreate collects the company and period texts, which RelatorioBeforePrint copies into the
 * page header.
 */
#include "module/errors/TF_ProcessarContabilizacaoInconsistencia.h"

#include "module/data/Traducao.h"
#include "module/data/U_KORVA.h"
#include "module/reportui/Icones.h"
#include "platform/core/Format.h"
#include "platform/report/PrintDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ToolBar.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

using namespace report;

namespace {

// Runs one block through its own statement object.
void executaBloco(const QString& bloco)
{
    auto q = std::make_unique<db::Query>();
    q->setName(QStringLiteral("Q_Bloco"));
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql({bloco});
    q->execSQL();
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setClientSize(885, 560);
    // The stored column widths are measured in the form's 8-point font.
    QFont fonte = font();
    fonte.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    fonte.setPointSize(8);
    setFont(fonte);

    ToolBar1->addDivider();
    B_Imprime = ToolBar1->addButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                                    notas::icones::imprime());
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    connect(B_Imprime, &QToolButton::clicked, this, ui::guarded([this] { B_ImprimeClick(B_Imprime); }));

    // The grid shows DESCRICAO, the first 250 characters of the error text, while the report
    // prints DESCRICAO_ERRO in full, which i.* brings along.
    Q_Inconsistencia.setName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia.setDatabaseName(QStringLiteral("Data_Base"));
    Q_Inconsistencia.setSql({
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from korva_fis.inconsistencia_contabilizacao i"),
        QStringLiteral(" order by i.data, i.especie"),
    });

    montaGrade();
    montaRelatorio();

    try {
        // Stored open: it runs as the window is created, before FormCreate.
        Q_Inconsistencia.open();
        FormCreate();
    } catch (...) {
        // The grid must not outlive its binding to the query.
        cxGrid1->setDataSet(nullptr);
        // C++ does not run the destructor of an object whose constructor throws, so the unbinding
        // done there has to be repeated here before the error goes on.
        throw;
    }
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // Members are destroyed before the QWidget base deletes its child widgets. Without this the
    // grid would still be alive, and bound, when the query is already gone.
    cxGrid1->setDataSet(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::montaGrade()
{
    cxGrid1 = new ui::DataGrid(clientArea());
    // Set before the columns are added, so their titles are already under the module's translation
    // context when they arrive.
    cxGrid1->model()->setTitleContext(notas::kContextoTraducao);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);

    auto coluna = [](const char* campo, const QString& titulo, int largura) {
        ui::GridColumn c;
        c.field = QString::fromLatin1(campo);
        c.title = titulo;
        c.width = largura;
        c.titleAlignment = Qt::AlignCenter;
        return c;
    };
    // The first five columns take 76 + 74 + 69 + 126 + 146 = 491 of the form's 885 pixels. The
    // description has width 0 because it is the last column and is stretched over what remains.
    cxGrid1->setColumns({
        coluna("CODIGO_EMPRESA", QStringLiteral("Empresa"), 76),
        coluna("DATA", QStringLiteral("Data"), 74),
        coluna("CHAVE", QStringLiteral("Chave"), 69),
        coluna("ESPECIE", QStringLiteral("Espécie"), 126),
        coluna("DOCUMENTO", QStringLiteral("Documento"), 146),
        coluna("DESCRICAO", QStringLiteral("Descrição"), 0),
    });
    cxGrid1->setStretchLastColumn(true);
    cxGrid1->setGroupByBoxVisible(true);
    cxGrid1->setHeaderSorting(true);
    cxGrid1->setHeaderFiltering(true);
    // Column 0 is the company; its footer counts rows and does not add up the codes.
    cxGrid1->addFooterSummary(0, ui::DataGrid::Summary::Count, QStringLiteral("Total:,0"));
    cxGrid1->setDataSet(DS_Inconsistencia.dataSet());
}

void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio()
{
    Relatorio.setName(QStringLiteral("Relatorio"));
    Relatorio.setTextContext(notas::kContextoRelatorios);
    Relatorio.setPaper(Paper::A4, Orientation::Portrait);
    // Positions and sizes in this layout are in millimetres. The exact paper size follows the A4
    // choice so that it is the one that stays in force.
    Relatorio.setPaperSize(210.079, 296.863);
    Relatorio.setMargins({.top = 6.35, .bottom = 19.05, .left = 6.35, .right = 6.35});
    Relatorio.setAllowPrintToFile(true);
    Relatorio.setAllowPrintToArchive(true);
    Relatorio.setDefaultFileType(FileType::Pdf);
    Relatorio.setFileName(Report::defaultFileName(FileType::Pdf));
    Relatorio.setArchiveFileName(Report::defaultFileName(FileType::Archive));
    Relatorio.setPipeline(&Q_Relatorio);
    // The callback captures this window. The report is a member of it, so the callback cannot
    // outlive what it uses.
    Relatorio.beforePrint = [this] { RelatorioBeforePrint(); };

    const Font italico = arial(9, Italic);
    const Font normal = arial(8);

    Band& cabecalho = Relatorio.pageHeader().setHeight(38.1);
    cabecalho.addLabel(QStringLiteral("Relação Inconsistências Contabilização"), {99.748, 11.377, 97.102},
                       arial(14, Bold), Align::Right);
    cabecalho.addLine({0.265, 18.256, 202.142});
    cabecalho.addLabel(QStringLiteral("Empresa:"), {0.794, 20.638}, italico);
    // The label starts empty and its address is kept, because the text is known only when printing
    // starts. With automatic sizing off it keeps its 113.242 mm whatever the name's length. The
    // period label below works the same way.
    pplbEmpresa = &cabecalho.addLabel(QString(), {15.61, 20.638, 113.242}, italico)
                       .setName(QStringLiteral("pplbEmpresa"))
                       .setAutoSize(false);
    cabecalho.addLabel(QStringLiteral("Período:"), {2.117, 25.4}, italico);
    pplbPeriodo = &cabecalho.addLabel(QString(), {15.61, 25.4, 67.733}, italico)
                       .setName(QStringLiteral("pplbPeriodo"))
                       .setAutoSize(false);
    cabecalho.addLine({0, 32.808, 202.142});
    cabecalho.addLine({0, 37.306, 202.142});
    // Titles are placed by hand, not derived from the detail band; moving a column means changing
    // both. "Chave" starts at 40.217 because its values are right-aligned and end at 30.956 +
    // 17.463 = 48.419, so the title stands over their last digits.
    const std::pair<const char*, double> titulos[] = {
        {"Empresa", 0.794}, {"Data", 13.229},      {"Chave", 40.217},
        {"Espécie", 49.477}, {"Documento", 86.519}, {"Descrição", 107.95},
    };
    for (const auto& [titulo, esquerda] : titulos)
        cabecalho.addLabel(QString::fromUtf8(titulo), {esquerda, 33.338}, normal);

    // One line per row; the full description wraps and makes the row taller.
    Band& detalhe = Relatorio.detail().setHeight(3.704).setDynamicHeight(true);
    detalhe.addDBText(QStringLiteral("CODIGO_EMPRESA"), {0.529, 0, 11.113}, normal, Align::Right);
    detalhe.addDBText(QStringLiteral("DATA"), {13.229, 0, 16.933}, normal, Align::Left);
    detalhe.addDBText(QStringLiteral("CHAVE"), {30.956, 0, 17.463}, normal, Align::Right);
    detalhe.addDBText(QStringLiteral("ESPECIE"), {49.213, 0, 35.983}, normal, Align::Left);
    detalhe.addDBText(QStringLiteral("DOCUMENTO"), {86.519, 0, 20.638}, normal, Align::Left);
    // The memo starts at the band's own height of 3.704, so a one-line description leaves the row
    // at its normal size.
    detalhe.addDBMemo(QStringLiteral("DESCRICAO_ERRO"), {107.95, 0, 85.461, 3.704}, normal, Align::Left)
        .setName(QStringLiteral("ppDBMemoDescricao"));

    const Font rodapeFonte = arial(9);
    Band& rodape = Relatorio.pageFooter().setHeight(5.027);
    // The printable width is read here, after the paper and margins have been set. Moved above
    // those calls, the line would be measured against other values.
    rodape.addLine({0, 0, Relatorio.printableWidth()});
    rodape.addLabel(QStringLiteral("Korva - Sistemas Corporativos - RB"), {0, 0.529}, rodapeFonte);
    rodape.addLabel(QStringLiteral("Emissão:"), {138.377, 0.529}, rodapeFonte);
    rodape.addSystemVariable(SystemVariable::Kind::PrintDate, {153.723, 0.529}, rodapeFonte);
    rodape.addLabel(QStringLiteral("Pag.:"), {178.859, 0.529}, rodapeFonte);
    // Right-aligned in a box ending at 194.998 + 1.852 = 196.85, the same right edge as the
    // report's title, so longer page numbers grow to the left.
    rodape.addSystemVariable(SystemVariable::Kind::PageNumber, {194.998, 0.529, 1.852}, rodapeFonte, Align::Right);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // Both texts are read once, as the window is created, and the report reuses them for each
    // printing. With no current company EmpresaAtual gives 0 and the header shows "<Todas>".
    sEmpresaContabil = NomeEmpresa(EmpresaAtual());
    const QString inicio = core::formatDateTime(QStringLiteral("ddddd"), DataHoraServidor());
    const QString fim = core::formatDateTime(QStringLiteral("ddddd"), DataHoraServidor());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject* sender)
{
    Q_UNUSED(sender);
    // Set again at each click, so printing starts from the printer whatever device the report was
    // last set to.
    Relatorio.setDeviceType(Device::Printer);
    report::printReport(Relatorio, this);
}

// Runs through the report's beforePrint hook. The labels are reached through the pointers kept by
// montaRelatorio, which must therefore have run first.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->setText(sEmpresaContabil);
    pplbPeriodo->setText(sPeriodoContabil);
}

void ProcessarContabilizacaoInconsistencia()
{
    // The two spaces inside the second text separate BEGIN from the package name once the pieces
    // are joined. This block runs before the window is built, because the constructor already
    // opens the query; if it fails, the error leaves at once and no window is created.
    executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                 + QStringLiteral("END;"));

    TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;
    std::exception_ptr falha;
    try {
        // The unique_ptr destroys the window if adopt throws. After release the plain pointer
        // takes over, so that the window can be handed to releaseLater outside the try; it stays
        // null when construction failed.
        auto janela = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
        if (ui::Application* app = ui::Application::instance())
            app->adopt(janela.get());
        F_ProcessarContabilizacaoInconsistencia = janela.release();
        // The constructor has already opened the query; closing and opening it again reads the
        // rows afresh just before deciding whether there is anything to show.
        F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia.close();
        F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia.open();
        if (!F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia.isEmpty())
            F_ProcessarContabilizacaoInconsistencia->exec();
    } catch (...) {
        // The error is held back, not handled: the clearing block below still has to run, and the
        // error is raised again after it.
        falha = std::current_exception();
    }
    // Released on every path, once the current event has been handled.
    ui::Application::releaseLater(F_ProcessarContabilizacaoInconsistencia);
    // Comes after exec has returned, since the window works on these rows. The DELETE has no
    // WHERE, so it is not limited to the rows that were shown.
    executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                 + QStringLiteral("  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    if (falha)
        std::rethrow_exception(falha);
}
