#include "RelatorioSemTela.h"

#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "module/errors/TF_Erro.h"
#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "module/invoices/TRadioGroup.h"
#include "module/library/Module.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/report/Archive.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "platform/ui/Application.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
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

QString mensagemDe(const std::exception& e)
{
    return TF_Erro::messageOf(e);
}

// Reads every window the run opens modally and closes it as soon as its own
// loop runs, so nothing waits for a user: message boxes are kept as messages,
// the error window as its readable message with the technical text, anything
// else as an unexpected window.
class Interceptador : public QObject {
public:
    struct Mensagem {
        QMessageBox::Icon icone;
        QString texto;
    };
    struct Falha {
        QString legivel;
        QString tecnica;
    };

    QList<Mensagem> mensagens;
    QList<Falha> falhas;
    QStringList inesperadas;

    // A message that ended the action (an error or warning box), an error, or
    // a window nobody expected.
    bool falhou() const
    {
        if (!falhas.isEmpty() || !inesperadas.isEmpty())
            return true;
        for (const Mensagem& m : mensagens)
            if (m.icone == QMessageBox::Critical || m.icone == QMessageBox::Warning)
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* janela = static_cast<QWidget*>(watched);
        if (!janela->isWindow() || janela->windowModality() == Qt::NonModal)
            return false;
        auto* dialogo = qobject_cast<QDialog*>(janela);
        if (auto* box = qobject_cast<QMessageBox*>(janela)) {
            mensagens << Mensagem{box->icon(), box->text()};
        } else if (auto* janelaErro = qobject_cast<TF_Erro*>(janela)) {
            falhas << Falha{janelaErro->Memo1->toPlainText(), janelaErro->sMensagemTecnica};
        } else {
            inesperadas << (janela->windowTitle().isEmpty() ? janela->objectName() : janela->windowTitle());
        }
        // Closed once its modal loop runs.
        QPointer<QWidget> alvo = janela;
        QMetaObject::invokeMethod(
            this,
            [alvo, dialogo] {
                if (!alvo)
                    return;
                if (dialogo)
                    dialogo->reject();
                else
                    alvo->close();
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Writes the run's pages as the file's ending asks, telling the progress of
// long runs on standard error.
int gravaPaginas(report::PageSource& origem, OpcoesNotas::Saida tipo, const QString& arquivo)
{
    switch (tipo) {
    case OpcoesNotas::Saida::Pdf: report::writePdf(origem, arquivo); break;
    case OpcoesNotas::Saida::Json: report::writeJsonFile(origem, arquivo); break;
    case OpcoesNotas::Saida::Arquivo: report::writeArchive(origem, arquivo); break;
    }
    return origem.pageCount();
}

void relataFalhas(const Interceptador& janelas)
{
    for (const Interceptador::Falha& f : janelas.falhas) {
        erro(f.legivel.isEmpty() ? f.tecnica : f.legivel);
        if (!f.tecnica.isEmpty() && f.tecnica != f.legivel)
            linha(stderr, QStringLiteral("Detalhes técnicos: ") + f.tecnica);
    }
    for (const Interceptador::Mensagem& m : janelas.mensagens)
        if (m.icone == QMessageBox::Critical || m.icone == QMessageBox::Warning)
            erro(m.texto);
    for (const QString& janela : janelas.inesperadas)
        erro(QStringLiteral("janela inesperada fechada: %1").arg(janela));
}

void relataAvisos(const Interceptador& janelas)
{
    for (const Interceptador::Mensagem& m : janelas.mensagens)
        if (m.icone != QMessageBox::Critical && m.icone != QMessageBox::Warning)
            erro(QStringLiteral("aviso: ") + m.texto);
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

int executa(const OpcoesNotas& o, HostSession& sessao)
{
    ModuloIniciado modulo(sessao, o.idioma);
    ui::Application& app = *Module::instance().application();

    Interceptador janelas;
    qApp->installEventFilter(&janelas);
    struct Remove {
        Interceptador& j;
        ~Remove() { qApp->removeEventFilter(&j); }
    } remove{janelas};

    std::unique_ptr<TF_Relatorio_Nota_Entrada> dialogo(app.adopt(new TF_Relatorio_Nota_Entrada()));
    TF_Relatorio_Nota_Entrada& d = *dialogo;
    // Never shown: its show handler runs as showing would run it.
    ui::guard([&] { d.FormShow(); });

    // Each field as a user fills it: the value, then the handler that runs
    // when the user leaves the field.
    auto passo = [&](const std::function<void()>& acao) {
        ui::guard(acao);
        return !janelas.falhou();
    };
    bool ok = !janelas.falhou();
    if (ok && o.empresa) {
        d.Edit4->setValue(double(*o.empresa));
        ok = passo([&] { d.CurrencyEdit1Exit(); });
    }
    if (ok && o.fornecedor) {
        d.Edit1->setText(*o.fornecedor);
        ok = passo([&] { d.Edit1Exit(); });
    }
    if (ok && o.inicial)
        d.DateEdit1->setDate(core::DateTime::fromDate(*o.inicial));
    if (ok && o.final_)
        d.DateEdit2->setDate(core::DateTime::fromDate(*o.final_));
    if (ok && o.nota) {
        ok = passo([&] { d.Edit2Enter(); });
        d.Edit2->setValue(double(*o.nota));
        ok = ok && passo([&] { d.Edit2Exit(); });
    }
    if (ok && o.categorias) {
        d.edtCategoria->setPlainText(o.categorias->join(QLatin1Char('\n')));
        ok = passo([&] { d.edtCategoriaExit(); });
    }
    if (ok && o.empenhos) {
        d.edtContaContabil->setPlainText(o.empenhos->join(QLatin1Char('\n')));
        ok = passo([&] { d.edtContaContabilExit(); });
    }
    if (ok) {
        d.RadioGroupTipo->item(o.tipo)->click();
        ok = !janelas.falhou();
    }
    if (ok && o.agrupamento)
        d.RadioGroupAgrupamento->item(*o.agrupamento)->click();
    if (ok && o.vencimentos)
        d.Chk_VencimentoNota->setChecked(true);
    if (ok && o.patrimonio)
        d.Chk_DadosPatrimonial->setChecked(true);

    const QString arquivo = QFileInfo(o.saida).absoluteFilePath();
    int paginas = -1;
    d.DestinoImpressao = [&](report::Report& rel) {
        std::unique_ptr<report::ReportRun> run = rel.createRun();
        run->setKeepPages(false); // each page written, then dropped
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimoAviso = 0;
        run->pageGenerated = [&](int pagina) {
            if (relogio.elapsed() - ultimoAviso >= 1000) {
                ultimoAviso = relogio.elapsed();
                erro(QStringLiteral("%1 páginas geradas...").arg(pagina));
            }
        };
        paginas = gravaPaginas(*run, o.tipoSaida, arquivo);
    };

    if (ok) {
        if (!d.B_Imprime->isEnabled()) {
            erro(QStringLiteral("o botão Imprime está desabilitado para este usuário"));
            return 1;
        }
        // The Print button's own path: its guard, the period checks, the
        // query bound and opened, then the layout to the file.
        d.B_Imprime->click();
    }
    if (janelas.falhou() || paginas < 0) {
        relataAvisos(janelas);
        relataFalhas(janelas);
        if (!janelas.falhou())
            erro(QStringLiteral("nenhum relatório foi gerado"));
        return 1;
    }
    relataAvisos(janelas);
    linha(stdout, QStringLiteral("%1: %2 página(s)").arg(arquivo).arg(paginas));
    return 0;
}

} // namespace

int geraRelatorio(const OpcoesNotas& o, const QString& pastaDoPrograma)
{
    const QString pasta = o.db.isEmpty() ? HostOptions::defaultDatabaseFolder(pastaDoPrograma) : o.db;
    try {
        // The session's current company is the one the report filters on, so
        // its logo heads the pages; company 1 otherwise, as the host starts.
        const int empresa = o.empresa && *o.empresa > 0 && *o.empresa <= INT_MAX ? int(*o.empresa) : 1;
        HostSession sessao(pasta, empresa);
        return executa(o, sessao);
    } catch (const core::DatabaseError& e) {
        erro(e.message());
    } catch (const std::exception& e) {
        erro(mensagemDe(e));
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
        erro(mensagemDe(e));
    }
    return 1;
}
