#pragma once

#include "module/lookup/ClausulaPesquisa.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QLineEdit;
class QRadioButton;
class QWidget;

// The search row of the lookups with predicates, in a framed panel: the field,
// the operator and the word on one line, the word box taking the room the
// lists leave (never less than palavraMinima); the letter case below, where
// the window adds its own buttons. On one line they would not fit the
// windows' stored widths. The widgets belong to the panel, which belongs to
// the window it was built in.
struct PainelPesquisa {
    static constexpr int palavraMinima = 100;

    QFrame* painel = nullptr;
    QHBoxLayout* linha = nullptr; // the letter case's line; the window adds its buttons after it
    QComboBox* campos = nullptr;
    QComboBox* operadores = nullptr;
    QLineEdit* palavra = nullptr;
    QRadioButton* maiusculas = nullptr;
    QRadioButton* minusculas = nullptr;
    QRadioButton* identico = nullptr;

    static PainelPesquisa monta(QWidget* janela, const QStringList& listaOperadores);

    // Points a lookup's public widget names at this row's widgets.
    template <class Janela>
    void expoe(Janela& janela) const
    {
        janela.Panel1 = painel;
        janela.ComboBox1 = campos;
        janela.ComboBox2 = operadores;
        janela.Word_Search = palavra;
        janela.RadioMaiuscula = maiusculas;
        janela.RadioMinuscula = minusculas;
        janela.RadioIdentico = identico;
    }

    // The fields to search, each keeping its name as data: the text shown may
    // be translated.
    void preencheCampos(const QStringList& nomes) const;
    CasoPesquisa caso() const;
    // The condition line for what the row holds; the operator is taken by
    // position, as its text may be translated too.
    QString condicao(const QStringList& listaOperadores) const;
};
