/*
 * Turns a PostgreSQL failure into a core::DatabaseError with an Oracle code and an Oracle-style
 * text. pgErrorAsOracle works from the SQLSTATE of a failed statement, pgConnectErrorAsOracle from
 * the words of a failed connection, and both build their results through oraError. Each is a chain
 * of tests in which the first match returns, so the order is part of the logic: an exact state has
 * to stand above the two-character class that would also take it. Both chains end in an
 * unconditional return, so there is a result for whatever comes in. Between calls only the
 * compiled regular expressions are kept, as constant function-local statics.
 */
#include "platform/db/drivers/PgErrors.h"

#include <QRegularExpression>
#include <QStringList>

namespace db {

namespace {

// The code goes in twice, as the error's code and as the start of its text: "ORA-00942" with
// "table or view does not exist" reads "ORA-00942: table or view does not exist".
core::DatabaseError oraError(const char* code, const QString& text)
{
    const QString c = QString::fromLatin1(code);
    return core::DatabaseError(c, c + QStringLiteral(": ") + text);
}

// The first double-quoted name of a PostgreSQL message, as Oracle shows names.
QString quotedName(const QString& message)
{
    // At least one character must stand between the quotes, so an empty pair is no name.
    static const QRegularExpression re(QStringLiteral("\"([^\"]+)\""));
    const auto m = re.match(message);
    // The message column "salary" does not exist gives "SALARY", quotes included; a message
    // without a quoted name gives an empty string.
    return m.hasMatch() ? QLatin1Char('"') + m.captured(1).toUpper() + QLatin1Char('"') : QString();
}

// Leaves out the dot when the first part is unknown: hr and emp_pk give hr.emp_pk, an empty schema
// and emp_pk give emp_pk.
QString dotted(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : a + QLatin1Char('.') + b;
}

} // namespace

// Only the SQLSTATE and the message choose the code; schema, table, column and constraint merely
// fill in the text. A new exact state must go above the test of its class.
core::DatabaseError pgErrorAsOracle(const PgFailure& f)
{
    // Has to run before any SQLSTATE test. A routine that raises "ORA-20001: text" with RAISE
    // EXCEPTION arrives with state P0001, which the P0 class below would turn into ORA-06510. The
    // pattern wants the code at the very start, five digits and a colon; the message is then
    // passed on whole.
    static const QRegularExpression oraPrefix(QStringLiteral("^(ORA-\\d{5}):"));
    const auto m = oraPrefix.match(f.message);
    if (m.hasMatch())
        return core::DatabaseError(m.captured(1), f.message);

    const QString& s = f.sqlState;
    // The first two characters are the SQLSTATE class: 23505 is of class 23. An empty state gives
    // an empty class, matches no test below and ends as ORA-00600.
    const QString cls = s.left(2);
    // The names keep the case PostgreSQL gave them: schema hr and constraint emp_pk read "unique
    // constraint (hr.emp_pk) violated".
    if (s == QLatin1String("23505"))
        return oraError("ORA-00001", QStringLiteral("unique constraint (%1) violated").arg(dotted(f.schema, f.constraint)));
    if (s == QLatin1String("23502")) {
        // Joins whichever of the three names are known, each in quotes: "hr"."emp"."name", or
        // "emp"."name" when the schema is empty.
        QStringList parts;
        for (const QString& p : {f.schema, f.table, f.column})
            if (!p.isEmpty())
                parts << QLatin1Char('"') + p + QLatin1Char('"');
        return oraError("ORA-01400", QStringLiteral("cannot insert NULL into (%1)").arg(parts.join(QLatin1Char('.'))));
    }
    // PostgreSQL has one state for both sides of a foreign key where Oracle has two codes, so the
    // message decides. "update or delete on table ..." means that child rows remain; "insert or
    // update on table ..." matches neither phrase and becomes the missing parent key.
    if (s == QLatin1String("23503")) {
        if (f.message.contains(QLatin1String("still referenced")) || f.message.contains(QLatin1String("update or delete")))
            return oraError("ORA-02292", QStringLiteral("integrity constraint (%1) violated - child record found").arg(dotted(f.schema, f.constraint)));
        return oraError("ORA-02291", QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(dotted(f.schema, f.constraint)));
    }
    if (s == QLatin1String("23514"))
        return oraError("ORA-02290", QStringLiteral("check constraint (%1) violated").arg(dotted(f.schema, f.constraint)));
    if (s == QLatin1String("42P01"))
        return oraError("ORA-00942", QStringLiteral("table or view does not exist"));
    // The column's name comes from the message's quotes, through quotedName, and not from
    // f.column.
    if (s == QLatin1String("42703"))
        return oraError("ORA-00904", QStringLiteral("%1: invalid identifier").arg(quotedName(f.message)));
    // This state covers unknown operators as well as unknown functions. "operator does not exist:
    // text + integer" is really a clash of types, so it is split off before a function name is
    // looked for.
    if (s == QLatin1String("42883")) {
        if (f.message.startsWith(QLatin1String("operator")))
            return oraError("ORA-00932", QStringLiteral("inconsistent datatypes"));
        // Takes what stands between "function " and the first parenthesis: "function
        // hr.foo(integer) does not exist" gives "HR.FOO". Without a match the quotes stay empty.
        static const QRegularExpression fn(QStringLiteral("function ([^(\\s]+)\\("));
        const auto fm = fn.match(f.message);
        return oraError("ORA-00904", QStringLiteral("\"%1\": invalid identifier").arg(fm.hasMatch() ? fm.captured(1).toUpper() : QString()));
    }
    if (s == QLatin1String("42804") || s == QLatin1String("42846") || s == QLatin1String("42P18"))
        return oraError("ORA-00932", QStringLiteral("inconsistent datatypes"));
    // An ambiguous column and an ambiguous function share this one error.
    if (s == QLatin1String("42702") || s == QLatin1String("42725"))
        return oraError("ORA-00918", QStringLiteral("column ambiguously defined"));
    if (s == QLatin1String("42803"))
        return oraError("ORA-00979", QStringLiteral("not a GROUP BY expression"));
    if (s == QLatin1String("42P20"))
        return oraError("ORA-30483", QStringLiteral("window functions are not allowed here"));
    // Gives the same error as the class 42 test further down, which collects the syntax and access
    // states that have no line of their own.
    if (s == QLatin1String("42601"))
        return oraError("ORA-00900", QStringLiteral("invalid SQL statement"));
    if (s == QLatin1String("42P07") || s == QLatin1String("42710"))
        return oraError("ORA-00955", QStringLiteral("name is already used by an existing object"));
    if (s == QLatin1String("42501"))
        return oraError("ORA-01031", QStringLiteral("insufficient privileges"));
    if (s == QLatin1String("22012"))
        return oraError("ORA-01476", QStringLiteral("divisor is equal to zero"));
    // The state only says that a text could not be read as some type; the type is found in the
    // message. "invalid input syntax for type integer" falls through to ORA-01722, while one for
    // type timestamp gives ORA-01858.
    if (s == QLatin1String("22P02")) {
        if (f.message.contains(QLatin1String("timestamp")) || f.message.contains(QLatin1String("date")))
            return oraError("ORA-01858", QStringLiteral("a non-numeric character was found where a numeric was expected"));
        return oraError("ORA-01722", QStringLiteral("invalid number"));
    }
    if (s == QLatin1String("22007"))
        return oraError("ORA-01861", QStringLiteral("literal does not match format string"));
    // 22015 always becomes the year error. 22008 does so only when the message begins with one of
    // the two phrases; "date/time field value out of range", as for 30 February, becomes the
    // day-of-month error.
    if (s == QLatin1String("22008") || s == QLatin1String("22015")) {
        if (f.message.startsWith(QLatin1String("timestamp out of range")) || f.message.startsWith(QLatin1String("interval out of range"))
            || s == QLatin1String("22015"))
            return oraError("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
        return oraError("ORA-01847", QStringLiteral("day of month must be between 1 and last day of month"));
    }
    if (s == QLatin1String("22003")) {
        // A column's precision, or a computation beyond the number type's range.
        if (f.message.contains(QLatin1String("field overflow")))
            return oraError("ORA-01438", QStringLiteral("value larger than specified precision allowed for this column"));
        // "integer out of range" ends here, while "numeric field overflow" was taken by the test
        // above.
        return oraError("ORA-01426", QStringLiteral("numeric overflow"));
    }
    if (s == QLatin1String("22001"))
        return oraError("ORA-12899", QStringLiteral("value too large for column"));
    if (s == QLatin1String("22018"))
        return oraError("ORA-01722", QStringLiteral("invalid number"));
    // Unlike 23502, this text names no column.
    if (s == QLatin1String("22004"))
        return oraError("ORA-01400", QStringLiteral("cannot insert NULL"));
    if (s == QLatin1String("22005") || s == QLatin1String("2200G") || s == QLatin1String("42P21") || s == QLatin1String("42P08"))
        return oraError("ORA-00932", QStringLiteral("inconsistent datatypes"));
    if (s == QLatin1String("22019"))
        return oraError("ORA-01425", QStringLiteral("escape character must be character string of length 1"));
    if (s == QLatin1String("22025") || s == QLatin1String("22P06") || s == QLatin1String("2200D"))
        return oraError("ORA-01424", QStringLiteral("missing or illegal character following the escape character"));
    if (s == QLatin1String("22021") || s == QLatin1String("22P05"))
        return oraError("ORA-29275", QStringLiteral("partial multibyte character"));
    // These states would otherwise reach the class 22 test below and come out as ORA-06502.
    if (s == QLatin1String("2201E") || s == QLatin1String("2201F") || s == QLatin1String("2201G") || s == QLatin1String("22011")
        || s == QLatin1String("22016") || s == QLatin1String("22023") || s == QLatin1String("2202E") || s == QLatin1String("2201W")
        || s == QLatin1String("2201X"))
        return oraError("ORA-01428", QStringLiteral("argument is out of range"));
    if (s == QLatin1String("21000"))
        return oraError("ORA-01427", QStringLiteral("single-row subquery returns more than one row"));
    // A RESTRICT rule fires only when a referenced row is changed or deleted, so no look at the
    // message is needed, as it is for 23503.
    if (s == QLatin1String("23001"))
        return oraError("ORA-02292", QStringLiteral("integrity constraint (%1) violated - child record found").arg(dotted(f.schema, f.constraint)));
    // An exclusion constraint is reported as if it were a unique one, with the constraint's own
    // name.
    if (s == QLatin1String("23P01"))
        return oraError("ORA-00001", QStringLiteral("unique constraint (%1) violated").arg(dotted(f.schema, f.constraint)));
    // Must precede the class 40 test that follows, which would report a deadlock as a
    // serialization failure.
    if (s == QLatin1String("40P01"))
        return oraError("ORA-00060", QStringLiteral("deadlock detected while waiting for resource"));
    // The class takes in 40001 as well as the remaining rollback states.
    if (s == QLatin1String("40001") || cls == QLatin1String("40"))
        return oraError("ORA-08177", QStringLiteral("can't serialize access for this transaction"));
    if (s == QLatin1String("55P03") || s == QLatin1String("55006"))
        return oraError("ORA-00054", QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (s == QLatin1String("57014"))
        return oraError("ORA-01013", QStringLiteral("user requested cancel of current operation"));
    // Kept above the class 25 test, which would give ORA-02067 instead.
    if (s == QLatin1String("25006"))
        return oraError("ORA-16000", QStringLiteral("database or pluggable database open for read-only access"));
    // Two whole classes, cursor state and statement name, join the unknown cursor name here.
    if (s == QLatin1String("34000") || cls == QLatin1String("24") || cls == QLatin1String("26"))
        return oraError("ORA-01001", QStringLiteral("invalid cursor"));
    if (s == QLatin1String("0A000"))
        return oraError("ORA-03001", QStringLiteral("unimplemented feature"));
    if (s == QLatin1String("28P01") || s == QLatin1String("28000"))
        return oraError("ORA-01017", QStringLiteral("invalid username/password; logon denied"));
    // The 57P01 to 57P04 states mean that the server is going away or not ready, so they are
    // treated like a lost connection. They have to be caught before the class 57 test, which
    // reports a cancelled operation.
    if (cls == QLatin1String("08") || s == QLatin1String("57P01") || s == QLatin1String("57P02") || s == QLatin1String("57P03")
        || s == QLatin1String("57P04"))
        return oraError("ORA-03113", QStringLiteral("end-of-file on communication channel"));
    if (s == QLatin1String("53300"))
        return oraError("ORA-00018", QStringLiteral("maximum number of sessions exceeded"));
    if (s == QLatin1String("53100"))
        return oraError("ORA-01653", QStringLiteral("unable to extend table"));
    // Sessions (53300) and disk space (53100) have left by now; 53200, for example, ends here.
    if (cls == QLatin1String("53"))
        return oraError("ORA-04030", QStringLiteral("out of process memory"));
    // Only a message with "corrupt" in it is taken. Other XX states match nothing further down and
    // become ORA-00600.
    if (cls == QLatin1String("XX") && f.message.contains(QLatin1String("corrupt")))
        return oraError("ORA-01578", QStringLiteral("data block corrupted"));
    if (s == QLatin1String("54000"))
        return oraError("ORA-01489", QStringLiteral("result of string concatenation is too long"));
    if (s == QLatin1String("54011") || s == QLatin1String("54023"))
        return oraError("ORA-00939", QStringLiteral("too many arguments for function"));
    // Takes the limits not singled out above, such as 54001, the stack depth.
    if (cls == QLatin1String("54"))
        return oraError("ORA-06500", QStringLiteral("PL/SQL: storage error"));
    if (s == QLatin1String("42P02"))
        return oraError("ORA-01008", QStringLiteral("not all variables bound"));
    if (s == QLatin1String("42622"))
        return oraError("ORA-00972", QStringLiteral("identifier is too long"));
    if (s == QLatin1String("42701"))
        return oraError("ORA-00957", QStringLiteral("duplicate column name"));
    if (s == QLatin1String("42712") || s == QLatin1String("42P09"))
        return oraError("ORA-00918", QStringLiteral("column ambiguously defined"));
    if (s == QLatin1String("42602"))
        return oraError("ORA-00911", QStringLiteral("invalid character"));
    // 3F000, an unknown schema, is not of class 42, so the next test would not catch it.
    if (s == QLatin1String("42809") || s == QLatin1String("3F000"))
        return oraError("ORA-00942", QStringLiteral("table or view does not exist"));
    // The catch-all of class 42: an exact 42 state tested below this line would never be reached.
    if (cls == QLatin1String("42"))
        return oraError("ORA-00900", QStringLiteral("invalid SQL statement"));
    if (s == QLatin1String("P0002"))
        return oraError("ORA-01403", QStringLiteral("no data found"));
    if (s == QLatin1String("P0003"))
        return oraError("ORA-01422", QStringLiteral("exact fetch returns more than requested number of rows"));
    // P0002 and P0003 have their own errors above; this is the place of P0001, the default state
    // of RAISE EXCEPTION, when the message has no ORA- prefix.
    if (cls == QLatin1String("P0"))
        return oraError("ORA-06510", QStringLiteral("PL/SQL: unhandled user-defined exception"));
    if (s == QLatin1String("20000"))
        return oraError("ORA-06592", QStringLiteral("CASE not found while executing CASE statement"));
    // What is left of class 22 joins three classes of routine errors: 22000, for example, becomes
    // ORA-06502.
    if (cls == QLatin1String("22") || cls == QLatin1String("2F") || cls == QLatin1String("38") || cls == QLatin1String("39"))
        return oraError("ORA-06502", QStringLiteral("PL/SQL: numeric or value error"));
    // Integrity states without a test of their own, such as 23000, are shown as a check violation.
    if (cls == QLatin1String("23"))
        return oraError("ORA-02290", QStringLiteral("check constraint (%1) violated").arg(dotted(f.schema, f.constraint)));
    // 25P02, a command sent inside an already failed transaction, lands here, and its text tells
    // the caller to roll back.
    if (cls == QLatin1String("25") || cls == QLatin1String("2D") || cls == QLatin1String("0B"))
        return oraError("ORA-02067", QStringLiteral("transaction or savepoint rollback required"));
    if (cls == QLatin1String("3B"))
        return oraError("ORA-01086", QStringLiteral("savepoint never established in this session or is invalid"));
    if (cls == QLatin1String("55"))
        return oraError("ORA-00054", QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    // The cancel state and the shutdown states are gone by now, so this takes the rest of class
    // 57.
    if (cls == QLatin1String("57"))
        return oraError("ORA-01013", QStringLiteral("user requested cancel of current operation"));
    if (cls == QLatin1String("58"))
        return oraError("ORA-01115", QStringLiteral("IO error reading block from file"));
    if (cls == QLatin1String("72"))
        return oraError("ORA-01555", QStringLiteral("snapshot too old"));
    if (cls == QLatin1String("0F") || cls == QLatin1String("0L") || cls == QLatin1String("0P") || cls == QLatin1String("2B"))
        return oraError("ORA-01031", QStringLiteral("insufficient privileges"));
    if (cls == QLatin1String("27") || cls == QLatin1String("09"))
        return oraError("ORA-04088", QStringLiteral("error during execution of trigger"));
    // An unknown database gets the same code here as in pgConnectErrorAsOracle.
    if (s == QLatin1String("3D000"))
        return oraError("ORA-12154", QStringLiteral("TNS:could not resolve the connect identifier specified"));
    // What remains is PostgreSQL's own internal failure, or one of its
    // configuration: ORA-00600, with its code and words.
    return oraError("ORA-00600", QStringLiteral("internal error code, arguments: [postgres %1], [%2]").arg(s, f.message));
}

// With no SQLSTATE to go by, phrases of the client library's message decide. They are English, so
// the choice relies on messages in that language. Certificate tests come before the general TLS
// test, and whatever nothing recognises counts as a server that cannot be reached.
core::DatabaseError pgConnectErrorAsOracle(const QString& message, int connectTimeout)
{
    // Must come before the "SSL error" test: "SSL error: certificate verify failed" contains both
    // phrases and would otherwise give ORA-28860.
    if (message.contains(QLatin1String("certificate verify failed")))
        return oraError("ORA-29024", QStringLiteral("o certificado do servidor não é assinado pela autoridade indicada nas configurações; "
                                                    "a conexão foi recusada."));
    // The ".*" lets through the form that counts further names, as in: server certificate for "a"
    // (and 2 other names) does not match host name "b".
    static const QRegularExpression otherName(QStringLiteral("server certificate for \"([^\"]*)\".* does not match host name \"([^\"]*)\""));
    // Both names go in through a single arg call, so a "%2" within the first would not be taken
    // for a marker.
    if (const auto m = otherName.match(message); m.hasMatch())
        return oraError("ORA-29003", QStringLiteral("o certificado do servidor vale para \"%1\", não para \"%2\", o nome indicado nas "
                                                    "configurações; a conexão foi recusada.").arg(m.captured(1), m.captured(2)));
    // Catches a name mismatch whose message did not yield both names, so the text speaks of none.
    if (message.contains(QLatin1String("does not match host name")) || message.contains(QLatin1String("no SAN entries")))
        return oraError("ORA-29003", QStringLiteral("o certificado do servidor não vale para o nome indicado nas configurações; "
                                                    "a conexão foi recusada."));
    if (message.contains(QLatin1String("server does not support SSL")))
        return oraError("ORA-28860", QStringLiteral("o servidor não oferece conexão cifrada (TLS); a conexão foi recusada."));
    // The file's path is lifted from the message, so the user sees which file is missing.
    static const QRegularExpression rootFile(QStringLiteral("root certificate file \"([^\"]*)\" does not exist"));
    if (const auto m = rootFile.match(message); m.hasMatch())
        return oraError("ORA-29024", QStringLiteral("o certificado da autoridade %1, indicado nas configurações, não foi encontrado; "
                                                    "a conexão foi recusada.").arg(m.captured(1)));
    // What remains of the TLS failures has no fixed meaning, so the library's whole message is
    // appended.
    if (message.contains(QLatin1String("SSL error")) || message.contains(QLatin1String("SSL SYSCALL")))
        return oraError("ORA-28860", QStringLiteral("a conexão cifrada (TLS) com o servidor falhou: %1").arg(message));
    // connectTimeout is only printed here, nothing waits on it; the caller must pass the value the
    // attempt was made with for the seconds to be true.
    if (message.contains(QLatin1String("timeout expired")))
        return oraError("ORA-12170", QStringLiteral("TNS:Connect timeout occurred - o servidor não respondeu em %1 s "
                                                    "(connect_timeout no endereço do servidor).").arg(connectTimeout));
    // An unknown role and a wrong password give the same error, so the text does not tell which of
    // the two was at fault.
    if (message.contains(QLatin1String("password authentication failed")) || message.contains(QLatin1String("no password supplied"))
        || message.contains(QLatin1String("role \"")) || message.contains(QLatin1String("pg_hba.conf")))
        return oraError("ORA-01017", QStringLiteral("invalid username/password; logon denied"));
    // Both phrases are required, because a database name also appears in messages about other
    // failures.
    if (message.contains(QLatin1String("database \"")) && message.contains(QLatin1String("does not exist")))
        return oraError("ORA-12154", QStringLiteral("TNS:could not resolve the connect identifier specified"));
    if (message.contains(QLatin1String("invalid connection option")) || message.contains(QLatin1String("invalid URI"))
        || message.contains(QLatin1String("missing \"=\"")))
        return oraError("ORA-12162", QStringLiteral("TNS:net service name is incorrectly specified"));
    // Reached by "Connection refused", by a host name that cannot be resolved and by an empty
    // message.
    return oraError("ORA-12541", QStringLiteral("TNS:no listener"));
}

} // namespace db
