/*
 * Guards against secrets lingering in dumps, freed buffers and error texts; the functions share no
 * state.
 */
#include "platform/core/Secrets.h"

#include <QStringList>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace core {

void keepSecretsOutOfCoreDumps()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void wipe(QString& text)
{
    // isDetached() comes before data(), because data() on a shared buffer first makes a private
    // copy and the zeros would land there.
    if (!text.isEmpty() && text.isDetached())
        ::explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        ::explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

QString withoutSecretLines(const QString& text, const QString& secret)
{
    if (secret.isEmpty() || !text.contains(secret, Qt::CaseInsensitive))
        return text;
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.contains(secret, Qt::CaseInsensitive))
            kept << line;
    // "erro\nsenha x\n" without "x" keeps "erro" and an empty line; the latter goes too, leaving
    // "erro".
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n'));
}

} // namespace core
