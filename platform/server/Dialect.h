#pragma once

// The dialect adapter: turns one Oracle statement (or anonymous block) into the
// SQLite text that runs it with Oracle's meaning on the embedded server.

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <vector>

namespace server {

enum class ValueKind { Unknown, Number, Text, Date, Blob, Null };

struct CatalogColumn {
    QString name; // upper case, as declared
    ValueKind kind = ValueKind::Unknown;
};

struct CatalogTable {
    QString sqlRef; // how SQLite names it: "KORVA_MAT"."NOTA_ENTRADA" or temp."CLAUSULA_IN"
    bool isView = false;
    std::vector<CatalogColumn> columns;
    QString key; // the column of a single-column primary key; empty for none or several
};

// The tables and views a session can name, by "SCHEMA.TABLE" (and "DUAL").
struct Catalog {
    QHash<QString, CatalogTable> tables;

    const CatalogTable* find(const QString& key) const
    {
        auto it = tables.constFind(key);
        return it == tables.constEnd() ? nullptr : &it.value();
    }
};

// The kind of a declared column type ("NUMBER(15,2)", "VARCHAR2(60)", "DATE", "BLOB").
ValueKind kindOfDeclaredType(const QString& declared);

// Oracle text in, SQLite text out. Raises core::DatabaseError with an ORA- code
// for malformed or unsupported statements and for unknown objects. Named
// parameters (":NAME") are kept as written. A block may yield several
// statements separated by ";\n".
QString translate(const QString& oracleText, const QHash<QString, db::ParamType>& types, const Catalog& catalog);

} // namespace server
