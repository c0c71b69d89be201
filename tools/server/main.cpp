// korva-server: administration of the embedded server stand-in.
//
//   korva-server create DIR [--seed N] [--invoices N]
//   korva-server create --postgres DIR [--seed N] [--invoices N]
//   korva-server create --url URL DIR [--seed N] [--invoices N]
//   korva-server create --postgres DIR --listen ADDRESS:PORT [--host-name NAME]
//   korva-server start DIR | stop DIR | status DIR
//   korva-server user add DIR NAME --empresas 1,3 [--out FILE] | list DIR | remove DIR NAME | password DIR NAME [--out FILE]
//   korva-server sql DIR|FILE [--user NAME] [--param NAME=VALUE ...] [--csv] STATEMENT
//
// "sql" runs one Oracle statement as a session of the user (password and role
// password from the deployment settings written by "create") and prints the
// column names, then one row per line as it comes: tab-separated with
// PostgreSQL's text-format escapes, or CSV with --csv.

#include "Interruption.h"
#include "RowFormat.h"

#include "platform/core/DateTime.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/PgCluster.h"
#include "platform/server/PgServer.h"
#include "platform/server/PgUsers.h"
#include "platform/server/Server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

// Writes by size rather than up to a zero byte, so a zero inside a value goes out with the rest.
void out(const QByteArray& utf8)
{
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void out(const QString& text)
{
    out(text.toUtf8());
}

// Failures go to stderr, which leaves the result alone on stdout when that is sent to a file.
void err(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

// Stored as UTF-8 and read back with QString::fromUtf8. usage() sends it to stderr with exit code
// 2, while --help in main sends it to stdout with 0.
const char* const usageText =
    "uso: korva-server create [--postgres | --url URL] PASTA [--seed N] [--invoices N]\n"
    "     korva-server create --postgres PASTA --listen ENDEREÇO:PORTA [--host-name NOME] ...\n"
    "     korva-server start PASTA | korva-server stop PASTA | korva-server status PASTA\n"
    "     korva-server user add PASTA NOME --empresas 1,3 [--out ARQUIVO] | user list PASTA\n"
    "     korva-server user remove PASTA NOME | user password PASTA NOME [--out ARQUIVO]\n"
    "     korva-server sql PASTA|ARQUIVO [--user NOME] [--param NOME=VALOR ...] [--csv] COMANDO\n"
    "     valores tipados: NOME=int:5, NOME=float:1.5, NOME=date:2026-01-31; texto nos demais casos\n"
    "     korva-server COMANDO --help mostra os detalhes\n";

// The options in create() are declared without descriptions, so this text has to be changed by
// hand along with them. The defaults it gives for --seed and --invoices are not set in create(),
// which starts from a default server::CreateOptions.
const char* const createHelp =
    "uso: korva-server create [--postgres | --url URL] PASTA [--seed N] [--invoices N]\n"
    "\n"
    "Cria o banco de demonstração em PASTA (que não pode existir, ou deve estar vazia)\n"
    "e grava as configurações de implantação do usuário de demonstração em\n"
    "PASTA/notaentrada.ini (legíveis só pelo dono). O banco é montado numa pasta\n"
    "temporária ao lado de PASTA e só então posto no lugar: uma criação interrompida\n"
    "não deixa banco pela metade.\n"
    "\n"
    "Com --postgres, PASTA recebe um servidor PostgreSQL próprio (initdb), que atende\n"
    "só por um soquete Unix dentro de PASTA (sem porta TCP), com o esquema e os dados\n"
    "de demonstração; o servidor fica parado: korva-server start PASTA o inicia.\n"
    "Com --url, o esquema e os dados vão para o banco existente do endereço\n"
    "postgresql:// (a senha, se houver, vem do arquivo de senhas do PostgreSQL,\n"
    "~/.pgpass, nunca da linha de comando) e PASTA recebe só as configurações.\n"
    "\n"
    "Com --listen, o servidor próprio atende também por TCP, só com TLS (1.2 ou mais):\n"
    "uma autoridade certificadora privada (PASTA/tls; a chave fica em PASTA, legível só\n"
    "pelo dono) assina o certificado do servidor para os endereços e nomes dados, e\n"
    "cada usuário entra com senha (SCRAM). As estações recebem suas configurações com\n"
    "korva-server user add.\n"
    "\n"
    "  --postgres          um servidor PostgreSQL próprio em PASTA\n"
    "  --url URL           um banco PostgreSQL existente\n"
    "  --listen END:PORTA  atende por TCP (TLS) nesse endereço IP (repetível, uma só porta;\n"
    "                      IPv6 entre colchetes)\n"
    "  --host-name NOME    mais um nome DNS no certificado do servidor (repetível); o\n"
    "                      primeiro é o que as estações usam\n"
    "  --seed N       semente dos dados (padrão 1); a mesma semente dá as mesmas linhas\n"
    "  --invoices N   notas de entrada ao longo de 2026 (padrão 2000)\n"
    "  -h, --help     mostra esta ajuda\n";

// Backslashes are doubled once more for C++: four in the source print as two, the pair textField
// writes for one backslash. The types listed under --param are the ones bindParam matches.
const char* const sqlHelp =
    "uso: korva-server sql PASTA|ARQUIVO [--user NOME] [--param NOME=VALOR ...] [--csv] COMANDO\n"
    "\n"
    "Executa um comando Oracle no banco em PASTA como uma sessão do usuário (o papel\n"
    "habilitado, as configurações nacionais e a primeira empresa permitida), com as\n"
    "senhas das configurações de implantação da pasta; ou, dado o ARQUIVO de\n"
    "configurações de uma estação (korva-server user add), no servidor, com o usuário\n"
    "e as senhas que ele indica.\n"
    "\n"
    "Uma consulta escreve a linha dos nomes das colunas e depois uma linha por registro,\n"
    "à medida que chegam. Números com ponto decimal, datas como AAAA-MM-DD HH:MM:SS,\n"
    "nulo como campo vazio (o servidor não guarda texto vazio).\n"
    "Formato padrão: o formato texto do PostgreSQL - campos separados por tabulação,\n"
    "e dentro de um campo a barra invertida, a quebra de linha, o retorno de carro e a\n"
    "tabulação escritos como \\\\, \\n, \\r e \\t, de modo que cada registro ocupa uma linha.\n"
    "Com --csv: CSV (RFC 4180) - campos separados por vírgula, entre aspas duplas\n"
    "(dobradas dentro) quando contêm vírgula, aspas ou quebra de linha; linhas em CR LF.\n"
    "Outros comandos (DML, blocos) não escrevem nada.\n"
    "\n"
    "  --user NOME          usuário (padrão: o das configurações da pasta); só letras,\n"
    "                       dígitos, _, $ e #, começando por letra\n"
    "  --param NOME=VALOR   valor de :NOME (repetível); int:5, float:1.5 e\n"
    "                       date:2026-01-31 dão o tipo, o resto é texto\n"
    "  --csv                escreve CSV (RFC 4180)\n"
    "  -h, --help           mostra esta ajuda\n";

// Returns the exit code, so callers can write "return usage();". 2 stands for a wrong command
// line, 1 for a failure while running, and 3 is what status gives for a stopped server.
int usage()
{
    err(QString::fromUtf8(usageText));
    return 2;
}

// Thrown for a mistake in the command line itself: main prints the message, then the usage text,
// and returns 2. A core::Error is printed without the usage text and returns 1.
struct UsageError {
    QString message;
};

// Parses the arguments of one command; false when its help was asked for (and shown).
bool parse(QCommandLineParser& parser, const QStringList& args, const char* help)
{
    // One dash works like two: -csv is read as --csv, not as the options c, s and v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared by hand rather than with addHelpOption, as the text to show is the help argument
    // and not one put together by Qt. parse() also returns to its caller, where
    // QCommandLineParser::process would end the program.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(helpOption);
    if (!parser.parse(args)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw UsageError{QStringLiteral("opção desconhecida: %1").arg(parser.unknownOptionNames().join(QStringLiteral(", ")))};
        throw UsageError{parser.errorText()};
    }
    // Looked at after the parse has succeeded, so an unknown option beside --help is still an
    // error. The callers then return 0 before they look at the positional arguments, so --help
    // works without a folder.
    if (parser.isSet(helpOption)) {
        out(QString::fromUtf8(help));
        return false;
    }
    return true;
}

// Gives one parameter of q its value from NAME=VALUE. q must already hold the statement, as the
// name is looked up there. For ":ID=int:5" the name becomes "ID", the type "int" and the text "5",
// which is bound as the integer 5.
void bindParam(db::Query& q, const QString& assignment)
{
    // The first '=' divides, so a value may hold others: "F=a=b" gives F the value "a=b". eq is -1
    // without an '=' and 0 without a name, and both are refused.
    const int eq = int(assignment.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        throw UsageError{QStringLiteral("parâmetro sem nome: %1").arg(assignment)};
    QString name = assignment.left(eq).trimmed();
    if (name.startsWith(QLatin1Char(':')))
        name = name.mid(1);
    const QString value = assignment.mid(eq + 1);
    db::Param* p = q.findParam(name);
    if (!p)
        throw core::Error(QStringLiteral("O comando não tem o parâmetro :%1.").arg(name));
    // The prefix is matched in lower case: "INT:5" is bound as the text it is. Once a prefix
    // matches there is no falling back to text, so "int:abc" is an error.
    static const QRegularExpression typed(QStringLiteral("^(int|float|date):(.*)$"));
    const auto m = typed.match(value);
    if (!m.hasMatch()) {
        p->setAsString(value);
        return;
    }
    const QString type = m.captured(1), text = m.captured(2).trimmed();
    bool ok = false;
    if (type == QLatin1String("int")) {
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            throw core::Error(QStringLiteral("Valor inteiro inválido para o parâmetro %1: %2").arg(name, text));
        p->setAsInteger(v);
    } else if (type == QLatin1String("float")) {
        const double v = text.toDouble(&ok);
        if (!ok)
            throw core::Error(QStringLiteral("Valor numérico inválido para o parâmetro %1: %2").arg(name, text));
        p->setAsFloat(v);
    } else {
        core::DateTime d;
        if (!core::DateTime::fromIso(text, d))
            throw core::Error(QStringLiteral("Data inválida para o parâmetro %1: %2 (use AAAA-MM-DD)").arg(name, text));
        p->setAsDate(d);
    }
}

// A user name names a settings file in the database folder: a plain name only,
// never a path.
void checkUserName(const QString& user)
{
    // One letter and up to 127 further characters. Neither '/' nor '.' is among them, so the name
    // adds no folder step to the users/NAME.ini path that settingsFor builds.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,127}$"));
    if (!plain.match(user).hasMatch())
        throw UsageError{QStringLiteral("nome de usuário inválido: %1 (só letras, dígitos, _, $ e #, começando por letra)").arg(user)};
}

// Finds and loads the settings for a folder, and for one user if given. Without a user the
// folder's main file is taken, or else what DeploymentSettings::locate finds. With a user that
// file serves if it belongs to that user, and otherwise users/NAME.ini is tried. A path that leads
// to no file ends in a core::Error.
core::DeploymentSettings settingsFor(const QString& dir, const QString& user)
{
    const QString main = QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
    QString path = QFileInfo::exists(main) ? main : core::DeploymentSettings::locate(dir);
    if (!user.isEmpty()) {
        bool matches = false;
        // Case does not count here, and the fallback file name is in capitals: "ana" fits settings
        // written for "ANA", and failing that leads to users/ANA.ini.
        if (!path.isEmpty())
            matches = core::DeploymentSettings::load(path).user.compare(user, Qt::CaseInsensitive) == 0;
        if (!matches)
            path = QDir(dir).filePath(QStringLiteral("users/") + user.toUpper() + QStringLiteral(".ini"));
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw core::Error(user.isEmpty() ? QStringLiteral("Não há configurações de implantação para o banco em %1.").arg(dir)
                                         : QStringLiteral("Não há configurações de implantação do usuário %1 em %2.").arg(user, dir));
    return core::DeploymentSettings::load(path);
}

void runOracle(db::Database& database, const QString& text)
{
    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(text);
    q.execSQL();
}

// Checks the options first and builds afterwards, so a wrong combination is reported before
// createAt, createCluster or createDatabase is called. Without --postgres and --url the last of
// these makes the database. Each of the three returns the settings whose server and user the
// messages show.
int create(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("N"));
    const QCommandLineOption invoices(QStringLiteral("invoices"), QString(), QStringLiteral("N"));
    const QCommandLineOption postgres(QStringLiteral("postgres"));
    const QCommandLineOption url(QStringLiteral("url"), QString(), QStringLiteral("URL"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("ENDERECO:PORTA"));
    const QCommandLineOption hostName(QStringLiteral("host-name"), QString(), QStringLiteral("NOME"));
    parser.addOptions({seed, invoices, postgres, url, listen, hostName});
    if (!parse(parser, args, createHelp))
        return 0;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usage();
    if (positional.size() > 1)
        throw UsageError{QStringLiteral("argumento inesperado: %1").arg(positional[1])};
    const QString dir = QFileInfo(positional[0]).absoluteFilePath();
    server::CreateOptions options;
    bool ok = true;
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            throw UsageError{QStringLiteral("valor inválido para --seed: %1").arg(parser.value(seed))};
    }
    if (parser.isSet(invoices)) {
        options.invoices = parser.value(invoices).toInt(&ok);
        // Both tests are needed: "abc" and 3000000000, which does not fit an int, leave ok false,
        // while -1 converts and is caught by the comparison. Zero is accepted.
        if (!ok || options.invoices < 0)
            throw UsageError{QStringLiteral("valor inválido para --invoices: %1").arg(parser.value(invoices))};
    }
    if (parser.isSet(postgres) && parser.isSet(url))
        throw UsageError{QStringLiteral("use --postgres ou --url, não os dois")};
    // createCluster alone is handed the addresses, so with --url, or with neither option, these
    // two would change nothing in what is built.
    if ((parser.isSet(listen) || parser.isSet(hostName)) && !parser.isSet(postgres))
        throw UsageError{QStringLiteral("--listen e --host-name valem só com --postgres")};
    if (parser.isSet(hostName) && !parser.isSet(listen))
        throw UsageError{QStringLiteral("--host-name pede --listen")};
    // Called without --listen too, with empty lists; where.enabled() decides below whether the TCP
    // line is printed. It stands before the branch so that the addresses are read before anything
    // is created.
    const server::pg::Listen where = server::pg::parseListen(parser.values(listen), parser.values(hostName));
    if (parser.isSet(postgres) || parser.isSet(url)) {
        const core::DeploymentSettings s = parser.isSet(url) ? server::pg::createAt(parser.value(url), dir, options)
                                                             : server::pg::createCluster(dir, options, where);
        out(QStringLiteral("Banco de demonstração criado no PostgreSQL %1 (semente %2, %3 notas de entrada).\n")
                .arg(s.server, QString::number(options.seed), QString::number(options.invoices)));
        out(QStringLiteral("Configurações de implantação do usuário %1 em %2 (legíveis só pelo dono).\n")
                .arg(s.user, QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName))));
        if (where.enabled())
            out(QStringLiteral("Atende por TCP, só com TLS, em %1 (porta %2); autoridade certificadora em %3.\n")
                    .arg(where.addresses.join(QStringLiteral(", "))).arg(where.port).arg(server::pg::authorityCertificate(dir)));
        if (parser.isSet(postgres))
            out(QStringLiteral("O servidor está parado: korva-server start %1\n").arg(dir));
        return 0;
    }
    const core::DeploymentSettings s = server::createDatabase(dir, options);
    out(QStringLiteral("Banco de demonstração criado em %1 (semente %2, %3 notas de entrada).\n")
            .arg(s.server).arg(options.seed).arg(options.invoices));
    // The folder comes from s.server here and not from dir: for this kind of database the settings
    // name the folder as their server.
    out(QStringLiteral("Configurações de implantação do usuário %1 em %2 (legíveis só pelo dono).\n")
            .arg(s.user, QDir(s.server).filePath(QString::fromLatin1(core::DeploymentSettings::fileName))));
    return 0;
}

// start / stop / status DIR: the private PostgreSQL cluster that create
// --postgres made. The folder is made absolute first: the server's programs
// run from the root folder.
int startOrStop(const QStringList& args, const QString& command)
{
    QCommandLineParser parser;
    const char* help = command == QLatin1String("start")  ? "uso: korva-server start PASTA\n\nInicia o servidor PostgreSQL de PASTA (create --postgres) e espera\naté que aceite conexões.\n"
                       : command == QLatin1String("stop") ? "uso: korva-server stop PASTA\n\nPara o servidor PostgreSQL de PASTA; as sessões abertas são encerradas.\n"
                                                          : "uso: korva-server status PASTA\n\nDiz se o servidor PostgreSQL de PASTA está em execução, onde atende e\nquantas sessões atende (saída 0 em execução, 3 parado).\n";
    if (!parse(parser, args, help))
        return 0;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usage();
    const QString dir = QFileInfo(positional[0]).absoluteFilePath();
    if (command == QLatin1String("start")) {
        server::pg::startCluster(dir);
        out(QStringLiteral("Servidor PostgreSQL de %1 em execução.\n").arg(dir));
        return 0;
    }
    if (command == QLatin1String("stop")) {
        server::pg::stopCluster(dir);
        out(QStringLiteral("Servidor PostgreSQL de %1 parado.\n").arg(dir));
        return 0;
    }
    // Tested before clusterRunning, so a folder that holds no cluster ends with exit code 1 and is
    // not reported as a stopped server with 3.
    if (!server::pg::isCluster(dir))
        throw core::Error(QStringLiteral("%1 não contém um servidor PostgreSQL criado pelo korva-server.").arg(dir));
    if (!server::pg::clusterRunning(dir)) {
        out(QStringLiteral("Servidor PostgreSQL de %1: parado (inicie-o com: korva-server start %1).\n").arg(dir));
        return 3;
    }
    out(QStringLiteral("Servidor PostgreSQL de %1: em execução.\n").arg(dir));
    out(QStringLiteral("Soquete Unix: %1\n").arg(server::pg::socketDir(dir)));
    const server::pg::Listen where = server::pg::clusterListen(dir);
    if (where.enabled())
        out(QStringLiteral("TCP (só TLS): %1, porta %2; as estações usam o nome %3.\n")
                .arg(where.addresses.join(QStringLiteral(", "))).arg(where.port).arg(where.publicHost()));
    else
        out(QStringLiteral("TCP: não atende.\n"));
    out(QStringLiteral("Sessões: %1\n").arg(server::pg::sessionCount(dir)));
    return 0;
}

const char* const userHelp =
    "uso: korva-server user add PASTA NOME --empresas 1,3 [--out ARQUIVO]\n"
    "     korva-server user list PASTA\n"
    "     korva-server user remove PASTA NOME\n"
    "     korva-server user password PASTA NOME [--out ARQUIVO]\n"
    "\n"
    "Administra os usuários da implantação no PostgreSQL em PASTA (create --postgres\n"
    "ou --url), pela conexão do administrador (PASTA/admin.ini).\n"
    "add cria o usuário com as empresas dadas, gera a sua senha e grava as configurações\n"
    "da estação (legíveis só pelo dono) em PASTA/estacoes/NOME/notaentrada.ini, ao lado\n"
    "do certificado da autoridade, ou em --out ARQUIVO: o endereço TCP do servidor com\n"
    "TLS e o certificado verificado (sslmode=verify-full). Nenhuma senha passa pela linha\n"
    "de comando. remove encerra as sessões do usuário e o apaga; password dá uma senha\n"
    "nova e regrava as configurações (as antigas deixam de valer).\n"
    "\n"
    "  --empresas 1,3   as empresas que o usuário vê\n"
    "  --out ARQUIVO    onde gravar as configurações da estação\n"
    "  -h, --help       mostra esta ajuda\n";

// Reads a list such as "3, 1,3" into {3, 1}: spaces around a number are dropped, the order given
// is kept and a repeated code counts once. An empty part is not a number, so "1,,3" and an empty
// text are refused, and a list that is returned has at least one code.
QList<qint64> companyList(const QString& text)
{
    QList<qint64> out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 c = part.trimmed().toLongLong(&ok);
        if (!ok || c < 1 || c > 999999)
            throw UsageError{QStringLiteral("--empresas espera códigos de empresa separados por vírgula, não \"%1\"").arg(text)};
        if (!out.contains(c))
            out << c;
    }
    return out;
}

