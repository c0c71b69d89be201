// preview-screenshot: opens the report preview on a database, with the report
// options of korva-notas, and saves a picture of the window once the page
// asked for shows; without report options, the first quarter's invoices of
// the first permitted company by entry date.
//
//   korva-server create /tmp/demo
//   xvfb-run -a -s "-screen 0 1600x1000x24" preview-screenshot /tmp/demo preview.png
//   preview-screenshot /tmp/demo whole.png --zoom "Página Inteira" --page 2
//   preview-screenshot --db /tmp/demo --tipo itens --inicial 01/01/2026 --final 31/12/2026 \
//       --saida last.png --page ultima
//
// The window fills the screen even without a window manager to maximise it.
// After the picture it prints the status line, the zoom, the page shown and
// the bytes the preview's page cache holds.

#include "OpcoesNotas.h"
#include "PedidoDasOpcoes.h"

#include "module/invoices/RequisicaoNotas.h"
#include "module/reportui/TF_Preview.h"
#include "module/reportui/TNumEdit.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/report/Run.h"
#include "platform/report/Viewer.h"
#include "platform/server/Server.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

namespace {

void fail(const QString& text)
{
    std::fprintf(stderr, "preview-screenshot: %s\n", qPrintable(text));
}

// For statements that return no rows and need no parameters; a failure surfaces as an exception,
// which main() turns into exit code 1.
void run(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

// Reads the first field of the first row, so the statement should yield one. An aggregate such as
// MIN without GROUP BY does, even over an empty table. The value is taken before close(), while
// the row is still there.
core::Any single(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.open();
    const core::Any value = q.field(0).value();
    q.close();
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set explicitly so that the picture does not depend on the desktop's default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt has already taken out the options it handles itself, such as -platform, so they do not
    // reach the parsing below.
    QStringList args = app.arguments();
    args.removeFirst();
    QString zoom;
    QString page = QStringLiteral("1");
    QStringList rest;
    // --zoom and --page are picked out here because OpcoesNotas does not know them. One that ends
    // the line without a value falls into rest, and analisa() then refuses it as an unknown
    // option.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = args[++i];
        else if (args[i] == QLatin1String("--page") && i + 1 < args.size())
            page = args[++i];
        else
            rest << args[i];
    }
    const QString uso = QStringLiteral("uso: preview-screenshot PASTA_DO_BANCO SAIDA.png [--zoom TEXTO] [--page N|ultima]\n"
                                       "     preview-screenshot --db PASTA [opções do korva-notas] --saida SAIDA.png "
                                       "[--zoom TEXTO] [--page N|ultima]");
    bool numero = false;
    const int pagina = page.toInt(&numero);
    // After this test `numero` is false just for "ultima", and the poll below relies on that to
    // choose the last page.
    if (page != QLatin1String("ultima") && (!numero || pagina < 1)) {
        fail(uso);
        return 2;
    }
    // Two names and nothing else: the first quarter by entry date.
    std::optional<OpcoesNotas> opcoes;
    QString dir;
    QString out;
    // opcoes stays empty in this form, which is what later selects the built-in request. A name
    // starting with a dash sends the line to the option parser instead.
    if (rest.size() == 2 && !rest[0].startsWith(QLatin1Char('-')) && !rest[1].startsWith(QLatin1Char('-'))) {
        dir = rest[0];
        out = rest[1];
    } else {
        QString erro;
        opcoes = OpcoesNotas::analisa(rest, erro, OpcoesNotas::Destino::Visualizacao);
        // --db is required here, unlike in korva-notas, which has a default folder to fall back
        // on.
        if (!opcoes || opcoes->ajuda || opcoes->db.isEmpty()) {
            fail(opcoes && !opcoes->ajuda ? QStringLiteral("falta --db PASTA") : erro);
            fail(uso);
            return 2;
        }
        dir = opcoes->db;
        out = opcoes->saida;
    }

    try {
        ui::Application module;
        const QString settingsFile = QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
        // The settings file is what marks a folder as a database, and the log-in and the role's
        // password are read from it.
        if (!QFileInfo::exists(settingsFile))
            throw core::Error(QStringLiteral("%1 não é um banco de demonstração (falta %2).").arg(dir, settingsFile));
        const core::DeploymentSettings s = core::DeploymentSettings::load(settingsFile);

        // The module's connection, as the host hands it over: role, national
        // settings and the first permitted company.
        db::Session& session = db::Session::defaultSession();
        db::Database database(session);
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.adopt(session.addConnection(server::connect(dir, s.user, s.password)));
        // The password is placed between double quotes in the statement's text, so a quote inside
        // it would end it early and leave the rest to be read as SQL.
        if (s.rolePassword.contains(QLatin1Char('"')))
            throw core::Error(QStringLiteral("A senha do papel nas configurações é inválida."));
        run(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword));
        run(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        // An --empresa given wins; otherwise the lowest permitted code is used. This sets the
        // session's company; with report options the request's own company filter is filled only
        // when --empresa was given.
        const qint64 empresa = opcoes && opcoes->empresa
                                   ? *opcoes->empresa
                                   : single(database, QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM KORVA.EMPRESAS_PERMITIDAS")).toInt64();
        {
            db::Query set;
            set.setDatabase(&database);
            set.setSqlText(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:EMPRESA); END;"));
            set.paramByName(QStringLiteral("EMPRESA")).setAsFloat(double(empresa));
            set.execSQL();
        }

        RequisicaoNotas requisicao(database);
        PedidoNotas pedido;
        if (opcoes) {
            // Warnings go to standard error and the preview still opens.
            pedido = pedidoDasOpcoes(*opcoes, [](const QString& aviso) { fail(QStringLiteral("aviso: ") + aviso); });
        } else {
            pedido.empresa = double(empresa);
            // The built-in request runs from 1 January to 31 March 2026, both named outright; tipo
            // 0 and agrupamento 0 are notas grouped by date.
            pedido.inicial = core::DateTime::fromParts(2026, 1, 1);
            pedido.dataFinal = core::DateTime::fromParts(2026, 3, 31);
            pedido.tipo = 0;
            pedido.agrupamento = 0;
        }
        const RelatorioAberto aberto = requisicao.abre(pedido);
        report::Report& relatorio = aberto.layout;
        relatorio.setDeviceType(report::Device::Screen);

        TF_Preview F_Preview(module.mainWindow());
        bool saved = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(50);
        int stage = 0;
        // Works in two stages: the first waits for the preview, then sets size, zoom and page; the
        // second waits for the painting, takes the picture and closes the window. The lambda holds
        // references to these locals, so the timer must be stopped before they go.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Tested ahead of the readiness check, or a preview that never gets ready would never
            // time out. `saved` stays false, so the program ends with 1.
            if (clock.elapsed() > 20000) {
                fail(QStringLiteral("a visualização não ficou pronta"));
                F_Preview.close();
                return;
            }
            if (!F_Preview.isVisible() || !F_Preview.Executed)
                return;
            if (stage == 0) {
                const QRect screen = F_Preview.screen()->availableGeometry();
                if (F_Preview.frameGeometry().width() < screen.width())
                    F_Preview.setGeometry(screen);
                if (!zoom.isEmpty()) {
                    const int at = F_Preview.ComboBox1->findText(zoom);
                    if (at < 0) {
                        fail(QStringLiteral("zoom desconhecido: %1").arg(zoom));
                    } else {
                        F_Preview.ComboBox1->setCurrentIndex(at);
                        // setCurrentIndex() from code does not emit activated(), which Qt keeps
                        // for a user's choice, so the signal is sent by hand for the preview to
                        // apply the zoom. A name not found is reported, and the picture is still
                        // taken at the zoom in place.
                        emit F_Preview.ComboBox1->activated(at);
                    }
                }
                // Page 1 needs no move, as the preview starts there.
                if (!numero)
                    F_Preview.ppViewer1->lastPage();
                else if (pagina != 1)
                    F_Preview.ppViewer1->gotoPage(pagina);
                stage = 1;
                // Both waits count from here: half a second for the painting and a fresh 20
                // seconds for the time limit.
                clock.restart();
                return;
            }
            if (clock.elapsed() < 500) // let the resize and paint settle
                return;
            // The format is named, so a PNG is written whatever the ending of `out`.
            saved = F_Preview.grab().save(out, "PNG");
            if (!saved)
                fail(QStringLiteral("não foi possível gravar %1").arg(out));
            // Closes after a failed save too, since otherwise the preview would stay open.
            F_Preview.close();
        });
        // Started before Execute(), because `saved` is read as soon as that returns: the ticks
        // have to come from the event loop that runs while the preview is open.
        poll.start();
        F_Preview.Execute(relatorio);
        poll.stop();
        aberto.consulta.close();
        // Covers the time limit, a failed save and a window closed before its picture was taken.
        if (!saved)
            return 1;
        // The preview is closed but the object still exists, so its labels and viewer can be read.
        // With no page source the cache counts as 0 bytes.
        const report::PageSource* paginas = F_Preview.ppViewer1->pageSource();
        std::printf("%s: %s, %s, página %d, %zu bytes de páginas guardadas\n", qPrintable(out),
                    qPrintable(F_Preview.L_Status->text()), qPrintable(F_Preview.ComboBox1->currentText()),
                    F_Preview.ppViewer1->absolutePageNo(), paginas ? paginas->cacheBytes() : size_t(0));
        return 0;
    } catch (const core::Error& e) {
        // Caught ahead of std::exception to use its QString message; the other handler reads
        // what() as UTF-8. Both return 1, while 2 is kept for a wrong command line.
        fail(e.message());
        return 1;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}
