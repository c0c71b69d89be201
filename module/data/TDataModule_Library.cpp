/*
 * Holds the module's database connection and its language, and takes both over from the host.
 * DBSync adopts the host's handle, reads the parameters the host left in a table and switches the
 * language to match. When the module connects by itself instead, the stored parameters and the
 * deployment settings supply the login, and Database1AfterConnect enables the role and sets the
 * company. The grid's own texts come from an optional file beside the program, loaded at the end
 * of the constructor.
 */
#include "module/data/TDataModule_Library.h"

#include "module/data/Traducao.h"
#include "module/data/GridTranslations.h"
#include "platform/core/Convert.h"
#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Secrets.h"
#include "platform/db/Query.h"
#include "platform/db/RoleStatement.h"
#include "platform/ui/LanguageDispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace {

// Server, user and password of the deployment settings, for the case where the
// module opens its connection by itself. No settings file is no error here:
// opening then fails with the driver's own message.
void aplicaImplantacao(db::ParamList& params)
{
    const QString path = core::DeploymentSettings::locate();
    if (path.isEmpty())
        return;
    // Loading comes before the first setValue, so a file that cannot be loaded leaves the
    // parameters as they were, just like a missing one.
    try {
        auto settings = core::DeploymentSettings::load(path);
        params.setValue(QStringLiteral("SERVER NAME"), settings.server);
        params.setValue(QStringLiteral("USER NAME"), settings.user);
        params.setValue(QStringLiteral("PASSWORD"), settings.password);
        settings.wipePasswords();
    } catch (const core::Error&) {
    }
}

