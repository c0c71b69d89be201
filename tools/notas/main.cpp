// korva-notas: the incoming-invoices report without a screen. It asks the
// module for the report as the report dialog does and writes what Print
// prints to a PDF, archive or page-model JSON file; or turns an archive
// written earlier into PDF or JSON.

#include "OpcoesNotas.h"
#include "RelatorioSemTela.h"

#include <QApplication>
#include <QFileInfo>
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

QString pastaDoPrograma(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    QString erro;
    const auto opcoes = OpcoesNotas::analisa(argumentos, erro);
    if (!opcoes) {
        std::fprintf(stderr, "korva-notas: %s\n%s", erro.toUtf8().constData(), OpcoesNotas::uso().toUtf8().constData());
        return 2;
    }
    if (opcoes->ajuda) {
        std::printf("%s", OpcoesNotas::uso().toUtf8().constData());
        return 0;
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
    return geraRelatorio(*opcoes, pastaDoPrograma(argv[0]));
}
