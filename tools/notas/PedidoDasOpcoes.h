#pragma once

#include "OpcoesNotas.h"

#include "module/invoices/RequisicaoNotas.h"

#include <QString>
#include <functional>

// The report request the options make, with the lists stored and the
// supplier looked up as the dialog does when the user leaves those fields;
// `aviso` is told what the dialog would warn about (an unknown supplier).
PedidoNotas pedidoDasOpcoes(const OpcoesNotas& opcoes, const std::function<void(const QString&)>& aviso);
