// korva-notas: the incoming-invoices report without a screen. It asks the
// module for the report as the report dialog does and writes what Print
// prints to a PDF, archive or page-model JSON file; or turns an archive
// written earlier into PDF or JSON.

#include "OpcoesNotas.h"
#include "RelatorioSemTela.h"

#include "platform/core/CommandLine.h"
#include "platform/core/Errors.h"
#include "platform/core/OutputFile.h"
#include "platform/core/Secrets.h"

#include <QApplication>
#include <cstdio>

namespace {

QtMessageHandler s_tratadorPadrao = nullptr;

// The off-screen platform's remarks about what it cannot do with windows
// nobody sees say nothing about the report; everything else goes through.
void tratadorDeMensagens(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (tipo == QtWarningMsg
        && (texto.startsWith(QLatin1String("This plugin does not support"))
            || texto.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    s_tratadorPadrao(tipo, contexto, texto);
}

} // namespace

int main(int argc, char** argv)
{
    // This process holds the deployment passwords: no core dump of it.
    core::keepSecretsOutOfCoreDumps();
    QString erro;
    const auto opcoes = OpcoesNotas::analisa(core::CommandLine::arguments(argc, argv), erro);
    if (!opcoes) {
        std::fprintf(stderr, "korva-notas: %s\n%s", erro.toUtf8().constData(), OpcoesNotas::uso().toUtf8().constData());
        return 2;
    }
    if (opcoes->ajuda) {
        std::printf("%s", OpcoesNotas::uso().toUtf8().constData());
        return 0;
    }
    // Where the file goes is checked before any work: a folder, a special
    // file or a place that cannot take a new file fails now, not after the
    // last page.
    try {
        core::OutputFile::checkTarget(opcoes->saida);
    } catch (const core::Error& e) {
        std::fprintf(stderr, "korva-notas: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    // The module's start-up wants an application object; no window of this
    // run is ever shown, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    s_tratadorPadrao = qInstallMessageHandler(tratadorDeMensagens);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korva-notas"));
    if (!opcoes->arquivo.isEmpty())
        return converteArquivo(*opcoes);
    return geraRelatorio(*opcoes, core::CommandLine::programFolder(argv[0]));
}
