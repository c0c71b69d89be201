/*
 * Turns the program's arguments into an OpcoesNotas, or into one message that says why they are
 * refused. core::CommandLine splits the arguments first; then the values are checked and converted
 * one by one, and last come the rules between options, which need the values settled before. The
 * first fault ends the work, so a caller gets a complete set of options or none.
 */
#include "OpcoesNotas.h"

#include "platform/core/CommandLine.h"

#include <QRegularExpression>

namespace {

// The largest code each column holds (NUMBER(6) and NUMBER(10)).
constexpr qint64 kMaxCodigo6 = 999999;
constexpr qint64 kMaxCodigo10 = 9999999999LL;

// A code as the column stores it: digits only (no sign, blank, exponent or
// decimal point), from 1 to the column's largest.
std::optional<qint64> codigo(const QString& texto, qint64 maximo)
{
    return core::CommandLine::wholeNumber(texto, 1, maximo);
}

QString codigoInvalido(const QString& opcao, const QString& valor, qint64 maximo)
{
    return QStringLiteral("%1: '%2' não é um código válido (só algarismos, de 1 a %3)").arg(opcao, valor).arg(maximo);
}

std::optional<QDate> data(const QString& texto)
{
    // The pattern fixes the shape and QDate then checks the calendar: 31/02/2026 passes the first
    // test and fails the second.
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
    // The limits, endings and language numbers written here repeat the constants and tables used
    // by analisa(), and the exit codes repeat what the program returns. Nothing ties them
    // together, so a change there needs one here.
    return QStringLiteral(
        "uso: korva-notas [--db PASTA|ARQUIVO] [--empresa N] [--fornecedor CODIGO] [--nota N]\n"
        "                 [--inicial dd/mm/aaaa] [--final dd/mm/aaaa] [--categorias 3,7] [--empenhos 12,15]\n"
        "                 [--tipo notas|itens] [--agrupamento data|fornecedor|nota]\n"
        "                 [--vencimentos] [--patrimonio] [--idioma 1|2|3] --saida ARQUIVO\n"
        "     korva-notas --arquivo ENTRADA.raf --saida SAIDA.pdf|.json\n"
        "O final do nome da saída escolhe o formato: .pdf (PDF), .raf (arquivo do relatório), .json\n"
        "(as páginas geradas) ou .xlsx (as linhas do relatório numa planilha).\n"
        "--idioma: 1 português (padrão), 2 espanhol, 3 inglês.\n"
        "Códigos (--empresa, --fornecedor, --nota, --categorias, --empenhos) só com algarismos, de 1 até o\n"
        "maior que a coluna guarda (empresa e categoria 999999; fornecedor, nota e empenho 9999999999).\n"
        "--db PASTA é o banco lido; as configurações de implantação dão só o usuário e as senhas.\n"
        "--db ARQUIVO: as configurações de uma estação (korva-server user add), que dizem também o servidor.\n"
        "Sem --db vale $NOTAS_DEMO_DB ou o banco de demonstração demo/db.\n"
        "Saída 0: relatório gravado; 1: filtro recusado pelo relatório ou erro do banco ou do arquivo;\n"
        "2: uso incorreto.\n");
}

// When several things are wrong, the order of the checks decides which one is reported: parsing,
// then single values, then --saida, then the combinations.
std::optional<OpcoesNotas> OpcoesNotas::analisa(const QStringList& argumentos, QString& erro, Destino destino)
{
    // The value name is not only for show: a QCommandLineOption takes a value when that name is
    // not empty, and is a plain switch otherwise.
    auto comValor = [](const char* nome, const char* valor) {
        return QCommandLineOption(QString::fromLatin1(nome), QString(), QString::fromLatin1(valor));
    };
    const QCommandLineOption ajuda(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption vencimentos(QStringLiteral("vencimentos"));
    const QCommandLineOption patrimonio(QStringLiteral("patrimonio"));
    core::CommandLine parser({
        ajuda, vencimentos, patrimonio,
        comValor("db", "PASTA"), comValor("empresa", "N"), comValor("fornecedor", "CODIGO"), comValor("nota", "N"),
        comValor("inicial", "DATA"), comValor("final", "DATA"), comValor("categorias", "LISTA"),
        comValor("empenhos", "LISTA"), comValor("tipo", "TIPO"), comValor("agrupamento", "GRUPO"),
        comValor("idioma", "N"), comValor("arquivo", "ARQUIVO"), comValor("saida", "ARQUIVO"),
    });
    if (const auto falhou = parser.parse(argumentos)) {
        switch (falhou->fault) {
        case core::CommandLine::Fault::UnknownOption:
            erro = QStringLiteral("opção desconhecida: %1").arg(falhou->subject);
            break;
        case core::CommandLine::Fault::MissingValue:
            erro = QStringLiteral("falta o valor de %1").arg(falhou->subject);
            break;
        case core::CommandLine::Fault::StrayArgument:
            erro = QStringLiteral("argumento inesperado: '%1'").arg(falhou->subject);
            break;
        case core::CommandLine::Fault::Repeated:
            erro = QStringLiteral("a opção --%1 foi dada mais de uma vez").arg(falhou->subject);
            break;
        }
        return std::nullopt;
    }

    OpcoesNotas o;
    o.ajuda = parser.isSet(ajuda);
    // Help leaves before the checks below, so it needs no --saida; a line the parser refuses still
    // fails, even with --help in it.
    if (o.ajuda)
        return o;
    // Remembers that an option which filters or shapes the report was given, so that --arquivo can
    // refuse it. A new filter must set it too, or a conversion would silently ignore that filter.
    // --idioma and --db are tested by themselves.
    bool filtros = false;
    auto dado = [&](const char* nome) { return parser.isSet(QString::fromLatin1(nome)); };
    auto valor = [&](const char* nome) { return parser.value(QString::fromLatin1(nome)); };
    auto falha = [&](const QString& texto) {
        erro = texto;
        return std::nullopt;
    };

    o.vencimentos = parser.isSet(vencimentos);
    o.patrimonio = parser.isSet(patrimonio);
    filtros = o.vencimentos || o.patrimonio;
    // Later code takes an empty text to mean "not given": an empty --arquivo would start a report
    // instead of a conversion.
    if (const auto vazio = parser.givenEmpty({QStringLiteral("db"), QStringLiteral("arquivo"), QStringLiteral("saida")}))
        return falha(QStringLiteral("--%1 pede o nome de %2, não um texto vazio")
                         .arg(*vazio, *vazio == QLatin1String("db") ? QStringLiteral("uma pasta") : QStringLiteral("um arquivo")));
    o.db = valor("db");
    o.arquivo = valor("arquivo");
    o.saida = valor("saida");

    struct Codigo {
        const char* nome;
        qint64 maximo;
        std::optional<qint64>* destino;
    };
    std::optional<qint64> fornecedor;
    // Each row pairs an option with its column's limit and the place for the result. The supplier
    // is checked as a number like the others but kept as text, so it passes through a local first.
    const Codigo codigos[] = {
        {"empresa", kMaxCodigo6, &o.empresa},
        {"fornecedor", kMaxCodigo10, &fornecedor},
        {"nota", kMaxCodigo10, &o.nota},
    };
    for (const Codigo& c : codigos) {
        if (!dado(c.nome))
            continue;
        const QString v = valor(c.nome);
        *c.destino = codigo(v, c.maximo);
        if (!*c.destino)
            return falha(codigoInvalido(QStringLiteral("--") + QLatin1String(c.nome), v, c.maximo));
        filtros = true;
    }
    if (fornecedor)
        o.fornecedor = QString::number(*fornecedor);

    for (const char* nome : {"inicial", "final"}) {
        if (!dado(nome))
            continue;
        const auto d = data(valor(nome));
        if (!d)
            return falha(QStringLiteral("--%1 pede uma data dd/mm/aaaa, não '%2'").arg(QLatin1String(nome), valor(nome)));
        (qstrcmp(nome, "inicial") == 0 ? o.inicial : o.final_) = *d;
        filtros = true;
    }

    struct Lista {
        const char* nome;
        qint64 maximo;
        std::optional<QStringList>* destino;
    };
    const Lista listas[] = {{"categorias", kMaxCodigo6, &o.categorias}, {"empenhos", kMaxCodigo10, &o.empenhos}};
    for (const Lista& l : listas) {
        if (!dado(l.nome))
            continue;
        // One memo line per code; every item is a code.
        QStringList linhas;
        // split() keeps empty parts, so 3,,7 or a trailing comma gives an empty item, which
        // codigo() refuses, and one bad item refuses the whole list. Order and repeats are kept.
        for (const QString& item : valor(l.nome).split(QLatin1Char(','))) {
            const auto n = codigo(item, l.maximo);
            if (!n)
                return falha(codigoInvalido(QStringLiteral("--") + QLatin1String(l.nome), item, l.maximo)
                             + QStringLiteral(" em '%1'").arg(valor(l.nome)));
            linhas << QString::number(*n);
        }
        *l.destino = linhas;
        filtros = true;
    }

    const bool idiomaDado = dado("idioma");
    if (idiomaDado) {
        static const QStringList idiomas = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        // Compared as text, so just the bare digits 1, 2 and 3 pass and the toInt() below cannot
        // fail.
        if (!idiomas.contains(valor("idioma")))
            return falha(QStringLiteral("--idioma vale 1 (português), 2 (espanhol) ou 3 (inglês), não '%1'").arg(valor("idioma")));
        o.idioma = valor("idioma").toInt();
    }
    if (dado("tipo")) {
        // The place in the list is the number stored, notas 0 and itens 1, so the order of the
        // names matters.
        const QStringList nomes = {QStringLiteral("notas"), QStringLiteral("itens")};
        if (!nomes.contains(valor("tipo")))
            return falha(QStringLiteral("--tipo vale notas ou itens, não '%1'").arg(valor("tipo")));
        o.tipo = int(nomes.indexOf(valor("tipo")));
        filtros = true;
    }
    if (dado("agrupamento")) {
        // Stored by place as well: data 0, fornecedor 1, nota 2.
        const QStringList nomes = {QStringLiteral("data"), QStringLiteral("fornecedor"), QStringLiteral("nota")};
        if (!nomes.contains(valor("agrupamento")))
            return falha(QStringLiteral("--agrupamento vale data, fornecedor ou nota, não '%1'").arg(valor("agrupamento")));
        o.agrupamento = int(nomes.indexOf(valor("agrupamento")));
        filtros = true;
    }

    if (o.saida.isEmpty())
        return falha(QStringLiteral("falta --saida ARQUIVO"));
    // For the preview just the name's ending is checked; tipoSaida keeps its default.
    if (destino == Destino::Visualizacao) {
        if (dado("arquivo"))
            return falha(QStringLiteral("--arquivo não vale na visualização"));
        if (!o.saida.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            return falha(QStringLiteral("a figura da visualização é um .png: %1").arg(o.saida));
    } else {
        // Takes the text after the last dot: rel.2026.PDF gives pdf. section() returns a name
        // without dots whole, so the contains() test below is what refuses a file called just pdf.
        const QString fim = o.saida.section(QLatin1Char('.'), -1).toLower();
        const QStringList fins = {QStringLiteral("pdf"), QStringLiteral("raf"), QStringLiteral("json"), QStringLiteral("xlsx")};
        if (!o.saida.contains(QLatin1Char('.')) || !fins.contains(fim))
            return falha(QStringLiteral("o nome da saída termina em .pdf, .raf, .json ou .xlsx: %1").arg(o.saida));
        // Runs parallel to fins: raf is at 1 there and Arquivo at 1 here. An ending must be added
        // or moved in both.
        const Saida tipos[] = {Saida::Pdf, Saida::Arquivo, Saida::Json, Saida::Planilha};
        o.tipoSaida = tipos[fins.indexOf(fim)];
        if (dado("arquivo")) {
            if (filtros || idiomaDado || dado("db"))
                return falha(QStringLiteral("--arquivo converte um arquivo já gerado e não aceita filtros, --idioma nem --db"));
            // gravaPaginas() throws for Planilha, since finished pages are not rows, so that
            // ending has to be stopped here.
            if (o.tipoSaida == Saida::Arquivo || o.tipoSaida == Saida::Planilha)
                return falha(QStringLiteral("--arquivo converte para .pdf ou .json"));
            return o;
        }
    }
    // The dialog leaves these controls disabled for the other kind of report.
    if (o.tipo == 1 && o.agrupamento)
        return falha(QStringLiteral("--agrupamento vale só com --tipo notas"));
    // As tipo starts at 1 (itens), these two switches work without --tipo, while --agrupamento
    // above needs an explicit --tipo notas. There its presence counts, not its value: data, stored
    // as 0, is refused too.
    if (o.tipo == 0 && (o.vencimentos || o.patrimonio))
        return falha(QStringLiteral("--vencimentos e --patrimonio valem só com --tipo itens"));
    return o;
}
