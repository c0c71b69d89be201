#pragma once

#include "platform/db/Database.h"
#include "platform/db/Session.h"

#include <QObject>
#include <QString>
#include <QStringList>

class GridTranslations;
namespace ui {
class LanguageDispatcher;
}

// The module's one connection, "Data_Base", with the language dispatcher and
// the grid's translations. Created at module start-up; its connection stays
// closed until the host hands over its own (DBSync) or a query opens it.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    static constexpr const char* translationFileName = "traducaodevexpress.ini";

    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1;
    ui::LanguageDispatcher* siLangDispatcher_Main = nullptr;
    GridTranslations* cxLocalizer = nullptr;

    // The hand-over's database steps: close, adopt the host's handle, read and
    // delete the session rows, take them as the parameter list, adopt again,
    // switch the language. Raises what the access layer raises for a foreign
    // handle; a failure to read the rows leaves the previous list and language.
    void DBSync(db::Session::Handle handle);

    // The "*BDE*" rows of korva.korva_session in n_value order as NAME=VALUE
    // lines (each ended by CR LF), the prefix removed; deletes those rows.
    QString LeParametrosSessao();

    // After the connection opened by itself: enables the application role with
    // the role password of the deployment settings, sets the national settings
    // and makes "DEFAULT COMPANY" (1 when missing or not a number) current.
    void Database1AfterConnect(db::Database& sender);

    // Loads the grid's translations from the file beside the host's executable,
    // when there is one.
    void DataModuleCreate(QObject* sender);
    // Same, from a given file; false when the file cannot be read.
    bool CarregaTraducao(const QString& path);

    // The list Database1 holds until the first DBSync replaces it.
    static QStringList storedParams();
    // Folder of the host process's executable + the translation file's name.
    static QString translationFilePath();
};
