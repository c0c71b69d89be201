// The library's only entry points, and its load and unload hooks. Nothing here
// catches an error: a failure inside an export reaches the host as the C++
// exception it is (core::Error, core::DatabaseError ...), whose classes live in
// the shared access layer that host and module both load.
//
// The load hook runs before the dynamic initializers of the module's other
// files (the linker puts this file first), so start-up code must not rely on
// namespace-scope objects with dynamic initialization.

#include "module/library/Module.h"

#include <cstdint>

#define NOTAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void libraryLoaded()
{
    Module::instance().libraryLoaded();
}

__attribute__((destructor)) void libraryUnloaded()
{
    Module::instance().libraryUnloaded();
    Module::releaseInstance();
}

} // namespace

// The first and third words are not read; the second is the host's handle of
// its open connection in the access layer's default session.
NOTAS_EXPORT void DBSync(std::uintptr_t, std::uintptr_t handle, std::uintptr_t)
{
    Module::instance().requireStarted();
    Module::instance().DBSync(handle);
}

// The first word is not read; a non-zero flag asks for a modal report dialog.
NOTAS_EXPORT void executa_rel_nota_entrada(std::uintptr_t, std::uint8_t modal)
{
    Module::instance().requireStarted();
    Module::instance().executa_rel_nota_entrada(modal != 0);
}

NOTAS_EXPORT void LibExit()
{
    Module::instance().LibExit();
}
