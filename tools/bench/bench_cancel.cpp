// Benchmark: how soon a long job stops after Cancel. The windows' progress
// window sees Cancel within ProgressWindow::kEventsEveryMs once it shows (it
// lets events through that often between the job's steps), and the job stops
// at its next stop point; so the wait after Cancel is at most the longest time
// between two stop points plus that interval, plus the unwinding (the file
// removed). Measured on the itemised report of a demo database's year 2026
// written as PDF, archive and spreadsheet, as the print dialog writes them:
//
//   korva-server create DIR --invoices 20000
//   bench-cancel DIR
//
// Prints "name: value" lines per output: the longest and the mean time
// between stop points (ms), and the time from a stop asked for halfway to the
// job's end with no file left (ms), the interval included.

#include "BancoDemo.h"
#include "module/invoices/RequisicaoNotas.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/Output.h"
#include "platform/report/Progress.h"
#include "platform/report/ProgressWindow.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Records the gaps between stop points; asks for a stop at point `stopAt`
// (never when negative), seen at the first point after the window's event
// interval.
struct Probe : report::Progress {
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    qint64 total = 0;
    qint64 points = 0;
    qint64 stopAt = -1;
    qint64 askedAt = -1;

    Probe() { clock.start(); }
    void point()
    {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            longest = std::max(longest, now - last);
            total += now - last;
            ++points;
        }
        last = now;
        if (stopAt >= 0 && askedAt < 0 && points >= stopAt)
            askedAt = now;
        if (askedAt >= 0 && now - askedAt >= report::ProgressWindow::kEventsEveryMs * 1000000LL)
            throw report::Cancelled();
    }
    void pagesMade(int) override { point(); }
    void rowsWritten(qint64) override { point(); }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || !server::databaseExists(args[0])) {
        std::fprintf(stderr, "uso: bench-cancel PASTA_DO_BANCO (korva-server create PASTA --invoices 20000)\n");
        return 2;
    }
    try {
        core::moduleSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        db::Session session;
        db::Database database(session);
        bench::abreBancoDemo(args[0], session, database);
        RequisicaoNotas requisicao(database);
        PedidoNotas pedido;
        pedido.inicial = core::DateTime::fromParts(2026, 1, 1);
        pedido.dataFinal = core::DateTime::fromParts(2026, 12, 31);
        pedido.tipo = 1;
        const RelatorioAberto aberto = requisicao.abre(pedido);
        aberto.layout.setDeviceType(report::Device::Printer);

        QTemporaryDir tmp;
        const struct {
            const char* name;
            report::FileType type;
        } outputs[] = {{"pdf", report::FileType::Pdf},
                       {"archive", report::FileType::Archive},
                       {"spreadsheet", report::FileType::Spreadsheet}};
        for (const auto& o : outputs) {
            report::PrintOptions options;
            options.toFile = true;
            options.fileType = o.type;
            options.fileName = tmp.filePath(QStringLiteral("saida.%1").arg(QString::fromLatin1(o.name)));

            // The whole job, for the gaps and its length.
            Probe whole;
            QElapsedTimer t;
            t.start();
            aberto.layout.print(options, &whole);
            const qint64 length = t.nsecsElapsed();
            QFile::remove(options.fileName);

            // Stopped halfway.
            Probe half;
            half.stopAt = whole.points / 2;
            qint64 stopped = -1;
            try {
                aberto.layout.print(options, &half);
            } catch (const report::Cancelled&) {
                stopped = half.clock.nsecsElapsed();
            }
            const QString n = QString::fromLatin1(o.name);
            bench::line(n + QStringLiteral("_job_s"), QString::number(double(length) / 1e9, 'f', 2));
            bench::line(n + QStringLiteral("_stop_points"), QString::number(whole.points));
            bench::line(n + QStringLiteral("_longest_gap_ms"), QString::number(ms(whole.longest), 'f', 2));
            bench::line(n + QStringLiteral("_mean_gap_ms"),
                        QString::number(whole.points ? ms(whole.total / whole.points) : 0.0, 'f', 3));
            bench::line(n + QStringLiteral("_cancel_to_end_ms"),
                        stopped < 0 ? QStringLiteral("not stopped") : QString::number(ms(stopped - half.askedAt), 'f', 1));
            bench::line(n + QStringLiteral("_file_left"), QFileInfo::exists(options.fileName) ? QStringLiteral("yes") : QStringLiteral("no"));
        }
        return 0;
    } catch (const core::Error& e) {
        std::fprintf(stderr, "bench-cancel: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-cancel: %s\n", e.what());
    }
    return 1;
}
