#pragma once

#include "OpcoesNotas.h"

#include <QString>

// The incoming-invoices report without a screen: the module started and
// handed the connection as the host does, the report request made from the
// options (lists stored and the supplier looked up as the dialog does when
// those fields are left), opened by the module's request class and printed
// to a file.
//
// Returns the process's exit code: 0 when the file was written, 1 when the
// report refused the filters or an error stopped the run (its message on
// standard error).
int geraRelatorio(const OpcoesNotas& opcoes, const QString& pastaDoPrograma);

class HostSession;
// The same over a session already open (a workstation that prints one
// report after another on its one log-in).
int geraRelatorioNaSessao(const OpcoesNotas& opcoes, HostSession& sessao);

// korva-notas --arquivo: an archive written earlier, turned into PDF or JSON.
int converteArquivo(const OpcoesNotas& opcoes);
