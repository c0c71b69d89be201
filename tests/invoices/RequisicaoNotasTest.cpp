// The report request without a window: filter values to the chosen statement
// and layout, the values bound, and the requests it refuses.

#include "NotasDb.h"

#include "module/invoices/RequisicaoNotas.h"
#include "platform/core/Errors.h"
#include "platform/server/Testing.h"

#include <gtest/gtest.h>

namespace {

// Runs report requests against a small test database and checks what comes back: which statement
// and layout are chosen, which values are bound, which rows are read and which requests are
// refused. Each test gets a fresh fixture, so SetUp's two invoices, 7 in March and 8 in May 2026,
// are there at the start and a test's own additions do not reach the next. Most tests start from
// ano(), change a few fields and pass the request to abre(), which hands back a query and a layout
// belonging to the RequisicaoNotas object. That object must therefore outlive any query reference
// taken from it.
class RequisicaoNotasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.basico();
        db.material(10, QStringLiteral("Parafuso"), QStringLiteral("UN"));
        const qint64 a = db.nota({.numero = 7, .entrada = QDate(2026, 3, 10)});
        db.tributo(a, {});
        db.item(a, {});
        const qint64 b = db.nota({.numero = 8, .entrada = QDate(2026, 5, 2)});
        db.tributo(b, {});
        db.item(b, {});
    }

    // A request for the whole of 2026, wide enough for both invoices of SetUp. Type and grouping
    // keep their defaults, and some tests below rely on those defaults leading to the itemised
    // statement.
    static PedidoNotas ano()
    {
        PedidoNotas p;
        p.inicial = core::DateTime::fromParts(2026, 1, 1);
        p.dataFinal = core::DateTime::fromParts(2026, 12, 31);
        return p;
    }

    static core::Any parametro(db::Query& q, const char* nome)
    {
        return q.paramByName(QString::fromLatin1(nome)).value();
    }

    NotasDb db;
};

TEST_F(RequisicaoNotasTest, KindAndGroupingChooseStatementAndLayout)
{
    RequisicaoNotas r(db.database());
    NotasQueries& q = r.consultas();
    NotasLayouts& l = r.layouts();
    struct Caso {
        int tipo, agrupamento;
        db::Query* consulta;
        report::Report* layout;
    };
    // Any non-zero type gives the itemised statement whatever the grouping, even -1. Only type 0
    // looks at the grouping: 0 by date, 1 by supplier, 2 by invoice.
    const Caso casos[] = {
        {1, -1, &q.Q_NotasItens, &l.ppRelNotasItens()},      {1, 2, &q.Q_NotasItens, &l.ppRelNotasItens()},
        {5, 0, &q.Q_NotasItens, &l.ppRelNotasItens()},       {0, 0, &q.Q_NotasData, &l.ppRelNotasData()},
        {0, 1, &q.Q_NotasFornecedor, &l.ppRelNotasFornecedor()}, {0, 2, &q.Q_NotasNota, &l.ppRelNotasNota()},
    };
    for (const Caso& c : casos) {
        PedidoNotas p = ano();
        p.tipo = c.tipo;
        p.agrupamento = c.agrupamento;
        const RelatorioAberto aberto = r.abre(p);
        // Addresses are compared, so the result must be the very query held by r, not an equal
        // copy.
        EXPECT_EQ(&aberto.consulta, c.consulta) << c.tipo << "/" << c.agrupamento;
        EXPECT_EQ(&aberto.layout, c.layout) << c.tipo << "/" << c.agrupamento;
        EXPECT_TRUE(aberto.consulta.active());
        EXPECT_FALSE(aberto.consulta.isEmpty());
        // Three cases share Q_NotasItens. Closing it here means the active() check of the next
        // case can only pass if abre() opened it again.
        aberto.consulta.close();
    }
}

TEST_F(RequisicaoNotasTest, InvoicesWithoutAGroupingAreRefusedWithNothingOpened)
{
    RequisicaoNotas r(db.database());
    // The values just outside the accepted groupings 0 to 2, one on each side.
    for (int agrupamento : {-1, 3}) {
        PedidoNotas p = ano();
        p.tipo = 0;
        p.agrupamento = agrupamento;
        try {
            r.abre(p);
            // ADD_FAILURE records the failure and carries on, so the statements are still checked
            // below and the other grouping is still tried.
            ADD_FAILURE() << "grouping " << agrupamento << " was accepted";
        } catch (const RequisicaoRecusada& e) {
            EXPECT_EQ(e.motivo(), RequisicaoRecusada::Motivo::SemAgrupamento);
            EXPECT_FALSE(e.message().isEmpty());
        }
        for (const QString& nome : NotasQueries::nomes())
            EXPECT_FALSE(r.consultas().consulta(nome).active()) << nome.toStdString();
    }
}

