#include "module/errors/MensagemErro.h"

#include "platform/core/Errors.h"
#include "platform/db/Query.h"

#include <memory>

namespace mensagem_erro {

QString texto(const std::exception& error)
{
    if (auto* e = dynamic_cast<const core::Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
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
