/*
 * Counts come in through paginas() and linhas(), and both go on to desenha(), which decides by the
 * clock whether anything is written. The clock starts in the constructor and serves both the
 * throttling and the average rates. termina() closes the terminal line, and the destructor calls
 * it for runs that end early.
 */
#include "BarraProgresso.h"

#include <QByteArray>
#include <QLocale>
#include <unistd.h>

namespace {

constexpr int kLargura = 20;       // cells of the bar
constexpr qint64 kRedesenhoMs = 100; // a terminal is redrawn ten times a second
constexpr qint64 kLinhaMs = 1000;    // a log gets a line a second

QString numero(qint64 n)
{
    // Thousands marked as the module writes numbers: 1.234.
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(n);
}

} // namespace

BarraProgresso::BarraProgresso(std::FILE* saida) : m_saida(saida), m_terminal(isatty(fileno(saida)) == 1)
{
    m_relogio.start();
}

BarraProgresso::~BarraProgresso()
{
    termina();
}

void BarraProgresso::paginas(int paginas, qint64 linhas)
{
    m_paginas = paginas;
    if (linhas >= 0)
        m_linhas = linhas;
    desenha();
}

void BarraProgresso::linhas(qint64 linhas)
{
    m_linhas = linhas;
    desenha();
}

void BarraProgresso::desenha()
{
    const qint64 agora = m_relogio.elapsed();
    if (!m_terminal) {
        // m_ultimo starts at -1 and is raised to 0 here, so the first log line waits a full second
        // and a shorter run logs nothing.
        if (agora - std::max<qint64>(m_ultimo, 0) < kLinhaMs)
            return;
        m_ultimo = agora;
        const QString texto = m_paginas >= 0 ? QStringLiteral("%1 páginas geradas...").arg(m_paginas)
                                             : QStringLiteral("%1 linhas gravadas...").arg(m_linhas);
        std::fprintf(m_saida, "korva-notas: %s\n", texto.toUtf8().constData());
        std::fflush(m_saida);
        return;
    }
    if (m_ultimo >= 0 && agora - m_ultimo < kRedesenhoMs)
        return;
    m_ultimo = agora;
    // No total is known in one pass: a block that runs to and fro.
    const int volta = 2 * (kLargura - 3);
    // With 20 cells and a block of 3, volta is 34: steps 0 to 17 go right from 0 to 17, step 18 is
    // back at 16 and step 34 at 0.
    const int pos = volta > 0 ? (m_passo % volta < kLargura - 3 ? m_passo % volta : volta - m_passo % volta) : 0;
    ++m_passo;
    QString barra(kLargura, QLatin1Char(' '));
    barra.replace(pos, 3, QStringLiteral("<=>"));
    // The floor keeps an update in the first millisecond from dividing by zero.
    const double segundos = std::max(0.001, agora / 1000.0);
    QStringList partes;
    if (m_paginas >= 0)
        partes << QStringLiteral("%1 páginas (%2/s)").arg(numero(m_paginas), numero(qint64(m_paginas / segundos)));
    if (m_linhas >= 0)
        partes << QStringLiteral("%1 linhas (%2/s)").arg(numero(m_linhas), numero(qint64(m_linhas / segundos)));
    // \r returns to the first column and ESC[K clears what a longer earlier line left.
    const QString texto = QStringLiteral("\rkorva-notas: [%1] %2\x1b[K").arg(barra, partes.join(QStringLiteral(", ")));
    std::fputs(texto.toUtf8().constData(), m_saida);
    std::fflush(m_saida);
    m_desenhou = true;
}

void BarraProgresso::termina()
{
    if (m_terminal && m_desenhou) {
        std::fputs("\n", m_saida);
        std::fflush(m_saida);
        // Cleared so that the destructor, after an explicit call, adds no second line break.
        m_desenhou = false;
    }
}
