/*
 * Cuts a stream of text into statements, one for each call of next. Lines gather in a
 * ScriptStatement until an ending line is met, while m_line runs on from call to call so that a
 * statement's line number counts from the start of the reading, not from the statement before.
 */
#include "StatementScript.h"

#include "platform/core/Errors.h"

#include <QRegularExpression>

namespace korvaserver {

namespace {

bool isBlock(const QString& text)
{
    static const QRegularExpression start(QStringLiteral("^\\s*(BEGIN|DECLARE)\\b"), QRegularExpression::CaseInsensitiveOption);
    return start.match(text).hasMatch();
}

} // namespace

std::optional<ScriptStatement> StatementScript::next()
{
    ScriptStatement st;
    QString line;
    while (m_in.readLineInto(&line)) {
        ++m_line;
        const QString trimmed = line.trimmed();
        if (st.text.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        if (trimmed == QLatin1String("/")) {
            if (st.text.trimmed().isEmpty())
                continue; // a '/' with nothing before it runs nothing
            return st;
        }
        if (st.text.isEmpty())
            st.line = m_line;
        else
            st.text += QLatin1Char('\n');
        // The text gathered so far is tested together with this line, as BEGIN may stand several
        // lines up; inside a block a ';' at the end of a line is kept and reading goes on.
        if (!isBlock(st.text + line) && trimmed.endsWith(QLatin1Char(';'))) {
            QString last = line;
            last.truncate(last.lastIndexOf(QLatin1Char(';')));
            st.text += last;
            if (st.text.trimmed().isEmpty()) {
                st.text.clear(); // a lone ';'
                continue;
            }
            return st;
        }
        st.text += line;
    }
    if (!st.text.trimmed().isEmpty())
        throw core::Error(QStringLiteral("linha %1: o comando não termina com ';' (ou, num bloco, com uma linha '/').").arg(st.line));
    return std::nullopt;
}

} // namespace korvaserver
