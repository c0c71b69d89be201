/*
 * Turns a log-in's parameters into the two parallel arrays of C strings that libpq connects with.
 * The constructor parses the server address to check its TLS mode and timeout, builds the session
 * options, then fills the arrays. These hold pointers into the object's own byte arrays, so the
 * object must outlive the connection call.
 */
#include "platform/db/drivers/PgConnectKeys.h"

#include "platform/core/Errors.h"

#include <QRegularExpression>
#include <QString>
#include <libpq-fe.h>

namespace db {

namespace {

constexpr int defaultConnectTimeout = 10;

// The text quotes nothing of the address, which may itself carry a password.
[[noreturn]] void badAddress()
{
    throw core::DatabaseError(QStringLiteral("ORA-12162"), QStringLiteral("ORA-12162: TNS:net service name is incorrectly specified"));
}

struct Address {
    QByteArray host;
    QByteArray hostaddr;
    QByteArray sslmode;
    QByteArray timeout;
};

// What the address itself says (a URI or key=value text).
Address parseAddress(const QByteArray& server)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(server.constData(), &error);
    if (!options) {
        // badAddress throws, so libpq's error text is freed before it.
        PQfreemem(error);
        badAddress();
    }
    Address a;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // A null value means the address does not name this key.
        if (!o->val)
            continue;
        const QByteArray key(o->keyword);
        if (key == "host")
            a.host = o->val;
        else if (key == "hostaddr")
            a.hostaddr = o->val;
        else if (key == "sslmode")
            a.sslmode = o->val;
        else if (key == "connect_timeout")
            a.timeout = o->val;
    }
    PQconninfoFree(options);
    return a;
}

// A host given as a folder (or nothing, the local socket) is not the network.
bool overNetwork(const Address& a)
{
    if (!a.hostaddr.isEmpty())
        return true;
    QByteArray host = a.host;
    // libpq falls back to PGHOST too when the address names no host.
    if (host.isEmpty())
        host = qgetenv("PGHOST");
    // One network host in the list is enough: "/tmp,db1" counts as network because of db1.
    for (const QByteArray& h : host.split(',')) {
        if (!h.isEmpty() && !h.startsWith('/') && !h.startsWith('@'))
            return true;
    }
    return false;
}

} // namespace

PgConnectKeys::PgConnectKeys(const ParamList& params)
{
    m_server = params.value(QStringLiteral("SERVER NAME")).trimmed().toUtf8();
    // libpq would accept an empty address and fill it from its defaults.
    if (m_server.isEmpty())
        badAddress();
    const Address address = parseAddress(m_server);
    // An address without sslmode passes, as verify-full is set below; sslmode=require with a
    // network host is refused.
    if (overNetwork(address) && !address.sslmode.isEmpty() && address.sslmode != "verify-full")
        throw core::DatabaseError(QStringLiteral("ORA-28860"),
                                  QStringLiteral("ORA-28860: o endereço do servidor pede sslmode=%1, mas pela rede a conexão só é feita "
                                                 "com TLS e o certificado do servidor verificado (sslmode=verify-full).")
                                      .arg(QString::fromUtf8(address.sslmode)));
    m_timeout = defaultConnectTimeout;
    if (!address.timeout.isEmpty()) {
        bool ok = false;
        m_timeout = address.timeout.toInt(&ok);
        // "5" gives 5 seconds; "0", "-1" and "abc" are refused. libpq would take zero as waiting
        // without limit.
        if (!ok || m_timeout <= 0)
            badAddress();
    }
    m_timeoutText = QByteArray::number(m_timeout);
    m_user = params.value(QStringLiteral("USER NAME")).toUtf8();
    m_password = params.value(QStringLiteral("PASSWORD")).toUtf8();
    // Cursors are read to the end (reports read every row): planned for the whole result.
    m_options = "-c datestyle=ISO,YMD -c intervalstyle=postgres -c bytea_output=hex -c standard_conforming_strings=on "
                "-c cursor_tuple_fraction=1";
    const QString searchPath = params.value(QStringLiteral("SEARCH PATH")).trimmed();
    if (!searchPath.isEmpty()) {
        // Blanks would split the options text, so "app,public" passes and "app, public" is
        // refused.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(,[A-Za-z_][A-Za-z0-9_$]*)*$"));
        if (!plain.match(searchPath).hasMatch())
            badAddress();
        m_options += " -c search_path=" + searchPath.toUtf8();
    }
    // Key words after the address override what it says: TLS with the
    // certificate verified whenever the network is used (a Unix socket
    // ignores it), whatever the environment asks.
    m_keys = {"dbname", "client_encoding", "options", "connect_timeout", "application_name", "sslmode", "ssl_min_protocol_version"};
    // The members pointed to have their final content by now; appending to one later could move
    // its buffer and leave a stale pointer here.
    m_values = {m_server.constData(), "UTF8", m_options.constData(), m_timeoutText.constData(), "korva", "verify-full", "TLSv1.2"};
    if (!m_user.isEmpty()) {
        m_keys.push_back("user");
        m_values.push_back(m_user.constData());
    }
    // An empty password is left out, as an empty user is, so one named in the address still
    // applies.
    if (!m_password.isEmpty()) {
        m_keys.push_back("password");
        m_values.push_back(m_password.constData());
    }
    m_keys.push_back(nullptr);
    m_values.push_back(nullptr);
}

PgConnectKeys::~PgConnectKeys()
{
    // Overwrites the password's bytes before their buffer is released; values() points into the
    // same buffer.
    m_password.fill('\0');
}

} // namespace db
