#include "OpcoesNotas.h"

#include <QRegularExpression>

namespace {

std::optional<qint64> inteiro(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!forma.match(texto).hasMatch())
        return std::nullopt;
    return texto.toLongLong();
}

std::optional<QDate> data(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{2}/[0-9]{2}/[0-9]{4}$"));
    if (!forma.match(texto).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

QString OpcoesNotas::uso()
{
    return QStringLiteral(
        "uso: korva-notas [--db PASTA] [--empresa N] [--fornecedor CODIGO] [--nota N]\n"
        "                 [--inicial dd/mm/aaaa] [--final dd/mm/aaaa] [--categorias 3,7] [--empenhos 12,15]\n"
        "                 [--tipo notas|itens] [--agrupamento data|fornecedor|nota]\n"
        "                 [--vencimentos] [--patrimonio] [--idioma 1|2|3] --saida ARQUIVO\n"
        "     korva-notas --arquivo ENTRADA.raf --saida SAIDA.pdf|.json\n"
        "O final do nome da saída escolhe o formato: .pdf (PDF), .raf (arquivo do relatório), .json\n"
        "(as páginas geradas) ou .xlsx (as linhas do relatório numa planilha).\n"
        "--idioma: 1 português (padrão), 2 espanhol, 3 inglês.\n"
        "Sem --db vale $NOTAS_DEMO_DB ou o banco de demonstração demo/db.\n"
        "Saída 0: relatório gravado; 1: filtro recusado pelo relatório ou erro do banco; 2: uso incorreto.\n");
}

std::optional<OpcoesNotas> OpcoesNotas::analisa(const QStringList& argumentos, QString& erro)
{
    OpcoesNotas o;
    bool filtros = false;
    bool idiomaDado = false;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString& nome = argumentos.at(i);
        auto valor = [&](QString& out) {
            if (i + 1 >= argumentos.size()) {
                erro = QStringLiteral("falta o valor de %1").arg(nome);
                return false;
            }
            out = argumentos.at(++i);
            return true;
        };
        QString v;
        if (nome == QLatin1String("--help") || nome == QLatin1String("-h")) {
            o.ajuda = true;
        } else if (nome == QLatin1String("--vencimentos")) {
            o.vencimentos = true;
            filtros = true;
        } else if (nome == QLatin1String("--patrimonio")) {
            o.patrimonio = true;
            filtros = true;
        } else if (nome == QLatin1String("--db")) {
            if (!valor(o.db))
                return std::nullopt;
        } else if (nome == QLatin1String("--saida")) {
            if (!valor(o.saida))
                return std::nullopt;
        } else if (nome == QLatin1String("--arquivo")) {
            if (!valor(o.arquivo))
                return std::nullopt;
        } else if (nome == QLatin1String("--empresa") || nome == QLatin1String("--nota")) {
            if (!valor(v))
                return std::nullopt;
            const auto n = inteiro(v);
            if (!n) {
                erro = QStringLiteral("%1 pede um número inteiro, não '%2'").arg(nome, v);
                return std::nullopt;
            }
            (nome == QLatin1String("--empresa") ? o.empresa : o.nota) = *n;
            filtros = true;
        } else if (nome == QLatin1String("--fornecedor")) {
            if (!valor(v))
                return std::nullopt;
            o.fornecedor = v;
            filtros = true;
        } else if (nome == QLatin1String("--inicial") || nome == QLatin1String("--final")) {
            if (!valor(v))
                return std::nullopt;
            const auto d = data(v);
            if (!d) {
                erro = QStringLiteral("%1 pede uma data dd/mm/aaaa, não '%2'").arg(nome, v);
                return std::nullopt;
            }
            (nome == QLatin1String("--inicial") ? o.inicial : o.final_) = *d;
            filtros = true;
        } else if (nome == QLatin1String("--categorias") || nome == QLatin1String("--empenhos")) {
            if (!valor(v))
                return std::nullopt;
            // Each item becomes one line of the memo, as typed; the dialog
            // itself refuses what is not a whole number.
            const QStringList linhas = v.isEmpty() ? QStringList() : v.split(QLatin1Char(','));
            (nome == QLatin1String("--categorias") ? o.categorias : o.empenhos) = linhas;
            filtros = true;
        } else if (nome == QLatin1String("--idioma")) {
            if (!valor(v))
                return std::nullopt;
            const auto n = inteiro(v);
            if (!n || *n < 1 || *n > 3) {
                erro = QStringLiteral("--idioma vale 1 (português), 2 (espanhol) ou 3 (inglês), não '%1'").arg(v);
                return std::nullopt;
            }
            o.idioma = int(*n);
            idiomaDado = true;
        } else if (nome == QLatin1String("--tipo")) {
            if (!valor(v))
                return std::nullopt;
            if (v == QLatin1String("notas"))
                o.tipo = 0;
            else if (v == QLatin1String("itens"))
                o.tipo = 1;
            else {
                erro = QStringLiteral("--tipo vale notas ou itens, não '%1'").arg(v);
                return std::nullopt;
            }
            filtros = true;
        } else if (nome == QLatin1String("--agrupamento")) {
            if (!valor(v))
                return std::nullopt;
            const QStringList nomes = {QStringLiteral("data"), QStringLiteral("fornecedor"), QStringLiteral("nota")};
            if (!nomes.contains(v)) {
                erro = QStringLiteral("--agrupamento vale data, fornecedor ou nota, não '%1'").arg(v);
                return std::nullopt;
            }
            o.agrupamento = int(nomes.indexOf(v));
            filtros = true;
        } else {
            erro = QStringLiteral("opção desconhecida: %1").arg(nome);
            return std::nullopt;
        }
    }
    if (o.ajuda)
        return o;
    if (o.saida.isEmpty()) {
        erro = QStringLiteral("falta --saida ARQUIVO");
        return std::nullopt;
    }
    const QString fim = o.saida.section(QLatin1Char('.'), -1).toLower();
    const QStringList fins = {QStringLiteral("pdf"), QStringLiteral("raf"), QStringLiteral("json"), QStringLiteral("xlsx")};
    if (!o.saida.contains(QLatin1Char('.')) || !fins.contains(fim)) {
        erro = QStringLiteral("o nome da saída termina em .pdf, .raf, .json ou .xlsx: %1").arg(o.saida);
        return std::nullopt;
    }
    const Saida tipos[] = {Saida::Pdf, Saida::Arquivo, Saida::Json, Saida::Planilha};
    o.tipoSaida = tipos[fins.indexOf(fim)];
    if (!o.arquivo.isEmpty()) {
        if (filtros || idiomaDado || !o.db.isEmpty()) {
            erro = QStringLiteral("--arquivo converte um arquivo já gerado e não aceita filtros, --idioma nem --db");
            return std::nullopt;
        }
        if (o.tipoSaida == Saida::Arquivo || o.tipoSaida == Saida::Planilha) {
            erro = QStringLiteral("--arquivo converte para .pdf ou .json");
            return std::nullopt;
        }
        return o;
    }
    // The dialog leaves these controls disabled for the other kind of report.
    if (o.tipo == 1 && o.agrupamento) {
        erro = QStringLiteral("--agrupamento vale só com --tipo notas");
        return std::nullopt;
    }
    if (o.tipo == 0 && (o.vencimentos || o.patrimonio)) {
        erro = QStringLiteral("--vencimentos e --patrimonio valem só com --tipo itens");
        return std::nullopt;
    }
    return o;
}