TEST_F(RequisicaoNotasTest, PeriodChecksWhenNoInvoiceNumberIsGiven)
{
    using M = RequisicaoRecusada::Motivo;
    const core::DateTime d1 = core::DateTime::fromParts(2026, 5, 10);
    const core::DateTime d2 = core::DateTime::fromParts(2026, 5, 11);
    struct Caso {
        double nota;
        std::optional<core::DateTime> inicial, final_;
        // Empty means the period must be accepted.
        std::optional<M> recusa;
        const char* mensagem;
    };
    // The period is checked only when the number is 0. With 123 both dates may be missing, and
    // with -4 even the inverted pair d2 to d1 passes. A period of a single day, d1 to d1, is
    // valid.
    const Caso casos[] = {
        {0, std::nullopt, std::nullopt, M::PeriodoInvalido, "Período inicial e/ou final inválido"},
        {0, d1, std::nullopt, M::PeriodoInvalido, "Período inicial e/ou final inválido"},
        {0, std::nullopt, d1, M::PeriodoInvalido, "Período inicial e/ou final inválido"},
        {0, d2, d1, M::PeriodoInvertido, "Período inicial não pode ser maior que o final"},
        {0, d1, d1, std::nullopt, ""},
        {0, d1, d2, std::nullopt, ""},
        {123, std::nullopt, std::nullopt, std::nullopt, ""},
        {-4, d2, d1, std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        PedidoNotas p;
        p.nota = c.nota;
        p.inicial = c.inicial;
        p.dataFinal = c.final_;
        try {
            RequisicaoNotas::verificaPeriodo(p);
            EXPECT_FALSE(c.recusa) << "accepted: " << c.mensagem;
        } catch (const RequisicaoRecusada& e) {
            // Must stay an ASSERT: the next line dereferences the optional, which is empty for the
            // cases that should be accepted.
            ASSERT_TRUE(c.recusa) << "refused: " << e.message().toStdString();
            EXPECT_EQ(e.motivo(), *c.recusa);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.mensagem));
        }
    }
}

TEST_F(RequisicaoNotasTest, FilterValuesAsTheStatementTakesThem)
{
    PedidoNotas p = ano();
    // The fraction is cut off, not rounded: 3.9 becomes company 3.
    p.empresa = 3.9;
    p.fornecedor = QStringLiteral("12");
    p.categoria = 1;
    p.empenho = 1;
    FiltroNotas f = RequisicaoNotas::filtro(p);
    EXPECT_EQ(f.empresa, 3);
    EXPECT_EQ(f.fornecedor, 12);
    EXPECT_EQ(f.nota, 0);
    EXPECT_EQ(f.inicial, core::DateTime::fromParts(2026, 1, 1));
    EXPECT_EQ(f.dataFinal, core::DateTime::fromParts(2026, 12, 31));
    EXPECT_EQ(f.categoria, 1);
    EXPECT_EQ(f.empenho, 1);

    // Letters in the supplier code: every supplier. An invoice number
    // replaces the period by 1 January 1990 to today, whatever the dates say.
    for (const char* texto : {"abc", "", "12x", "1.5"}) {
        // The whole text has to be an integer. "12x" does not fall back to 12, nor "1.5" to 1;
        // each gives 0, as the empty text does.
        p.fornecedor = QString::fromLatin1(texto);
        EXPECT_EQ(RequisicaoNotas::filtro(p).fornecedor, 0) << texto;
    }
    // Truncation goes towards zero, so -123.7 gives -123 and not -124. The request still holds the
    // 2026 dates, which shows that they are replaced.
    p.nota = -123.7;
    f = RequisicaoNotas::filtro(p);
    EXPECT_EQ(f.nota, -123);
    EXPECT_EQ(f.inicial, core::DateTime::fromParts(1990, 1, 1));
    EXPECT_EQ(f.dataFinal, core::DateTime::now().dateOnly());
}

