#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of korva-notas.
struct OpcoesNotas {
    enum class Saida { Pdf, Arquivo, Json, Planilha };

    QString db;                        // --db DIR, the server read (not given: the demo database)
    std::optional<qint64> empresa;     // --empresa N
    std::optional<QString> fornecedor; // --fornecedor CODIGO, its digits as typed into the field
    std::optional<qint64> nota;        // --nota N
    std::optional<QDate> inicial;      // --inicial dd/mm/aaaa
    std::optional<QDate> final_;       // --final dd/mm/aaaa
    std::optional<QStringList> categorias; // --categorias 3,7: one memo line each
    std::optional<QStringList> empenhos;   // --empenhos 12,15
    int tipo = 1;                      // --tipo notas (0) | itens (1)
    std::optional<int> agrupamento;    // --agrupamento data (0) | fornecedor (1) | nota (2)
    bool vencimentos = false;          // --vencimentos
    bool patrimonio = false;           // --patrimonio
    QString arquivo;                   // --arquivo ENTRADA.raf: convert an archive
    QString saida;                     // --saida ARQUIVO
    Saida tipoSaida = Saida::Pdf;
    int idioma = 1;                    // --idioma 1 (Portuguese) | 2 (Spanish) | 3 (English)
    bool ajuda = false;                // --help / -h

    // Where the report goes: a file (korva-notas), or the preview window,
    // whose picture --saida names (a .png; no --arquivo).
    enum class Destino { Arquivo, Visualizacao };

    // The arguments after the program's name; nothing, with the reason in
    // `erro`, when they are not a valid command line.
    static std::optional<OpcoesNotas> analisa(const QStringList& argumentos, QString& erro,
                                              Destino destino = Destino::Arquivo);
    static QString uso();
};