QString listOfCompanies(const QList<qint64>& companies)
{
    QStringList out;
    for (qint64 c : companies)
        out << QString::number(c);
    return out.join(QLatin1Char(','));
}

// Takes its own copy of args, since the action is removed from it before the parse. The general
// checks come first: the number of arguments, the options that suit the action, the user's name.
// An unknown action that passes them falls through to the usage() at the end.
int user(QStringList args)
{
    if (args.size() < 2)
        return usage();
    // With korva-server, add, DIR, ANA this takes out "add" and leaves the program name first,
    // where QCommandLineParser expects it, and DIR and ANA as the positional arguments.
    const QString action = args.takeAt(1);
    QCommandLineParser parser;
    const QCommandLineOption empresas(QStringLiteral("empresas"), QString(), QStringLiteral("LISTA"));
    const QCommandLineOption outFile(QStringLiteral("out"), QString(), QStringLiteral("ARQUIVO"));
    parser.addOptions({empresas, outFile});
    // In "user --help" the flag stands in the place of the action and has just been taken out of
    // args, so parse() would not see it.
    if (action == QLatin1String("-h") || action == QLatin1String("--help")) {
        out(QString::fromUtf8(userHelp));
        return 0;
    }
    if (!parse(parser, args, userHelp))
        return 0;
    const QStringList positional = parser.positionalArguments();
    const bool named = action != QLatin1String("list");
    if (positional.size() != (named ? 2 : 1))
        return usage();
    if ((parser.isSet(empresas) && action != QLatin1String("add")) || (parser.isSet(outFile) && action != QLatin1String("add") && action != QLatin1String("password")))
        throw UsageError{QStringLiteral("opção que não vale para user %1").arg(action)};
    const QString dir = QFileInfo(positional[0]).absoluteFilePath();
    const QString name = named ? server::pg::userName(positional[1]) : QString();
    if (action == QLatin1String("add")) {
        if (!parser.isSet(empresas))
            throw UsageError{QStringLiteral("user add pede --empresas (as empresas que o usuário vê)")};
        const QList<qint64> companies = companyList(parser.value(empresas));
        // Without --out the last argument is empty text. The path addUser returns is what the
        // message shows, so the user learns where the settings are; the password itself is not
        // printed.
        const QString file = server::pg::addUser(dir, name, companies, parser.value(outFile));
        out(QStringLiteral("Usuário %1 criado (empresas %2). Configurações da estação em %3 (legíveis só pelo dono).\n")
                .arg(name, listOfCompanies(companies), file));
    } else if (action == QLatin1String("list")) {
        out(QStringLiteral("USUARIO\tEMPRESAS\tSESSOES\n"));
        for (const server::pg::UserInfo& u : server::pg::listUsers(dir))
            out(QStringLiteral("%1\t%2\t%3\n").arg(u.name, listOfCompanies(u.companies)).arg(u.sessions));
    } else if (action == QLatin1String("remove")) {
        server::pg::removeUser(dir, name);
        out(QStringLiteral("Usuário %1 removido; as suas sessões foram encerradas.\n").arg(name));
    } else if (action == QLatin1String("password")) {
        const QString file = server::pg::renewPassword(dir, name, parser.value(outFile));
        out(QStringLiteral("Senha nova do usuário %1 em %2 (legível só pelo dono); as configurações antigas deixaram de valer.\n").arg(name, file));
    } else {
        return usage();
    }
    return 0;
}

