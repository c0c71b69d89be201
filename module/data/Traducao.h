#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace notas {

// The translation context of the module's own texts: window texts and messages. The language dispatcher translates windows
// under it; texts composed while a window is open go through tr().
inline constexpr const char* kContextoTraducao = "notaentrada";
// The layouts' fixed texts have a context of their own: printed columns are
// narrow, so they may take shorter words than the windows.
inline constexpr const char* kContextoRelatorios = "notaentrada_relatorios";

inline QString tr(const char* texto)
{
    return QCoreApplication::translate(kContextoTraducao, texto);
}

} // namespace notas
