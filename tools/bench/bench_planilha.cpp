// Benchmark: the itemised report of a demo database's year 2026 written as a
// spreadsheet, as korva-notas --saida X.xlsx writes it (the statement read in
// one pass, the sheet in libxlsxwriter's constant-memory mode).
//
//   korva-server create DIR --invoices 100000
//   /usr/bin/time -v bench-planilha DIR [--out FILE.xlsx] [--vencimentos] [--patrimonio]
//
// Prints "name: value" lines: rows written, the time to open the statement,
// the time to write the sheet (reading the rows included, as they are read
// while written), rows per second, the file's size and the process's peak
// resident memory (the same figure as "Maximum resident set size" of time -v).

#include "module/invoices/PlanilhaNotas.h"
#include "module/invoices/RequisicaoNotas.h"
#include "BancoDemo.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/Server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using bench::line;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dir, out;
    bool vencimentos = false, patrimonio = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--vencimentos"))
            vencimentos = true;
        else if (args[i] == QLatin1String("--patrimonio"))
            patrimonio = true;
        else if (dir.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            dir = args[i];
        else {
            std::fprintf(stderr, "uso: bench-planilha PASTA_DO_BANCO [--out ARQUIVO.xlsx] [--vencimentos] [--patrimonio]\n");
            return 2;
        }
    }
    if (dir.isEmpty() || !server::databaseExists(dir)) {
        std::fprintf(stderr, "bench-planilha: crie o banco antes: korva-server create PASTA --invoices 100000\n");
        return 2;
    }
    QTemporaryDir tmp;
    if (out.isEmpty())
        out = tmp.filePath(QStringLiteral("itens.xlsx"));

    try {
        core::moduleSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        db::Session session;
        db::Database database(session);
        bench::abreBancoDemo(dir, session, database);

        RequisicaoNotas requisicao(database);
        requisicao.consultas().Q_NotasItens.setUniDirectional(true);
        PedidoNotas pedido;
        pedido.inicial = core::DateTime::fromParts(2026, 1, 1);
        pedido.dataFinal = core::DateTime::fromParts(2026, 12, 31);
        pedido.tipo = 1;
        pedido.vencimentos = vencimentos;
        pedido.patrimonio = patrimonio;

        QElapsedTimer t;
        t.start();
        const RelatorioAberto aberto = requisicao.abre(pedido);
        const qint64 openNs = t.nsecsElapsed();
        t.restart();
        const planilha_notas::Resultado r = planilha_notas::grava(requisicao, aberto, out);
        const qint64 writeNs = t.nsecsElapsed();

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        line(QStringLiteral("rows"), QString::number(r.linhas));
        line(QStringLiteral("open_s"), QString::number(double(openNs) / 1e9, 'f', 3));
        line(QStringLiteral("write_s"), QString::number(double(writeNs) / 1e9, 'f', 3));
        line(QStringLiteral("rows_per_s"), QString::number(qint64(double(r.linhas) / (double(writeNs) / 1e9))));
        line(QStringLiteral("file_bytes"), QString::number(QFileInfo(out).size()));
        line(QStringLiteral("peak_rss_kb"), QString::number(usage.ru_maxrss));
        return 0;
    } catch (const core::Error& e) {
        std::fprintf(stderr, "bench-planilha: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-planilha: %s\n", e.what());
    }
    return 1;
}