// Runs one statement in a session prepared for it, and prints the rows if it is a query. The order
// matters: the settings give the login, the login gives the session, the set-up statements shape
// that session, and then the statement gets its parameters and runs under all of this.
int sql(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption userOption(QStringLiteral("user"), QString(), QStringLiteral("NOME"));
    const QCommandLineOption paramOption(QStringLiteral("param"), QString(), QStringLiteral("NOME=VALOR"));
    const QCommandLineOption csvOption(QStringLiteral("csv"));
    parser.addOptions({userOption, paramOption, csvOption});
    if (!parse(parser, args, sqlHelp))
        return 0;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usage();
    if (positional.size() > 2)
        throw UsageError{QStringLiteral("argumento inesperado: %1").arg(positional[2])};
    const QString dir = positional[0];
    // value(1) gives empty text when the statement is missing, where [1] would go past the end;
    // the next check then covers a missing and a blank statement alike.
    const QString statement = positional.value(1);
    if (statement.trimmed().isEmpty())
        throw UsageError{QStringLiteral("informe o comando")};
    const QString user = parser.value(userOption);
    // Tested by isSet and not by the text, so an empty --user is refused; settingsFor would take
    // it for no user at all.
    if (parser.isSet(userOption))
        checkUserName(user);
    const QStringList params = parser.values(paramOption);
    const korvaserver::RowFormat format = parser.isSet(csvOption) ? korvaserver::RowFormat::Csv : korvaserver::RowFormat::Text;

    // A workstation settings file names its server itself; a folder is the server.
    const bool workstation = QFileInfo(dir).isFile();
    if (workstation && parser.isSet(userOption))
        throw UsageError{QStringLiteral("--user não vale com um arquivo de configurações: ele já diz o usuário")};
    const core::DeploymentSettings s = workstation ? core::DeploymentSettings::load(dir) : settingsFor(dir, user);
    // For a workstation file, workstationServer gets the server entry together with the path of
    // the file it came from. For a folder s.server is not used: connect gets the folder itself,
    // made absolute.
    const QString serverName = workstation ? server::pg::workstationServer(s.server, dir) : QFileInfo(dir).absoluteFilePath();
    // Declared before database and the queries, so it is destroyed after them.
    db::Session session;
    const db::Session::Handle handle = session.addConnection(server::connect(serverName, s.user, s.password));
    db::Database database(session);
    database.setDatabaseName(QStringLiteral("korva_server_sql"));
    database.adopt(handle);

    // The session the module would have: role, national settings, a company.
    if (s.rolePassword.contains(QLatin1Char('"')))
        throw core::Error(QStringLiteral("A senha do papel nas configurações é inválida."));
    // The password becomes part of the statement text, between double quotes, which is why one
    // that holds a double quote was refused above: it would end the quoted part too soon.
    runOracle(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword));
    runOracle(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    {
        db::Query q;
        q.setDatabase(&database);
        // MIN returns one row even if no company is permitted, and its value is then null:
        // SET_EMPRESA is skipped and the session goes on without that call. With 3 and 1
        // permitted, 1 is chosen.
        q.setSqlText(QStringLiteral("SELECT MIN(CODIGO_EMPRESA) EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS"));
        q.open();
        const core::Any empresa = q.fieldByName(QStringLiteral("EMPRESA")).value();
        q.close();
        if (!empresa.isNullOrEmpty()) {
            db::Query set;
            set.setDatabase(&database);
            set.setSqlText(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:EMPRESA); END;"));
            set.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa.toDouble());
            set.execSQL();
        }
    }

    db::Query q;
    q.setDatabase(&database);
    q.setSqlText(statement);
    for (const QString& p : params)
        bindParam(q, p);
    // Tells by the first word whether rows are to be printed, passing over spaces and opening
    // brackets: "((select" counts as a query, and "SELECTED" does not because of the \b. Other
    // text is executed and writes nothing.
    static const QRegularExpression query(QStringLiteral("^\\s*(\\(\\s*)*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!query.match(statement).hasMatch()) {
        q.execSQL();
        return 0;
    }
    // Forward only: each row is written as it is fetched and then dropped.
    q.setUniDirectional(true);
    q.open();
    // Written before the loop, so a query without rows still gives its line of names.
    out(korvaserver::rowLine(q.fieldNames(), format));
    QStringList row;
    for (q.first(); !q.eof(); q.next()) {
        // row is used again for each record; without this a line would also carry the fields of
        // the records before it.
        row.clear();
        for (int i = 0; i < q.fieldCount(); ++i)
            row << korvaserver::valueText(q.field(i).value());
        out(korvaserver::rowLine(row, format));
    }
    q.close();
    return 0;
}

} // namespace

// Picks the command from the second word, hands it the remaining arguments and turns what it
// returns or throws into the exit code.
int main(int argc, char** argv)
{
    // Read from argv itself, because the signals must be blocked before QCoreApplication or
    // anything after it can start a thread: a new thread inherits the signal mask of the one that
    // starts it. The other commands keep the ordinary effect of the signals.
    if (argc > 1 && std::strcmp(argv[1], "create") == 0)
        removeUnfinishedWorkOnSignals();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    // The program name stays at index 0, the element QCommandLineParser skips; a command's own
    // arguments follow from index 1.
    const QString command = args.takeAt(1);
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        out(QString::fromUtf8(usageText));
        return 0;
    }
    try {
        if (command == QLatin1String("create"))
            return create(args);
        if (command == QLatin1String("sql"))
            return sql(args);
        if (command == QLatin1String("start") || command == QLatin1String("stop") || command == QLatin1String("status"))
            return startOrStop(args, command);
        if (command == QLatin1String("user"))
            return user(args);
        return usage();
    } catch (const UsageError& e) {
        err(QStringLiteral("korva-server: %1\n").arg(e.message));
        return usage();
    } catch (const core::Error& e) {
        err(e.message() + QLatin1Char('\n'));
        return 1;
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }
}