// Looks for the settings that belong to the server named in the connection's parameters and
// returns the role password from them. The caller owns the returned text and has to wipe it.
QString senhaDoPapel(const db::Database& database)
{
    const QString path = core::DeploymentSettings::locate(database.params().value(QStringLiteral("SERVER NAME")));
    if (path.isEmpty())
        throw core::Error(notas::tr("Configurações de implantação não encontradas: não é possível habilitar o papel KORVA_USER."));
    auto implantacao = core::DeploymentSettings::load(path);
    QString senha = implantacao.rolePassword;
    implantacao.wipePasswords();
    // It becomes part of a statement: letters and digits only.
    if (!db::isPlainRolePassword(senha)) {
        // The exception leaves without handing the text to a caller, so it is wiped here.
        core::wipe(senha);
        throw core::Error(notas::tr("A senha do papel KORVA_USER nas configurações de implantação está vazia ou é inválida."));
    }
    return senha;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.setDatabaseName(QStringLiteral("Data_Base"));
    Database1.setDriverName(QStringLiteral("ORACLE"));
    // The stored defaults go in first, and the server, user and password of the deployment
    // settings are then set on top of them.
    Database1.params().setLines(storedParams());
    aplicaImplantacao(Database1.params());
    Database1.setAfterConnect([this](db::Database& sender) { Database1AfterConnect(sender); });

    // Both helpers are children of this object, so Qt deletes them with it.
    siLangDispatcher_Main = new ui::LanguageDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    cxLocalizer = new GridTranslations(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    // The grid's translation file, when one was loaded, keeps the last word on
    // the grid's own texts: installed again after the language's, it is asked first.
    connect(siLangDispatcher_Main, &ui::LanguageDispatcher::translationSwitched, this, [this] {
        if (cxLocalizer->active()) {
            cxLocalizer->setActive(false);
            cxLocalizer->setActive(true);
        }
    });

    // Comes last because it may load and activate cxLocalizer, which has to exist by then.
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    // The handler captures this, so it is detached before the connection is closed and the object
    // goes.
    Database1.setAfterConnect(nullptr);
    Database1.close();
}

// The lines name no server, user or password; those come from the deployment settings or from the
// host's rows. DEFAULT COMPANY is read back by Database1AfterConnect.
QStringList TDataModule_Library::storedParams()
{
    return {
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

// The handle is adopted twice. The first time serves only to read the host's rows, which needs a
// working connection; then the database is closed, given those rows as its parameters and put on
// the same handle again.
void TDataModule_Library::DBSync(db::Session::Handle handle)
{
    Database1.close();
    Database1.adopt(handle);
    const QString texto = LeParametrosSessao();
    Database1.close();
    Database1.params().setText(texto);
    Database1.adopt(handle);

    // A missing or non-numeric LANGUAGE gives 1, and so does a number for which the dispatcher has
    // no name.
    int idioma = core::tryStrToInt(Database1.params().value(QStringLiteral("LANGUAGE"))).value_or(1);
    if (ui::LanguageDispatcher::languageName(idioma).isEmpty())
        idioma = 1;
    siLangDispatcher_Main->setActiveLanguage(idioma);
}

// Reads the host's rows and removes them, so one hand-over is consumed once. The result has one
// NAME=value line per row in the order of n_value, ready to be used as parameter text; with no
// rows it is empty.
QString TDataModule_Library::LeParametrosSessao()
{
    auto q = std::make_unique<db::Query>();
    q->setName(QStringLiteral("Q_Sessao"));
    q->setDatabaseName(QStringLiteral("data_base"));
    q->setSql({QStringLiteral("select * from korva.korva_session where name like '*BDE*%' order by n_value")});
    q->open();
    QString texto;
    for (; !q->eof(); q->next()) {
        QString nome = q->fieldByName(QStringLiteral("name")).asString();
        // "*BDE*LANGUAGE" becomes "LANGUAGE", so the value "2" gives the line LANGUAGE=2.
        nome.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        const QString valor = q->fieldByName(QStringLiteral("c_value")).asString();
        texto += nome + QLatin1Char('=') + valor + QStringLiteral("\r\n");
    }
    q->close();
    // Deleted after reading, so that a later call does not pick up stale parameters.
    q->setSql({QStringLiteral("delete korva.korva_session where name like '*BDE*%'")});
    q->execSQL();
    return texto;
}

// Prepares a new connection in a fixed order: role, national settings, company. A failure in one
// step raises an error and skips the rest.
void TDataModule_Library::Database1AfterConnect(db::Database& sender)
{
    {
        // The one statement with a secret: its own path keeps the password
        // out of every error text and wipes it once run.
        QString senha = senhaDoPapel(sender);
        // Wipes the password when the block ends, also when setRole raises an error, and so before
        // the statements below run.
        struct Apaga {
            QString& s;
            ~Apaga() { core::wipe(s); }
        } apaga{senha};
        db::setRole(sender, QStringLiteral("KORVA_USER"), senha);
    }

    auto q = std::make_unique<db::Query>();
    q->setName(QStringLiteral("Q_AfterConnect"));
    q->setDatabase(&sender);
    q->setSql({QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;")});
    q->execSQL();

    q->setSql({QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;")});
    // A missing or unreadable company counts as company 1.
    const double empresa = core::tryStrToFloat(sender.params().value(QStringLiteral("DEFAULT COMPANY")),
                                               core::moduleSettings()).value_or(1.0);
    q->paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q->execSQL();
}

// Without an application object Qt cannot name the program's folder. The link /proc/self/exe then
// leads to the running program, and canonicalPath gives the folder it really lies in.
QString TDataModule_Library::translationFilePath()
{
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(folder).filePath(QString::fromLatin1(translationFileName));
}

void TDataModule_Library::DataModuleCreate(QObject* sender)
{
    // The file is optional: without it cxLocalizer stays inactive and the grid keeps its own
    // texts.
    const QString path = translationFilePath();
    if (!QFileInfo::exists(path))
        return;
    CarregaTraducao(path);
}

// False means only that the file could not be read. A file that lists no languages still counts as
// loaded, but nothing is selected or activated.
bool TDataModule_Library::CarregaTraducao(const QString& path)
{
    if (!cxLocalizer->loadFile(path))
        return false;
    const int count = int(cxLocalizer->languages().size());
    if (count == 0)
        return true;
    // Positions count from 0, so the second language is taken when there is one: with Português
    // and English listed, count is 2 and position 1 selects English. A single language is at
    // position 0.
    cxLocalizer->selectLanguage(count > 1 ? 1 : 0);
    // Activated after the selection, so the windows retranslate once and already find the chosen
    // language.
    cxLocalizer->setActive(true);
    return true;
}
