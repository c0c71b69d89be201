// The dialect adapter, one row per rule: each runs an Oracle text through the
// access layer on a fresh session and checks the result the real server gives.

#include "Runner.h"
#include "fixtures/ServerFixture.h"
#include "platform/server/Server.h"

#include <gtest/gtest.h>

using servertest::P;
using servertest::Runner;

namespace {

// Runs Oracle statements through the server access layer and compares what comes back, rendered as
// text, with a written expectation. The cases() table feeds KeepsOracleMeaning, which opens a
// session for each row, executes its setup, and then checks either an error prefix or the rendered
// result. The plain tests after it cover what a table row cannot express: column headings,
// unordered aggregates, the translated GROUP BY text and the wording of errors. The DialectTest
// tests share one seeded database and a frozen clock, so the literal keys, dates and counts in the
// expectations depend on what SetUpTestSuite inserts.
struct Case {
    // Becomes the last part of the googletest name, so it must be unique in the table, not empty,
    // and made of letters and digits. It is a bare pointer, so it must outlive the case; the
    // string literals used here do.
    const char* name;
    // These must succeed, since a failure here ends the test before the checked statement runs. A
    // statement containing :CHAVE is given that parameter with the value 1; no other parameter can
    // be supplied to setup.
    QStringList setup; // statements run first, on the same session
    // The first word decides how it is run: SELECT or WITH is fetched as rows, anything else is
    // only executed. A leading comment would therefore make a query count as a plain statement.
    QString sql;
    // Names are written without the colon, so the placeholder :1 is bound under the name "1".
    std::vector<P> params;
    // Columns are separated by | and rows by ; with (null) for a null, so "0;1;(null)" is three
    // rows of one column. Numbers are rendered with a point and dates as 2026-05-10 14:30:15,
    // while text made by the statement itself follows the session and gives 1,5. A statement that
    // returns no rows because it is not a query expects "". Text beginning with ORA- is taken as
    // an error prefix, so no row can be expected to start that way.
    QString expected; // rendered rows, or the ORA- code of the expected error
};

// googletest finds this overload when it prints a parameter, so a failure shows the case's name.
// Without it the printer falls back to dumping the bytes of the structure.
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

// n copies of a piece, joined by sep.
QString repeated(const QString& piece, int n, const QString& sep = QString())
{
    // Collecting the pieces and joining them puts the separator only between copies, n - 1 times.
    // Thus repeated("2", 150, " - 1 + ") ends in a bare 2, and SumOfThreeHundredTerms appends the
    // last " - 1" itself: 150 times 2 less 150 times 1 gives the expected 150.
    QStringList pieces;
    // Zero or a negative n adds nothing, and the result is then an empty string.
    for (int i = 0; i < n; ++i)
        pieces << piece;
    return pieces.join(sep);
}

// inner wrapped n times: before + ... + inner + ... + after.
QString nested(const QString& before, const QString& inner, const QString& after, int n)
{
    // The opening and closing parts are repeated the same number of times, which keeps parentheses
    // and CASE ... END balanced. DeepInlineViews shows the count: the innermost view yields 1,
    // each of the 30 wrappers adds 1, and the answer is 31.
    return repeated(before, n) + inner + repeated(after, n);
}

// The numbers 1 to n as one SQL list, used for long argument lists and IN lists.
QString commaList(int n)
{
    QStringList items;
    // Counting from 1 up to and including n makes the last item equal to the length.
    // InListAtTheLimit relies on it: 1000 is found only if the thousandth item survives
    // translation, and commaList(1001) is exactly one item over the limit.
    for (int i = 1; i <= n; ++i)
        items << QString::number(i);
    // For n below 1 the list is empty, which would leave an IN or a function call without
    // arguments.
    return items.join(QStringLiteral(", "));
}

// Returns the whole rule table by reference. Rows are independent of each other, so they can be
// added, moved or filtered freely, as long as each one brings its own scratch rows in setup and
// leaves the seeded KORVA_MAT tables as they were.
const std::vector<Case>& cases()
{
    // Built on the first call and kept for the rest of the program. Limits are tested in pairs,
    // one value that fits and one just beyond it: 4000 letters are accepted as a literal and 4001
    // give ORA-01704. The limit counts bytes, so 2001 letters é, at two bytes each, make 4002 and
    // fail too. Padding stops on a whole character: 1999 é and one x take 3999 bytes, a further é
    // would need 4001, so the length is 2000.
    static const std::vector<Case> all = {
        // DELETE without FROM, and the session's scratch table.
        {"DeleteWithoutFrom",
         {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)", "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 6)",
          "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1"},
         "SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN", {}, "2|6"},
        {"DeleteWithAlias",
         {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)", "DELETE FROM KORVA.CLAUSULA_IN C WHERE C.CHAVE = 1"},
         "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN", {}, "0"},
        // Anonymous blocks of calls and DML.
        {"BlockOfCallsAndDml",
         {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)",
          "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(7); DELETE KORVA.CLAUSULA_IN; NULL; END;"},
         "SELECT KORVA.PKG_KORVA.GET_EMPRESA E, (SELECT COUNT(*) FROM KORVA.CLAUSULA_IN) N FROM DUAL", {}, "7|0"},
        {"BlockWithParameter", {}, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"EMPRESA", 3.0}}, ""},
        {"BlockJoinedWithoutBlanks", {"BEGIN  KORVA.SET_NLS_PARAMETERS;END;"}, "SELECT TO_CHAR(1.5) FROM DUAL", {}, "1,5"},
        {"BlockUnknownProcedure", {}, "BEGIN KORVA.PKG_NADA.FAZ; END;", {}, "ORA-06550"},
        {"BlockFunctionAsProcedure", {}, "BEGIN KORVA.PKG_KORVA.GET_EMPRESA; END;", {}, "ORA-06550"},
        {"BlockWithUnknownTable", {}, "BEGIN\r\n  DELETE KORVA_MAT.NADA;\r\nEND;", {}, "ORA-06550: line 2, column 3:\nPL/SQL: ORA-00942"},
        // SET ROLE.
        {"SetRoleWrongPassword", {}, "SET ROLE KORVA_USER IDENTIFIED BY SENHAERRADA123", {}, "ORA-01979"},
        {"SetRoleUnknownRole", {}, "SET ROLE OUTRO_PAPEL IDENTIFIED BY X", {}, "ORA-01919"},
        // Schema- and package-qualified calls, with and without parentheses.
        {"PackageFunctionWithoutParentheses", {}, "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual", {}, "1"},
        {"SchemaFunctionWithArgument", {}, "SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(1) C FROM DUAL", {}, "80"},
        {"PermissionFunction", {}, "SELECT KORVA.PERMISSAO_EMPRESA(1) A, korva.permissao_empresa(2) B FROM DUAL", {}, "1|0"},
        {"ProcedureInExpression", {}, "SELECT KORVA.PKG_KORVA.SET_EMPRESA(1) FROM DUAL", {}, "ORA-00904"},
        {"UnknownPackageFunction", {}, "SELECT KORVA.PKG_KORVA.NADA(1) FROM DUAL", {}, "ORA-00904"},
        {"WrongArgumentCount", {}, "SELECT KORVA_MAT.CUSTO_TOTAL_NOTA(1, 2) FROM DUAL", {}, "ORA-06553"},
        // SYSDATE, USER, DUAL.
        {"Sysdate", {}, "SELECT SYSDATE \"Data\" FROM DUAL", {}, "2026-05-10 14:30:15"},
        {"SysdateArithmetic", {}, "SELECT SYSDATE + 1, TRUNC(SYSDATE) - 1 FROM DUAL", {}, "2026-05-11 14:30:15|2026-05-09 00:00:00"},
        {"User", {}, "SELECT USER FROM DUAL", {}, "KORVA_DEMO"},
        {"Dual", {}, "SELECT DUMMY FROM DUAL", {}, "X"},
        {"SelectWithoutFrom", {}, "SELECT 1", {}, "ORA-00923"},
        // ROWNUM.
        {"RownumLimits", {}, "SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_MAT.FORNECEDOR WHERE ROWNUM <= 2)", {}, "2"},
        {"RownumLessThan", {}, "SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR > 0 AND ROWNUM < 2)", {}, "1"},
        {"RownumEqualsTwoIsNever", {}, "SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_MAT.FORNECEDOR WHERE ROWNUM = 2)", {}, "0"},
        {"RownumParameter", {}, "SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_MAT.FORNECEDOR WHERE ROWNUM <= :N)", {{"N", 3}}, "3"},
        {"RownumInCorrelatedSubquery", {},
         "SELECT (SELECT T.CODIGO_NATUREZA_OPERACAO FROM KORVA_MAT.TRIBUTACAO_ENTRADA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
         "AND T.CODIGO_NATUREZA_OPERACAO IN (SELECT NO.CODIGO_NATUREZA_OPERACAO FROM KORVA_MAT.NATUREZA_OPERACAO NO) AND ROWNUM <= 1) NAT "
         "FROM KORVA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1", {}, "1102"},
        {"RownumWithOrderByIsRefused", {}, "SELECT CODIGO_FORNECEDOR FROM KORVA_MAT.FORNECEDOR WHERE ROWNUM <= 2 ORDER BY 1", {}, "ORA-03001"},
        {"RownumInSelectList", {}, "SELECT ROWNUM R, X FROM (SELECT 'a' X FROM DUAL UNION ALL SELECT 'b' FROM DUAL)", {}, "1|a;2|b"},
        // DECODE, NVL.
        {"DecodeNullMatchesNull", {}, "SELECT DECODE(NULL, NULL, 'igual', 'diferente') FROM DUAL", {}, "igual"},
        {"DecodePairsAndDefault", {}, "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro'), DECODE(9, 1, 'um', 'outro'), DECODE(9, 1, 'um') FROM DUAL", {}, "dois|outro|(null)"},
        {"DecodeResultTakesFirstResultType", {}, "SELECT DECODE(:NOTA, 0, '< Todas >', 123) FROM DUAL", {{"NOTA", 5}}, "123"},
        {"DecodeComparesInTypeOfFirstSearch", {}, "SELECT DECODE('1', 1, 'numero', 'texto') FROM DUAL", {}, "numero"},
        {"Nvl", {}, "SELECT NVL(NULL, 5), NVL('', 'vazio'), NVL(3, 5) FROM DUAL", {}, "5|vazio|3"},
        // TO_CHAR of numbers and dates.
        {"ToCharEightDigits", {}, "SELECT TO_CHAR(123,'00000009'), TO_CHAR(-5,'00000009'), TO_CHAR(123456789,'00000009') FROM DUAL", {}, " 00000123|-00000005|#########"},
        {"ToCharGroupsAndDecimals", {}, "SELECT TO_CHAR(1234.5, '9G999D99'), TO_CHAR(0.5, '990D00'), TO_CHAR(12, 'FM999') FROM DUAL", {}, " 1.234,50|   0,50|12"},
        {"ToCharWithoutFormat", {}, "SELECT TO_CHAR(0.5), TO_CHAR(-1234.25), TO_CHAR(7) FROM DUAL", {}, ",5|-1234,25|7"},
        {"ToCharOfDate", {}, "SELECT TO_CHAR(DATE '2026-01-05', 'DD/MM/YYYY'), TO_CHAR(SYSDATE, 'HH24:MI') FROM DUAL", {}, "05/01/2026|14:30"},
        {"ToCharBadFormat", {}, "SELECT TO_CHAR(5, '99X9') FROM DUAL", {}, "ORA-01481"},
        // CHR, ROUND, SUBSTR.
        {"Chr", {}, "SELECT CHR(65) || CHR(66), LENGTH('a' || CHR(13) || 'b') FROM DUAL", {}, "AB|3"},
        {"RoundHalfAwayFromZero", {}, "SELECT ROUND(1.005, 2), ROUND(2.5), ROUND(-2.5), ROUND(1234.5678, -2), ROUND(1.23449, 4) FROM DUAL", {}, "1.01|3|-3|1200|1.2345"},
        {"Substr", {}, "SELECT SUBSTR('abcdef', 2, 3), SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', -2), SUBSTR('abc', 5) FROM DUAL", {}, "bcd|ab|ef|(null)"},
        // Concatenation and the empty literal.
        {"ConcatenationSkipsNull", {}, "SELECT 'a' || NULL || 'b', NULL || NULL, 10 || '-' || 2.5 FROM DUAL", {}, "ab|(null)|10-2,5"},
        {"EmptyLiteralIsNull", {}, "SELECT (SELECT COUNT(*) FROM DUAL WHERE '' IS NULL), (SELECT COUNT(*) FROM DUAL WHERE '' = '') FROM DUAL", {}, "1|0"},
        {"EmptyTextBoundIsNull", {}, "SELECT NVL(:T, 'nulo') FROM DUAL", {{"T", QString()}}, "nulo"},
        // LIKE, UPPER, LOWER.
        {"LikeIsCaseSensitive", {},
         "SELECT (SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR WHERE RAZAO_SOCIAL LIKE 'forn%'), "
         "(SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR WHERE RAZAO_SOCIAL LIKE 'FORN%') FROM DUAL", {}, "1|1"},
        {"LikeWithEscapeAndUnderscore", {}, "SELECT (SELECT COUNT(*) FROM DUAL WHERE '10%' LIKE '10\\%' ESCAPE '\\'), (SELECT COUNT(*) FROM DUAL WHERE 'ab' LIKE 'a_') FROM DUAL", {}, "1|1"},
        {"UpperLowerAccented", {}, "SELECT UPPER('ação é'), LOWER('ÉRICA ÇÃO') FROM DUAL", {}, "AÇÃO É|érica ção"},
        // Division by zero and invalid numbers.
        {"DivisionByZero", {}, "SELECT 1 / 0 FROM DUAL", {}, "ORA-01476"},
        {"DivisionIsExact", {}, "SELECT 7 / 2, 6 / 3 FROM DUAL", {}, "3.5|2"},
        {"SumDividedByZeroSum", {}, "SELECT SUM(X) / SUM(Y) FROM (SELECT 1 X, 1 Y FROM DUAL UNION ALL SELECT 2, -1 FROM DUAL)", {}, "ORA-01476"},
        {"ToNumberOfText", {}, "SELECT TO_NUMBER('x1') FROM DUAL", {}, "ORA-01722"},
        {"TextComparedWithNumberColumn", {}, "SELECT RAZAO_SOCIAL FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {{"1", QStringLiteral("abc")}}, "ORA-01722"},
        {"NumericTextComparedWithNumberColumn", {}, "SELECT RAZAO_SOCIAL FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {{"1", QStringLiteral("10")}}, "FORNECEDOR DEZ"},
        {"TextArithmetic", {}, "SELECT :T + 1 FROM DUAL", {{"T", QStringLiteral("abc")}}, "ORA-01722"},
        {"DerivedColumnComparedWithText", {}, "SELECT * FROM (SELECT codigo_fornecedor \"Código\" FROM KORVA_MAT.FORNECEDOR) WHERE \"Código\" = 'x'", {}, "ORA-01722"},
        {"TextInsertedIntoNumberColumn", {"INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , '1,5' )"},
         "SELECT NUMERO FROM KORVA.CLAUSULA_IN", {}, "1.5"},
        {"TextInsertedIntoDateColumn", {"INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( 1 , '10/05/2024' )"},
         "SELECT DATA FROM KORVA.CLAUSULA_IN", {}, "2024-05-10 00:00:00"},
        {"BadDateText", {}, "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( 1 , '32/01/2024' )", {}, "ORA-01847"},
        {"DateTextDayNotInMonth", {}, "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( 1 , '31/02/2024' )", {}, "ORA-01839"},
        // Dates bound as parameters become text in the session's date form.
        {"DateParametersAsText", {}, "SELECT (:INICIAL || ' à ' || :FINAL) P_PERIODO FROM DUAL",
         {{"INICIAL", QDate(2026, 1, 1)}, {"FINAL", QDate(2026, 12, 31)}}, "01/01/2026 à 31/12/2026"},
        {"DateParameterCompared", {}, "SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE DATA_ENTRADA BETWEEN :INICIAL AND :FINAL",
         {{"INICIAL", QDate(2026, 3, 10)}, {"FINAL", QDate(2026, 3, 10)}}, "1"},
        // Ordering puts nulls last when ascending, first when descending.
        {"NullsLastAscending", {}, "SELECT X FROM (SELECT 1 X FROM DUAL UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 0 FROM DUAL) ORDER BY X", {}, "0;1;(null)"},
        {"NullsFirstDescending", {}, "SELECT X FROM (SELECT 1 X FROM DUAL UNION ALL SELECT NULL FROM DUAL) ORDER BY X DESC", {}, "(null);1"},
        // Unquoted names come back in capitals; quoted names keep their case.
        {"ColumnNames", {}, "select razao_social nome, 1 \"Minúsculo\", codigo_fornecedor from KORVA_MAT.Fornecedor where codigo_fornecedor = 10", {},
         "FORNECEDOR DEZ|1|10"},
        // Tokens inside literals, quoted names and comments are left alone.
        {"LiteralUntouched", {}, "SELECT 'SYSDATE || NVL(x) -- DUAL ROWNUM '''' :P' T FROM DUAL", {}, "SYSDATE || NVL(x) -- DUAL ROWNUM '' :P"},
        {"CommentsUntouched", {}, "SELECT /* DELETE KORVA.CLAUSULA_IN; SYSDATE */ 'a' -- ROWNUM; DECODE(\n T FROM DUAL", {}, "a"},
        {"QuotedNameUntouched", {}, "SELECT \"SYSDATE\" FROM (SELECT 5 \"SYSDATE\" FROM DUAL)", {}, "5"},
        // SQLite's own failures come out as Oracle's codes.
        {"UnknownTable", {}, "SELECT * FROM KORVA_MAT.NAO_EXISTE", {}, "ORA-00942"},
        {"UnqualifiedTable", {}, "SELECT * FROM FORNECEDOR", {}, "ORA-00942"},
        {"ProtectedTable", {}, "SELECT * FROM KORVA.USUARIO", {}, "ORA-00942"},
        {"UnknownColumn", {}, "SELECT NADA FROM DUAL", {}, "ORA-00904"},
        {"UnknownQualifiedColumn", {}, "SELECT F.NADA FROM KORVA_MAT.FORNECEDOR F", {}, "ORA-00904"},
        {"AliasNotVisibleInWhere", {}, "SELECT CODIGO_FORNECEDOR C FROM KORVA_MAT.FORNECEDOR WHERE C = 10", {}, "ORA-00904"},
        {"AmbiguousColumn", {}, "SELECT CODIGO_FORNECEDOR FROM KORVA_MAT.FORNECEDOR A, KORVA_MAT.FORNECEDOR B", {}, "ORA-00918"},
        {"DuplicateKey", {}, "INSERT INTO KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (10, 'X')", {}, "ORA-00001"},
        {"NullIntoMandatoryColumn", {}, "INSERT INTO KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (77, '')", {}, "ORA-01400"},
        // Malformed, unknown and unsupported text gets a clear error.
        {"MissingExpression", {}, "SELECT FROM DUAL", {}, "ORA-00936"},
        {"NotProperlyEnded", {}, "SELECT 1 FROM DUAL D EXTRA", {}, "ORA-00933"},
        {"Semicolon", {}, "SELECT 1 FROM DUAL;", {}, "ORA-00911"},
        {"UnterminatedString", {}, "SELECT 'abc FROM DUAL", {}, "ORA-01756"},
        {"MissingRightParenthesis", {}, "SELECT NVL(1, 2 FROM DUAL", {}, "ORA-00907"},
        {"InvalidStatement", {}, "SELEC 1 FROM DUAL", {}, "ORA-00900"},
        {"UnknownFunction", {}, "SELECT FOO(1) FROM DUAL", {}, "ORA-00904"},
        {"SqliteOnlyFunction", {}, "SELECT IFNULL(NULL, 1) FROM DUAL", {}, "ORA-00904"},
        {"OldOuterJoin", {}, "SELECT 1 FROM KORVA_MAT.FORNECEDOR F, KORVA_MAT.NOTA_ENTRADA N WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR(+)", {}, "ORA-03001"},
        {"HierarchicalQuery", {}, "SELECT 1 FROM DUAL CONNECT BY 1 = 1", {}, "ORA-03001"},
        {"DdlRefused", {}, "DROP TABLE KORVA_MAT.FORNECEDOR", {}, "ORA-01031"},
        {"TableAliasWithAs", {}, "SELECT 1 FROM KORVA_MAT.FORNECEDOR AS F", {}, "ORA-00933"},
        {"InconsistentTypes", {}, "SELECT 1 FROM DUAL WHERE SYSDATE = 5", {}, "ORA-00932"},
        {"TooManyValuesInSubquery", {}, "SELECT (SELECT 1, 2 FROM DUAL) FROM DUAL", {}, "ORA-00913"},
        // The session-parameter rows the host leaves and the module reads and deletes.
        {"SessionParameterRows",
         {"INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '3', 5)",
          "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('*BDE*USER NAME', 'x', 1)",
          "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('OUTRO', 'y', 0)",
          "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('X*BDE*', 'z', 2)"},
         "select * from korva.korva_session where name like '*BDE*%' order by n_value", {}, "*BDE*USER NAME|x|1;*BDE*LANGUAGE|3|5"},
        {"SessionParameterRowsDeleted",
         {"INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '3', 5)",
          "INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ('OUTRO', 'y', 0)",
          "delete korva.korva_session where name like '*BDE*%'"},
         "select name from korva.korva_session", {}, "OUTRO"},
        // Other statement forms the module and its lookups write.
        {"UpdateWithAlias", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)",
                             "UPDATE KORVA.CLAUSULA_IN C SET C.NUMERO = C.NUMERO + 1 WHERE C.CHAVE = 1"},
         "SELECT NUMERO FROM KORVA.CLAUSULA_IN", {}, "6"},
        {"InsertSelect", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 3, CODIGO_FORNECEDOR FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR < 25"},
         "SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3 ORDER BY 1", {}, "10;20"},
        {"GroupByHaving", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)", "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 6)",
                           "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 7)"},
         "SELECT CHAVE, COUNT(*), SUM(NUMERO) FROM KORVA.CLAUSULA_IN GROUP BY CHAVE HAVING COUNT(*) > 1", {}, "1|2|11"},
        // Grouping on a key-joined source's column: suppliers without invoices
        // are kept apart, since the outer join leaves their key join unmatched.
        {"GroupByKeepsThePreservedSideOfAnOuterJoin", {},
         "SELECT F.RAZAO_SOCIAL, COUNT(N.SEQUENCIAL_NOTA_ENTRADA) FROM KORVA_MAT.FORNECEDOR F LEFT JOIN KORVA_MAT.NOTA_ENTRADA N "
         "ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL ORDER BY 1",
         {}, "FORNECEDOR DEZ|1;TERCEIRO|0;fornecedor vinte|0"},
        {"GroupByWithKeyJoinedColumns", {},
         "SELECT N.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL, F.CGC, C.DESCRICAO, COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA N "
         "JOIN KORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR LEFT JOIN KORVA_MAT.CATEGORIA_NOTA_ENTRADA C "
         "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
         "GROUP BY N.CODIGO_FORNECEDOR, N.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL, F.CGC, N.SEQUENCIAL_CATEGORIA_ENTRADA, C.DESCRICAO",
         {}, "10 - FORNECEDOR DEZ|12.345.678/0001-90|Compra|1"},
        {"WithClause", {}, "WITH F AS (SELECT CODIGO_FORNECEDOR C FROM KORVA_MAT.FORNECEDOR) SELECT COUNT(*) FROM F WHERE F.C >= 20", {}, "2"},
        {"Minus", {}, "SELECT CODIGO_FORNECEDOR FROM KORVA_MAT.FORNECEDOR MINUS SELECT 10 FROM DUAL ORDER BY 1", {}, "20;30"},
        {"InListWithTexts", {}, "SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR IN ('10', '30')", {}, "2"},
        {"DateBetweenTexts", {}, "SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA WHERE DATA_ENTRADA BETWEEN '01/03/2026' AND '31/03/2026'", {}, "1"},
        {"SearchStatementResorted", {},
         "SELECT razao_social \"Razão Social\", CGC \"CGC\", CODIGO_FORNECEDOR \"Código\"\r\n  FROM KORVA_MAT.Fornecedor\r\n"
         " where razao_social like :wordsearch  order by \"Razão Social\" DESC /* ORDER DESC */",
         {{"wordsearch", QStringLiteral("%O%")}}, "TERCEIRO|(null)|30;FORNECEDOR DEZ|12.345.678/0001-90|10"},
        {"PredicateLookupWrapper", {},
         "SELECT * FROM (\r\nselect codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from korva_fis.empresa  "
         "where korva.permissao_empresa(empresa.codigo_empresa) = 1\r\n)\r\n/* Clausula WHERE */\r\nWHERE Upper(\"Razão Social\") LIKE '%AÇÃO%' \r\n"
         "/* Clausula ORDER BY */\r\nORDER BY \"Código Empresa\"\r\n", {}, "1|Empresa Ação Ltda"},
        {"PredicateLookupNumberAsText", {},
         "SELECT * FROM (\r\nselect codigo_empresa \"Código Empresa\" from korva_fis.empresa\r\n)\r\nWHERE \"Código Empresa\" >= '2' \r\n", {}, "2"},
        {"MultipleChoiceWrapper", {},
         "SELECT 0 SEL, V.* FROM (\r\nSELECT * FROM (\r\nSELECT DESCRICAO \"Descrição\", SEQUENCIAL_CATEGORIA_ENTRADA \"Sequencial\"   "
         "FROM KORVA_MAT.Categoria_nota_entrada \r\n)) V\r\n/* Clausula WHERE */\r\nWHERE Upper(\"Sequencial\") LIKE '%1' \r\n"
         "/* Clausula ORDER BY */\r\nORDER BY V.\"Sequencial\"\r\n", {}, "0|Compra|1"},
        {"ComparisonWithEmptyTextFindsNothing", {},
         "SELECT COUNT(*) FROM (SELECT RAZAO_SOCIAL \"Razão Social\" FROM KORVA_MAT.FORNECEDOR) WHERE UPPER(\"Razão Social\") = '' ", {}, "0"},
        // ANSI joins, window sums and the string aggregate.
        {"AnsiJoins", {},
         "SELECT F.RAZAO_SOCIAL, C.DESCRICAO FROM KORVA_MAT.NOTA_ENTRADA N INNER JOIN KORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
         "LEFT OUTER JOIN KORVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA", {}, "FORNECEDOR DEZ|Compra"},
        {"WindowSum", {}, "SELECT X, SUM(X) OVER (), ROW_NUMBER() OVER (ORDER BY X DESC) FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 2 FROM DUAL) ORDER BY X", {}, "1|3|2;2|3|1"},
        {"WmConcatSingle", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 3)"},
         "SELECT WM_CONCAT(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1", {}, "3"},
        {"WmConcatOfNothing", {}, "SELECT WM_CONCAT(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 9", {}, "(null)"},
        // Numbers are decimal, as the server's NUMBER is: results agree with the
        // decimal answer to 15 significant digits.
        {"DecimalSumsCompareEqual", {}, "SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 'igual' ELSE 'diferente' END, 0.1 + 0.2, 1 - 0.9 FROM DUAL", {}, "igual|0.3|0.1"},
        {"DecimalTrunc", {}, "SELECT TRUNC(0.7 + 0.1, 1), TRUNC((0.1 + 0.7) * 10), TO_CHAR(TRUNC(0.7 + 0.1, 1)) FROM DUAL", {}, "0.8|8|,8"},
        {"DecimalRound", {}, "SELECT ROUND(1.1 * 3, 1), ROUND((0.1 + 0.7) * 10 - 8, 10), ROUND(2.675 * 1, 2) FROM DUAL", {}, "3.3|0|2.68"},
        {"DecimalCancellation", {}, "SELECT 1000000.1 - 1000000, 0.3 / 0.1, MOD(0.3, 0.1), FLOOR((0.1 + 0.2) * 10) FROM DUAL", {}, "0.1|3|0|3"},
        {"DecimalChainOfTerms", {}, "SELECT " + repeated("0.1", 10, " + ") + ", CASE WHEN " + repeated("0.1", 10, " + ") + " = 1 THEN 'um' END FROM DUAL", {}, "1|um"},
        {"DecimalSumAndAverage", {},
         "SELECT SUM(X), AVG(X), MAX(S) FROM (SELECT X, SUM(X) OVER () S FROM (SELECT 0.1 X FROM DUAL UNION ALL SELECT 0.2 FROM DUAL UNION ALL SELECT 0.3 FROM DUAL))",
         {}, "0.6|0.2|0.6"},
        {"DecimalToChar", {}, "SELECT TO_CHAR((0.1 + 0.2) * 3), TO_CHAR(0.1 * 3, 'FM0D00000000000000000') FROM DUAL", {}, ",9|0,30000000000000000"},
        {"DecimalMagnitudes", {}, "SELECT -0.1 - 0.2, 123456789.12 + 0.01, 1e-30 * 3, 0.1e-20 + 0.2e-20, 1e30 * 3, 1 / 3 * 3 FROM DUAL", {},
         "-0.3|123456789.13|3e-30|3e-21|3e+30|0.999999999999999"},
        {"DecimalSumOfTexts", {}, "SELECT SUM(X) FROM (SELECT '0,1' X FROM DUAL UNION ALL SELECT '0,2' FROM DUAL)", {}, "0.3"},
        {"WholeSumStaysExact", {}, "SELECT SUM(X) FROM (SELECT 9007199254740993 X FROM DUAL UNION ALL SELECT 2 FROM DUAL)", {}, "9007199254740995"},
        {"IntegerBindsComeBackExactly", {}, "SELECT :A, :B, :B + 1, :B * 1, -:A FROM DUAL",
         {{"A", Q_INT64_C(9223372036854775807)}, {"B", Q_INT64_C(9007199254740993)}},
         "9223372036854775807|9007199254740993|9007199254740994|9007199254740993|-9223372036854775807"},
        {"IntegerTextComesBackExactly", {}, "SELECT TO_NUMBER('9223372036854775807'), TO_NUMBER('-9007199254740993') FROM DUAL", {},
         "9223372036854775807|-9007199254740993"},
        {"LiteralOverflow", {}, "SELECT 1e400 FROM DUAL", {}, "ORA-01426"},
        {"ProductOverflow", {}, "SELECT 1e125 * 1e10 FROM DUAL", {}, "ORA-01426"},
        {"SumOverflow", {}, "SELECT 9e125 + 9e125 FROM DUAL", {}, "ORA-01426"},
        {"PowerOverflow", {}, "SELECT POWER(10, 400) FROM DUAL", {}, "ORA-01426"},
        {"TextNumberOverflow", {}, "SELECT TO_NUMBER('1e400') FROM DUAL", {}, "ORA-01426"},
        {"AggregateOverflow", {}, "SELECT SUM(X) FROM (SELECT 9e125 X FROM DUAL UNION ALL SELECT 9e125 FROM DUAL)", {}, "ORA-01426"},
        {"UnderflowIsZero", {}, "SELECT 1e-200 * 1e-200, TO_NUMBER('1e-400'), 1e-400 FROM DUAL", {}, "0|0|0"},
        // Deeply written but legal statements: flat where the operator allows.
        {"SumOfNinetyFiveTerms", {}, "SELECT " + repeated("1", 95, " + ") + " FROM DUAL", {}, "95"},
        {"SumOfThreeHundredTerms", {}, "SELECT " + repeated("2", 150, " - 1 + ") + " - 1 FROM DUAL", {}, "150"},
        {"ProductOfManyFactors", {}, "SELECT 3 * " + repeated("2 / 2", 150, " * ") + " FROM DUAL", {}, "3"},
        {"NestedNvl", {}, "SELECT " + nested("NVL(NULL, ", "7", ")", 32) + ", " + nested("NVL(", "8", ", NULL)", 32) + " FROM DUAL", {}, "7|8"},
        {"HundredNots", {}, "SELECT (SELECT COUNT(*) FROM DUAL WHERE " + repeated("NOT ", 100) + "1 = 1), (SELECT COUNT(*) FROM DUAL WHERE " + repeated("NOT ", 101) + "1 = 1) FROM DUAL", {}, "1|0"},
        {"HundredSigns", {}, "SELECT " + repeated("- ", 100) + "5, " + repeated("- ", 101) + "'5' FROM DUAL", {}, "5|-5"},
        {"HundredCasesInElse", {}, "SELECT " + nested("CASE WHEN 1 = 2 THEN 0 ELSE ", "7", " END", 100) + " FROM DUAL", {}, "7"},
        {"HundredSimpleCasesInElse", {}, "SELECT " + nested("CASE 3 WHEN 1 THEN 0 ELSE ", "CASE 3 WHEN 3 THEN 9 END", " END", 100) + " FROM DUAL", {}, "9"},
        {"GroupTermsInsideFlatChains", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)"},
         "SELECT CHAVE + NUMERO + 1, NVL(NVL(NUMERO, CHAVE), 0), 'n' || (NUMERO || 'x') FROM KORVA.CLAUSULA_IN "
         "GROUP BY CHAVE + NUMERO, NVL(NUMERO, CHAVE), NUMERO || 'x'", {}, "7|5|n5x"},
        {"NestedConditions", {}, "SELECT COUNT(*) FROM DUAL WHERE " + nested("(1 = 1 AND ", "2 = 2", ")", 60) + " AND " + nested("(1 = 2 OR ", "2 = 2", ")", 60), {}, "1"},
        {"NestedConcatenation", {}, "SELECT LENGTH(" + nested("'a' || (", "'b'", ")", 60) + "), LENGTH(" + repeated("'x'", 200, " || ") + ") FROM DUAL", {}, "61|200"},
        {"LongArgumentLists", {}, "SELECT GREATEST(" + commaList(200) + "), COALESCE(" + repeated("NULL", 200, ", ") + ", 3) FROM DUAL", {}, "200|3"},
        {"DeepInlineViews", {}, nested("SELECT X + 1 X FROM (", "SELECT 1 X FROM DUAL", ")", 30), {}, "31"},
        {"DeepInlineViewsWithJoins", {},
         nested("SELECT A.X + B.X X FROM (SELECT 1 X FROM DUAL) A, (", "SELECT 1 X FROM DUAL", ") B", 20) + " ORDER BY 1", {}, "21"},
        {"DeepScalarSubqueriesNameTheLimit", {}, nested("SELECT (", "SELECT 1 FROM DUAL", ") FROM DUAL", 30), {},
         "ORA-03001: unimplemented feature: nesting this deep (the server's parser holds 100 levels"},
        // The server's limits on texts, literals, names and lists.
        {"PadStopsAtTheTextLimit", {},
         "SELECT LENGTH(LPAD('x', 2000000000, 'y')), SUBSTR(LPAD('x', 2000000000, 'y'), -2), LENGTH(RPAD('x', 5000)), SUBSTR(RPAD('x', 5000, 'ab'), 1, 3), "
         "LENGTH(LPAD('x', 4001, 'é')), LENGTH(LPAD('x', 4000, 'y')) FROM DUAL",
         {}, "4000|yy|4000|xab|2000|4000"},
        {"ConcatenationAtTheTextLimit", {}, "SELECT LENGTH(LPAD('x', 3999, 'y') || 'z') FROM DUAL", {}, "4000"},
        {"ConcatenationBeyondTheTextLimit", {}, "SELECT LPAD('x', 4000, 'y') || 'z' FROM DUAL", {}, "ORA-01489"},
        {"LiteralAtTheLimit", {}, "SELECT LENGTH('" + repeated("a", 4000) + "') FROM DUAL", {}, "4000"},
        {"LiteralTooLong", {}, "SELECT LENGTH('" + repeated("a", 4001) + "') FROM DUAL", {}, "ORA-01704"},
        {"LiteralTooLongInBytes", {}, "SELECT LENGTH('" + repeated("é", 2001) + "') FROM DUAL", {}, "ORA-01704"},
        {"NameAtTheLimit", {}, "SELECT 1 " + repeated("N", 128) + " FROM DUAL", {}, "1"},
        {"NameTooLong", {}, "SELECT 1 " + repeated("N", 129) + " FROM DUAL", {}, "ORA-00972"},
        {"QuotedNameTooLong", {}, "SELECT 1 \"" + repeated("n", 129) + "\" FROM DUAL", {}, "ORA-00972"},
        {"InListAtTheLimit", {}, "SELECT COUNT(*) FROM DUAL WHERE 1000 IN (" + commaList(1000) + ")", {}, "1"},
        {"InListTooLong", {}, "SELECT COUNT(*) FROM DUAL WHERE 1 IN (" + commaList(1001) + ")", {}, "ORA-01795"},
        // A grouping query reads columns only through its GROUP BY terms and aggregates.
        {"SelectedColumnNotGrouped", {}, "SELECT CHAVE, NUMERO, COUNT(*) FROM KORVA.CLAUSULA_IN GROUP BY CHAVE", {}, "ORA-00979"},
        {"ColumnBesideAggregateWithoutGroupBy", {}, "SELECT CHAVE, COUNT(*) FROM KORVA.CLAUSULA_IN", {}, "ORA-00937"},
        {"HavingColumnNotGrouped", {}, "SELECT CHAVE FROM KORVA.CLAUSULA_IN GROUP BY CHAVE HAVING NUMERO > 1", {}, "ORA-00979"},
        {"OrderByColumnNotGrouped", {}, "SELECT CHAVE FROM KORVA.CLAUSULA_IN GROUP BY CHAVE ORDER BY NUMERO", {}, "ORA-00979"},
        {"StarNotGrouped", {}, "SELECT * FROM KORVA.CLAUSULA_IN GROUP BY CHAVE", {}, "ORA-00979"},
        {"SubqueryReadsColumnNotGrouped", {},
         "SELECT F.CODIGO_FORNECEDOR, (SELECT COUNT(*) FROM DUAL WHERE F.RAZAO_SOCIAL IS NULL) FROM KORVA_MAT.FORNECEDOR F GROUP BY F.CODIGO_FORNECEDOR",
         {}, "ORA-00979"},
        {"GroupedExpressionDoesNotGroupItsColumn", {}, "SELECT CODIGO_FORNECEDOR FROM KORVA_MAT.FORNECEDOR GROUP BY CODIGO_FORNECEDOR + 1", {}, "ORA-00979"},
        {"GroupedExpressionsAndAggregates", {},
         "SELECT (TO_CHAR(F.CODIGO_FORNECEDOR) || '-' || F.RAZAO_SOCIAL) || '.' X, LOWER(f.cgc), COUNT(*) + MAX(F.CODIGO_FORNECEDOR), "
         "(SELECT COUNT(*) FROM DUAL WHERE F.CGC IS NULL) FROM KORVA_MAT.FORNECEDOR F "
         "GROUP BY TO_CHAR(CODIGO_FORNECEDOR) || '-' || RAZAO_SOCIAL, F.CGC HAVING SUM(F.CODIGO_FORNECEDOR) > 15 ORDER BY X",
         {}, "20-fornecedor vinte.|(null)|21|1;30-TERCEIRO.|(null)|31|1"},
        {"GroupedStar", {}, "SELECT * FROM DUAL GROUP BY DUMMY", {}, "X"},
        // The terms of a compound query must agree in type.
        {"UnionOfNumberAndText", {}, "SELECT 1 FROM DUAL UNION SELECT 'a' FROM DUAL", {}, "ORA-01790"},
        {"UnionOfNumberAndTextAfterNull", {}, "SELECT NULL FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 'a' FROM DUAL", {}, "ORA-01790"},
        {"UnionOfDateAndText", {}, "SELECT SYSDATE FROM DUAL UNION SELECT '01/01/2026' FROM DUAL", {}, "ORA-01790"},
        {"UnterminatedComment", {}, "SELECT 1 FROM DUAL /* sem fim", {}, "ORA-01742"},
        // Text to date under the national form DD/MM/YYYY.
        {"ToDateOfIsoText", {}, "SELECT TO_DATE('2026-01-01') FROM DUAL", {}, "ORA-01861"},
        {"ToDateDayNotInMonth", {}, "SELECT TO_DATE('31/02/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01839"},
        {"ToDateDayOutOfRange", {}, "SELECT TO_DATE('32/01/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01847"},
        {"ToDateWithoutSeparators", {}, "SELECT TO_DATE('01022026','DD/MM/YYYY') FROM DUAL", {}, "2026-02-01 00:00:00"},
        {"DateLiteralDayNotInMonth", {}, "SELECT DATE '2026-02-29' FROM DUAL", {}, "ORA-01847"},
        {"DateLiteralBadMonth", {}, "SELECT DATE '2026-13-01' FROM DUAL", {}, "ORA-01843"},
        // Text literals compare blank-padded; a column compares as stored.
        {"BlankPaddedLiterals", {},
         "SELECT (SELECT COUNT(*) FROM DUAL WHERE 'a ' = 'a'), (SELECT COUNT(*) FROM DUAL WHERE 'a' < 'a  '), "
         "(SELECT COUNT(*) FROM DUAL WHERE 'a ' IN ('b', 'a')), (SELECT COUNT(*) FROM DUAL WHERE 'b ' BETWEEN 'a' AND 'b') FROM DUAL",
         {}, "1|0|1|1"},
        {"ColumnComparedWithoutPadding", {}, "SELECT COUNT(*) FROM KORVA_MAT.FORNECEDOR WHERE RAZAO_SOCIAL = 'TERCEIRO '", {}, "0"},
        // Dates by quarter.
        {"TruncAndRoundByQuarter", {},
         "SELECT TRUNC(DATE '2026-05-20', 'Q'), ROUND(DATE '2026-05-16', 'Q'), ROUND(DATE '2026-05-15', 'Q'), "
         "TRUNC(DATE '2026-12-31', 'Q'), ROUND(DATE '2026-11-20', 'Q') FROM DUAL",
         {}, "2026-04-01 00:00:00|2026-07-01 00:00:00|2026-04-01 00:00:00|2026-10-01 00:00:00|2027-01-01 00:00:00"},
    };
    // The numeric rows fix two separate behaviours. Decimal results are held to 15 digits: 1 / 3
    // becomes 0.333333333333333, and times 3 that is 0.999999999999999, not 1. Whole numbers must
    // not pass through a double: 9007199254740993 is 2 to the 53rd plus 1, which a double cannot
    // hold, yet adding 2 has to give 9007199254740995 exactly.
    return all;
}

