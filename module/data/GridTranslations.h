#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>

// Translations of the data grid's own texts (the "grid" translation context),
// read from a plain UTF-8 text file of our own:
//
//   ; comment                     lines starting with ';' or '#' are ignored
//   [Languages]                   the languages, one name a line, in order
//   Português
//   English
//   [English]                     one section per language:
//   Desagrupar=Ungroup            original text=translated text
//
// In both texts "\n" stands for a line break, "\=" for an equals sign and
// "\\" for a backslash. Lines of a section that hold no '=' are ignored.
class GridTranslations : public QTranslator {
    Q_OBJECT
public:
    static constexpr const char* context = "grid";

    explicit GridTranslations(QObject* parent = nullptr);
    ~GridTranslations() override;

    // Reads the file; false (and nothing loaded) when it cannot be read.
    bool loadFile(const QString& path);
    QStringList languages() const { return m_languages; }

    // Chooses the language at a position of the list, counted from 0; false
    // for a position the list does not have.
    bool selectLanguage(int position);
    int selectedLanguage() const { return m_selected; }

    // Installs the translations in the application; the grid retranslates.
    void setActive(bool on);
    bool active() const { return m_active; }

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    QStringList m_languages;
    QHash<QString, QHash<QString, QString>> m_texts; // language -> original -> translation
    int m_selected = -1;
    bool m_active = false;
};
