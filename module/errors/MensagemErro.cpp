#include "module/errors/MensagemErro.h"

#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <algorithm>
#include <memory>

namespace mensagem_erro {

namespace {
const QString kMascara = QStringLiteral("********");
} // namespace

QString texto(const std::exception& error)
{
    if (auto* e = dynamic_cast<const core::Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

QStringList senhasConhecidas()
{
    QStringList senhas;
    QString servidor;
    if (db::Database* base = db::Session::defaultSession().findDatabase(QStringLiteral("Data_Base"))) {
        senhas << base->params().value(QStringLiteral("PASSWORD"));
        servidor = base->params().value(QStringLiteral("SERVER NAME"));
    }
    try {
        const QString arquivo = core::DeploymentSettings::locate(servidor);
        if (!arquivo.isEmpty()) {
            const core::DeploymentSettings implantacao = core::DeploymentSettings::load(arquivo);
            senhas << implantacao.password << implantacao.rolePassword;
        }
    } catch (const std::exception&) {
        // Unreadable settings hold no password the module could have used.
    }
    senhas.removeAll(QString());
    // A longer password may contain a shorter one: mask it whole first.
    std::sort(senhas.begin(), senhas.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return senhas;
}

QString ocultaSenhas(QString texto)
{
    for (const QString& senha : senhasConhecidas())
        texto.replace(senha, kMascara, Qt::CaseInsensitive);
    return texto;
}

QString legivel(const QString& mensagem)
{
    try {
        auto q = std::make_unique<db::Query>();
        q->setName(QStringLiteral("Q_Mensagem"));
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSql({QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q->paramByName(QStringLiteral("1")).setAsString(mensagem);
        q->open();
        return q->eof() ? QString() : q->fieldByName(QStringLiteral("mensagem")).asString();
    } catch (...) {
        // No readable message (the connection may be gone): the error's own
        // text is still worth showing, so no error goes unreported.
        return mensagem;
    }
}

} // namespace mensagem_erro
