/*
 * Logs the host in to the database, prepares the session for the module and leaves the connection
 * parameters in a table for it to pick up. The constructor does the whole login: it tells a server
 * folder from a workstation's settings file, loads the credentials, opens a handle in the shared
 * default session and runs prepareSession. The same prepareSession is registered to run again
 * after a reconnect, which is why the role password stays in a member until the destructor.
 * writeSessionRows works over the same handle and has to run before the module's DBSync, which
 * reads those rows.
 */
#include "host/HostSession.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/core/Secrets.h"
#include "platform/db/Query.h"
#include "platform/db/Reconnect.h"
#include "platform/db/RoleStatement.h"
#include "platform/server/PgUsers.h"
#include "platform/server/Server.h"

#include <QDir>
#include <QFileInfo>

HostSession::HostSession(const QString& databaseFolder, int company)
    : m_folder(QFileInfo(databaseFolder).absoluteFilePath())
    , m_company(company)
{
    db::Session& session = db::Session::defaultSession();
    // The default session is shared, so the driver may already be there from an earlier
    // HostSession.
    if (!session.hasDriver(QStringLiteral("ORACLE")))
        server::registerDriver(session);
    // A workstation's settings file names its server; a folder is the server.
    const bool workstation = QFileInfo(m_folder).isFile();
    // Tested before the settings are looked for, so a wrong folder is reported as such and not as
    // missing settings.
    if (!workstation && !server::databaseExists(m_folder))
        throw core::Error(QStringLiteral("No database in %1 (create one with: korva-server create %1)").arg(m_folder));

    m_settingsFile = workstation ? m_folder : core::DeploymentSettings::locate(m_folder);
    if (m_settingsFile.isEmpty())
        throw core::Error(QStringLiteral("No deployment settings found for %1: set NOTAS_SETTINGS, or put %2 in the "
                                         "database folder or in ~/.config/veldoria/")
                              .arg(m_folder, QString::fromLatin1(core::DeploymentSettings::fileName)));
    core::DeploymentSettings settings = core::DeploymentSettings::load(m_settingsFile);
    // The destructor wipes the loaded passwords on every way out of the constructor, exceptions
    // included.
    struct Wipe {
        core::DeploymentSettings& s;
        ~Wipe() { s.wipePasswords(); }
    } wipe{settings};
    m_user = settings.user;

    // The folder asked for is the server used, whatever server the settings
    // name (a copied folder keeps its original's settings): they supply only
    // the credentials. A workstation's file is the exception: it is the
    // server's address.
    m_server = workstation ? server::pg::workstationServer(settings.server, m_settingsFile) : m_folder;
    db::ParamList params;
    params.setValue(QStringLiteral("SERVER NAME"), m_server);
    params.setValue(QStringLiteral("USER NAME"), settings.user);
    params.setValue(QStringLiteral("PASSWORD"), settings.password);
    try {
        m_handle = session.openConnection(QStringLiteral("ORACLE"), params);
    } catch (const core::DatabaseError& e) {
        // ORA-01017 is Oracle's refusal of a user name or password. Only for a workstation's file
        // does the text gain a hint about that file; the code is kept, so runCaught still prints
        // it. Other errors pass through unchanged.
        if (!workstation || e.code() != QLatin1String("ORA-01017"))
            throw;
        throw core::DatabaseError(e.code(), e.message() + QStringLiteral("\nO servidor recusou o usuário %1 com a senha de %2: "
                                                                         "o usuário pode ter sido removido ou ter recebido outra senha "
                                                                         "(o administrador gera o arquivo de novo com korva-server user).")
                                                .arg(m_user, m_settingsFile));
    }
    params.clear();
    // A constructor that throws gets no destructor call for its object, so a failure after the
    // login has to close the connection here.
    try {
        m_rolePassword = settings.rolePassword;
        prepareSession(m_rolePassword);
        // A connection that logs in again by itself gets the same session.
        m_setupKey = db::addSessionSetup(*session.connection(m_handle), [this] { prepareSession(m_rolePassword); });
    } catch (...) {
        m_database.close();
        session.closeConnection(m_handle);
        m_handle = 0;
        throw;
    }
}

// Runs once from the constructor and again whenever the connection logs in anew, so it has to set
// up everything from the start. It adopts m_handle, which must therefore be open by now.
void HostSession::prepareSession(const QString& rolePassword)
{
    m_database.setDatabaseName(QStringLiteral("VELDORIA_HOST"));
    m_database.adopt(m_handle);

    // The suite's program enables the role, the national settings and the
    // current company on its session; the module then works in that session.
    if (!db::isPlainRolePassword(rolePassword))
        throw core::Error(QStringLiteral("The role password in %1 is missing or not a plain word").arg(m_settingsFile));
    // The role comes first, so both calls below run with it enabled. The password was checked to
    // be a plain word before it is used here.
    db::setRole(m_database, QStringLiteral("KORVA_USER"), rolePassword);
    db::Query q;
    q.setName(QStringLiteral("Host"));
    q.setDatabase(&m_database);
    q.setSql({QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;")});
    q.execSQL();
    q.setSql({QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;")});
    q.paramByName(QStringLiteral("empresa")).setAsInteger(m_company);
    q.execSQL();
}

// The registered setup captures this and reads m_rolePassword, so it is removed before the
// password is wiped. m_database lets go of the handle next, and the connection itself is closed
// last. A handle of 0 means there is no connection to undo.
HostSession::~HostSession()
{
    if (m_handle) {
        if (auto connection = db::Session::defaultSession().connection(m_handle))
            db::removeSessionSetup(*connection, m_setupKey);
    }
    core::wipe(m_rolePassword);
    m_database.close();
    if (m_handle)
        db::Session::defaultSession().closeConnection(m_handle);
}

// Each row has a prefixed name, a text value and a running number from 1 to 4 that keeps the order
// for the reader. Language 2, for example, becomes the name "*BDE*LANGUAGE" with the value "2" and
// the number 4. The names returned carry no prefix.
QStringList HostSession::writeSessionRows(int language)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("SERVER NAME"), m_server},
        {QStringLiteral("USER NAME"), m_user},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(m_company)},
        {QStringLiteral("LANGUAGE"), QString::number(language)},
    };
    db::Query q;
    q.setName(QStringLiteral("Host"));
    q.setDatabase(&m_database);
    // In LIKE only the % is a wildcard here; the asterisks are matched literally, so rows without
    // the prefix are left alone.
    q.setSql({QStringLiteral("delete korva.korva_session where name like '*BDE*%'")});
    q.execSQL();
    q.setSql({QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :n)")});
    QStringList names;
    int n = 0;
    for (const auto& [name, value] : rows) {
        q.paramByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
        q.paramByName(QStringLiteral("value")).setAsString(value);
        q.paramByName(QStringLiteral("n")).setAsInteger(++n);
        q.execSQL();
        names << name;
    }
    return names;
}
