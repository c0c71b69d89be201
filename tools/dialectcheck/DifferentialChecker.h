#pragma once

// Runs generated Oracle statements on the embedded server and on PostgreSQL
// and reports every statement whose answers differ, each cut down to the
// smallest statement that still shows the difference.

#include "tools/dialectcheck/StatementGenerator.h"

#include <QString>
#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace dialectcheck {

// The answer of one server: the rows (sorted, rendered), or the error's code.
struct Answer {
    bool failed = false;
    QString text;
    bool operator==(const Answer& o) const { return failed == o.failed && text == o.text; }
};

struct Difference {
    QString statement;
    QString minimal;
    Answer embedded, postgres; // of the minimal statement
};

struct Summary {
    int statements = 0;   // compared
    int failedAlike = 0;  // of those, refused by both with the same code
    int differences = 0;
};

class DifferentialChecker {
public:
    // Sessions of the same user on the two servers, holding the same demo year.
    DifferentialChecker(std::shared_ptr<db::Connection> embedded, std::shared_ptr<db::Connection> postgres);
    ~DifferentialChecker();

    // Generates statements from seed until count were compared or seconds
    // passed (0: no limit), telling each difference as it is found.
    Summary run(quint64 seed, int count, double seconds, const std::function<void(const Difference&)>& onDifference);

    // server 0: the embedded one, 1: PostgreSQL.
    Answer answer(int server, const QString& sql);
    // Enables the role and the national settings on a server's session, as the module does.
    void prepare(int server, const QString& rolePassword);

private:
    bool differs(const Piece& statement, Answer* embedded = nullptr, Answer* postgres = nullptr);
    Piece minimise(const Piece& statement);

    struct Side;
    std::unique_ptr<Side> m_sides[2];
};

} // namespace dialectcheck
