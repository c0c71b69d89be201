// The dialect rules on both engines: one table, each Oracle text with the
// result the embedded SQLite server gives and the one PostgreSQL gives (the
// same unless the row says otherwise), run on a fresh session of each:
// SQLite on a fixture database, PostgreSQL on the run's private cluster. A
// block is one statement on both: a failure anywhere in it undoes all of it,
// and only it.

#include "Runner.h"
#include "fixtures/ServerFixture.h"
#include "postgres/PgTestCluster.h"
#include "platform/server/Dialect.h"

#include "platform/server/Server.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using servertest::P;
using servertest::Runner;

namespace {

struct Case {
    const char* name;
    QStringList setup; // statements run first, on the same session, with the case's parameters
    QString sql;
    std::vector<P> params;
    QString sqlite;                 // rendered rows, or the start of the expected ORA- error
    const char* postgres = nullptr; // when PostgreSQL differs: its rows, or "!" and the start of its error
    QString expected(server::Target t) const
    {
        return t == server::Target::Postgres && postgres ? QString::fromUtf8(postgres) : sqlite;
    }
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

const char* const kView = "(SELECT 1 N FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL)";

const std::vector<Case>& cases()
{
    static const QString view = QString::fromLatin1(kView);
    static const std::vector<Case> all = {
        // DECODE, NVL, GREATEST.
        {"DecodeNullMatchesNull", {}, "SELECT DECODE(NULL, NULL, 'igual', 'diferente') FROM DUAL", {}, "igual"},
        {"DecodePairsAndDefault", {}, "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro'), DECODE(9, 1, 'um', 'outro'), DECODE(9, 1, 'um') FROM DUAL", {}, "dois|outro|(null)"},
        {"DecodeResultTakesFirstResultType", {}, "SELECT DECODE(:NOTA, 0, '< Todas >', 123) FROM DUAL", {{"NOTA", 5}}, "123"},
        {"DecodeComparesInTypeOfFirstSearch", {}, "SELECT DECODE('1', 1, 'numero', 'texto') FROM DUAL", {}, "numero"},
        {"Nvl", {}, "SELECT NVL(NULL, 5), NVL('', 'vazio'), NVL(3, 5) FROM DUAL", {}, "5|vazio|3"},
        {"NvlOfWindowSum", {},
         "SELECT NVL(SUM(DECODE(X, 'ICMS', V)) OVER (), 0), NVL(SUM(DECODE(X, 'ISS', V)) OVER (), 0) FROM "
         "(SELECT 'ICMS' X, 10.5 V FROM DUAL UNION ALL SELECT 'IPI', 3 FROM DUAL) WHERE X = 'IPI'", {}, "0|0"},
        {"GreatestIsNullWithANull", {}, "SELECT GREATEST(1, 3, 2), LEAST(1, NULL) FROM DUAL", {}, "3|(null)"},
        // TO_CHAR, TO_NUMBER, TO_DATE in the session's national settings.
        {"ToCharEightDigits", {}, "SELECT TO_CHAR(123,'00000009'), TO_CHAR(-5,'00000009'), TO_CHAR(123456789,'00000009') FROM DUAL", {}, " 00000123|-00000005|#########"},
        {"ToCharGroupsAndDecimals", {}, "SELECT TO_CHAR(1234.5, '9G999D99'), TO_CHAR(0.5, '990D00'), TO_CHAR(12, 'FM999') FROM DUAL", {}, " 1.234,50|   0,50|12"},
        {"ToCharWithoutFormat", {}, "SELECT TO_CHAR(0.5), TO_CHAR(-1234.25), TO_CHAR(7) FROM DUAL", {}, ",5|-1234,25|7"},
        {"ToCharOfDate", {}, "SELECT TO_CHAR(DATE '2026-01-05', 'DD/MM/YYYY'), TO_CHAR(DATE '2026-01-05', 'YYYY-MM-DD HH24:MI') FROM DUAL", {}, "05/01/2026|2026-01-05 00:00"},
        {"ToCharBadFormat", {}, "SELECT TO_CHAR(5, '99X9') FROM DUAL", {}, "ORA-01481"},
        {"ToNumberWithSessionDecimal", {}, "SELECT TO_NUMBER('1,5') * 2, TO_NUMBER(' 7 ') FROM DUAL", {}, "3|7"},
        {"ToNumberRefusesText", {}, "SELECT TO_NUMBER('x1') FROM DUAL", {}, "ORA-01722"},
        {"ToDateInSessionFormat", {}, "SELECT TO_DATE('05/01/2026'), TO_DATE('2026-02-03 10:11', 'YYYY-MM-DD HH24:MI') FROM DUAL", {}, "2026-01-05 00:00:00|2026-02-03 10:11:00"},
        {"BoundDatesAsTextInSessionFormat", {}, "SELECT (:INICIAL || ' à ' || :FINAL) FROM DUAL",
         {{"INICIAL", QDate(2026, 1, 1)}, {"FINAL", QDate(2026, 1, 31)}}, "01/01/2026 à 31/01/2026"},
        // A parameter's conversion, the same on every row, refused only where a row needs it.
        {"BoundValuesConvertedOnEveryRow", {}, "SELECT N || ':' || :INICIAL, N + :TEXTO FROM " + view + " ORDER BY N",
         {{"INICIAL", QDate(2026, 1, 1)}, {"TEXTO", QStringLiteral("1,5")}}, "1:01/01/2026|2.5;2:01/01/2026|3.5;3:01/01/2026|4.5"},
        {"BoundTextThatIsNoNumber", {}, "SELECT N + :TEXTO FROM " + view, {{"TEXTO", QStringLiteral("x")}}, "ORA-01722"},
        {"BoundTextThatIsNoNumberOverNoRow", {}, "SELECT N + :TEXTO FROM " + view + " WHERE N > 5", {{"TEXTO", QStringLiteral("x")}}, ""},
        // CHR, ROUND, TRUNC, SUBSTR.
        {"Chr", {}, "SELECT CHR(65) || CHR(66), LENGTH('a' || CHR(13) || 'b') FROM DUAL", {}, "AB|3"},
        {"RoundHalfAwayFromZero", {}, "SELECT ROUND(1.005, 2), ROUND(2.5), ROUND(-2.5), ROUND(1234.5678, -2), ROUND(1.23449, 4) FROM DUAL", {}, "1.01|3|-3|1200|1.2345"},
        {"TruncOfNumbers", {}, "SELECT TRUNC(-2.7), TRUNC(1.239, 2), MOD(7, 0), MOD(-7, 3) FROM DUAL", {}, "-2|1.23|7|-1"},
        {"TruncAndRoundOfDates", {},
         "SELECT TRUNC(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI'), 'MM'), ROUND(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI')), "
         "TRUNC(TO_DATE('15/05/2026 13:45', 'DD/MM/YYYY HH24:MI')) FROM DUAL", {}, "2026-05-01 00:00:00|2026-05-16 00:00:00|2026-05-15 00:00:00"},
        {"Substr", {}, "SELECT SUBSTR('abcdef', 2, 3), SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', -2), SUBSTR('abc', 5) FROM DUAL", {}, "bcd|ab|ef|(null)"},
        // Concatenation and the empty text.
        {"ConcatenationSkipsNull", {}, "SELECT 'a' || NULL || 'b', NULL || NULL, 10 || '-' || 2.5 FROM DUAL", {}, "ab|(null)|10-2,5"},
        {"EmptyLiteralIsNull", {}, "SELECT (SELECT COUNT(*) FROM DUAL WHERE '' IS NULL), (SELECT COUNT(*) FROM DUAL WHERE '' = '') FROM DUAL", {}, "1|0"},
        {"EmptyTextBoundIsNull", {}, "SELECT NVL(:T, 'nulo') FROM DUAL", {{"T", QString()}}, "nulo"},
        {"LikeIsCaseSensitive", {}, "SELECT COUNT(*) FROM DUAL WHERE 'Abc' LIKE 'a%'", {}, "0"},
        // No escape character unless one is named: a backslash is itself.
        {"LikeHasNoEscapeCharacter", {},
         "SELECT COUNT(*) FROM DUAL WHERE 'ALFA S.A.' LIKE :P UNION ALL SELECT COUNT(*) FROM DUAL WHERE 'C:\\' LIKE '%\\' "
         "UNION ALL SELECT COUNT(*) FROM DUAL WHERE 'A\\_B' LIKE 'A\\_B'",
         {{"P", QStringLiteral("%S.A\\.%")}}, "0;1;1"},
        {"LikeWithANamedEscape", {},
         "SELECT COUNT(*) FROM DUAL WHERE 'A_B' LIKE 'A\\_B' ESCAPE '\\' UNION ALL "
         "SELECT COUNT(*) FROM DUAL WHERE 'AXB' LIKE 'A\\_B' ESCAPE '\\'", {}, "1;0"},
        // Arithmetic: decimal numbers, dates in days.
        {"DivisionIsDecimal", {}, "SELECT 1/4, 7/2, 0.1 + 0.2 FROM DUAL", {}, "0.25|3.5|0.3"},
        {"DivisionByZero", {}, "SELECT 1/0 FROM DUAL", {}, "ORA-01476"},
        {"DateArithmeticInDays", {}, "SELECT DATE '2026-01-05' + 1.5, DATE '2026-01-05' - DATE '2026-01-01', DATE '2026-03-01' - 1 FROM DUAL", {},
         "2026-01-06 12:00:00|4|2026-02-28 00:00:00"},
        {"DateMinusNumberIsRefusedTheOtherWay", {}, "SELECT 1 - DATE '2026-01-05' FROM DUAL", {}, "ORA-00932"},
        // ROWNUM, windows, WM_CONCAT.
        {"RownumLimits", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM <= 2)", {}, "2"},
        {"RownumParameter", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM <= :N)", {{"N", 1}}, "1"},
        {"RownumEqualsTwoIsNever", {}, "SELECT COUNT(*) FROM (SELECT N FROM " + view + " WHERE ROWNUM = 2)", {}, "0"},
        {"RownumInSelectList", {}, "SELECT ROWNUM R, X FROM (SELECT 'a' X FROM DUAL UNION ALL SELECT 'b' FROM DUAL)", {}, "1|a;2|b"},
        {"RownumWithOrderByIsRefused", {}, "SELECT N FROM " + view + " WHERE ROWNUM <= 2 ORDER BY 1", {}, "ORA-03001"},
        {"WindowFunctions", {}, "SELECT N, SUM(N) OVER (), ROW_NUMBER() OVER (ORDER BY N DESC) FROM " + view + " ORDER BY N", {}, "1|6|3;2|6|2;3|6|1"},
        // Sums over whole partitions stay whole when the query is ordered by
        // the partition first, whatever the order's other terms and directions.
        {"PartitionSumsInAQueryOrderedByThePartition", {},
         "SELECT T.G, T.N, SUM(T.N) OVER (PARTITION BY T.G), COUNT(*) OVER (PARTITION BY T.G), MAX(T.N) OVER (PARTITION BY T.G), "
         "SUM(T.N) OVER (PARTITION BY T.H, T.G), ROW_NUMBER() OVER (PARTITION BY T.G ORDER BY T.N) FROM "
         "(SELECT 'a' G, 'x' H, 1 N FROM DUAL UNION ALL SELECT 'a', 'y', 2 FROM DUAL UNION ALL SELECT 'b', 'x', 3 FROM DUAL "
         "UNION ALL SELECT 'b', 'x', 4 FROM DUAL UNION ALL SELECT 'b', 'y', 5 FROM DUAL) T ORDER BY T.G, T.H DESC, T.N DESC",
         {}, "a|2|3|2|2|2|2;a|1|3|2|2|1|1;b|5|12|3|5|5|3;b|4|12|3|5|7|2;b|3|12|3|5|7|1"},
        {"PartitionSumsInAQueryOrderedOtherwise", {},
         "SELECT T.G, T.N, SUM(T.N) OVER (PARTITION BY T.G) FROM "
         "(SELECT 'a' G, 1 N FROM DUAL UNION ALL SELECT 'b', 2 FROM DUAL UNION ALL SELECT 'a', 3 FROM DUAL) T ORDER BY T.N DESC",
         {}, "a|3|4;b|2|2;a|1|4"},
        // ROW_NUMBER over groups, ordered by nothing more than its
        // partition: the groups in the order of their GROUP BY terms, nulls first.
        {"RowNumberOverGroupsInTheirOrder", {},
         "SELECT T.G, T.H, ROW_NUMBER() OVER (PARTITION BY T.G ORDER BY T.G) R, COUNT(*) FROM "
         "(SELECT 'b' G, 'y' H FROM DUAL UNION ALL SELECT 'a', 'y' FROM DUAL UNION ALL SELECT 'a', NULL FROM DUAL "
         "UNION ALL SELECT 'a', 'x' FROM DUAL UNION ALL SELECT 'b', 'x' FROM DUAL UNION ALL SELECT 'a', 'y' FROM DUAL) T "
         "GROUP BY T.G, T.H ORDER BY T.G, R",
         {}, "a|(null)|1|1;a|x|2|1;a|y|3|2;b|x|1|1;b|y|2|1"},
        // A grouping query's subqueries over its grouped columns: of one row
        // (ROWNUM, an aggregate) and unable to fail, worked out beside the
        // rows on PostgreSQL; their values the group's, null where no row.
        {"GroupsSubqueriesOfOneRow", {},
         "SELECT T.G, COUNT(*), (SELECT U.H FROM (SELECT 'a' G, 'um' H FROM DUAL UNION ALL SELECT 'b', 'dois' FROM DUAL) U "
         "WHERE U.G = T.G AND ROWNUM <= 1), (SELECT MAX(U.D) FROM (SELECT 'a' G, DATE '2026-01-05' D FROM DUAL) U WHERE U.G = T.G), "
         "(SELECT COUNT(*) FROM " + view + " V WHERE V.N <= T.N) FROM "
         "(SELECT 'a' G, 1 N FROM DUAL UNION ALL SELECT 'a', 1 FROM DUAL UNION ALL SELECT 'b', 2 FROM DUAL UNION ALL SELECT 'c', 3 FROM DUAL) T "
         "GROUP BY T.G, T.N ORDER BY 1",
         {}, "a|2|um|2026-01-05 00:00:00|1;b|1|dois|(null)|2;c|1|(null)|(null)|3"},
        // Ones that would fail on a group HAVING leaves out (a conversion, two
        // rows) stay with the groups: the statement runs.
        {"GroupsSubqueriesThatMayFailOnlyForTheirGroups", {},
         "SELECT T.G, COUNT(*), (SELECT 1 FROM DUAL WHERE T.G = 1 AND ROWNUM <= 1), "
         "(SELECT U.N FROM (SELECT 'x' G, 1 N FROM DUAL UNION ALL SELECT 'x', 2 FROM DUAL) U WHERE U.G = T.G) FROM "
         "(SELECT '1' G FROM DUAL UNION ALL SELECT 'x' FROM DUAL UNION ALL SELECT 'x' FROM DUAL) T "
         "GROUP BY T.G HAVING COUNT(*) < 2 ORDER BY 1",
         {}, "1|1|1|(null)"},
        {"WmConcat", {}, "SELECT WM_CONCAT(N), (SELECT LENGTH(WM_CONCAT(N)) FROM " + view + ") FROM (SELECT 7 N FROM DUAL)", {}, "7|5"},
        // Refused alike.
        {"GroupingCheck", {}, "SELECT N, COUNT(*) FROM (SELECT 1 N, 2 M FROM DUAL) GROUP BY M", {}, "ORA-00979"},
        {"SequencesAreNotKnown", {}, "SELECT KORVA.SEQ_NOTA.NEXTVAL FROM DUAL", {}, "ORA-00904"},
        {"UnknownTable", {}, "SELECT * FROM KORVA.NADA", {}, "ORA-00942"},
        // The IN-list table: texts bound into numbers and dates in the session's settings.
        {"ScratchTableConvertsBoundText",
         {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :DADOS)", "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, DATA) VALUES (2, :DIA)",
          "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, '')", "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 3"},
         "SELECT CHAVE, NUMERO, DATA FROM KORVA.CLAUSULA_IN ORDER BY CHAVE", {{"DADOS", QStringLiteral("2,5")}, {"DIA", QStringLiteral("05/01/2026")}},
         "1|2.5|(null);2|(null)|2026-01-05 00:00:00"},
        {"BlockOfDml", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)", "BEGIN DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1; NULL; END;"},
         "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN", {}, "0"},
        // Dates read with a format: what does not fit it is refused, with the
        // server's own code for each fault.
        {"ToDateTextLongerThanItsFormat", {}, "SELECT TO_DATE('2024-02-29 00:00:00','YYYYMMDD') FROM DUAL", {}, "ORA-01858"},
        {"ToDateDayBeyondItsMonth", {}, "SELECT TO_DATE('31/02/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01839"},
        {"ToDateNoSuchMonth", {}, "SELECT TO_DATE('10/13/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01843"},
        {"ToDateNoSuchMonthName", {}, "SELECT TO_DATE('10-XYZ-2026','DD-MON-YYYY') FROM DUAL", {}, "ORA-01843"},
        {"ToDateNoSuchDay", {}, "SELECT TO_DATE('32/01/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01847"},
        {"ToDateLettersForDigits", {}, "SELECT TO_DATE('ab/01/2026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01858"},
        {"ToDateTextLeftOver", {}, "SELECT TO_DATE('01/01/2026 10','DD/MM/YYYY') FROM DUAL", {}, "ORA-01830"},
        {"ToDateSeparatorMissing", {}, "SELECT TO_DATE('01/012026','DD/MM/YYYY') FROM DUAL", {}, "ORA-01861"},
        {"ToDateUnknownFormat", {}, "SELECT TO_DATE('01/01/2026','DD/MM/XYZ') FROM DUAL", {}, "ORA-01821"},
        {"ToDateHourBeyondTheDay", {}, "SELECT TO_DATE('01/01/2026 24:00','DD/MM/YYYY HH24:MI') FROM DUAL", {}, "ORA-01850"},
        {"ToDateMonthNamesAndJulianDays", {},
         "SELECT TO_DATE('16-AGO-2026','DD-MON-YYYY'), TO_DATE('5 de março de 2026','DD \"de\" MONTH \"de\" YYYY'), TO_DATE('2461046','J'), "
         "TO_DATE('03/01/2026 02:05 PM','DD/MM/YYYY HH:MI AM') FROM DUAL",
         {}, "2026-08-16 00:00:00|2026-03-05 00:00:00|2026-01-05 00:00:00|2026-01-03 14:05:00"},
        // RR takes a century by the current year from two digits, and four as the year itself.
        {"ToDateRrWithTwoAndFourDigits", {}, "SELECT TO_DATE('15/03/2026','DD/MM/RR'), TO_DATE('15/03/98','DD/MM/RR'), TO_DATE('15/03/26','DD/MM/RR') FROM DUAL", {},
         "2026-03-15 00:00:00|1998-03-15 00:00:00|2026-03-15 00:00:00"},
        // Month and day names in the session's language, as written (MON, Month, day).
        {"MonthAndDayNamesInPortuguese", {},
         "SELECT TO_CHAR(DATE '2026-08-16','DD-MON-YYYY'), TO_CHAR(DATE '2026-08-16','Day'), TO_CHAR(DATE '2026-08-16','FMMonth'), "
         "TO_CHAR(DATE '2026-03-04','dy, fmmonth') FROM DUAL",
         {}, "16-AGO-2026|Domingo      |Agosto|qua, março"},
        {"GroupsByMonthName", {},
         "SELECT TO_CHAR(D,'MON'), COUNT(*) FROM (SELECT DATE '2026-02-03' D FROM DUAL UNION ALL SELECT DATE '2026-02-20' FROM DUAL "
         "UNION ALL SELECT DATE '2026-05-01' FROM DUAL) GROUP BY TO_CHAR(D,'MON') ORDER BY 2 DESC",
         {}, "FEV|2;MAI|1"},
        // FM toggles the padding where it stands, in either letter case.
        {"FillModeToggles", {},
         "SELECT TO_CHAR(DATE '2026-01-05','FMDD/FMMM/YYYY'), TO_CHAR(DATE '2026-01-05','fmdd/mm/yyyy'), "
         "TO_CHAR(TO_DATE('05/01/2026 09:07','DD/MM/YYYY HH24:MI'),'fmDay, dd \"de\" fmMonth HH12:MI AM'), TO_CHAR(DATE '2026-01-05','J DDD Q') FROM DUAL",
         {}, "5/01/2026|5/1/2026|Segunda-feira, 5 de Janeiro   09:07 AM|2461046 005 1"},
        // Quarters and weeks: ISO weeks from Monday, D and DAY from Sunday; rounding from the middle.
        {"RoundAndTruncByQuarter", {},
         "SELECT ROUND(DATE '2026-02-16','Q'), ROUND(DATE '2026-02-15','Q'), TRUNC(DATE '2026-11-20','Q'), ROUND(DATE '2026-11-16','Q') FROM DUAL", {},
         "2026-04-01 00:00:00|2026-01-01 00:00:00|2026-10-01 00:00:00|2027-01-01 00:00:00"},
        {"RoundAndTruncByWeek", {},
         "SELECT TRUNC(D,'IW'), TRUNC(D,'D'), TRUNC(D,'DAY'), ROUND(D,'IW'), ROUND(D + 3/24,'IW'), ROUND(D,'DY') FROM "
         "(SELECT TO_DATE('08/01/2026 10:00','DD/MM/YYYY HH24:MI') D FROM DUAL)", {},
         "2026-01-05 00:00:00|2026-01-04 00:00:00|2026-01-04 00:00:00|2026-01-05 00:00:00|2026-01-12 00:00:00|2026-01-11 00:00:00"},
        {"TruncByAnUnknownUnit", {}, "SELECT TRUNC(DATE '2026-01-05','XX') FROM DUAL", {}, "ORA-01899"},
        // Number formats: scientific notation, signs, and '#' over the field's width.
        {"ToCharScientific", {}, "SELECT TO_CHAR(99.995,'9.9EEEE'), TO_CHAR(-0.000123,'9.99EEEE'), TO_CHAR(0,'9.9EEEE'), TO_CHAR(12345,'FM9.9EEEE') FROM DUAL", {},
         " 1.0E+02|-1.23E-04| 0.0E+00|1.2E+04"},
        {"ToCharSignsAndOverflow", {},
         "SELECT TO_CHAR(1234,'999MI'), TO_CHAR(-12,'999MI'), TO_CHAR(5,'S999'), TO_CHAR(-5,'999S'), TO_CHAR(1234,'S999'), TO_CHAR(1234.5,'FM9G999D9') FROM DUAL", {},
         "####| 12-|  +5|  5-|####|1.234,5"},
        {"ToCharRefusesAModelItCannotWrite", {}, "SELECT TO_CHAR(5,'S999MI') FROM DUAL", {}, "ORA-01481"},
        // Number functions of whole numbers go on as numbers.
        {"NumberFunctionsOfWholeNumbers", {},
         "SELECT ROUND(7)||'x', FLOOR(-1), CEIL(2), SIGN(5), POWER(2,3), TO_CHAR(FLOOR(2)), NVL(FLOOR(-1),0)||'', ABS(-3)||'', SIGN(-2.5)||'' FROM DUAL", {},
         "7x|-1|2|1|8|2|-1|3|-1"},
        // Errors of arithmetic with the server's codes, never an internal error.
        {"ZeroToANegativePower", {}, "SELECT POWER(D, -1) FROM (SELECT 0 D FROM DUAL)", {}, "ORA-01426"},
        {"NegativeBaseToAFraction", {}, "SELECT POWER(-8, 0.5) FROM DUAL", {}, "ORA-01428"},
        {"NumberBeyondItsRange", {}, "SELECT POWER(10, 130) FROM DUAL", {}, "ORA-01426"},
        // No text holds U+0000: CHR(0) is refused alike.
        {"ChrOfZero", {}, "SELECT 'a' || CHR(0) || 'b' FROM DUAL", {}, "ORA-01428"},
        {"BoundTextWithNul", {}, "SELECT LENGTH(:T) FROM DUAL", {{"T", QStringLiteral("a") + QChar(0) + QStringLiteral("b")}}, "ORA-00911"},
        // A text as long as its column, and no longer; a number rounded to its
        // column's scale and within its precision.
        {"TextLongerThanItsColumn", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (1, :T)"}, "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN",
         {{"T", QString(4001, QLatin1Char('x'))}}, "ORA-12899: value too large for column \"KORVA\".\"CLAUSULA_IN\".\"CARACTER\" (actual: 4001, maximum: 4000)"},
        {"TextAsLongAsItsColumn", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (1, :T)"}, "SELECT LENGTH(CARACTER) FROM KORVA.CLAUSULA_IN",
         {{"T", QString(4000, QChar(0x00E7))}}, "4000"},
        {"NumberRoundedToItsScale", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1.6, 1.123456)", "UPDATE KORVA.CLAUSULA_IN SET CHAVE = CHAVE - 0.5"},
         "SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN", {}, "2|1.123456"},
        {"NumberBeyondItsPrecision", {"INSERT INTO KORVA.CLAUSULA_IN (CHAVE) SELECT 12345678901 FROM DUAL"}, "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN", {},
         "ORA-01438"},
        // A conversion that fails is tried on every row the condition is
        // tried on, whatever the other terms give; on no row, never.
        {"FailingConversionBesideATrueTerm", {}, "SELECT COUNT(*) FROM " + view + " V WHERE NOT (1000000 != V.N OR 3 = 'Ação')", {}, "ORA-01722"},
        {"FailingConversionBesideAFalseTerm", {}, "SELECT COUNT(*) FROM " + view + " V WHERE V.N > 5 AND 3 = 'Ação'", {}, "ORA-01722"},
        {"FailingConversionOnNoRow", {}, "SELECT COUNT(*) FROM (SELECT 1 N FROM DUAL WHERE 1 = 0) V WHERE NOT (1000000 != V.N OR 3 = 'Ação')", {}, "0"},
        {"ConversionsThatSucceedKeepTheLogic", {}, "SELECT COUNT(*) FROM " + view + " V WHERE (V.N = 1 OR '3' = V.N) AND NOT (V.N = '2' OR V.N IS NULL)", {}, "2"},
        // Results shown as text carry the 15 digits the number type keeps.
        {"LastDigitsOfAPower", {}, "SELECT 'a' || POWER(12345678.9, -1), TO_CHAR(POWER(2, 0.5)), MOD(10, POWER(2, 0.5)) FROM DUAL", {},
         "a,0000000810000007371|1,4142135623731|0.1005050633883"},
        {"SumsOfThirds", {}, "SELECT 'x' || SUM(1/3), 'x' || SUM(V.N/3), 'x' || (1/3*3), TO_CHAR(2/3) FROM " + view + " V", {},
         "x,999999999999999|x2|x,999999999999999|,666666666666667"},
    };
    return all;
}

