#pragma once

// The certificates of a cluster that listens on TCP: a private certificate
// authority kept in the deployment folder (its key readable by its owner
// only, never copied out) and the server's certificate it signs, for the
// addresses and names the server is reached by. Made with the system's
// openssl program.

#include <QString>
#include <QStringList>

namespace server::pg {

struct TlsFiles {
    QString authorityCert; // public: handed to every workstation
    QString authorityKey;  // owner-only, stays where it is made
    QString serverCert;
    QString serverKey;     // owner-only
};

// Makes the authority in files.authorityCert/Key and a server certificate
// for addresses (IP) and hostNames (DNS) signed by it in files.serverCert/Key.
// Raises core::Error with openssl's words.
void makeCertificates(const TlsFiles& files, const QStringList& addresses, const QStringList& hostNames);

} // namespace server::pg
