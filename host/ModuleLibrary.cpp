/*
 * Loads the module's shared library, finds its three exports and lets go of them again; a library
 * that lacks one of them is not kept.
 */
#include "host/ModuleLibrary.h"

bool ModuleLibrary::load()
{
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    m_dbSync = reinterpret_cast<DBSyncFn>(m_library.resolve("DBSync"));
    m_executa = reinterpret_cast<ExecutaFn>(m_library.resolve("executa_rel_nota_entrada"));
    m_libExit = reinterpret_cast<LibExitFn>(m_library.resolve("LibExit"));
    if (!m_dbSync || !m_executa || !m_libExit) {
        m_error = QStringLiteral("%1 lacks one of DBSync, executa_rel_nota_entrada, LibExit").arg(m_library.fileName());
        unload();
        return false;
    }
    return true;
}

bool ModuleLibrary::unload()
{
    // The addresses point into the library, so they are dropped before it goes; no export may be
    // called until load succeeds again.
    m_dbSync = nullptr;
    m_executa = nullptr;
    m_libExit = nullptr;
    if (!m_library.isLoaded())
        return true;
    if (!m_library.unload()) {
        m_error = m_library.errorString();
        return false;
    }
    return true;
}
