#pragma once

// Statements read one after another from a stream, as "korva-server sql DIR -"
// takes them: a statement ends with a line whose last character (spaces
// aside) is ';', which is dropped; a block (BEGIN or DECLARE first) ends
// only with a line holding just '/', and keeps its own "END;". A '/' line
// ends any statement too. Blank lines and "--" comment lines between
// statements are skipped.

#include <QString>
#include <QTextStream>
#include <optional>

namespace korvaserver {

struct ScriptStatement {
    QString text;
    int line = 0; // where it starts, from 1
};

class StatementScript {
public:
    explicit StatementScript(QTextStream& in) : m_in(in) {}

    // The next statement, or none at the end of the input. A statement the
    // input leaves without its ';' or '/' raises core::Error.
    std::optional<ScriptStatement> next();

private:
    QTextStream& m_in;
    int m_line = 0;
};

} // namespace korvaserver
