#pragma once

#include <QLibrary>
#include <QString>
#include <cstdint>

// The module library, loaded at run time, and its three exports. The host
// knows nothing of the module but these three signatures.
class ModuleLibrary {
public:
    using DBSyncFn = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
    using ExecutaFn = void (*)(std::uintptr_t, std::uint8_t);
    using LibExitFn = void (*)();

    explicit ModuleLibrary(const QString& path) : m_library(path) {}
    ~ModuleLibrary() { unload(); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the library (its start-up runs now) and resolves the exports;
    // false with the reason in errorString() when either fails.
    bool load();
    bool loaded() const { return m_library.isLoaded(); }
    // Unloads the library; its windows go with it.
    bool unload();
    QString errorString() const { return m_error; }
    QString fileName() const { return m_library.fileName(); }

    // The exports; each lets the module's errors through to the caller.
    void DBSync(std::uintptr_t handle) const { m_dbSync(0, handle, 0); }
    void executa_rel_nota_entrada(bool modal) const { m_executa(0, modal ? 1 : 0); }
    void LibExit() const { m_libExit(); }

private:
    QLibrary m_library;
    QString m_error;
    DBSyncFn m_dbSync = nullptr;
    ExecutaFn m_executa = nullptr;
    LibExitFn m_libExit = nullptr;
};
