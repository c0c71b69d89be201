#pragma once

#include "platform/core/Export.h"

#include <QByteArray>
#include <QString>

namespace core {

// Turns core dumps off for the whole process (PR_SET_DUMPABLE 0 and a core
// size limit of 0), so no dump carries a password the process holds. Called
// by whatever reads or writes a secret; doing it again costs nothing.
KORVA_EXPORT void keepSecretsOutOfCoreDumps();

// Overwrites the characters of a text or buffer held by no one else, then
// empties it. A copy shared with another holder is only let go.
KORVA_EXPORT void wipe(QString& text);
KORVA_EXPORT void wipe(QByteArray& bytes);

// The text without every line that holds secret (in any letter case), for an
// error text a driver may have built from what it was given. Lines are left
// out whole, so nothing shows of the secret, neither its letters nor its
// length; an empty secret leaves the text as it is.
KORVA_EXPORT QString withoutSecretLines(const QString& text, const QString& secret);

} // namespace core
