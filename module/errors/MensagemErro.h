#pragma once

#include <QString>
#include <QStringList>
#include <exception>

// What an error says to the user, without a window: the error window shows
// these texts, and the programs that run the report without a screen print
// them.
namespace mensagem_erro {

// The text of an error as the user may read it.
QString texto(const std::exception& error);

// The text with every password the module knows of (the log-in password of
// "Data_Base" and the passwords of the deployment settings) masked, letter
// case ignored, so no window, clipboard or server call ever repeats one.
QString ocultaSenhas(QString texto);

// The server's readable message for a text; the text itself when the
// statement fails (the connection may be the very thing that is gone).
QString legivel(const QString& mensagem);

// The passwords ocultaSenhas masks, longest first.
QStringList senhasConhecidas();

} // namespace mensagem_erro