TEST_F(RequisicaoNotasTest, OpeningBindsTheSevenParametersAndReadsTheRows)
{
    RequisicaoNotas r(db.database());
    PedidoNotas p = ano();
    p.tipo = 0;
    p.agrupamento = 2;
    p.empresa = 1.6;
    p.fornecedor = QStringLiteral("1");
    // The returned object is a temporary, but its consulta member is a reference to a query owned
    // by r, so q stays valid after this line.
    db::Query& q = r.abre(p).consulta;
    EXPECT_EQ(parametro(q, "EMPRESA").toInt64(), 1);
    EXPECT_EQ(parametro(q, "FORNECEDOR").toInt64(), 1);
    EXPECT_EQ(parametro(q, "NOTA").toInt64(), 0);
    EXPECT_EQ(parametro(q, "CATEGORIA").toInt64(), 0);
    EXPECT_EQ(parametro(q, "EMPENHO").toInt64(), 0);
    EXPECT_EQ(q.paramByName(QStringLiteral("INICIAL")).type(), db::ParamType::Date);
    QStringList notas;
    for (const Linha& l : leTudo(q))
        notas << l.texto(QStringLiteral("NOTA_ENTRADA"));
    EXPECT_EQ(notas, (QStringList{QStringLiteral("7"), QStringLiteral("8")}));

    // One invoice number: the period is not used.
    p.nota = 8;
    // With number 0 these missing dates would be refused as PeriodoInvalido; number 8 lets the
    // request through.
    p.inicial.reset();
    p.dataFinal.reset();
    // Type and grouping are unchanged, so this is the same query object as q, opened again with
    // new values while still open from the first run.
    db::Query& uma = r.abre(p).consulta;
    notas.clear();
    for (const Linha& l : leTudo(uma))
        notas << l.texto(QStringLiteral("NOTA_ENTRADA"));
    EXPECT_EQ(notas, QStringList{QStringLiteral("8")});
}

TEST_F(RequisicaoNotasTest, ItemisedRequestOpensDetailsAndSetsItsBlocks)
{
    RequisicaoNotas r(db.database());
    report::SubReport* patrimonio =
        r.layouts().ppRelNotasItens().find<report::SubReport>(QStringLiteral("ppSR_DadosPatrimonial"));
    ASSERT_TRUE(patrimonio);
    // Both rounds use the same r and the same layout, so the second one proves that a block shown
    // by the first is hidden again. The two flags are kept opposite so that a mix-up between them
    // would show.
    for (bool marcado : {true, false}) {
        PedidoNotas p = ano();
        p.patrimonio = marcado;
        p.vencimentos = !marcado;
        r.abre(p);
        EXPECT_EQ(patrimonio->visible(), marcado);
        EXPECT_EQ(r.pedido().vencimentos, !marcado);
        EXPECT_TRUE(r.consultas().Q_NotasItens.active());
        // The detail statements are open in both rounds: the flags do not decide whether they run.
        EXPECT_TRUE(r.consultas().Q_DadosPatrimonial.active());
        EXPECT_TRUE(r.consultas().Q_Vencimentos.active());
    }
}

TEST_F(RequisicaoNotasTest, ARefusedPeriodTouchesNoStatement)
{
    RequisicaoNotas r(db.database());
    PedidoNotas p = ano();
    r.abre(p);
    ASSERT_TRUE(r.consultas().Q_NotasItens.active());
    // One day before the start of 1 January 2026, so the period is inverted and the request is
    // refused before the open statement is touched.
    p.dataFinal = core::DateTime::fromParts(2025, 12, 31);
    EXPECT_THROW(r.abre(p), RequisicaoRecusada);
    EXPECT_TRUE(r.consultas().Q_NotasItens.active()) << "the statement of the last run is left as it was";
}

TEST_F(RequisicaoNotasTest, ADatabaseErrorLeavesTheStatementClosed)
{
    RequisicaoNotas r(db.database());
    PedidoNotas p = ano();
    // The default grouping goes with type 0 here, which leads to Q_NotasData, the statement
    // checked below.
    p.tipo = 0;
    server::testing::failNextStatement(db.database().connection(),
                                       QStringLiteral("ORA-03113: end-of-file on communication channel"),
                                       QStringLiteral("NOTA_ENTRADA"));
    EXPECT_THROW(r.abre(p), core::DatabaseError);
    EXPECT_FALSE(r.consultas().Q_NotasData.active());
    // Removes the prepared failure so that the same request, on the same r, can be tried again.
    server::testing::clearFailures(db.database().connection());
    EXPECT_TRUE(r.abre(p).consulta.active()) << "the next request runs";
}

} // namespace

namespace {

// The numbers of the invoices a request lists, each once, in order.
QStringList notasListadas(db::Query& q)
{
    QStringList notas;
    // Only neighbouring repeats are dropped: rows 7, 7, 8 give 7, 8, while 7, 8, 7 would keep all
    // three. A statement with several rows per invoice can thus be compared with a plain list of
    // numbers.
    for (const Linha& l : leTudo(q))
        if (notas.isEmpty() || notas.last() != l.texto(QStringLiteral("NOTA_ENTRADA")))
            notas << l.texto(QStringLiteral("NOTA_ENTRADA"));
    return notas;
}

} // namespace

