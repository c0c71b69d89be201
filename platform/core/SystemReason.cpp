/*
 * Turns an errno value into a sentence fragment for the user, by a fixed table first and the C
 * library's text as the fallback. The table only picks a literal; the translation happens once,
 * after the switch, so each call follows the translators installed at that moment.
 */
#include "platform/core/SystemReason.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace core {

QString systemReason(int error)
{
    const char* texto = nullptr;
    // QT_TRANSLATE_NOOP returns its literal unchanged and only marks it for extraction. Its
    // context must stay "report", the one translate() looks up below, or the text would come out
    // untranslated.
    switch (error) {
    case ENOSPC: texto = QT_TRANSLATE_NOOP("report", "não há espaço livre no disco"); break;
    case EDQUOT: texto = QT_TRANSLATE_NOOP("report", "a cota de disco do usuário se esgotou"); break;
    case EFBIG: texto = QT_TRANSLATE_NOOP("report", "o arquivo ficaria maior do que o sistema permite"); break;
    case EACCES:
    case EPERM: texto = QT_TRANSLATE_NOOP("report", "permissão negada"); break;
    case EROFS: texto = QT_TRANSLATE_NOOP("report", "o disco só permite leitura"); break;
    case ENOENT: texto = QT_TRANSLATE_NOOP("report", "a pasta ou o arquivo não existe"); break;
    case ENOTDIR: texto = QT_TRANSLATE_NOOP("report", "uma parte do caminho não é uma pasta"); break;
    case EISDIR: texto = QT_TRANSLATE_NOOP("report", "o nome é de uma pasta"); break;
    case ENAMETOOLONG: texto = QT_TRANSLATE_NOOP("report", "o nome é longo demais"); break;
    case ELOOP: texto = QT_TRANSLATE_NOOP("report", "o caminho tem ligações simbólicas demais"); break;
    case EIO: texto = QT_TRANSLATE_NOOP("report", "erro de entrada e saída no disco"); break;
    case EMFILE:
    case ENFILE: texto = QT_TRANSLATE_NOOP("report", "arquivos abertos demais"); break;
    case EXDEV: texto = QT_TRANSLATE_NOOP("report", "o arquivo temporário ficou em outro disco"); break;
    case EBUSY:
    case ETXTBSY: texto = QT_TRANSLATE_NOOP("report", "o arquivo está em uso"); break;
    case ENXIO:
    case ENODEV: texto = QT_TRANSLATE_NOOP("report", "o nome é de um dispositivo, não de um arquivo"); break;
    case ENOMEM: texto = QT_TRANSLATE_NOOP("report", "falta memória"); break;
    case EINVAL: texto = QT_TRANSLATE_NOOP("report", "o sistema de arquivos não aceita esta operação"); break;
    case ESTALE: texto = QT_TRANSLATE_NOOP("report", "a pasta de rede não está mais disponível"); break;
    default: break;
    }
    // texto is still null for a value the switch does not list. EPIPE, 32 on Linux, thus gives
    // "erro 32 do sistema (Broken pipe)" in an English locale; strerror() answers in the locale's
    // encoding, hence fromLocal8Bit().
    if (texto)
        return QCoreApplication::translate("report", texto);
    // A reason without words of ours still names itself.
    return QCoreApplication::translate("report", "erro %1 do sistema (%2)")
        .arg(error)
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace core
