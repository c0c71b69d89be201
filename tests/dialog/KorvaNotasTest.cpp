// korva-notas as a user runs it: a process over a small database created
// here, its exit codes, its messages, and files other programs can read.

#include "fixtures/ServerFixture.h"
#include "support/PdfCheck.h"
#include "support/Planilha.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>
#include <memory>

namespace {

// The code stays -1 when the program did not end normally, which matches none of the codes the
// tests expect (0, 1 and 2).
struct Resultado {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Shared by all tests of the suite and only read by them; a test that needs other data changes a
// copy made by copiaDoBanco().
std::unique_ptr<fixtures::DemoDatabase> s_db;

// The caller's environment with the variables taken out that could change a result, so a run
// depends on its arguments and on what a test adds.
QProcessEnvironment ambiente()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings are the database folder's own, whatever the shell says.
    env.remove(QStringLiteral("NOTAS_SETTINGS"));
    env.remove(QStringLiteral("NOTAS_DEMO_DB"));
    // Lets Qt run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Without it the print date comes from the clock; a test that needs a fixed moment passes the
    // variable back in through extra.
    env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    return env;
}

// Runs the program to its end and gathers code and output. The extra variables go in after
// ambiente() has cleaned up, so they win over its removals.
Resultado korvaNotas(const QStringList& argumentos, const QMap<QString, QString>& extra = {})
{
    QProcess p;
    QProcessEnvironment env = ambiente();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVA_NOTAS), argumentos);
    // Also false when the program could not be started. The limit is 120000 ms, two minutes, after
    // which the test fails instead of hanging.
    EXPECT_TRUE(p.waitForFinished(120000)) << argumentos.join(QLatin1Char(' ')).toStdString();
    Resultado r;
    // exitCode() means nothing after a crash, so a crash is turned into -1.
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erros = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Pages of a PDF as pdfinfo reads them; -1 when it cannot read the file or
// qpdf finds it unsound.
int paginasPdf(const QString& arquivo)
{
    // The problems are reported here with their text, and the -1 that follows makes the caller's
    // comparison of page counts fail as well.
    const QString problemas = testsupport::pdfProblems(arquivo);
    EXPECT_EQ(problemas, QString());
    if (!problemas.isEmpty())
        return -1;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {arquivo});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // The multiline option lets ^ match at the start of the Pages line in the middle of the
    // output: "Pages:   3" gives 3.
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A copy of the shared database, settings file included (it still names the
// original as its server).
QString copiaDoBanco(const QString& destino)
{
    EXPECT_TRUE(QDir().mkpath(destino));
    const QDir origem(s_db->dir());
    // The Hidden flag takes in names that begin with a dot, which a plain listing leaves out.
    for (const QString& nome : origem.entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_TRUE(QFile::copy(origem.filePath(nome), QDir(destino).filePath(nome))) << nome.toStdString();
        // Each copy gets the permission bits of its original.
        QFile::setPermissions(QDir(destino).filePath(nome), QFile::permissions(origem.filePath(nome)));
    }
    return destino;
}

// A change made straight in one schema's file, bypassing the server.
void executaSqlite(const QString& pasta, const QString& esquema, const char* sql)
{
    // The schema names the file: korva_mat is korva_mat.db in the folder. sqlite3_open creates a
    // file that is missing, so a mistyped schema shows up only in the statement below, as a table
    // that does not exist.
    sqlite3* banco = nullptr;
    const QByteArray arquivo = QFile::encodeName(QDir(pasta).filePath(esquema + QStringLiteral(".db")));
    // ASSERT_EQ ends this helper only; the calling test goes on with the failure recorded.
    ASSERT_EQ(sqlite3_open(arquivo.constData(), &banco), SQLITE_OK);
    char* erro = nullptr;
    EXPECT_EQ(sqlite3_exec(banco, sql, nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
    // The message belongs to SQLite and must be freed by it; a null pointer, as after success, is
    // allowed.
    sqlite3_free(erro);
    // Closed before the program runs on the same file, so that no handle of the test is left on
    // it.
    sqlite3_close(banco);
}

class KorvaNotasTest : public ::testing::Test {
public:
    // The database is built once for the suite because creating it for every test would repeat the
    // same work; the tests can share it as they leave it unchanged.
    static void SetUpTestSuite()
    {
        if (!s_db)
            s_db = std::make_unique<fixtures::DemoDatabase>(40);
    }
    // Ends the database with the suite and not at program exit, when other static objects may
    // already be gone.
    static void TearDownTestSuite() { s_db.reset(); }

protected:
    // The whole of 2026 in the shared database. The folder has to stay at index 1, since
    // TheDatabaseAskedForIsTheOneRead replaces it by position.
    QStringList base() const
    {
        return {QStringLiteral("--db"), s_db->dir(), QStringLiteral("--inicial"), QStringLiteral("01/01/2026"),
                QStringLiteral("--final"), QStringLiteral("31/12/2026")};
    }
    // The framework builds a new fixture object for each test, so equal file names in two tests do
    // not meet.
    testsupport::TempDir tmp;
};

} // namespace

TEST_F(KorvaNotasTest, WritesAPdfOfEachLayoutThatPdfinfoReads)
{
    // Checked first, so that a missing tool is named and does not pass for a PDF without a page
    // count.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) << "poppler-utils is needed";
    struct Caso {
        QStringList opcoes;
        const char* arquivo;
    };
    // One case for the items kind with both of its extra sections, and one for each grouping of
    // the notas kind.
    const Caso casos[] = {
        {{QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
         "itens.pdf"},
        {{QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data")}, "data.pdf"},
        {{QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")},
         "fornecedor.pdf"},
        {{QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("nota")}, "nota.pdf"},
    };
    for (const Caso& c : casos) {
        const QString arquivo = tmp.filePath(QString::fromLatin1(c.arquivo));
        const Resultado r = korvaNotas(base() + c.opcoes + QStringList{QStringLiteral("--saida"), arquivo});
        ASSERT_EQ(r.codigo, 0) << c.arquivo << "\n" << r.erros.toStdString();
        const int paginas = paginasPdf(arquivo);
        EXPECT_GE(paginas, 1) << c.arquivo;
        // The program prints the path and its own page count, for example "itens.pdf: 3 página(s)"
        // after the folder. That count must agree with the one pdfinfo finds in the file.
        EXPECT_TRUE(r.saida.contains(QStringLiteral("%1: %2 página(s)").arg(arquivo).arg(paginas)))
            << r.saida.toStdString();
    }
}

TEST_F(KorvaNotasTest, ArchiveAndJsonHoldTheSamePages)
{
    const QString raf = tmp.filePath(QStringLiteral("nota.raf"));
    const QString json = tmp.filePath(QStringLiteral("nota.json"));
    const QString pdf = tmp.filePath(QStringLiteral("nota.pdf"));
    const QString convertido = tmp.filePath(QStringLiteral("convertido.json"));
    const QStringList nota = {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"),
                              QStringLiteral("nota")};
    // The archive has to exist before the two conversions below, which read it with --arquivo and
    // take neither a database nor a period.
    ASSERT_EQ(korvaNotas(base() + nota + QStringList{QStringLiteral("--saida"), raf}).codigo, 0);
    ASSERT_EQ(korvaNotas(base() + nota + QStringList{QStringLiteral("--saida"), json}).codigo, 0);
    ASSERT_EQ(korvaNotas({QStringLiteral("--arquivo"), raf, QStringLiteral("--saida"), pdf}).codigo, 0);
    ASSERT_EQ(korvaNotas({QStringLiteral("--arquivo"), raf, QStringLiteral("--saida"), convertido}).codigo, 0);

    // A file that cannot be parsed gives an empty array, which the size checks below catch.
    auto paginas = [](const QString& arquivo) {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("pages")).toArray();
    };
    const QJsonArray direto = paginas(json);
    const QJsonArray doArquivo = paginas(convertido);
    // Guards the at(0) calls further down, which need a first page.
    ASSERT_GE(direto.size(), 1);
    EXPECT_EQ(paginasPdf(pdf), direto.size());
    ASSERT_EQ(doArquivo.size(), direto.size());
    // The print time of two runs may differ; everything else is the same.
    const QJsonArray itens = direto.at(0).toObject().value(QStringLiteral("items")).toArray();
    // Only the number of items is compared, because the text of the print time may differ between
    // the two runs.
    EXPECT_EQ(doArquivo.at(0).toObject().value(QStringLiteral("items")).toArray().size(), itens.size());
    // Equal counts alone would also fit two pages of wrong content, so the title is looked for by
    // its text.
    bool titulo = false;
    for (const QJsonValue& item : itens)
        titulo = titulo || item.toObject().value(QStringLiteral("text")).toString() == QStringLiteral("Notas Entrada");
    EXPECT_TRUE(titulo);
}

// The texts of one run's pages, print date and time masked (two runs may print
// them a minute apart).
QStringList textosDasPaginas(const QString& arquivo)
{
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    QStringList textos;
    // Only a date followed by a time is masked: "05/03/2026 11:07" becomes "<data>", while the
    // period "01/01/2026 à 31/12/2026" stays and can be compared.
    const QRegularExpression dataHora(QStringLiteral("\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}(:\\d{2})?"));
    for (const QJsonValue& pagina : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("pages")).toArray())
        for (const QJsonValue& item : pagina.toObject().value(QStringLiteral("items")).toArray()) {
            QString t = item.toObject().value(QStringLiteral("text")).toString();
            // An item without a text adds an empty string, so the list has one entry per item and
            // its size can stand for the number of items.
            textos << t.replace(dataHora, QStringLiteral("<data>"));
        }
    return textos;
}

TEST_F(KorvaNotasTest, WritesTheReportInTheLanguageAsked)
{
    const QStringList itens = base() + QStringList{QStringLiteral("--tipo"), QStringLiteral("itens")};
    // Each run writes a file of its own name and returns its masked texts, so the four runs can be
    // compared entry by entry.
    auto roda = [&](const QStringList& idioma, const QString& nome) {
        const QString json = tmp.filePath(nome);
        const Resultado r = korvaNotas(itens + idioma + QStringList{QStringLiteral("--saida"), json});
        EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
        return textosDasPaginas(json);
    };
    const QStringList padrao = roda({}, QStringLiteral("padrao.json"));
    const QStringList portugues = roda({QStringLiteral("--idioma"), QStringLiteral("1")}, QStringLiteral("pt.json"));
    const QStringList espanhol = roda({QStringLiteral("--idioma"), QStringLiteral("2")}, QStringLiteral("es.json"));
    const QStringList ingles = roda({QStringLiteral("--idioma"), QStringLiteral("3")}, QStringLiteral("en.json"));
    ASSERT_FALSE(padrao.isEmpty());
    // Leaving --idioma out must give the same as language 1.
    EXPECT_EQ(portugues, padrao);
    // Holds a reference to one of the lists above, which live until the end of the test.
    struct Caso {
        const QStringList& textos;
        QStringList tem;
    };
    // Each list mixes a title, a field label, the page number, the text for no filter and the
    // period, whose joining word differs too: "à", "a" or "to".
    const Caso casos[] = {
        {padrao, {QStringLiteral("Entrada de Materiais"), QStringLiteral("Fornecedor:"), QStringLiteral("Page 1"),
                  QStringLiteral("< Todas >"), QStringLiteral("01/01/2026 à 31/12/2026")}},
        {espanhol, {QStringLiteral("Entrada de materiales"), QStringLiteral("Proveedor:"), QStringLiteral("Página 1"),
                    QStringLiteral("< Todas >"), QStringLiteral("01/01/2026 a 31/12/2026")}},
        {ingles, {QStringLiteral("Materials Received"), QStringLiteral("Supplier:"), QStringLiteral("Page 1"),
                  QStringLiteral("< All >"), QStringLiteral("01/01/2026 to 31/12/2026")}},
    };
    for (const Caso& c : casos) {
        // Translation may change words but must not add or drop items on the pages.
        EXPECT_EQ(c.textos.size(), padrao.size());
        for (const QString& t : c.tem)
            EXPECT_TRUE(c.textos.contains(t)) << t.toStdString();
    }
    // A label left in Portuguese beside the translated one would pass the checks above, so its
    // absence is tested separately.
    EXPECT_FALSE(espanhol.contains(QStringLiteral("Fornecedor:")));
    EXPECT_FALSE(ingles.contains(QStringLiteral("Fornecedor:")));
}

// A period without invoices: a one-page file that shows what was asked and
// says that nothing matched, the same words on standard error, exit 0.
TEST_F(KorvaNotasTest, AnEmptyPeriodSaysSoAndStillWritesTheFile)
{
    // The message and the period as the language asked for should word them.
    struct Caso {
        const char* idioma;
        const char* mensagem;
        const char* periodo;
    };
    const Caso casos[] = {
        {"1", "Nenhuma nota de entrada atende aos filtros informados.", "01/01/2030 à 31/01/2030"},
        {"2", "Ninguna factura de entrada cumple los filtros indicados.", "01/01/2030 a 31/01/2030"},
        {"3", "No incoming invoice matches the filters given.", "01/01/2030 to 31/01/2030"},
    };
    for (const Caso& c : casos) {
        // The language is part of the name, so a file from an earlier pass cannot be read in place
        // of this one.
        const QString json = tmp.filePath(QStringLiteral("vazio-%1.json").arg(QLatin1String(c.idioma)));
        const Resultado r = korvaNotas({QStringLiteral("--db"), s_db->dir(), QStringLiteral("--inicial"),
                                        QStringLiteral("01/01/2030"), QStringLiteral("--final"), QStringLiteral("31/01/2030"),
                                        QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--idioma"),
                                        QLatin1String(c.idioma), QStringLiteral("--saida"), json});
        EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
        // The message is looked for twice, on standard error and among the page texts, so that
        // neither place can lose it unnoticed.
        EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.mensagem))) << r.erros.toStdString();
        const QStringList textos = textosDasPaginas(json);
        EXPECT_TRUE(textos.contains(QString::fromUtf8(c.mensagem))) << textos.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(textos.contains(QString::fromUtf8(c.periodo))) << textos.join(QLatin1Char('|')).toStdString();
        // The company shows as its number, a dash and more text; only "1 - " is checked, as the
        // rest depends on the demo data.
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [](const QString& t) { return t.startsWith(QLatin1String("1 - ")); }))
            << "the company asked for: " << textos.join(QLatin1Char('|')).toStdString();
    }
    // A period with invoices says nothing of the kind.
    const Resultado cheio = korvaNotas(base() + QStringList{QStringLiteral("--saida"), tmp.filePath(QStringLiteral("cheio.json"))});
    EXPECT_EQ(cheio.codigo, 0);
    // Language 1 applies here, so the Portuguese wording is the one to look for.
    EXPECT_FALSE(cheio.erros.contains(QStringLiteral("Nenhuma nota de entrada"))) << cheio.erros.toStdString();
}