// ---- PostgreSQL ----

// A session of the demo user on the run's cluster as the host sets it up (role
// enabled, national settings set), whose statements go through the adapter's
// PostgreSQL back end.
std::shared_ptr<db::Connection> postgresSession()
{
    server::pg::PgSession session = pgtest::session();
    const QString rolePassword = pgtest::settings(QStringLiteral("notaentrada.ini")).rolePassword;
    auto catalog = std::make_shared<server::Catalog>(std::move(session.catalog));
    auto connection = std::make_shared<db::Connection>(
        std::move(session.driver), [catalog](const QString& text, const QHash<QString, db::ParamType>& types) {
            return server::translate(text, types, *catalog, server::Target::Postgres);
        });
    Runner runner(connection);
    runner.exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + rolePassword);
    runner.exec(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    return connection;
}

// A session of the demo user, set up alike, on an embedded server made in
// dir with the cluster's year.
std::shared_ptr<db::Connection> embeddedTwinSession(const QString& dir)
{
    const core::DeploymentSettings local = pgtest::createEmbeddedTwin(dir);
    auto connection = server::connect(dir, local.user, local.password);
    Runner runner(connection);
    runner.exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + local.rolePassword);
    runner.exec(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    return connection;
}

// ---- the test ----

// One fixture database for every case of a table; each case a fresh session on it.
template <class C>
class OnBothEngines : public ::testing::TestWithParam<C> {
public:
    static void SetUpTestSuite()
    {
        s_db = new fixtures::ServerDatabase;
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

protected:
    inline static fixtures::ServerDatabase* s_db = nullptr;
};

class DialectServersTest : public OnBothEngines<Case> {
};

// The parameters a statement names: the access layer refuses others.
std::vector<P> paramsOf(const QString& sql, const std::vector<P>& params)
{
    std::vector<P> out;
    for (const P& p : params)
        if (sql.contains(QLatin1Char(':') + p.name, Qt::CaseInsensitive))
            out.push_back(p);
    return out;
}

void check(const Case& c, server::Target target, const QString& result, bool failed)
{
    const QString expected = c.expected(target);
    const char* engine = target == server::Target::Postgres ? "PostgreSQL" : "SQLite";
    const bool wantsError = expected.startsWith(QLatin1String("ORA-")) || expected.startsWith(QLatin1Char('!'));
    if (wantsError || failed) {
        const QString error = expected.startsWith(QLatin1Char('!')) ? expected.mid(1) : expected;
        EXPECT_TRUE(wantsError && failed && result.startsWith(error)) << engine << ": " << c.sql.toStdString() << "\nexpected " << expected.toStdString()
                                                           << "\ngot " << (failed ? "error " : "") << result.toStdString();
        return;
    }
    EXPECT_EQ(result.toStdString(), expected.toStdString()) << engine << ": " << c.sql.toStdString();
}

TEST_P(DialectServersTest, SameMeaningOnBothEngines)
{
    const Case& c = GetParam();
    {
        Runner runner(s_db->connect());
        QString result;
        bool failed = false;
        try {
            for (const QString& s : c.setup)
                runner.exec(s, paramsOf(s, c.params));
            result = runner.rows(c.sql, paramsOf(c.sql, c.params));
        } catch (const core::Error& e) {
            failed = true;
            result = e.message();
        }
        check(c, server::Target::Sqlite, result, failed);
    }
    {
        QString result;
        bool failed = false;
        try {
            Runner runner(postgresSession());
            for (const QString& s : c.setup)
                runner.exec(s, paramsOf(s, c.params));
            result = runner.rows(c.sql, paramsOf(c.sql, c.params));
        } catch (const core::Error& e) {
            failed = true;
            result = e.message();
        }
        check(c, server::Target::Postgres, result, failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DialectServersTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- a block is one statement: all of it or none ----

enum class Around { Nothing, Committed, RolledBack }; // the explicit transaction around the case, if any

struct BlockCase {
    const char* name;
    Around around;
    QStringList before; // run first, in the same session (and transaction)
    QString block;
    QString error;   // the start of the block's error, or "" when it runs
    QString after;   // KORVA.CLAUSULA_IN right after the block
    QString atEnd;   // ... once a later statement ran and the transaction ended
};

std::ostream& operator<<(std::ostream& os, const BlockCase& c)
{
    return os << c.name;
}

QString put(int chave, const char* numero)
{
    return QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (%1, %2)").arg(chave).arg(QString::fromLatin1(numero));
}

const std::vector<BlockCase>& blockCases()
{
    static const QString failing = QStringLiteral("BEGIN ") + put(2, "2") + "; " + put(3, "1/0") + "; END;";
    static const std::vector<BlockCase> all = {
        {"SecondStatementFailsWithoutTransaction", Around::Nothing, {put(1, "1")}, failing, "ORA-01476: divisor is equal to zero", "1|1", "1|1;9|9"},
        {"SecondStatementFailsInTransaction", Around::Committed, {put(1, "1")}, failing, "ORA-01476: divisor is equal to zero", "1|1", "1|1;9|9"},
        {"FailureUndoesDeleteAndUpdate", Around::Committed, {put(1, "1"), put(2, "2")},
         "BEGIN DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1; UPDATE KORVA.CLAUSULA_IN SET NUMERO = 20 WHERE CHAVE = 2; " + put(3, "3")
             + "; INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (NULL, 4); END;",
         "ORA-01400", "1|1;2|2", "1|1;2|2;9|9"},
        {"NestedBlockUndoneWithTheOuter", Around::Nothing, {},
         "BEGIN " + put(2, "2") + "; BEGIN " + put(3, "3") + "; NULL; END; " + put(4, "TO_NUMBER('x')") + "; END;", "ORA-01722", "", "9|9"},
        {"EarlierBlockOfTheTransactionStays", Around::Committed, {"BEGIN " + put(1, "1") + "; " + put(4, "4") + "; END;"}, failing,
         "ORA-01476", "1|1;4|4", "1|1;4|4;9|9"},
        {"CallInAFailingBlock", Around::Nothing, {put(1, "1")},
         "BEGIN " + put(2, "2") + "; KORVA.PKG_KORVA.SET_EMPRESA(1); " + put(3, "1/0") + "; END;", "ORA-01476", "1|1", "1|1;9|9"},
        {"CallAndDeleteAsTheErrorWindowClears", Around::Nothing, {put(1, "1"), put(2, "2")},
         "BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1; END;", "", "2|2", "2|2;9|9"},
        {"BlockThatRunsKeepsAll", Around::Nothing, {put(1, "1")}, "BEGIN " + put(2, "2") + "; " + put(3, "3") + "; END;", "",
         "1|1;2|2;3|3", "1|1;2|2;3|3;9|9"},
        {"BlockThatRunsEndsWithItsTransaction", Around::RolledBack, {put(1, "1")}, "BEGIN " + put(2, "2") + "; " + put(3, "3") + "; END;", "",
         "1|1;2|2;3|3", ""},
    };
    return all;
}

class BlockServersTest : public OnBothEngines<BlockCase> {
};

// The case on one session; failures name the engine.
void runBlockCase(const BlockCase& c, Runner& runner, const char* engine)
{
    SCOPED_TRACE(engine);
    const QString table = QStringLiteral("SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN ORDER BY CHAVE");
    db::Connection& connection = runner.connection();
    if (c.around != Around::Nothing)
        connection.beginTransaction();
    for (const QString& s : c.before)
        runner.exec(s);
    const QString error = runner.error(c.block);
    if (c.error.isEmpty())
        EXPECT_EQ(error.toStdString(), "");
    else
        EXPECT_TRUE(error.startsWith(c.error)) << "expected " << c.error.toStdString() << "\ngot " << error.toStdString();
    EXPECT_EQ(runner.rows(table).toStdString(), c.after.toStdString());
    EXPECT_EQ(connection.inTransaction(), c.around != Around::Nothing);
    // Nor does a block leave a transaction of the driver's own open on the server.
    if (pg_conn* pg = db::pgHandle(connection); pg && c.around == Around::Nothing) {
        EXPECT_EQ(PQtransactionStatus(pg), PQTRANS_IDLE);
    }
    // The session goes on.
    runner.exec(put(9, "9"));
    if (c.around == Around::Committed)
        connection.commit();
    else if (c.around == Around::RolledBack)
        connection.rollback();
    EXPECT_EQ(runner.rows(table).toStdString(), c.atEnd.toStdString());
}

TEST_P(BlockServersTest, AllOrNothingOnBothEngines)
{
    const BlockCase& c = GetParam();
    {
        Runner runner(s_db->connect());
        runBlockCase(c, runner, "SQLite");
    }
    {
        Runner runner(postgresSession());
        ASSERT_NE(db::pgHandle(runner.connection()), nullptr);
        runBlockCase(c, runner, "PostgreSQL");
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockServersTest, ::testing::ValuesIn(blockCases()),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// ---- values written to the demo year's own columns ----

// A written value fitted to its column's declared type on both servers: texts
// as long as their length (ORA-12899), numbers rounded to their scale and
// within their precision (ORA-01438). Each write is undone afterwards.
TEST(DialectServers, WritesFitTheDeclaredColumns)
{
    testsupport::TempDir tmp;
    Runner sqlite(embeddedTwinSession(tmp.filePath(QStringLiteral("db"))));
    Runner postgres(postgresSession());
    const QString item = QStringLiteral("(SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM KORVA_MAT.ITEM_ENTRADA)");
    const QString nota = QStringLiteral("(SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM KORVA_MAT.NOTA_ENTRADA)");
    struct Write {
        QString statement;
        QString error; // the start of the error, or "" when it runs
    };
    const std::vector<Write> refused = {
        {"UPDATE KORVA_MAT.NOTA_ENTRADA SET SITUACAO = 'XY' WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota,
         "ORA-12899: value too large for column \"KORVA_MAT\".\"NOTA_ENTRADA\".\"SITUACAO\" (actual: 2, maximum: 1)"},
        {"UPDATE KORVA_MAT.FORNECEDOR SET UF = 'XYZW' WHERE CODIGO_FORNECEDOR = (SELECT MIN(CODIGO_FORNECEDOR) FROM KORVA_MAT.FORNECEDOR)",
         "ORA-12899: value too large for column \"KORVA_MAT\".\"FORNECEDOR\".\"UF\" (actual: 4, maximum: 2)"},
        {"UPDATE KORVA_MAT.NOTA_ENTRADA SET OBSERVACAO = RPAD('x', 401, 'x') WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota, "ORA-12899"},
        {"UPDATE KORVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 9999999999999.999 WHERE SEQUENCIAL_NOTA_ENTRADA = " + nota, "ORA-01438"},
        {"UPDATE KORVA_MAT.ITEM_ENTRADA SET QUANTIDADE = 123456789012.5 WHERE SEQUENCIAL_ITEM_ENTRADA = " + item, "ORA-01438"},
    };
    const QString read = "SELECT QUANTIDADE, VALOR_UNITARIO, VALOR_MERCADORIA FROM KORVA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = " + item;
    for (auto [runner, engine] : {std::pair{&sqlite, "SQLite"}, std::pair{&postgres, "PostgreSQL"}}) {
        SCOPED_TRACE(engine);
        const QString before = runner->rows(read);
        for (const Write& w : refused) {
            const QString error = runner->error(w.statement);
            EXPECT_TRUE(error.startsWith(w.error)) << w.statement.toStdString() << "\ngot " << error.toStdString();
        }
        runner->connection().beginTransaction();
        runner->exec("UPDATE KORVA_MAT.ITEM_ENTRADA SET QUANTIDADE = 1.123456, VALOR_UNITARIO = 2.0000005, VALOR_MERCADORIA = -12.345 "
                     "WHERE SEQUENCIAL_ITEM_ENTRADA = " + item);
        EXPECT_EQ(runner->rows(read).toStdString(), "1.1235|2.000001|-12.35");
        runner->connection().rollback();
        EXPECT_EQ(runner->rows(read).toStdString(), before.toStdString());
    }
}

// ---- the module's statements over the same demo year ----

QString moduleStatement(const char* name)
{
    QFile f(QStringLiteral(KORVA_SOURCE_DIR "/module/invoices/sql/%1.sql").arg(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("cannot read %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// The rows (after the header) with the named columns only, or all when none
// are named, sorted: rows whose order the statement leaves open compare alike.
QStringList sortedRows(const QString& rendered, const QStringList& names = {})
{
    QStringList rows = rendered.split(QLatin1Char(';'));
    const QStringList header = rows.takeFirst().split(QLatin1Char('|'));
    QStringList out;
    for (const QString& row : rows) {
        if (names.isEmpty()) {
            out << row;
            continue;
        }
        const QStringList cells = row.split(QLatin1Char('|'));
        QStringList kept;
        for (const QString& n : names)
            kept << cells.value(int(header.indexOf(n)), QStringLiteral("?"));
        out << kept.join(QLatin1Char('|'));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void expectSameRows(const QStringList& sqlite, const QStringList& postgres, const char* what)
{
    ASSERT_FALSE(sqlite.isEmpty()) << what;
    ASSERT_EQ(postgres.size(), sqlite.size()) << what;
    for (qsizetype i = 0; i < sqlite.size(); ++i)
        ASSERT_EQ(postgres[i].toStdString(), sqlite[i].toStdString()) << what << ", row " << i;
}

// The report statements and their detail statements, as the module writes
// them, over the year the run's cluster holds and the embedded server made
// from the same seed: the same rows on both. Which of an invoice's tax rows
// carries the invoice's own values is not defined, so those statements are
// compared on the columns that do not depend on it.
TEST(DialectServers, ReportStatementsGiveTheSameRowsOnBothServers)
{
    testsupport::TempDir tmp;
    Runner sqlite(embeddedTwinSession(tmp.filePath(QStringLiteral("db"))));
    Runner postgres(postgresSession());
    for (Runner* r : {&sqlite, &postgres})
        r->exec(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;"));

    const std::vector<P> filters = {{"EMPRESA", 0}, {"FORNECEDOR", 0}, {"NOTA", 0}, {"INICIAL", QDate(2026, 1, 1)},
                                    {"FINAL", QDate(2026, 12, 31)}, {"CATEGORIA", 0}, {"EMPENHO", 0}};
    QStringList taxColumns = {"SEQUENCIAL_NOTA_ENTRADA", "DATA_ENTRADA", "NOTA_ENTRADA", "TIPO_IMPOSTO", "CODIGO_NATUREZA_OPERACAO",
                              "ALIQUOTA", "BASE_CALCULO", "IMPOSTO_CREDITADO", "ISENTAS", "OUTRAS", "USUARIO", "P_PERIODO",
                              "P_CATEGORIA", "P_EMPENHO"};
    for (const char* tax : {"ICMS", "IPI"})
        for (const char* measure : {"BASE_CALCULO", "ISENTAS", "OUTRAS"})
            for (const char* prefix : {"SUB_", "TOTAL_"})
                taxColumns << QString::fromLatin1(prefix) + QString::fromLatin1(measure) + QLatin1Char('_') + QString::fromLatin1(tax);
    for (const char* name : {"Q_NotasData", "Q_NotasFornecedor", "Q_NotasNota"}) {
        const QString sql = moduleStatement(name);
        expectSameRows(sortedRows(sqlite.rows(sql, filters, true), taxColumns), sortedRows(postgres.rows(sql, filters, true), taxColumns), name);
    }
    for (const char* name : {"Q_NotasItens", "Q_NotasLegendas"}) {
        const QString sql = moduleStatement(name);
        expectSameRows(sortedRows(sqlite.rows(sql, filters, true)), sortedRows(postgres.rows(sql, filters, true)), name);
    }

    // The detail statements, for the first invoices and items of the year.
    const QStringList items = sortedRows(sqlite.rows(moduleStatement("Q_NotasItens"), filters, true),
                                         {"SEQUENCIAL_NOTA_ENTRADA", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "CODIGO_UNIDADE_MEDIDA", "VALOR_UNITARIO"});
    const QString vencimentos = moduleStatement("Q_Vencimentos"), patrimonio = moduleStatement("Q_DadosPatrimonial");
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), 25); ++i) {
        const QStringList v = items[i].split(QLatin1Char('|'));
        if (v[1] == QLatin1String("(null)"))
            continue;
        const std::vector<P> nota = {{"SEQUENCIAL_NOTA_ENTRADA", v[0].toLongLong()}};
        EXPECT_EQ(postgres.rows(vencimentos, nota).toStdString(), sqlite.rows(vencimentos, nota).toStdString()) << "Q_Vencimentos " << items[i].toStdString();
        const std::vector<P> item = {{"CODIGO_MATERIAL", v[1].toLongLong()}, {"CODIGO_ALMOXARIFADO", v[2].toLongLong()},
                                     {"CODIGO_UNIDADE_MEDIDA", v[3]}, {"VALOR_UNITARIO", v[4].toDouble()}};
        EXPECT_EQ(postgres.rows(patrimonio, item).toStdString(), sqlite.rows(patrimonio, item).toStdString()) << "Q_DadosPatrimonial " << items[i].toStdString();
    }
}

} // namespace
