/*
 * Reads one translation file entry by entry and answers whether a text is a known source or a
 * known translation. Each finished entry goes into a table by context and into two flat sets;
 * texts with markers also become patterns. A lookup tries the exact text first and then the
 * patterns, whatever the context.
 */
#include "Catalogo.h"

#include <QFile>
#include <QXmlStreamReader>

namespace i18ntest {

namespace {

// "Página %1 de %2" matches "Página 3 de 12".
QRegularExpression modelo(const QString& texto)
{
    // Empty parts are kept: "%1 itens" splits into "" and " itens", so a marker at either end
    // still gets its group.
    QStringList partes;
    for (const QString& parte : texto.split(QRegularExpression(QStringLiteral("%[1-9]"))))
        partes << QRegularExpression::escape(parte);
    // The anchors make the whole text match, and each marker needs at least one character: "Página
    // de 12" does not match.
    return QRegularExpression(QStringLiteral("\\A(?:") + partes.join(QStringLiteral("(.+?)")) + QStringLiteral(")\\z"));
}

bool temMarcador(const QString& texto)
{
    return texto.contains(QRegularExpression(QStringLiteral("%[1-9]")));
}

} // namespace

Catalogo Catalogo::le(const QString& arquivo, QString& erro)
{
    Catalogo c;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("%1: %2").arg(arquivo, f.errorString());
        return c;
    }
    QXmlStreamReader xml(&f);
    QString contexto, origem, traducao;
    bool inacabada = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                contexto = xml.readElementText();
            else if (xml.name() == QLatin1String("message")) {
                origem.clear();
                traducao.clear();
                inacabada = false;
            } else if (xml.name() == QLatin1String("source"))
                origem = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                const QString tipo = xml.attributes().value(QLatin1String("type")).toString();
                inacabada = tipo == QLatin1String("unfinished") || tipo == QLatin1String("vanished") ||
                            tipo == QLatin1String("obsolete");
                traducao = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The entry is filed at its end tag, when source, type and translation are all known;
            // unfinished ones never take part in lookups.
            if (inacabada || traducao.isEmpty())
                c.m_inacabadas << origem;
            else
                c.acrescenta(contexto, origem, traducao);
        }
    }
    // Entries read before the error stay in the result, so callers must look at erro.
    if (xml.hasError())
        erro = QStringLiteral("%1: %2").arg(arquivo, xml.errorString());
    return c;
}

void Catalogo::acrescenta(const QString& contexto, const QString& origem, const QString& traducao)
{
    m_porContexto[contexto].insert(origem, traducao);
    // The 1 means nothing, the hash serves as a set: a source used in two contexts counts once in
    // tamanho().
    m_origens.insert(origem, 1);
    m_traducoes.insert(traducao, 1);
    if (temMarcador(origem))
        m_modelosOrigem << modelo(origem);
    if (temMarcador(traducao))
        m_modelosTraducao << modelo(traducao);
}

bool Catalogo::casa(const QString& texto, const QHash<QString, int>& exatos, const QList<QRegularExpression>& modelos)
{
    if (exatos.contains(texto))
        return true;
    for (const QRegularExpression& m : modelos)
        if (m.match(texto).hasMatch())
            return true;
    return false;
}

} // namespace i18ntest
