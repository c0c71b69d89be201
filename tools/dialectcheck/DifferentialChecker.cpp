/*
 * Puts one SQL text to two database sessions, turns each reply into a comparable string, and
 * shrinks a statement for as long as the replies disagree. run draws a statement, differs asks
 * both sides through answer, and a mismatch goes to minimise, which calls differs again for each
 * trial. prepare has to run on both sides first, since it sets up the sessions that answer then
 * uses. A refusal by a server is an answer like any other and does not end the run.
 */
#include "tools/dialectcheck/DifferentialChecker.h"

#include "platform/core/Any.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "tools/server/RowFormat.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

namespace dialectcheck {

namespace {

// A value as both servers must show it: as korva-server writes it (numbers
// to the 15 significant digits the number type keeps), null told apart.
QString render(const core::Any& v)
{
    // Oracle holds an empty string as NULL, so empty and null values share one mark.
    if (v.isNullOrEmpty())
        return QStringLiteral("(null)");
    return korvaserver::valueText(v);
}

} // namespace

// Member order matters: database is built on session, so session must be declared before it;
// destruction runs the other way round.
struct DifferentialChecker::Side {
    explicit Side(std::shared_ptr<db::Connection> c) : connection(std::move(c)), database(session)
    {
        database.setDatabaseName(QStringLiteral("dialectcheck"));
        database.adopt(session.addConnection(connection));
    }
    ~Side() { database.close(); }
    std::shared_ptr<db::Connection> connection;
    db::Session session;
    db::Database database;
};

DifferentialChecker::DifferentialChecker(std::shared_ptr<db::Connection> embedded, std::shared_ptr<db::Connection> postgres)
{
    m_sides[0] = std::make_unique<Side>(std::move(embedded));
    m_sides[1] = std::make_unique<Side>(std::move(postgres));
}

// Defined here because Side is incomplete in the header and unique_ptr needs the full type to
// delete it.
DifferentialChecker::~DifferentialChecker() = default;

// Unlike answer, this lets errors through: a failing SET ROLE skips the two calls after it and
// reaches the caller.
void DifferentialChecker::prepare(int server, const QString& rolePassword)
{
    for (const QString& sql : {QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + rolePassword, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"),
                               QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;")}) {
        db::Query q;
        q.setDatabase(&m_sides[server]->database);
        q.setSqlText(sql);
        q.execSQL();
    }
}

Answer DifferentialChecker::answer(int server, const QString& sql)
{
    Answer a;
    try {
        db::Query q;
        q.setDatabase(&m_sides[server]->database);
        q.setSqlText(sql);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cols;
            for (int i = 0; i < q.fieldCount(); ++i)
                cols << render(q.field(i).value());
            rows << cols.join(QLatin1Char('|'));
        }
        q.close();
        // The statements leave the rows' order open.
        std::sort(rows.begin(), rows.end());
        // Rows (2, b) and (1, null) become "1|(null);2|b". No rows give an empty text with failed
        // unset, so two empty results are equal.
        a.text = rows.join(QLatin1Char(';'));
    } catch (const core::DatabaseError& e) {
        a.failed = true;
        static const QRegularExpression code(QStringLiteral("ORA-\\d{5}"));
        const auto m = code.match(e.message());
        // "ORA-01722: invalid number" is cut to "ORA-01722", so the servers may word an error
        // differently. Without a code the whole message is compared.
        a.text = m.hasMatch() ? m.captured(0) : e.message();
    } catch (const core::Error& e) {
        a.failed = true;
        a.text = e.message();
    }
    return a;
}

bool DifferentialChecker::differs(const Piece& statement, Answer* embedded, Answer* postgres)
{
    const QString sql = statement.text();
    const Answer a = answer(0, sql);
    const Answer b = answer(1, sql);
    if (embedded)
        *embedded = a;
    if (postgres)
        *postgres = b;
    return !(a == b);
}

namespace {

// Every piece of a tree by its path of part indexes, the root first.
void paths(const Piece& p, std::vector<int>& path, std::vector<std::vector<int>>& out)
{
    out.push_back(path);
    for (size_t i = 0; i < p.parts.size(); ++i) {
        path.push_back(int(i));
        paths(p.parts[i], path, out);
        path.pop_back();
    }
}

Piece& at(Piece& root, const std::vector<int>& path)
{
    Piece* p = &root;
    for (int i : path)
        p = &p->parts[size_t(i)];
    return *p;
}

} // namespace

Piece DifferentialChecker::minimise(const Piece& statement)
{
    // Greedy: replace any piece by one of its own parts of the same kind, or
    // by the simplest piece of its kind, while the difference stays; after
    // each success the tree is walked again.
    Piece best = statement;
    bool smaller = true;
    int trials = 0;
    while (smaller && trials < 400) {
        smaller = false;
        std::vector<std::vector<int>> all;
        std::vector<int> path;
        paths(best, path, all);
        for (const std::vector<int>& where : all) {
            // A copy, because best is overwritten by each trial: it restores the tree after a
            // failed one and feeds the candidates.
            const Piece current = at(best, where);
            if (current.kind == Kind::Statement)
                continue;
            std::vector<Piece> candidates;
            for (const Piece& k : current.parts)
                if (k.kind == current.kind)
                    candidates.push_back(k);
            const Piece simplest = StatementGenerator::simplest(current.kind);
            // A piece that already reads as the simplest gets no such candidate; otherwise it
            // would replace itself, count as a success and restart the walk until the trials ran
            // out.
            if (current.text() != simplest.text())
                candidates.push_back(simplest);
            for (const Piece& c : candidates) {
                // In SELECT ABS(7) FROM DUAL, the piece ABS(7) is first tried as 7, then as 1.
                at(best, where) = c;
                ++trials;
                if (differs(best)) {
                    smaller = true;
                    break;
                }
                at(best, where) = current;
            }
            // The paths in all describe the tree before the replacement and may point at parts
            // that are gone, so a success must end this loop.
            if (smaller || trials >= 400)
                break;
        }
    }
    return best;
}

Summary DifferentialChecker::run(quint64 seed, int count, double seconds, const std::function<void(const Difference&)>& onDifference)
{
    StatementGenerator generator(seed);
    Summary summary;
    QElapsedTimer clock;
    clock.start();
    // With both limits at zero or below this never ends. The clock is read between statements, so
    // a minimisation under way is finished first.
    while ((count <= 0 || summary.statements < count) && (seconds <= 0 || clock.elapsed() < qint64(seconds * 1000))) {
        const Piece statement = generator.next();
        Answer a, b;
        const bool different = differs(statement, &a, &b);
        ++summary.statements;
        if (!different) {
            if (a.failed)
                ++summary.failedAlike;
            continue;
        }
        ++summary.differences;
        Difference d;
        d.statement = statement.text();
        const Piece minimal = minimise(statement);
        d.minimal = minimal.text();
        differs(minimal, &d.embedded, &d.postgres);
        if (onDifference)
            onDifference(d);
    }
    return summary;
}

} // namespace dialectcheck