// Pairs of texts whose boxes overlap, page by page ("page:first:second").
QSet<QString> sobreposicoes(const QString& arquivo)
{
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    // Pairs are kept by item index and not by text, since the texts differ between languages:
    // "0:4:9" stands for items 4 and 9 of the first page.
    QSet<QString> pares;
    const QJsonArray paginas = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("pages")).toArray();
    for (int p = 0; p < paginas.size(); ++p) {
        const QJsonArray itens = paginas.at(p).toObject().value(QStringLiteral("items")).toArray();
        for (int i = 0; i < itens.size(); ++i) {
            const QJsonObject a = itens.at(i).toObject();
            if (a.value(QStringLiteral("kind")).toString() != QLatin1String("text"))
                continue;
            const QRectF ra(a.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("y")).toDouble(),
                            a.value(QStringLiteral("w")).toDouble(), a.value(QStringLiteral("h")).toDouble());
            // Starting after i gives each pair once, with the lower index first, so the keys of
            // two files can be compared.
            for (int j = i + 1; j < itens.size(); ++j) {
                const QJsonObject b = itens.at(j).toObject();
                if (b.value(QStringLiteral("kind")).toString() != QLatin1String("text"))
                    continue;
                const QRectF rb(b.value(QStringLiteral("x")).toDouble(), b.value(QStringLiteral("y")).toDouble(),
                                b.value(QStringLiteral("w")).toDouble(), b.value(QStringLiteral("h")).toDouble());
                // The shared part must exceed 0.3 in both directions. Boxes from 10 to 60 and from
                // 59.8 to 90 share 0.2 in width and do not count; starting at 59 they share 1 and
                // do, if the height agrees.
                const QRectF comum = ra.intersected(rb);
                // A shared edge or a hair of the line height is no overlap.
                if (comum.width() > 0.3 && comum.height() > 0.3)
                    pares.insert(QStringLiteral("%1:%2:%3").arg(p).arg(i).arg(j));
            }
        }
    }
    return pares;
}

