// Bad input never crashes the server: malformed, hostile or random text gets an
// Oracle-style error, and whatever translates also runs or fails cleanly.

#include "fixtures/ServerFixture.h"
#include "platform/core/Errors.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Three kinds of depth are tried: brackets, a long chain of operators and a run of prefix
// operators. Each must end in a DatabaseError from translate; running out of stack would end the
// whole test program, not just this test.
TEST(Robustness, DeepNestingIsRefusedNotOverflowed)
{
    fixtures::ServerDatabase db;
    auto c = db.connect();
    const QString deep = QStringLiteral("SELECT ") + QString(20000, QLatin1Char('(')) + QStringLiteral("1")
        + QString(20000, QLatin1Char(')')) + QStringLiteral(" FROM DUAL");
    // Written out instead of EXPECT_THROW because the error's code is checked too: it has to be
    // ORA-03001 and not some other refusal.
    try {
        c->translate(deep, {});
        FAIL() << "accepted";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code().toStdString(), "ORA-03001");
    }
    // There are no brackets here, yet 50,000 additions can still build a tree as deep as the chain
    // is long, so a limit that counts brackets alone would miss it.
    QString sum = QStringLiteral("SELECT 1");
    for (int i = 0; i < 50000; ++i)
        sum += QStringLiteral(" + 1");
    EXPECT_THROW(c->translate(sum + QStringLiteral(" FROM DUAL"), {}), core::DatabaseError);
    // Each NOT takes the next one as its operand, so 2,000 of them nest 2,000 deep.
    QString conditions = QStringLiteral("SELECT 1 FROM DUAL WHERE ");
    for (int i = 0; i < 2000; ++i)
        conditions += QStringLiteral("NOT ");
    EXPECT_THROW(c->translate(conditions + QStringLiteral("1 = 1"), {}), core::DatabaseError);
    // Reasonable nesting still works.
    const QString fine = QStringLiteral("SELECT ") + QString(40, QLatin1Char('(')) + QStringLiteral("1")
        + QString(40, QLatin1Char(')')) + QStringLiteral(" X FROM DUAL");
    // Forty levels must translate and also run, which keeps the limit from being set too low for
    // ordinary statements.
    EXPECT_NO_THROW(c->execDirect(c->translate(fine, {})));
}

