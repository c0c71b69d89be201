#pragma once

// The dialect adapter: turns one Oracle statement (or anonymous block) into the
// text that runs it with Oracle's meaning on the embedded SQLite server or on
// PostgreSQL. See README.md in this folder for its stages.

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <vector>

namespace server {

// The engine a statement is translated for.
enum class Target { Sqlite, Postgres };

enum class ValueKind { Unknown, Number, Text, Date, Blob, Null };

struct CatalogColumn {
    QString name; // upper case, as declared
    ValueKind kind = ValueKind::Unknown;
    int length = 0;    // a text's most characters; 0 for any
    int precision = 0; // a number's most digits; 0 for any
    int scale = 0;     // and its decimals
};

struct CatalogTable {
    // How the engine names it, written verbatim into the statement:
    // "KORVA_MAT"."NOTA_ENTRADA", temp."CLAUSULA_IN" (SQLite), pg_temp."CLAUSULA_IN" (PostgreSQL).
    QString sqlRef;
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
// A column of a declared type ("VARCHAR2(60)", "NUMBER(15,2)", or
// PostgreSQL's "character varying(60)", "numeric(15,2)"): its kind, length,
// precision and scale.
CatalogColumn declaredColumn(const QString& name, const QString& declared, ValueKind kind);

// Oracle text in, the target engine's text out. Raises core::DatabaseError with
// an ORA- code for malformed or unsupported statements and for unknown objects,
// the same on every target. Named parameters (":NAME") are kept as written. A
// block may yield several statements separated by ";\n".
QString translate(const QString& oracleText, const QHash<QString, db::ParamType>& types, const Catalog& catalog,
                  Target target = Target::Sqlite);

} // namespace server