// Serves both TEST_P and TEST_F. googletest treats the parameterised tests, named
// Rules/DialectTest, and the plain ones, named DialectTest, as two suites, so the suite set-up and
// tear-down run once for each. GetParam may be called only from the TEST_P body, because a TEST_F
// has no parameter.
class DialectTest : public ::testing::TestWithParam<Case> {
public:
    // Seeds the data that the literals in the table refer to. A change of a key, name, amount or
    // row count here changes expected results there. The shown cases write only to the scratch and
    // session tables, or fail when they aim at KORVA_MAT, so one seeding serves the whole suite.
    static void SetUpTestSuite()
    {
        // SYSDATE has to be a constant for the expectations to be literals: SYSDATE + 1 must be
        // 2026-05-11 14:30:15 and TRUNC(SYSDATE) - 1 must be 2026-05-09 00:00:00. The clock is set
        // before the database is created, so nothing the set-up does sees the real time.
        server::setClock([] { return core::DateTime::fromParts(2026, 5, 10, 14, 30, 15); });
        // Assigned without freeing an earlier value, so it relies on TearDownTestSuite having run
        // between the two suites that use this fixture.
        s_db = new fixtures::ServerDatabase();
        // The accented name is needed by PredicateLookupWrapper, which searches for '%AÇÃO%' in
        // the upper-cased name and so finds this row only if upper-casing handles ç and ã.
        s_db->addCompany(1, QStringLiteral("Empresa Ação Ltda"));
        // This company must exist but be refused: PermissionFunction expects 1 for company 1 and 0
        // for this one, while PredicateLookupNumberAsText, which does not ask for permission,
        // expects to find it with >= '2'.
        s_db->addCompany(2, QStringLiteral("Outra Empresa"), QByteArray(), false);
        // The only supplier given a CGC. Cases that print it expect (null) for the other two, and
        // the DuplicateKey case inserts key 10 again to provoke ORA-00001.
        s_db->addSupplier(10, QStringLiteral("FORNECEDOR DEZ"), QStringLiteral("12.345.678/0001-90"));
        // Lower case on purpose of the matching rules: LIKE 'forn%' must find only this row and
        // LIKE 'FORN%' only supplier 10. It is also the row that '%O%' must miss in
        // SearchStatementResorted, and it sorts after TERCEIRO because capitals come first.
        s_db->addSupplier(20, QStringLiteral("fornecedor vinte"));
        // Brings the count to three, which the cases depend on: ROWNUM <= 3 counts 3, keys from 20
        // up count 2, and the list without key 10 is 20;30. With supplier 20 it has no invoice, so
        // an outer join must still show both with a count of 0.
        s_db->addSupplier(30, QStringLiteral("TERCEIRO"));
        // The seeded invoice is expected to join to this category; AnsiJoins and
        // GroupByWithKeyJoinedColumns both print Compra for it.
        s_db->addCategory(1, QStringLiteral("Compra"));
        // The one nature in the table, so that of the two tax lines added below only the line
        // carrying 1102 passes the IN subquery.
        s_db->addNature(1102, QStringLiteral("Compra para comercialização"));
        // Fields not set here keep the defaults of InvoiceRow. The date cases depend on one of
        // them: they expect exactly one invoice entered on 10/03/2026.
        testsupport::InvoiceRow n;
        n.numero = 123;
        n.fornecedor = 10;
        // Issue and entry dates are made equal, taken from the default entry date.
        n.emissao = n.entrada;
        n.valorTotal = 100.0;
        // The returned key links the item and the tax lines to the invoice. The table cannot use
        // this variable and writes the key as 1, so this must stay the first invoice added.
        const qint64 nota = s_db->addInvoice(n);
        fixtures::Item item;
        item.nota = nota;
        // Two units at 50 make 100, the same as the invoice total and the base of the tax lines.
        item.quantidade = 2;
        item.valorUnitario = 50;
        item.mercadoria = 100;
        s_db->addItem(item);
        // One structure is filled once and added twice with a different nature, so both lines
        // carry the same base of 100 and credit of 10.
        fixtures::TaxLine icms;
        icms.nota = nota;
        // Added first so that RownumInCorrelatedSubquery means something. Its IN condition must
        // drop this line before ROWNUM <= 1 counts rows. If the limit were applied first, this
        // line could use up the single place and the result would be null instead of 1102.
        icms.natureza = 1999; // not in the natures table
        icms.base = 100.0;
        icms.creditado = 10.0;
        s_db->addTaxLine(icms);
        // Only the nature changes; the credit of 10 is added a second time. CUSTO_TOTAL_NOTA(1) is
        // expected to return 80, which equals the item's 100 less the two credits, so dropping
        // either line would upset that case as well.
        icms.natureza = 1102;
        s_db->addTaxLine(icms);
    }
    // Undoes both pieces of shared state, the database and the clock, so the next suite starts
    // from its own set-up.
    static void TearDownTestSuite()
    {
        delete s_db;
        // Clears the pointer so that no deleted database stays reachable between this suite and
        // the next.
        s_db = nullptr;
        // The clock belongs to the server code and not to this fixture. Left frozen, it would give
        // later tests in the same program the fixed date.
        server::resetClock();
    }

protected:
    // Static because googletest creates a new fixture object for each test, while the seeded
    // database has to last for the whole suite. The suite functions own it; tests only open
    // sessions on it.
    static fixtures::ServerDatabase* s_db;
};

