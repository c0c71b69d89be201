// korva-server: administration of the embedded server stand-in.
//
//   korva-server create DIR [--seed N] [--invoices N]
//   korva-server sql DIR [--user NAME] [--param NAME=VALUE ...] STATEMENT
//
// "sql" runs one Oracle statement as a session of the user (password and role
// password from the deployment settings written by "create") and prints the
// column names, then one row per line, tab-separated.

#include "platform/core/DateTime.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/server/OracleText.h"
#include "platform/server/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace {

void out(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void err(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

int usage()
{
    err(QStringLiteral("uso: korva-server create PASTA [--seed N] [--invoices N]\n"
                       "     korva-server sql PASTA [--user NOME] [--param NOME=VALOR ...] COMANDO\n"
                       "     valores tipados: NOME=int:5, NOME=float:1.5, NOME=date:2026-01-31; texto nos demais casos\n"));
    return 2;
}

struct UsageError {
    QString message;
};

QString numberText(double v)
{
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    server::Nls point; // decimal point, as the output promises
    QString s = server::numberText(v, point);
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, QLatin1Char('0'));
    return s;
}

QString valueText(const core::Any& v)
{
    using K = core::Any::Kind;
    switch (v.kind()) {
    case K::Empty:
    case K::Null: return QString();
    case K::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case K::Int8:
    case K::Int16:
    case K::Int32:
    case K::Int64:
    case K::UInt8:
    case K::UInt16:
    case K::UInt32: return QString::number(v.toInt64());
    case K::Float:
    case K::Double:
    case K::Currency: return numberText(v.toDouble());
    case K::DateTime: return v.toDateTime().toIso();
    case K::Bytes: return QString::fromLatin1(v.toBytes().toHex());
    default: return v.toText();
    }
}

void bindParam(db::Query& q, const QString& assignment)
{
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

core::DeploymentSettings settingsFor(const QString& dir, const QString& user)
{
    const QString main = QDir(dir).filePath(QString::fromLatin1(core::DeploymentSettings::fileName));
    QString path = QFileInfo::exists(main) ? main : core::DeploymentSettings::locate(dir);
    if (!user.isEmpty()) {
        bool matches = false;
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

int create(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    const QString dir = args[0];
    server::CreateOptions options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == QLatin1String("--seed") || a == QLatin1String("--invoices")) && i + 1 < args.size()) {
            bool ok = false;
            const QString v = args[++i];
            if (a == QLatin1String("--seed")) {
                options.seed = v.toULongLong(&ok);
            } else {
                options.invoices = v.toInt(&ok);
                ok = ok && options.invoices >= 0;
            }
            if (!ok)
                throw UsageError{QStringLiteral("valor inválido para %1: %2").arg(a, v)};
        } else {
            throw UsageError{QStringLiteral("opção desconhecida: %1").arg(a)};
        }
    }
    const core::DeploymentSettings s = server::createDatabase(dir, options);
    out(QStringLiteral("Banco de demonstração criado em %1 (semente %2, %3 notas de entrada).\n")
            .arg(s.server).arg(options.seed).arg(options.invoices));
    out(QStringLiteral("Configurações de implantação do usuário %1 em %2 (legíveis só pelo dono).\n")
            .arg(s.user, QDir(s.server).filePath(QString::fromLatin1(core::DeploymentSettings::fileName))));
    return 0;
}

int sql(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    const QString dir = args[0];
    QString user, statement;
    QStringList params;
    bool haveStatement = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--user") && i + 1 < args.size()) {
            user = args[++i];
        } else if (a == QLatin1String("--param") && i + 1 < args.size()) {
            params << args[++i];
        } else if (!haveStatement && !a.startsWith(QLatin1String("--"))) {
            statement = a;
            haveStatement = true;
        } else {
            throw UsageError{QStringLiteral("argumento inesperado: %1").arg(a)};
        }
    }
    if (!haveStatement || statement.trimmed().isEmpty())
        throw UsageError{QStringLiteral("informe o comando")};

    const core::DeploymentSettings s = settingsFor(dir, user);
    db::Session session;
    const db::Session::Handle handle = session.addConnection(server::connect(dir, s.user, s.password));
    db::Database database(session);
    database.setDatabaseName(QStringLiteral("korva_server_sql"));
    database.adopt(handle);

    // The session the module would have: role, national settings, a company.
    if (s.rolePassword.contains(QLatin1Char('"')))
        throw core::Error(QStringLiteral("A senha do papel nas configurações é inválida."));
    runOracle(database, QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(s.rolePassword));
    runOracle(database, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    {
        db::Query q;
        q.setDatabase(&database);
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
    static const QRegularExpression query(QStringLiteral("^\\s*(\\(\\s*)*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!query.match(statement).hasMatch()) {
        q.execSQL();
        return 0;
    }
    q.open();
    QString text = q.fieldNames().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (q.first(); !q.eof(); q.next()) {
        QStringList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << valueText(q.field(i).value());
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        if (text.size() > 1 << 16) {
            out(text);
            text.clear();
        }
    }
    out(text);
    q.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("create"))
            return create(args);
        if (command == QLatin1String("sql"))
            return sql(args);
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