// Entries carry a time of day: the period holds its first and last days
// whole in every statement, and the printed period still reads as the days.
TEST_F(RequisicaoNotasTest, ThePeriodHoldsItsLastDayWhateverTheTime)
{
    db.nota({.numero = 21, .entrada = QDate(2026, 2, 1), .horaEntrada = QTime(8, 0)});
    // Only this invoice gets a tax record and an item. 21, 23 and 24 have neither and are still
    // expected from all four statements, the itemised one included.
    const qint64 ultima = db.nota({.numero = 22, .entrada = QDate(2026, 2, 28), .horaEntrada = QTime(14, 30)});
    db.tributo(ultima, {});
    db.item(ultima, {});
    // The last second of the last day. Invoice 24 on 1 March and 25 in the last second of January
    // lie just outside February on either side.
    db.nota({.numero = 23, .entrada = QDate(2026, 2, 28), .horaEntrada = QTime(23, 59, 59)});
    db.nota({.numero = 24, .entrada = QDate(2026, 3, 1)});
    db.nota({.numero = 25, .entrada = QDate(2026, 1, 31), .horaEntrada = QTime(23, 59, 59)});
    RequisicaoNotas r(db.database());
    struct Caso {
        QDate inicial, final_;
        QStringList notas;
        const char* periodo;
    };
    const Caso casos[] = {
        {QDate(2026, 2, 1), QDate(2026, 2, 28), {"21", "22", "23"}, "01/02/2026 à 28/02/2026"},
        {QDate(2026, 2, 28), QDate(2026, 2, 28), {"22", "23"}, "28/02/2026 à 28/02/2026"},
        {QDate(2026, 2, 1), QDate(2026, 2, 1), {"21"}, "01/02/2026 à 01/02/2026"},
        {QDate(2026, 3, 1), QDate(2026, 3, 1), {"24"}, "01/03/2026 à 01/03/2026"},
    };
    for (const Caso& c : casos) {
        for (int tipo = 0; tipo < 4; ++tipo) {
            PedidoNotas p;
            p.inicial = core::DateTime::fromDate(c.inicial);
            p.dataFinal = core::DateTime::fromDate(c.final_);
            // The counter covers four statements: 0 to 2 are the groupings of type 0, and 3 stands
            // for the itemised type 1, where a grouping of 3 is not refused.
            p.tipo = tipo == 3 ? 1 : 0;
            p.agrupamento = tipo;
            db::Query& q = r.abre(p).consulta;
            SCOPED_TRACE(q.name().toStdString() + " " + c.periodo);
            EXPECT_EQ(notasListadas(q), c.notas);
            // notasListadas() has read through the rows, so the query goes back to the first one
            // before a field is read.
            q.first();
            EXPECT_EQ(q.fieldByName(QStringLiteral("P_PERIODO")).asString(), QString::fromUtf8(c.periodo));
        }
    }
}

// An invoice number stands for 1 January 1990 to the workstation's today,
// and today is whole too: an invoice entered later today is listed.
TEST_F(RequisicaoNotasTest, AnInvoiceNumberReachesTheEndOfToday)
{
    db.nota({.numero = 31, .entrada = QDate(2026, 2, 28), .horaEntrada = QTime(14, 30)});
    // The same number in another series, one second after the midnight that ends the test's today.
    db.nota({.numero = 31, .serie = QStringLiteral("2"), .entrada = QDate(2026, 3, 1), .horaEntrada = QTime(0, 0, 1)});
    // The clock stands at 09:15, so the invoice of 14:30 is still to come that day. A period
    // ending at the current moment would miss it.
    core::DateTime::setClock([] { return core::DateTime::fromParts(2026, 2, 28, 9, 15); });
    struct Relogio {
        // The destructor restores the real clock even when the ASSERT below leaves the test early,
        // so later tests do not run with the fixed date.
        ~Relogio() { core::DateTime::resetClock(); }
    } relogio;
    RequisicaoNotas r(db.database());
    for (int tipo = 0; tipo < 4; ++tipo) {
        PedidoNotas p;
        p.nota = 31;
        p.tipo = tipo == 3 ? 1 : 0;
        p.agrupamento = tipo;
        db::Query& q = r.abre(p).consulta;
        SCOPED_TRACE(q.name().toStdString());
        const std::vector<Linha> linhas = leTudo(q);
        // Stops the test unless there is exactly one row, since linhas[0] is read next.
        ASSERT_EQ(linhas.size(), 1u) << "the invoice of today, not the one of tomorrow";
        EXPECT_EQ(linhas[0].valor(QStringLiteral("DATA_ENTRADA")).toDateTime(), core::DateTime::fromParts(2026, 2, 28, 14, 30));
        EXPECT_EQ(linhas[0].texto(QStringLiteral("P_PERIODO")), QStringLiteral("01/01/1990 à 28/02/2026"));
    }
}
