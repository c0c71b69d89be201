#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace i18ntest {

// One translation file read as written: every finished entry of every
// context. Entries with %1, %2 ... also match the texts composed from them.
class Catalogo {
public:
    // Fails (empty catalogue, reason in erro) when the file cannot be read.
    static Catalogo le(const QString& arquivo, QString& erro);

    int tamanho() const { return int(m_origens.size()); }
    QStringList inacabadas() const { return m_inacabadas; }

    bool ehOrigem(const QString& texto) const { return casa(texto, m_origens, m_modelosOrigem); }
    bool ehTraducao(const QString& texto) const { return casa(texto, m_traducoes, m_modelosTraducao); }
    // The translation of a source text under a context; empty when none.
    QString traducao(const QString& contexto, const QString& origem) const
    {
        return m_porContexto.value(contexto).value(origem);
    }

private:
    static bool casa(const QString& texto, const QHash<QString, int>& exatos, const QList<QRegularExpression>& modelos);
    void acrescenta(const QString& contexto, const QString& origem, const QString& traducao);

    QHash<QString, int> m_origens;
    QHash<QString, int> m_traducoes;
    QList<QRegularExpression> m_modelosOrigem;
    QList<QRegularExpression> m_modelosTraducao;
    QHash<QString, QHash<QString, QString>> m_porContexto;
    QStringList m_inacabadas;
};

} // namespace i18ntest