TEST(Robustness, RandomTextGetsErrorsOrRuns)
{
    fixtures::ServerDatabase db;
    db.addCompany(1, QStringLiteral("Empresa"));
    db.addSupplier(1, QStringLiteral("FORNECEDOR"));
    // One connection serves all 3,000 rounds, so a refused or failing statement must leave it
    // usable for the next.
    auto c = db.connect();
    // The pieces include lone quotes, an opened comment, a line break and non-ASCII letters, so
    // the text can end inside a string or a comment.
    const QStringList vocabulary = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("DUAL"), QStringLiteral("KORVA_MAT.FORNECEDOR"),
        QStringLiteral("KORVA.CLAUSULA_IN"), QStringLiteral("F"), QStringLiteral("F.CODIGO_FORNECEDOR"), QStringLiteral("RAZAO_SOCIAL"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral(","), QStringLiteral("'x'"), QStringLiteral("''"), QStringLiteral("1"),
        QStringLiteral("0"), QStringLiteral("2.5"), QStringLiteral("NULL"), QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("+"),
        QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("||"), QStringLiteral("AND"), QStringLiteral("OR"),
        QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("IS"),
        QStringLiteral("DECODE"), QStringLiteral("NVL"), QStringLiteral("TO_CHAR"), QStringLiteral("SUBSTR"), QStringLiteral("ROUND"),
        QStringLiteral("SYSDATE"), QStringLiteral("USER"), QStringLiteral("ROWNUM"), QStringLiteral("CASE"), QStringLiteral("WHEN"),
        QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("GROUP BY"), QStringLiteral("ORDER BY"),
        QStringLiteral("UNION ALL"), QStringLiteral("BEGIN"), QStringLiteral(";"), QStringLiteral("DELETE"), QStringLiteral("INSERT INTO"),
        QStringLiteral("VALUES"), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("/*"), QStringLiteral("--"), QStringLiteral(":P"),
        QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"), QStringLiteral("COUNT(*)"), QStringLiteral("WM_CONCAT"), QStringLiteral("@"),
        QStringLiteral("ção"), QStringLiteral("\n"),
    };
    // Tokens are set apart by spaces, since the editing below splits on them; a piece written
    // without spaces, such as COUNT(*), is dropped or replaced as a whole.
    const QStringList seeds = {
        QStringLiteral("SELECT F.CODIGO_FORNECEDOR , NVL ( F.RAZAO_SOCIAL , 'x' ) N FROM KORVA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = 1"),
        QStringLiteral("SELECT DECODE ( 1 , 1 , 'a' , 'b' ) || TO_CHAR ( 5 , '009' ) FROM DUAL WHERE ROWNUM <= 1"),
        QStringLiteral("SELECT COUNT(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE IN ( 1 , 2 ) AND NUMERO BETWEEN 0 AND 10"),
        QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = 1"),
        QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 1 , :P )"),
        QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA ( 1 ) ; DELETE KORVA.CLAUSULA_IN ; END ;"),
        QStringLiteral("SELECT CASE WHEN SYSDATE > SYSDATE - 1 THEN USER ELSE 'n' END FROM DUAL"),
        QStringLiteral("SELECT SUBSTR ( RAZAO_SOCIAL , 1 , 3 ) , ROUND ( 2.5 / 2 , 1 ) FROM KORVA_MAT.FORNECEDOR ORDER BY 1 DESC"),
    };
    // The fixed start value makes each run try the same texts, so a failure can be repeated.
    quint64 state = 12345;
    auto next = [&](int n) {
        // The product wraps modulo 2^64, which unsigned arithmetic allows. The shift keeps the
        // upper 31 bits, as the low bits of such a generator repeat quickly, and the result fits
        // an int. n must be above zero.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % quint64(n));
    };
    int translated = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        QStringList words;
        if (i % 2 == 0) {
            // Word soup.
            if (next(2) == 0)
                words << QStringLiteral("SELECT");
            const int length = 1 + next(14);
            for (int k = 0; k < length; ++k)
                words << vocabulary[next(int(vocabulary.size()))];
        } else {
            // A valid statement with one or two words dropped, doubled or replaced.
            words = seeds[next(int(seeds.size()))].split(QLatin1Char(' '));
            const int edits = 1 + next(2);
            // The emptiness check matters because next(0) would divide by zero.
            for (int e = 0; e < edits && !words.isEmpty(); ++e) {
                const int at = next(int(words.size()));
                switch (next(3)) {
                case 0: words.removeAt(at); break;
                case 1: words.insert(at, words[at]); break;
                default: words[at] = vocabulary[next(int(vocabulary.size()))]; break;
                }
            }
        }
        const QString text = words.join(QLatin1Char(' '));
        QString sql;
        try {
            // P is declared in every round, whether or not the text uses it.
            sql = c->translate(text, {{QStringLiteral("P"), db::ParamType::Text}});
            ++translated;
        } catch (const core::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-"))) << text.toStdString();
            ++refused;
            continue;
        } catch (...) {
            // Any other exception type counts as a failure, but the loop goes on to the next text.
            ADD_FAILURE() << "unexpected exception for: " << text.toStdString();
            continue;
        }
        // Text that translates may still fail when run; the error must then carry an ORA- message
        // as well.
        try {
            c->execDirect(sql);
        } catch (const core::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-"))) << text.toStdString() << " -> " << e.message().toStdString();
        }
    }
    // If either count stayed at zero, one side of the checks above would never have run.
    EXPECT_GT(translated, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
