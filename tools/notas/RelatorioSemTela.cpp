#include "RelatorioSemTela.h"

#include "BarraProgresso.h"
#include "PedidoDasOpcoes.h"

#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "module/data/Traducao.h"
#include "module/data/U_KORVA.h"
#include "module/errors/MensagemErro.h"
#include "module/invoices/NotasLayouts.h"
#include "module/invoices/PlanilhaNotas.h"
#include "module/invoices/RequisicaoNotas.h"
#include "module/library/Module.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"
#include "platform/report/Archive.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"

#include <QFileInfo>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

void linha(std::FILE* saida, const QString& texto)
{
    const QByteArray utf8 = texto.toUtf8();
    std::fprintf(saida, "%s\n", utf8.constData());
    std::fflush(saida);
}

void erro(const QString& texto)
{
    linha(stderr, QStringLiteral("korva-notas: ") + texto);
}

void aviso(const QString& texto)
{
    erro(QStringLiteral("aviso: ") + texto);
}

// An error as the error window would show it: the server's readable message,
// then the error's own text when it says more.
void relataFalha(const std::exception& e)
{
    const QString tecnica = mensagem_erro::texto(e);
    QString legivel = mensagem_erro::legivel(tecnica);
    legivel.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    legivel.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    erro(legivel.isEmpty() ? tecnica : legivel);
    if (!tecnica.isEmpty() && tecnica != legivel)
        linha(stderr, QStringLiteral("Detalhes técnicos: ") + tecnica);
}

// Writes the run's pages as the file's ending asks, telling the progress of
// long runs on standard error.
int gravaPaginas(report::PageSource& origem, OpcoesNotas::Saida tipo, const QString& arquivo)
{
    switch (tipo) {
    case OpcoesNotas::Saida::Pdf: report::writePdf(origem, arquivo); break;
    case OpcoesNotas::Saida::Json: report::writeJsonFile(origem, arquivo); break;
    case OpcoesNotas::Saida::Arquivo: report::writeArchive(origem, arquivo); break;
    case OpcoesNotas::Saida::Planilha: throw core::Error(QStringLiteral("páginas não se gravam como planilha"));
    }
    return origem.pageCount();
}

// The module started and handed the host's connection, as the host does;
// released in the opposite order.
class ModuloIniciado {
public:
    ModuloIniciado(HostSession& sessao, int idioma)
    {
        // The language travels as the host hands it over: a session row.
        sessao.writeSessionRows(idioma);
        Module::instance().startUp();
        m_iniciado = true;
        Module::instance().DBSync(sessao.handle());
    }
    ~ModuloIniciado()
    {
        if (m_iniciado)
            Module::instance().unload();
    }
    ModuloIniciado(const ModuloIniciado&) = delete;
    ModuloIniciado& operator=(const ModuloIniciado&) = delete;

private:
    bool m_iniciado = false;
};

int imprime(const OpcoesNotas& o)
{
    if (!PermiteAcao(QStringLiteral("print"), QStringLiteral("F_Relatorio_Nota_Entrada"))) {
        erro(QStringLiteral("o botão Imprime está desabilitado para este usuário"));
        return 1;
    }
    RequisicaoNotas requisicao;
    const QString arquivo = QFileInfo(o.saida).absoluteFilePath();
    if (o.tipoSaida == OpcoesNotas::Saida::Planilha) {
        // One pass over the rows: none needs to be kept for a second.
        for (const QString& nome : NotasQueries::nomes().mid(0, 4))
            requisicao.consultas().consulta(nome).setUniDirectional(true);
        const RelatorioAberto aberto = requisicao.abre(pedidoDasOpcoes(o, aviso));
        BarraProgresso barra;
        const planilha_notas::Resultado r =
            planilha_notas::grava(requisicao, aberto, arquivo, [&](qint64 linhas) { barra.linhas(linhas); });
        barra.termina();
        // The file is written all the same: its sheets show what was asked.
        if (r.linhas == 0)
            erro(NotasLayouts::mensagemSemNotas());
        linha(stdout, QStringLiteral("%1: %2 linha(s)").arg(arquivo).arg(r.linhas));
        return 0;
    }
    const RelatorioAberto aberto = requisicao.abre(pedidoDasOpcoes(o, aviso));
    aberto.layout.setDeviceType(report::Device::Printer);

    // A file is written in one pass: neither its rows nor its pages are kept
    // once printed, so memory stays flat however long the year.
    if (report::Pipeline* dados = aberto.layout.pipeline(); dados && dados->dataSet())
        dados->dataSet()->setUniDirectional(true);
    std::unique_ptr<report::ReportRun> run = aberto.layout.createRun();
    run->setKeepPages(false);
    BarraProgresso barra;
    const db::DataSet* linhas = aberto.layout.pipeline() ? aberto.layout.pipeline()->dataSet() : nullptr;
    run->pageGenerated = [&](int pagina) { barra.paginas(pagina, linhas ? qint64(linhas->recNo()) + 1 : -1); };
    const int paginas = gravaPaginas(*run, o.tipoSaida, arquivo);
    barra.termina();
    // The file is written all the same: its page shows what was asked.
    if (NotasLayouts::semNotas(aberto.layout))
        erro(NotasLayouts::mensagemSemNotas());
    linha(stdout, QStringLiteral("%1: %2 página(s)").arg(arquivo).arg(paginas));
    return 0;
}

} // namespace

int geraRelatorioNaSessao(const OpcoesNotas& o, HostSession& sessao)
{
    ModuloIniciado modulo(sessao, o.idioma);
    // Reported while the module's connection is there to word the error.
    try {
        return imprime(o);
    } catch (const RequisicaoRecusada& e) {
        erro(e.message());
    } catch (const std::exception& e) {
        relataFalha(e);
    }
    return 1;
}

int geraRelatorio(const OpcoesNotas& o, const QString& pastaDoPrograma)
{
    const QString pasta = o.db.isEmpty() ? HostOptions::defaultDatabaseFolder(pastaDoPrograma) : o.db;
    try {
        // The session's current company is the one the report filters on, so
        // its logo heads the pages; company 1 otherwise, as the host starts.
        const int empresa = o.empresa && *o.empresa > 0 && *o.empresa <= INT_MAX ? int(*o.empresa) : 1;
        HostSession sessao(pasta, empresa);
        return geraRelatorioNaSessao(o, sessao);
    } catch (const std::exception& e) {
        // No session: no server to word the error.
        erro(mensagem_erro::texto(e));
    }
    return 1;
}

int converteArquivo(const OpcoesNotas& o)
{
    try {
        std::unique_ptr<report::PageSource> origem = report::readArchive(o.arquivo);
        const QString arquivo = QFileInfo(o.saida).absoluteFilePath();
        const int paginas = gravaPaginas(*origem, o.tipoSaida, arquivo);
        linha(stdout, QStringLiteral("%1: %2 página(s)").arg(arquivo).arg(paginas));
        return 0;
    } catch (const std::exception& e) {
        erro(mensagem_erro::texto(e));
    }
    return 1;
}
