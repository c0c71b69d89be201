// preview-screenshot: opens the report preview on the incoming invoices of a
// demo database (the invoices-by-entry-date layout) and saves a picture of the
// window once the first page shows.
//
//   korva-server create /tmp/demo
//   xvfb-run -a -s "-screen 0 1600x1000x24" preview-screenshot /tmp/demo preview.png
//   preview-screenshot /tmp/demo whole.png --zoom "Página Inteira" --page 2
//
// The window fills the screen even without a window manager to maximise it.

#include "module/invoices/RequisicaoNotas.h"
#include "module/reportui/TF_Preview.h"
#include "module/reportui/TNumEdit.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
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

void run(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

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
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QStringList args = app.arguments();
    args.removeFirst();
    QString zoom;
    int page = 1;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = args[++i];
        else if (args[i] == QLatin1String("--page") && i + 1 < args.size())
            page = args[++i].toInt();
        else
            positional << args[i];
    }
    if (positional.size() != 2) {
        fail(QStringLiteral("uso: preview-screenshot PASTA_DO_BANCO SAIDA.png [--zoom TEXTO] [--page N]"));
        return 2;
    }
    const QString dir = positional[0];
    const QString out = positional[1];

    try {
        ui::Application module;
        const QString settingsFile = QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
        if (!QFileInfo::exists(settingsFile))
            throw core::Error(QStringLiteral("%1 não é um banco de demonstração (falta %2).").arg(dir, settingsFile));
        const core::DeploymentSettings s = core::DeploymentSettings::load(settingsFile);

        // The module's connection, as the host hands it over: role, national
        // settings and the first permitted company.
        db::Session& session = db::Session::defaultSession();
        db::Database database(session);
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.adopt(session.addConnection(server::connect(dir, s.user, s.password)));
        if (s.rolePassword.contains(QLatin1Char('"')))
            throw core::Error(QStringLiteral("A senha do papel nas configurações é inválida."));
        run(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword));
        run(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        const qint64 empresa = single(database, QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM KORVA.EMPRESAS_PERMITIDAS")).toInt64();
        {
            db::Query set;
            set.setDatabase(&database);
            set.setSqlText(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:EMPRESA); END;"));
            set.paramByName(QStringLiteral("EMPRESA")).setAsFloat(double(empresa));
            set.execSQL();
        }

        // One quarter of the company's invoices, by entry date.
        RequisicaoNotas requisicao(database);
        PedidoNotas pedido;
        pedido.empresa = double(empresa);
        pedido.inicial = core::DateTime::fromParts(2026, 1, 1);
        pedido.dataFinal = core::DateTime::fromParts(2026, 3, 31);
        pedido.tipo = 0;
        pedido.agrupamento = 0;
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
        QObject::connect(&poll, &QTimer::timeout, [&] {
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
                        emit F_Preview.ComboBox1->activated(at);
                    }
                }
                if (page != 1)
                    F_Preview.ppViewer1->gotoPage(page);
                stage = 1;
                clock.restart();
                return;
            }
            if (clock.elapsed() < 500) // let the resize and paint settle
                return;
            saved = F_Preview.grab().save(out, "PNG");
            if (!saved)
                fail(QStringLiteral("não foi possível gravar %1").arg(out));
            F_Preview.close();
        });
        poll.start();
        F_Preview.Execute(relatorio);
        poll.stop();
        aberto.consulta.close();
        if (!saved)
            return 1;
        std::printf("%s: %s, %s, página %d\n", qPrintable(out), qPrintable(F_Preview.L_Status->text()),
                    qPrintable(F_Preview.ComboBox1->currentText()), F_Preview.ppViewer1->absolutePageNo());
        return 0;
    } catch (const core::Error& e) {
        fail(e.message());
        return 1;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}
