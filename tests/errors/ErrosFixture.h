#pragma once

#include "ServerModuleFixture.h"

#include "module/data/TDataModule_Library.h"
#include "module/errors/TF_Erro.h"
#include "module/errors/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/core/Errors.h"
#include "platform/db/drivers/SqliteDriver.h"
#include "platform/server/Testing.h"
#include "platform/ui/Application.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <sqlite3.h>

// The module started and handed the host's connection over, so F_Erro is the
// handler of unhandled errors; modal windows are driven by one driver per test.
class ErrosTest : public ServerModuleTest {
protected:
    void SetUp() override
    {
        ServerModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        antesDaEntrega();
        handOver();
        QGuiApplication::clipboard()->clear();
    }

    // Session rows the host writes before DBSync.
    virtual void antesDaEntrega() {}

    TF_Erro& erro() { return *module().F_Erro; }
    db::Database& base() { return module().DataModule_Library->Database1; }

    // Raises the error inside a handler run by the module's application guard,
    // as every handler of a module window is.
    template <class E>
    void levanta(const E& e)
    {
        module().application()->guard([&] { throw e; });
    }
    void levanta(const QString& mensagem) { levanta(core::Error(mensagem)); }

    // What the error window showed while it was up.
    struct Exibicao {
        bool exibida = false;
        QStringList linhas;  // the memo's lines
        QString tecnica;     // sMensagemTecnica
        QString copia;       // the clipboard after "Copiar informações técnicas"
    };

    static QStringList linhasDoMemo(const TF_Erro& janela)
    {
        QStringList linhas;
        for (QTextBlock b = janela.Memo1->document()->begin(); b.isValid(); b = b.next())
            linhas << b.text();
        return linhas;
    }

    // The modal driver remembers a window it has handled until it sees it
    // hidden, which it only looks at while some modal window is up; F_Erro
    // lives on between errors, so show it a window to close before F_Erro
    // comes up again in the same test.
    void esqueceJanelasFechadas()
    {
        m_modal.whenModal([](QWidget* w) { testsupport::closeModal(w); });
        QDialog vazia(module().application()->mainWindow());
        vazia.exec();
    }

    // Schedules reading the error window and closing it with OK.
    void aoExibirErro(Exibicao& e)
    {
        if (m_erroExibido)
            esqueceJanelasFechadas();
        m_erroExibido = true;
        m_modal.whenModal([&e](QWidget* w) {
            auto* janela = qobject_cast<TF_Erro*>(w);
            ASSERT_NE(janela, nullptr) << testsupport::describe(w).toStdString();
            e.exibida = true;
            e.linhas = linhasDoMemo(*janela);
            e.tecnica = janela->sMensagemTecnica;
            QGuiApplication::clipboard()->setText(QStringLiteral("o que havia antes"));
            janela->Copiarinformaestcnicas1->trigger();
            e.copia = QGuiApplication::clipboard()->text();
            testsupport::clickButton(w, QStringLiteral("OK"));
        });
    }

    Exibicao exibe(const std::function<void()>& acao)
    {
        Exibicao e;
        aoExibirErro(e);
        acao();
        return e;
    }

    static QString copiaEsperada(const QString& exibida, const QString& tecnica)
    {
        return QStringLiteral("****** Mensagem Exibida ******\r\n") + exibida + QStringLiteral("\r\n\r\n")
               + QStringLiteral("****** Mensagem Técnica ******\r\n") + tecnica + QStringLiteral("\r\n");
    }

    // Lets windows released "once the current event has been handled" go.
    static void processaLiberacoes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int janelasDeInconsistencia() const
    {
        return int(Module::instance().application()->mainWindow()->findChildren<TF_ProcessarContabilizacaoInconsistencia*>().size());
    }

    testsupport::ModalDriver m_modal;
    bool m_erroExibido = false;
};

// Records the statements SQLite runs on a connection, to count how often a
// server routine was called.
class RastreioSql {
public:
    explicit RastreioSql(db::Connection& conexao) : m_db(db::sqliteHandle(conexao))
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &RastreioSql::anota, this);
    }
    ~RastreioSql() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    RastreioSql(const RastreioSql&) = delete;
    RastreioSql& operator=(const RastreioSql&) = delete;

    int conta(const QString& trecho) const
    {
        int n = 0;
        for (const QString& t : m_textos)
            n += int(t.count(trecho, Qt::CaseInsensitive));
        return n;
    }

private:
    static int anota(unsigned, void* contexto, void*, void* texto)
    {
        const char* sql = static_cast<const char*>(texto);
        if (sql && !(sql[0] == '-' && sql[1] == '-'))
            static_cast<RastreioSql*>(contexto)->m_textos << QString::fromUtf8(sql);
        return 0;
    }

    sqlite3* m_db;
    QStringList m_textos;
};