fixtures::ServerDatabase* DialectTest::s_db = nullptr;

// Runs one row of the table: setup first, then either the error check or the result check, never
// both.
TEST_P(DialectTest, KeepsOracleMeaning)
{
    const Case& c = GetParam();
    // A new session for each case keeps them apart. DeleteWithAlias expects an empty scratch table
    // after removing its own row, and PackageFunctionWithoutParentheses expects company 1 although
    // another case sets company 7; both would depend on test order if sessions were shared.
    Runner runner(s_db->connect());
    // Runs outside the try block below, so an error in setup is reported by googletest as an
    // exception leaving the test, not as a failure of the checked statement.
    for (const QString& s : c.setup) {
        std::vector<P> params;
        // The search is for plain text with exact case, so a longer name such as :CHAVE2 would
        // match too and receive a parameter called CHAVE. At present only
        // TextInsertedIntoNumberColumn uses it.
        if (s.contains(QLatin1String(":CHAVE")))
            params.push_back({QStringLiteral("CHAVE"), 1});
        runner.exec(s, params);
    }
    // The expectation itself selects the branch, so a row needs no separate flag to say that it
    // should fail.
    if (c.expected.startsWith(QLatin1String("ORA-"))) {
        const QString message = runner.error(c.sql, c.params);
        // Only the beginning is compared. Most rows give just the code and accept whatever message
        // follows, while BlockWithUnknownTable also fixes the line and column and the inner
        // ORA-00942 by writing out more of the text.
        EXPECT_TRUE(message.startsWith(c.expected)) << "statement: " << c.sql.toStdString() << "\nerror: " << message.toStdString();
        // Stops here, since going on would run the failing statement a second time and report its
        // expected error as unexpected.
        return;
    }
    // Blanks and letter case are ignored, because some rows start with a lower-case select. Blocks
    // and DML fall to the other path, where there are no rows to fetch.
    const bool select = c.sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
        || c.sql.trimmed().startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
    // Stays empty when the statement is only executed, which is why BlockWithParameter expects "".
    // Such a row checks no more than that the statement runs without an error.
    QString result;
    // Turns an error into a failure that shows the statement and the server's message together,
    // which a bare exception would not.
    try {
        if (select)
            result = runner.rows(c.sql, c.params);
        else
            runner.exec(c.sql, c.params);
    } catch (const core::Error& e) {
        // FAIL also returns from the test body, so the comparison below is not made against an
        // empty result.
        FAIL() << "statement: " << c.sql.toStdString() << "\nunexpected error: " << e.message().toStdString();
    }
    // Compared as std::string so that googletest prints readable text on a mismatch. The
    // conversion also makes a null QString and an empty one equal.
    EXPECT_EQ(result.toStdString(), c.expected.toStdString()) << "statement: " << c.sql.toStdString();
}

