#include "module/library/Module.h"

#include "module/data/Traducao.h"
#include "module/data/TDataModule_Library.h"
#include "module/data/U_KORVA.h"
#include "module/errors/TF_Erro.h"
#include "module/invoices/TF_Relatorio_Nota_Entrada.h"
#include "module/lookup/TF_PesquisaGlobal.h"
#include "module/lookup/TF_PesquisaGlobal2.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <cmath>

namespace {
// Created on first use; released only by the library's unload hook, after
// unload() has released every window (none may outlive the QApplication).
Module* s_instance = nullptr;
} // namespace

Module& Module::instance()
{
    if (!s_instance)
        s_instance = new Module;
    return *s_instance;
}

void Module::releaseInstance() noexcept
{
    delete s_instance;
    s_instance = nullptr;
}

ui::Application& Module::ensureApplication()
{
    if (!m_application)
        m_application = std::make_unique<ui::Application>();
    return *m_application;
}

void Module::startUp()
{
    if (F_PesquisaGlobal || F_PesquisaGlobal2 || F_Erro || DataModule_Library)
        throw core::Error(notas::tr("O módulo já foi iniciado."));
    ui::Application& app = ensureApplication();
    // Our grid and edit controls need no start-up call of their own.
    F_PesquisaGlobal = app.adopt(new TF_PesquisaGlobal());
    F_PesquisaGlobal2 = app.adopt(new TF_PesquisaGlobal2());
    F_Erro = app.adopt(new TF_Erro());
    DataModule_Library = app.adopt(new TDataModule_Library());
    core::moduleSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void Module::libraryLoaded() noexcept
{
    try {
        startUp();
    } catch (...) {
        m_startUpError = std::current_exception();
    }
}

void Module::requireStarted() const
{
    if (m_startUpError)
        std::rethrow_exception(m_startUpError);
}

void Module::libraryUnloaded() noexcept
{
    try {
        unload();
    } catch (...) {
    }
}

void Module::DBSync(db::Session::Handle handle)
{
    ui::Application& app = ensureApplication();
    if (!F_Erro || !DataModule_Library)
        throw core::Error(notas::tr("O módulo não está iniciado."));
    QPointer<TF_Erro> erro = F_Erro;
    app.setErrorHandler([erro](const std::exception& e) {
        if (!erro)
            throw core::Error(TF_Erro::messageOf(e));
        erro->Translate(nullptr, e);
    });
    DataModule_Library->DBSync(handle);
}

void Module::executa_rel_nota_entrada(bool modal)
{
    ui::Application& app = ensureApplication();
    auto* dialog = app.adopt(new TF_Relatorio_Nota_Entrada());
    if (!modal) {
        // Closing only hides it; it lives as long as the application object.
        dialog->show();
        return;
    }
    std::unique_ptr<TF_Relatorio_Nota_Entrada> release(dialog);
    const core::DateTime servidor = DataHoraServidor();
    const core::DateTime local = core::DateTime::now();
    // Compared in whole milliseconds, the clock's own resolution, so that a
    // difference of exactly 0.125 day is not lost to rounding of the fractions.
    const qint64 diferenca = std::llround((servidor.days() - local.days()) * 86400000.0);
    if (diferenca > clockToleranceMs || diferenca < -clockToleranceMs) {
        ui::showMessage(notas::tr("Data/hora do servidor é muito diferente do computador local."),
                        QMessageBox::Warning);
        return;
    }
    dialog->exec();
}

void Module::LibExit()
{
    ui::Application::release(F_PesquisaGlobal);
    ui::Application::release(F_PesquisaGlobal2);
    // The installed handler names the error window too.
    if (m_application && F_Erro)
        m_application->clearErrorHandler();
    ui::Application::release(F_Erro);
    ui::Application::release(DataModule_Library);
}

void Module::unload()
{
    LibExit();
    m_application.reset();
}
