#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <cstdio>

// The progress of a long report on standard error. On a terminal: one line
// redrawn in place, a moving bar with the pages and rows made and their rate
// per second. Otherwise (a log, a pipe): a plain line every second, as
// "1200 páginas geradas..." or "5000 linhas gravadas...".
class BarraProgresso {
public:
    explicit BarraProgresso(std::FILE* saida = stderr);
    BarraProgresso(const BarraProgresso&) = delete;
    BarraProgresso& operator=(const BarraProgresso&) = delete;
    ~BarraProgresso();

    // Told as the work goes; rows, when known, with the pages.
    void paginas(int paginas, qint64 linhas = -1);
    void linhas(qint64 linhas);
    // Ends the bar's line (on a terminal).
    void termina();

    bool ehTerminal() const { return m_terminal; }

private:
    void desenha();

    std::FILE* m_saida;
    bool m_terminal;
    QElapsedTimer m_relogio;
    qint64 m_ultimo = -1;
    int m_paginas = -1;
    qint64 m_linhas = -1;
    int m_passo = 0;
    bool m_desenhou = false;
};