// The last argument names each test after its row, giving
// Rules/DialectTest.KeepsOracleMeaning/Sysdate for example. Without it the rows would be numbered,
// and both filters and reports would shift whenever a row was inserted.
INSTANTIATE_TEST_SUITE_P(Rules, DialectTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Column names as the server returns them.
TEST_F(DialectTest, UnquotedNamesComeBackInCapitals)
{
    Runner runner(s_db->connect());
    // The last argument asks for the headings, which come as the first row, so the part before the
    // first semicolon is the heading line. An expression without an alias is named by its own
    // text, in capitals and without blanks: nvl(null, 1) becomes NVL(NULL,1).
    EXPECT_EQ(runner.rows(QStringLiteral("select razao_social nome, 1 \"Minúsculo\", codigo_fornecedor, nvl(null, 1) "
                                         "from KORVA_MAT.Fornecedor where codigo_fornecedor = 10"), {}, true)
                  .section(QLatin1Char(';'), 0, 0)
                  .toStdString(),
              "NOME|Minúsculo|CODIGO_FORNECEDOR|NVL(NULL,1)");
}

// The two values of a WM_CONCAT come joined by a comma, in either order.
TEST_F(DialectTest, WmConcatJoinsWithCommas)
{
    // One session carries the whole test, because the rows inserted next have to be visible to the
    // query that joins them.
    Runner runner(s_db->connect());
    runner.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 7)"));
    runner.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 3)"));
    // A row under another key, which must not appear in the result; it shows that the aggregate
    // respects the WHERE clause.
    runner.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 9)"));
    // The result is split and sorted because the order of the joined values is not promised.
    // Splitting on the bare comma also means that a blank after it would stay in a value and fail
    // the comparison. Sorting is by text, which agrees with number order here only because the
    // values have one digit.
    QStringList values = runner.rows(QStringLiteral("SELECT WM_CONCAT(NUMERO) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1")).split(QLatin1Char(','));
    values.sort();
    EXPECT_EQ(values, (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
}

// GROUP BY terms over a source joined on its key to another grouped column
// cannot split a group; they are left out of what the server sorts or
// compares. Everything else stays.
TEST_F(DialectTest, GroupByLeavesOutTermsFixedByAKeyJoin)
{
    // Kept in a variable since it is used twice for each statement: once to look at the translated
    // text and once to run it.
    auto connection = s_db->connect();
    // The fragments n, f and onKey each end in a blank, so they can be joined in any order without
    // running two words together.
    const QString n = QStringLiteral("SELECT COUNT(*) FROM KORVA_MAT.NOTA_ENTRADA N ");
    const QString f = QStringLiteral("KORVA_MAT.FORNECEDOR F ");
    const QString onKey = QStringLiteral("ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR ");
    // Pairs of a statement and the GROUP BY list expected after translation, in the form the
    // adapter writes it, with quoted names. In the first pair a supplier number leads to a single
    // supplier row, so name and CGC cannot differ within a group and only the number remains. In
    // the last pair each term would justify dropping the other; without both, all rows would fall
    // into one group. The array hides the function cases() inside this test.
    const std::pair<QString, const char*> cases[] = {
        // Inner and left joins on the supplier's key fix the supplier's columns.
        {n + "JOIN " + f + onKey + "GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, F.CGC", R"("N"."CODIGO_FORNECEDOR")"},
        {n + "LEFT JOIN " + f + onKey + "GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL", R"("N"."CODIGO_FORNECEDOR")"},
        {n + ", " + f + "WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL",
         R"("N"."CODIGO_FORNECEDOR")"},
        // Expressions of fixed columns go too; through a source grouped on its
        // own key, whose other terms stay.
        {n + "JOIN " + f + onKey + "GROUP BY N.SEQUENCIAL_NOTA_ENTRADA, N.DATA_ENTRADA, N.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL, UPPER(F.CGC)",
         R"("N"."SEQUENCIAL_NOTA_ENTRADA", "N"."DATA_ENTRADA")"},
        // The invoice side of a left join from suppliers is not fixed.
        {QStringLiteral("SELECT COUNT(*) FROM ") + f + "LEFT JOIN KORVA_MAT.NOTA_ENTRADA N " + onKey + "GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL",
         R"("N"."CODIGO_FORNECEDOR", "F"."RAZAO_SOCIAL")"},
        // A join on a column that is not the key fixes nothing.
        {n + "JOIN " + f + "ON F.RAZAO_SOCIAL = N.OBSERVACAO GROUP BY N.OBSERVACAO, F.CGC", R"("N"."OBSERVACAO", "F"."CGC")"},
        // Terms reading more than columns stay.
        {n + "JOIN " + f + onKey + "GROUP BY N.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL || USER", R"("N"."CODIGO_FORNECEDOR", korva_concat("F"."RAZAO_SOCIAL", korva_user()))"},
        // Two sources each fixed by the other's column: one term must stay.
        {n + "JOIN " + f + "ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR AND N.SEQUENCIAL_NOTA_ENTRADA = F.INSCRICAO_ESTADUAL "
                           "GROUP BY N.CODIGO_FORNECEDOR, F.INSCRICAO_ESTADUAL",
         R"("F"."INSCRICAO_ESTADUAL")"},
    };
    for (const auto& [sql, expected] : cases) {
        const QString translated = connection->translate(sql, {});
        // Takes everything after the first " GROUP BY ", so a statement added here should end with
        // its grouping list, or the expected text must include what follows. If the translation
        // had no GROUP BY at all, the part would be empty and the comparison would fail.
        EXPECT_EQ(translated.section(QStringLiteral(" GROUP BY "), 1).toStdString(), expected) << sql.toStdString();
        Runner runner(connection);
        // Matching text alone does not show that the shortened list is accepted, so the original
        // statement is also run. Its rows are not compared; only an exception counts as a failure,
        // and the loop then goes on with the next pair.
        EXPECT_NO_THROW(runner.rows(sql)) << sql.toStdString();
    }
}

// The password of a failing SET ROLE is never part of the error.
TEST_F(DialectTest, SetRoleErrorNeverShowsPasswords)
{
    // Logs in with the user's name and password only; the role password is not handed over here,
    // and the statements below supply a wrong one.
    Runner runner(s_db->login(s_db->settings().user, s_db->settings().password));
    // Long and unusual enough that it cannot turn up in an error message by chance, so finding it
    // means the statement's text was copied there.
    const QString wrong = QStringLiteral("ZZWRONGPASSWORD42");
    // Three ways to fail: a plain wrong password, a quoted one followed by a stray word, and one
    // followed by a semicolon. The last two are malformed as well, which covers messages that
    // quote the text near a syntax error.
    for (const QString& sql : {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + wrong,
                               QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"") + wrong + QStringLiteral("\" EXTRA"),
                               QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + wrong + QStringLiteral(";")}) {
        const QString message = runner.error(sql);
        // Has to come with the two checks below: an empty message contains no password, so without
        // this a statement that raised no error would pass them.
        EXPECT_FALSE(message.isEmpty()) << sql.toStdString();
        EXPECT_FALSE(message.contains(wrong)) << message.toStdString();
        // The configured role password must not appear either, although the statement never
        // mentions it; a message that compared the two would reveal it.
        EXPECT_FALSE(message.contains(s_db->settings().rolePassword)) << message.toStdString();
    }
    // The exact code is required only for the well-formed statement. For the malformed ones above
    // it is enough that they fail without showing a password.
    EXPECT_TRUE(runner.error(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + wrong).startsWith(QLatin1String("ORA-01979")));
}

// The adapter never touches a literal: the literal's characters reach the server intact.
TEST(DialectLiterals, QuotesAndNewlinesSurvive)
{
    // A plain TEST has no fixture, so it creates its own empty database; it needs no seeded rows
    // and no fixed clock.
    fixtures::ServerDatabase db;
    Runner runner(db.connect());
    // The literal holds what a careless scan would act on: a doubled quote, double quotes, both
    // comment openers and a colon name. Cutting at the -- would lose the closing parenthesis, and
    // reading the colon name as a parameter would ask for a value that is not supplied.
    runner.exec(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (1, 'it''s \"quoted\" -- not a comment /* nor this */ :NOR_A_PARAMETER')"));
    // The doubled quote is the only thing that changes, since '' inside an SQL literal stands for
    // one quote. Reading on the same session is needed to see the row just inserted.
    EXPECT_EQ(runner.rows(QStringLiteral("SELECT CARACTER FROM KORVA.CLAUSULA_IN")).toStdString(),
              "it's \"quoted\" -- not a comment /* nor this */ :NOR_A_PARAMETER");
}

} // namespace
