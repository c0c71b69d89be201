/*
 * Reads the grid's translations from a text file and serves them to Qt as a translator. loadFile
 * fills one table per language, selectLanguage picks the table, and setActive installs the object
 * in the application; translate answers only when both of the last two have been done.
 */
#include "module/data/GridTranslations.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Splits at the first '=' not escaped, then undoes the escapes of each side.
bool splitLine(const QString& line, QString& original, QString& translation)
{
    QString parts[2];
    int part = 0;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // An escaped character is taken over without its special meaning: the line a\=b=c gives
        // the original "a=b" and the translation "c". A backslash at the very end has nothing to
        // escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line.at(++i);
            parts[part] += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else if (c == QLatin1Char('=') && part == 0) {
            // Further equals signs belong to the translation.
            part = 1;
        } else {
            parts[part] += c;
        }
    }
    if (part == 0 || parts[0].isEmpty())
        return false;
    original = parts[0];
    translation = parts[1];
    return true;
}

} // namespace

GridTranslations::GridTranslations(QObject* parent) : QTranslator(parent) {}

GridTranslations::~GridTranslations()
{
    setActive(false);
}

bool GridTranslations::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    m_languages.clear();
    m_texts.clear();
    // Positions refer to the list just cleared, so a language has to be selected again after each
    // load.
    m_selected = -1;
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        if (section.compare(QStringLiteral("Languages"), Qt::CaseInsensitive) == 0) {
            // A repeated name would shift the positions after it, so it is skipped.
            if (!m_languages.contains(line))
                m_languages << line;
            continue;
        }
        QString original, translation;
        // The section name is the key and must match the name in the list exactly, case included.
        // A repeated original replaces the earlier one.
        if (!section.isEmpty() && splitLine(line, original, translation))
            m_texts[section].insert(original, translation);
    }
    return true;
}

bool GridTranslations::selectLanguage(int position)
{
    if (position < 0 || position >= m_languages.size())
        return false;
    m_selected = position;
    if (m_active) {
        // Re-installing tells every window to retranslate.
        setActive(false);
        setActive(true);
    }
    return true;
}

void GridTranslations::setActive(bool on)
{
    if (on == m_active)
        return;
    // Set before installing, because Qt announces the language change during the call and
    // translate answers only while this is true.
    m_active = on;
    if (!QCoreApplication::instance())
        return;
    if (on)
        QCoreApplication::installTranslator(this);
    else
        QCoreApplication::removeTranslator(this);
}

// A null string tells Qt that there is no translation here, so it goes on to the next translator.
// That covers other contexts, a language without a section and an unknown text.
QString GridTranslations::translate(const char* ctx, const char* sourceText, const char*, int) const
{
    if (!m_active || m_selected < 0 || !ctx || !sourceText || qstrcmp(ctx, context) != 0)
        return QString();
    const auto language = m_texts.constFind(m_languages.at(m_selected));
    if (language == m_texts.constEnd())
        return QString();
    return language->value(QString::fromUtf8(sourceText));
}

// The base class looks at its own message data, which this class does not fill, and Qt announces
// no language change for an empty translator.
bool GridTranslations::isEmpty() const
{
    return m_texts.isEmpty();
}