// Longer words never make two texts of a page run into each other where the
// Portuguese layout keeps them apart.
TEST_F(KorvaNotasTest, TranslatedLayoutsKeepTheirTextsApart)
{
    const QList<QStringList> layouts = {
        {QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("nota")},
    };
    for (const QStringList& layout : layouts) {
        // Holds the overlaps of the Portuguese pages of this layout, which the other languages are
        // measured against.
        QSet<QString> portugues;
        // Language 1 has to come first, because the later passes subtract its pairs.
        for (const char* idioma : {"1", "2", "3"}) {
            // The name does not hold the layout, so each layout writes over the file of the one
            // before; the file is read right after its run.
            const QString json = tmp.filePath(QStringLiteral("sobreposicao-%1.json").arg(QLatin1String(idioma)));
            const Resultado r = korvaNotas(base() + layout +
                                           QStringList{QStringLiteral("--idioma"), QLatin1String(idioma), QStringLiteral("--saida"), json});
            ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
            const QSet<QString> pares = sobreposicoes(json);
            if (QLatin1String(idioma) == QLatin1String("1")) {
                portugues = pares;
                continue;
            }
            // Only pairs that Portuguese does not have count as failures. The comparison rests on
            // the items standing in the same order in each language, which the indexes in the keys
            // rely on.
            const QSet<QString> novas = pares - portugues;
            EXPECT_TRUE(novas.isEmpty()) << layout.join(QLatin1Char(' ')).toStdString() << " language " << idioma << ": "
                                         << QStringList(novas.values()).join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST_F(KorvaNotasTest, ValidationFailuresPrintTheDialogsMessageAndExit1)
{
    // The same name serves each failing case and the good run at the end, so the file must not
    // appear before that last run.
    const QString saida = tmp.filePath(QStringLiteral("r.pdf"));
    struct Caso {
        QStringList opcoes;
        QString mensagem;
    };
    // No date, only a start, and a start one day after its end: 2 January against 1 January. These
    // are the messages that the dialog shows in a box.
    const Caso casos[] = {
        {{QStringLiteral("--db"), s_db->dir()}, QStringLiteral("Período inicial e/ou final inválido")},
        {{QStringLiteral("--db"), s_db->dir(), QStringLiteral("--inicial"), QStringLiteral("01/01/2026")},
         QStringLiteral("Período inicial e/ou final inválido")},
        {{QStringLiteral("--db"), s_db->dir(), QStringLiteral("--inicial"), QStringLiteral("02/01/2026"), QStringLiteral("--final"),
          QStringLiteral("01/01/2026")},
         QStringLiteral("Período inicial não pode ser maior que o final")},
    };
    for (const Caso& c : casos) {
        const Resultado r = korvaNotas(c.opcoes + QStringList{QStringLiteral("--saida"), saida});
        EXPECT_EQ(r.codigo, 1) << r.erros.toStdString();
        EXPECT_TRUE(r.erros.contains(c.mensagem)) << r.erros.toStdString();
        // A refused run must not leave even an empty file behind.
        EXPECT_FALSE(QFile::exists(saida));
    }
    // A number of invoice replaces the period: no message, a report.
    const Resultado r = korvaNotas({QStringLiteral("--db"), s_db->dir(), QStringLiteral("--nota"), QStringLiteral("1"),
                                    QStringLiteral("--saida"), saida});
    // Neither date is given here, which would fail as in the first case if the number did not take
    // the period's place.
    EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_GE(paginasPdf(saida), 1);
}

// Exit code 1 covers failures of the run itself, apart from the 2 that wrong options give.
TEST_F(KorvaNotasTest, DatabaseErrorsPrintTheReadableAndTheTechnicalText)
{
    // A copy of the database that lost a table the report reads.
    const QString copia = copiaDoBanco(tmp.filePath(QStringLiteral("copia")));
    // The table is dropped in the copy, as the shared database serves the other tests. The
    // grouping by fornecedor asked for below needs it.
    executaSqlite(copia, QStringLiteral("korva_mat"), "DROP TABLE FORNECEDOR");
    const Resultado r = korvaNotas({QStringLiteral("--db"), copia, QStringLiteral("--inicial"), QStringLiteral("01/01/2026"),
                                    QStringLiteral("--final"), QStringLiteral("31/12/2026"), QStringLiteral("--tipo"),
                                    QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor"),
                                    QStringLiteral("--saida"), tmp.filePath(QStringLiteral("r.pdf"))});
    EXPECT_EQ(r.codigo, 1);
    // ORA-00942 is Oracle's code for a table or view that does not exist; the program gives it
    // although the data lies in an SQLite file.
    EXPECT_TRUE(r.erros.contains(QStringLiteral("ORA-00942"))) << r.erros.toStdString();
    EXPECT_TRUE(r.erros.contains(QStringLiteral("Detalhes técnicos: "))) << r.erros.toStdString();

    // This call names a folder that does not exist and has no period either, so the test asks only
    // for exit code 1 and some message, not for which of the two is reported.
    const Resultado semBanco = korvaNotas({QStringLiteral("--db"), tmp.filePath(QStringLiteral("nada")),
                                           QStringLiteral("--saida"), tmp.filePath(QStringLiteral("r.pdf"))});
    EXPECT_EQ(semBanco.codigo, 1);
    EXPECT_FALSE(semBanco.erros.isEmpty());
}

TEST_F(KorvaNotasTest, TheDatabaseAskedForIsTheOneRead)
{
    // A copied folder keeps its original's settings, which name the original
    // server: the copy is read all the same, the settings give only the log-in.
    const QString copia = copiaDoBanco(tmp.filePath(QStringLiteral("copia")));
    // With no WHERE clause every supplier in the copy gets the name, so whichever invoices the
    // report shows will carry it.
    executaSqlite(copia, QStringLiteral("korva_mat"), "UPDATE FORNECEDOR SET RAZAO_SOCIAL = 'FORNECEDOR DA COPIA'");
    const QStringList porFornecedor = {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"),
                                       QStringLiteral("fornecedor")};
    struct Caso {
        QString banco;
        bool daCopia;
    };
    // The original is read as well: its report must not hold the new name, which proves that the
    // change stayed in the copy.
    const Caso casos[] = {{copia, true}, {s_db->dir(), false}};
    for (const Caso& c : casos) {
        const QString json = tmp.filePath(c.daCopia ? QStringLiteral("copia.json") : QStringLiteral("original.json"));
        QStringList opcoes = base() + porFornecedor + QStringList{QStringLiteral("--saida"), json};
        // Index 1 is the folder that base() puts after --db.
        opcoes[1] = c.banco;
        const Resultado r = korvaNotas(opcoes);
        ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
        // Comparing with the flag covers both directions, present for the copy and absent for the
        // original.
        EXPECT_EQ(textosDasPaginas(json).contains(QStringLiteral("FORNECEDOR DA COPIA")), c.daCopia) << c.banco.toStdString();
    }
}

TEST_F(KorvaNotasTest, InputsAndOutputsAreCheckedBeforeAnyWork)
{
    // The folders carry accepted endings, so the check of the file name passes and only the kind
    // of entry is left to object to.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("pasta.pdf")));
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("pasta.raf")));
    const QString fila = tmp.filePath(QStringLiteral("fila.raf"));
    // Opening a FIFO to read waits until someone writes to it. The program must look at the kind
    // of file before it opens the name, or this run would hang until the time limit.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    const QString filaPdf = tmp.filePath(QStringLiteral("fila.pdf"));
    // The same on the output side, where opening to write waits for a reader.
    ASSERT_EQ(::mkfifo(QFile::encodeName(filaPdf).constData(), 0600), 0);
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    // A database that does not exist: had the run started, it would say so.
    const QStringList semBanco = {QStringLiteral("--db"), tmp.filePath(QStringLiteral("nada"))};
    struct Caso {
        QStringList opcoes;
        QString mensagem;
    };
    // The first three cases have a bad output and the last two a bad input, where the output name
    // itself is fine.
    const Caso casos[] = {
        {semBanco + QStringList{QStringLiteral("--saida"), tmp.filePath(QStringLiteral("pasta.pdf"))},
         QStringLiteral("o nome é de uma pasta")},
        {semBanco + QStringList{QStringLiteral("--saida"), tmp.filePath(QStringLiteral("sem/pasta/r.pdf"))},
         QStringLiteral("não existe")},
        {semBanco + QStringList{QStringLiteral("--saida"), filaPdf}, QStringLiteral("o nome é de um arquivo especial")},
        {{QStringLiteral("--arquivo"), fila, QStringLiteral("--saida"), pdf}, QStringLiteral("não é um arquivo de relatório")},
        {{QStringLiteral("--arquivo"), tmp.filePath(QStringLiteral("pasta.raf")), QStringLiteral("--saida"), pdf},
         QStringLiteral("não é um arquivo de relatório")},
    };
    for (const Caso& c : casos) {
        const Resultado r = korvaNotas(c.opcoes);
        EXPECT_EQ(r.codigo, 1) << c.opcoes.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.erros.contains(c.mensagem)) << r.erros.toStdString();
        // This text would mean that the program had gone to the database before it looked at the
        // file names.
        EXPECT_FALSE(r.erros.contains(QStringLiteral("No database"))) << r.erros.toStdString();
    }
    // The cases with a bad input name this file, and none of them may have created it.
    EXPECT_FALSE(QFile::exists(pdf));
}

