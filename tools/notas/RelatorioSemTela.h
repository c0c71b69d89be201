#pragma once

#include "OpcoesNotas.h"

#include <QString>

// The incoming-invoices report without a screen: the real report dialog,
// created hidden over the database opened as the host opens it, filled from
// the options through its own handlers and printed to a file through its
// Print path. Message boxes and the error window are read and closed at once,
// never waited on.
//
// Returns the process's exit code: 0 when the file was written, 1 when the
// dialog refused the filters or an error stopped the run (its message on
// standard error).
int geraRelatorio(const OpcoesNotas& opcoes, const QString& pastaDoPrograma);

// korva-notas --arquivo: an archive written earlier, turned into PDF or JSON.
int converteArquivo(const OpcoesNotas& opcoes);
