#pragma once

#include <QString>
#include <QStringList>
#include <exception>

// What an error says to the user, without a window: the error window shows
// these texts, and the programs that run the report without a screen print
// them. They are shown as they are: no statement but the role's carries a
// secret, and that one never puts it into an error (db::setRole), nor does
// the log-in (db::Session::connect).
namespace mensagem_erro {

// The text of an error as the user may read it.
QString texto(const std::exception& error);

// The server's readable message for a text; the text itself when the
// statement fails (the connection may be the very thing that is gone).
QString legivel(const QString& mensagem);

} // namespace mensagem_erro