using testsupport::lePlanilha;

TEST_F(KorvaNotasTest, WritesTheReportsRowsAsASpreadsheet)
{
    // The sheet names in their order, and the text of the first header cell on the first sheet.
    struct Caso {
        QStringList opcoes;
        QStringList folhas;
        QString primeiraColuna;
    };
    // The sheets for due dates and assets come only with their options, so the second case has
    // just two. It also asks for language 3, which changes the sheet names and the headers.
    const Caso casos[] = {
        {{QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
         {QStringLiteral("Notas"), QStringLiteral("Filtros"), QStringLiteral("Vencimentos"), QStringLiteral("Patrimônio")},
         QStringLiteral("Emp")},
        {{QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data"),
          QStringLiteral("--idioma"), QStringLiteral("3")},
         {QStringLiteral("Invoices"), QStringLiteral("Filters")},
         QStringLiteral("Entry date")},
    };
    for (const Caso& c : casos) {
        const QString arquivo = tmp.filePath(QStringLiteral("r.xlsx"));
        const Resultado r = korvaNotas(base() + c.opcoes + QStringList{QStringLiteral("--saida"), arquivo});
        ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
        // Takes the count from the program's own line: ": 12 linha(s)" gives 12.
        const auto m = QRegularExpression(QStringLiteral(": (\\d+) linha\\(s\\)")).match(r.saida);
        ASSERT_TRUE(m.hasMatch()) << r.saida.toStdString();
        const QJsonArray folhas = lePlanilha(arquivo).value(QStringLiteral("sheets")).toArray();
        QStringList nomes;
        for (const QJsonValue& f : folhas)
            nomes << f.toObject().value(QStringLiteral("name")).toString();
        EXPECT_EQ(nomes, c.folhas);
        ASSERT_FALSE(folhas.isEmpty());
        const QJsonArray linhas = folhas.at(0).toObject().value(QStringLiteral("rows")).toArray();
        // Header, the rows the program counted, and the totals.
        EXPECT_GE(linhas.size(), 1 + m.captured(1).toInt() + 1);
        EXPECT_GE(m.captured(1).toInt(), 1);
        EXPECT_EQ(linhas.at(0).toArray().at(0).toObject().value(QStringLiteral("value")).toString(), c.primeiraColuna);
        // Both cases use the same name; removing the file makes sure that the next pass reads what
        // its own run wrote.
        QFile::remove(arquivo);
    }
}

// The folder is missing and not created for the user, and the message says so.
TEST_F(KorvaNotasTest, ASpreadsheetIntoAMissingFolderIsAClearErrorAndNoFile)
{
    const QString arquivo = tmp.filePath(QStringLiteral("nada/r.xlsx"));
    const Resultado r = korvaNotas(base() + QStringList{QStringLiteral("--saida"), arquivo});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.erros.contains(QStringLiteral("não existe"))) << r.erros.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));
    // Looks for any file at all, hidden ones included, so that a temporary or half-written one
    // would be found too.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Code 2 is for a command line that cannot be understood, and code 1 for a run that fails. A
