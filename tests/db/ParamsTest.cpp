/*
 * Checks how connection parameter text is split, looked up and written back, and which parameter
 * names are picked out of SQL text.
 */
#include "platform/db/Params.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using db::ParamList;
using db::parseParamNames;

TEST(ParamList, FirstLineWinsWithoutRegardToCase)
{
    ParamList p;
    p.setText(QStringLiteral("USER NAME=x\r\nLanguage=3\r\nlanguage=2\r\nEMPTY=\r\n"));
    EXPECT_EQ(p.value(QStringLiteral("language")), QStringLiteral("3"));
    EXPECT_EQ(p.value(QStringLiteral("user name")), QStringLiteral("x"));
    EXPECT_TRUE(p.contains(QStringLiteral("EMPTY")));
    // A key present with nothing after the equals sign yields its empty value; the fallback serves
    // absent keys only.
    EXPECT_EQ(p.value(QStringLiteral("EMPTY"), QStringLiteral("fallback")), QString());
    EXPECT_EQ(p.value(QStringLiteral("MISSING"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    // The second language line still counts: lookups pass over a duplicate, but the list keeps it.
    EXPECT_EQ(p.lines().size(), 4);
}

TEST(ParamList, EveryLineBreakKindSplits)
{
    ParamList p;
    p.setText(QStringLiteral("A=1\nB=2\rC=3\r\n"));
    EXPECT_EQ(p.lines(), (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}));
    // Whichever break came in, CRLF goes out, and the final break adds no empty line.
    EXPECT_EQ(p.text(), QStringLiteral("A=1\r\nB=2\r\nC=3\r\n"));
}

TEST(ParamNames, FoundOnlyOutsideLiteralsNamesAndComments)
{
    const QString sql = QStringLiteral(
        "select ':NOT1', \"a:NOT2\" from t -- :NOT3\n"
        "where a = :Empresa /* :NOT4 */ and b := 1 and c = :empresa and d = :Final\r\n"
        "and e = 'it''s :NOT5' and f = :Inicial");
    // :empresa repeats :Empresa, so the first spelling stands alone. The := gives no name, and the
    // doubled quote in it''s leaves the literal open around :NOT5.
    EXPECT_EQ(parseParamNames(sql), (QStringList{QStringLiteral("Empresa"), QStringLiteral("Final"), QStringLiteral("Inicial")}));
}

TEST(ParamNames, UnterminatedLiteralOrCommentRunsToTheEnd)
{
    EXPECT_EQ(parseParamNames(QStringLiteral("select :A, 'open :B")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(parseParamNames(QStringLiteral("select :A /* open :B")), QStringList{QStringLiteral("A")});
    EXPECT_EQ(parseParamNames(QStringLiteral("select \"open :B")), QStringList{});
    EXPECT_EQ(parseParamNames(QStringLiteral(":")), QStringList{});
    EXPECT_EQ(parseParamNames(QStringLiteral(":1")), QStringList{QStringLiteral("1")});
}
