#pragma once

#include "platform/db/Session.h"

#include <exception>
#include <memory>

class TF_Erro;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TDataModule_Library;
namespace ui {
class Application;
}

// The module-wide objects and what the library does with them when it loads,
// at each export and when it unloads. The exports drive the one instance;
// tools and tests drive it the same way, start-up included.
class Module {
public:
    // The one instance of the process, made on first use.
    static Module& instance();
    // Frees the instance itself, once unload() has run: the library's unload
    // hook does, so a library loaded and unloaded again leaves nothing behind.
    static void releaseInstance() noexcept;

    // Load-time start-up: the application object (and a QApplication when the
    // process has none), then F_PesquisaGlobal, F_PesquisaGlobal2, F_Erro and
    // DataModule_Library, hidden, then the short date format "dd/mm/yyyy".
    // Raises core::Error when the objects already exist.
    void startUp();

    // The library's load hook: start-up, with a failure kept instead of raised
    // (nothing can stop a loading), and raised by requireStarted(), which every
    // export but LibExit calls first.
    void libraryLoaded() noexcept;
    void requireStarted() const;
    // The unload hook: unload(), with nothing let out.
    void libraryUnloaded() noexcept;

    // The exports.
    void DBSync(db::Session::Handle handle);
    void executa_rel_nota_entrada(bool modal);
    // Releases the four objects in start-up order, each reference cleared
    // first; a second call releases nothing.
    void LibExit();

    // What unloading the library does: whatever LibExit left, then the
    // application object with every window it still owns (modeless report
    // dialogs among them).
    void unload();

    ui::Application* application() const { return m_application.get(); }

    // Allowed difference between the server's clock and the workstation's
    // before a modal report is refused, in milliseconds (0.125 day).
    static constexpr qint64 clockToleranceMs = 3 * 60 * 60 * 1000;

    TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
    TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
    TF_Erro* F_Erro = nullptr;
    TDataModule_Library* DataModule_Library = nullptr;

private:
    Module() = default;
    ~Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    ui::Application& ensureApplication();

    std::unique_ptr<ui::Application> m_application;
    std::exception_ptr m_startUpError;
};