// script can tell the two apart.
TEST_F(KorvaNotasTest, UsageErrorsExit2)
{
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    const QString saida = QStringLiteral("--saida");
    struct Caso {
        QStringList opcoes;
        QString mensagem; // names the option and the value
    };
    // Numbers must be plain digits without sign, blank, point or exponent, and within range:
    // company 0 and 1000000 are refused. In a list only the bad element is named, so "3,x7"
    // reports 'x7'. "31/02/2026" has the right form but is no day of the calendar, and "01" is not
    // taken for language 1. The archive a.raf does not exist, yet its cases give 2, so the options
    // are judged before the file is looked for.
    const Caso casos[] = {
        {{}, QStringLiteral("falta --saida")},
        {{saida}, QStringLiteral("falta o valor de --saida")},
        {{saida, tmp.filePath(QStringLiteral("r.txt"))}, QStringLiteral("o nome da saída termina em .pdf, .raf, .json ou .xlsx")},
        {{QStringLiteral("--desconhecida"), saida, pdf}, QStringLiteral("opção desconhecida: --desconhecida")},
        {{QStringLiteral("-x"), saida, pdf}, QStringLiteral("opção desconhecida: -x")},
        {{QStringLiteral("solto"), saida, pdf}, QStringLiteral("argumento inesperado: 'solto'")},
        {{QStringLiteral("--empresa"), QStringLiteral("um"), saida, pdf}, QStringLiteral("--empresa: 'um'")},
        {{QStringLiteral("--empresa"), QStringLiteral("1000000"), saida, pdf}, QStringLiteral("--empresa: '1000000'")},
        {{QStringLiteral("--empresa"), QStringLiteral("0"), saida, pdf}, QStringLiteral("--empresa: '0'")},
        {{QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--empresa"), QStringLiteral("2"), saida, pdf},
         QStringLiteral("a opção --empresa foi dada mais de uma vez")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("1e2"), saida, pdf}, QStringLiteral("--fornecedor: '1e2'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("1 "), saida, pdf}, QStringLiteral("--fornecedor: '1 '")},
        {{QStringLiteral("--fornecedor"), QStringLiteral(" 1"), saida, pdf}, QStringLiteral("--fornecedor: ' 1'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("+1"), saida, pdf}, QStringLiteral("--fornecedor: '+1'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("-1"), saida, pdf}, QStringLiteral("--fornecedor: '-1'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("1.0"), saida, pdf}, QStringLiteral("--fornecedor: '1.0'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("abc"), saida, pdf}, QStringLiteral("--fornecedor: 'abc'")},
        {{QStringLiteral("--fornecedor"), QStringLiteral("10000000000"), saida, pdf}, QStringLiteral("--fornecedor: '10000000000'")},
        {{QStringLiteral("--fornecedor"), QString(), saida, pdf}, QStringLiteral("--fornecedor: ''")},
        {{QStringLiteral("--nota"), QStringLiteral("99999999999999999999"), saida, pdf},
         QStringLiteral("--nota: '99999999999999999999'")},
        {{QStringLiteral("--categorias"), QStringLiteral("3,x7"), saida, pdf}, QStringLiteral("--categorias: 'x7'")},
        {{QStringLiteral("--categorias"), QStringLiteral("3,,7"), saida, pdf}, QStringLiteral("--categorias: ''")},
        {{QStringLiteral("--categorias"), QString(), saida, pdf}, QStringLiteral("--categorias: ''")},
        {{QStringLiteral("--empenhos"), QStringLiteral("12,1e3"), saida, pdf}, QStringLiteral("--empenhos: '1e3'")},
        {{QStringLiteral("--db"), QString(), saida, pdf}, QStringLiteral("--db pede o nome de uma pasta")},
        {{QStringLiteral("--arquivo"), QString(), saida, pdf}, QStringLiteral("--arquivo pede o nome de um arquivo")},
        {{saida, QString()}, QStringLiteral("--saida pede o nome de um arquivo")},
        {{QStringLiteral("--inicial"), QStringLiteral("2026-01-01"), saida, pdf}, QStringLiteral("--inicial pede uma data dd/mm/aaaa, não '2026-01-01'")},
        {{QStringLiteral("--inicial"), QStringLiteral("31/02/2026"), saida, pdf}, QStringLiteral("--inicial pede uma data dd/mm/aaaa, não '31/02/2026'")},
        {{QStringLiteral("--tipo"), QStringLiteral("tudo"), saida, pdf}, QStringLiteral("--tipo vale notas ou itens, não 'tudo'")},
        {{QStringLiteral("--agrupamento"), QStringLiteral("data"), saida, pdf}, QStringLiteral("--agrupamento vale só com --tipo notas")},
        {{QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--vencimentos"), saida, pdf},
         QStringLiteral("--vencimentos e --patrimonio valem só com --tipo itens")},
        {{QStringLiteral("--arquivo"), tmp.filePath(QStringLiteral("a.raf")), QStringLiteral("--nota"), QStringLiteral("1"), saida, pdf},
         QStringLiteral("--arquivo converte")},
        {{QStringLiteral("--idioma"), QStringLiteral("4"), saida, pdf}, QStringLiteral("--idioma vale 1 (português), 2 (espanhol) ou 3 (inglês), não '4'")},
        {{QStringLiteral("--idioma"), QStringLiteral("es"), saida, pdf}, QStringLiteral("--idioma vale 1 (português), 2 (espanhol) ou 3 (inglês), não 'es'")},
        {{QStringLiteral("--idioma"), QStringLiteral("01"), saida, pdf}, QStringLiteral("--idioma vale 1 (português), 2 (espanhol) ou 3 (inglês), não '01'")},
        {{QStringLiteral("--arquivo"), tmp.filePath(QStringLiteral("a.raf")), QStringLiteral("--idioma"), QStringLiteral("2"), saida, pdf},
         QStringLiteral("--arquivo converte")},
        {{QStringLiteral("--arquivo"), tmp.filePath(QStringLiteral("a.raf")), saida, tmp.filePath(QStringLiteral("a.xlsx"))},
         QStringLiteral("--arquivo converte para .pdf ou .json")},
    };
    for (const Caso& c : casos) {
        const Resultado r = korvaNotas(c.opcoes);
        EXPECT_EQ(r.codigo, 2) << c.opcoes.join(QLatin1Char(' ')).toStdString();
        // The message follows the program's name, and the usage text comes with it in each case.
        EXPECT_TRUE(r.erros.contains(QStringLiteral("korva-notas: ") + c.mensagem)) << r.erros.toStdString();
        EXPECT_TRUE(r.erros.contains(QStringLiteral("uso: korva-notas"))) << r.erros.toStdString();
    }
    // These options are right in themselves; the fault lies in the file, so the code is 1.
    const Resultado arquivoRuim = korvaNotas({QStringLiteral("--arquivo"), tmp.filePath(QStringLiteral("a.raf")),
                                              QStringLiteral("--saida"), pdf});
    EXPECT_EQ(arquivoRuim.codigo, 1) << "a missing archive is no usage error";
}

// On a terminal the progress is one line redrawn in place with the pages and
// rows and their rates; into a pipe (a log) it stays plain lines, no bar.
TEST_F(KorvaNotasTest, DrawsAProgressBarOnATerminalAndPlainLinesElsewhere)
{
    // Stands in for a user's terminal: a QProcess gives its child pipes, on which no bar is drawn.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    ASSERT_FALSE(script.isEmpty()) << "util-linux script is needed";
    const QString arquivo = tmp.filePath(QStringLiteral("itens.pdf"));
    const QStringList argumentos = base() + QStringList{QStringLiteral("--tipo"), QStringLiteral("itens"),
                                                        QStringLiteral("--saida"), arquivo};
    // script gives the program a terminal for its output.
    QProcess p;
    p.setProcessEnvironment(ambiente());
    // With -e script returns the exit code of the program it ran, -c takes the command and -q
    // drops its own messages. The command is one string joined by blanks that a shell splits
    // again, so no argument may contain a space, the temporary folder's path included. The
    // recording goes to /dev/null.
    p.start(script, {QStringLiteral("-qec"), QStringLiteral(KORVA_NOTAS) + QLatin1Char(' ') + argumentos.join(QLatin1Char(' ')),
                     QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    // The terminal merges both output streams, so the bar and the closing line with the path are
    // found in the same text.
    const QString terminal = QString::fromUtf8(p.readAllStandardOutput());
    // The carriage return takes the cursor back to the start of the line, so each drawing covers
    // the last. The bar is exactly 20 characters between the brackets, followed by pages and rows,
    // each with its rate per second.
    static const QRegularExpression barra(
        QStringLiteral("\\rkorva-notas: \\[[ <=>]{20}\\] \\d+ páginas \\([\\d.]+/s\\), [\\d.]+ linhas \\([\\d.]+/s\\)"));
    EXPECT_TRUE(barra.match(terminal).hasMatch()) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("%1: ").arg(arquivo))) << terminal.toStdString();

    // The same request again, now into pipes.
    const Resultado r = korvaNotas(argumentos);
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_FALSE(r.erros.contains(QLatin1Char('\r'))) << r.erros.toStdString();
    EXPECT_FALSE(barra.match(r.erros).hasMatch());
    // Each line left on standard error must be a plain progress line, so a stray warning would
    // fail here too.
    for (const QString& linha : r.erros.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(linha.endsWith(QStringLiteral("páginas geradas..."))) << linha.toStdString();
}

namespace {

// An unreadable file gives a short marker in place of its content, so a search or a minimum size
// fails on it.
QByteArray conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegível>");
}

} // namespace

TEST_F(KorvaNotasTest, EveryLayoutInEveryLanguageIsAnArchivalPdfThatNamesItsLanguage)
{
    const QStringList tipos[] = {
        {QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"), QStringLiteral("--patrimonio")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("data")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("fornecedor")},
        {QStringLiteral("--tipo"), QStringLiteral("notas"), QStringLiteral("--agrupamento"), QStringLiteral("nota")},
    };
    // The language as the catalogue's /Lang spells it: UTF-16BE in hexadecimal.
    const std::pair<const char*, const char*> idiomas[] = {
        {"1", "<FEFF00700074002D00420052>"}, {"2", "<FEFF00650073>"}, {"3", "<FEFF0065006E>"}};
    // Numbers the files a0.pdf to a11.pdf, 4 layouts in 3 languages, so no run meets another's
    // output.
    int n = 0;
    for (const QStringList& tipo : tipos) {
        for (const auto& [idioma, lang] : idiomas) {
            // Adds layout and language to each failure message below, which would otherwise not
            // tell the twelve passes apart.
            SCOPED_TRACE(tipo.join(' ').toStdString() + " --idioma " + idioma);
            const QString arquivo = tmp.filePath(QStringLiteral("a%1.pdf").arg(n++));
            const Resultado r = korvaNotas(base() + tipo
                                           + QStringList{QStringLiteral("--idioma"), QString::fromLatin1(idioma),
                                                         QStringLiteral("--saida"), arquivo});
            ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
            // Both checks return the problems they find as text, so an empty string means none:
            // first the PDF as such, then the archival rules.
            EXPECT_EQ(testsupport::pdfProblems(arquivo), QString());
            EXPECT_EQ(testsupport::pdfaProblems(arquivo), QString());
            // Searches the raw bytes, so the entry must stand uncompressed in the file, with the
            // string right after /Lang.
            EXPECT_TRUE(conteudo(arquivo).contains(QByteArray("/Lang") + lang));
        }
    }
}

// With the print date fixed from outside, nothing else may differ between two runs, such as a
// clock reading, a random identifier or the order of a hash table.
TEST_F(KorvaNotasTest, TheSameRequestWithTheSamePrintDateGivesTheSameBytes)
{
    const QStringList itens{QStringLiteral("--tipo"), QStringLiteral("itens"), QStringLiteral("--vencimentos"),
                            QStringLiteral("--patrimonio")};
    // 2026-03-05 14:07:00 UTC, printed in the zone the process runs in.
    const QMap<QString, QString> emissao{{QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1772719620")},
                                        {QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo")}};
    for (const char* fim : {"pdf", "raf", "json", "xlsx"}) {
        SCOPED_TRACE(fim);
        QByteArray vezes[2];
        for (int vez = 0; vez < 2; ++vez) {
            // The two runs write to different names, mesmo0 and mesmo1, so the file's own name
            // must not get into its content either.
            const QString arquivo = tmp.filePath(QStringLiteral("mesmo%1.%2").arg(vez).arg(QString::fromLatin1(fim)));
            const Resultado r = korvaNotas(base() + itens + QStringList{QStringLiteral("--saida"), arquivo}, emissao);
            ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
            vezes[vez] = conteudo(arquivo);
        }
        // Two unreadable files would both give the marker of conteudo() and compare equal; the
        // minimum size rules that out.
        EXPECT_GT(vezes[0].size(), 1000);
        // Compared inside EXPECT_TRUE, so a failure does not print both files in full.
        EXPECT_TRUE(vezes[0] == vezes[1]);
    }
    // The pages show that moment, and the file's dates are the same one.
    const QString pdf = tmp.filePath(QStringLiteral("mesmo0.pdf"));
    // São Paulo is three hours behind UTC, so 14:07 UTC is printed as 11:07.
    EXPECT_TRUE(testsupport::pdfPageText(pdf, 1).contains(QStringLiteral("05/03/2026 11:07")))
        << testsupport::pdfPageText(pdf, 1).toStdString();
    // pdfinfo with -isodates gives the date together with its offset, and 11:07 at -03 is the same
    // instant as 14:07 UTC.
    const QString info = testsupport::runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), pdf}).out;
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+2026-03-05T11:07:00-03"))))
        << info.toStdString();
    // Another moment, another file; a malformed one is refused.
    const QString outro = tmp.filePath(QStringLiteral("outro.pdf"));
    // The moment is 60 seconds later than the one above. The zone is not set, since the test only
    // needs the bytes to differ.
    ASSERT_EQ(korvaNotas(base() + itens + QStringList{QStringLiteral("--saida"), outro},
                         {{QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1772719680")}})
                  .codigo,
              0);
    EXPECT_FALSE(conteudo(outro) == conteudo(pdf));
    const Resultado ruim = korvaNotas(base() + itens + QStringList{QStringLiteral("--saida"), tmp.filePath("ruim.pdf")},
                                      {{QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("ontem")}});
    // A bad value in the environment is no fault of the options, so the code is 1 and not 2, and
    // the message names the variable.
    EXPECT_EQ(ruim.codigo, 1);
    EXPECT_TRUE(ruim.erros.contains(QStringLiteral("SOURCE_DATE_EPOCH"))) << ruim.erros.toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("ruim.pdf")));
}
