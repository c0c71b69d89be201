#pragma once

// Symbols of the shared access layer (core + db) that the host, the module and
// the tools reach across library boundaries, error classes above all: their type
// information must be one and the same on both sides of a throw.
#if defined(_WIN32)
#  if defined(KORVA_BUILDING_DB)
#    define KORVA_EXPORT __declspec(dllexport)
#  else
#    define KORVA_EXPORT __declspec(dllimport)
#  endif
#else
#  define KORVA_EXPORT __attribute__((visibility("default")))
#endif
