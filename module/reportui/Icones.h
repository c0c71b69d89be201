#pragma once

#include <QIcon>

namespace notas::icones {

// The module's button pictures, drawn in code so they stay crisp at any scale
// and carry no image files of their own.
QIcon sair();
QIcon visualiza();
QIcon imprime();
QIcon primeira();
QIcon anterior();
QIcon proxima();
QIcon ultima();
QIcon ok();
QIcon cancela();
QIcon pesquisa();
QIcon marcadores();

} // namespace notas::icones
