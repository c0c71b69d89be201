#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace notas {

// The translation context of the module's own texts: window texts, messages
// and the layouts' fixed texts. The language dispatcher translates windows
// under it; texts composed while a window is open go through tr().
inline constexpr const char* kContextoTraducao = "notaentrada";

inline QString tr(const char* texto)
{
    return QCoreApplication::translate(kContextoTraducao, texto);
}

} // namespace notas
