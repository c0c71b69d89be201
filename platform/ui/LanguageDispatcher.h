#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

namespace ui {

// The module's active user-interface language: 1 "Portuguese" (the language
// the windows are written in), 2 "Spanish", 3 "English". Switching installs the
// language's translation file when there is one and sends every top-level
// window a LanguageChange event, so open windows retranslate themselves.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    enum Language { Portuguese = 1, Spanish = 2, English = 3 };

    explicit LanguageDispatcher(QObject* parent = nullptr);
    ~LanguageDispatcher() override;

    static int languageCount() { return 3; }
    // "Portuguese", "Spanish", "English"; empty for other numbers.
    static QString languageName(int language);
    // The suffix of the language's translation file: "pt", "es", "en".
    static QString languageCode(int language);

    int activeLanguage() const { return m_active; }
    QString activeLanguageName() const { return languageName(m_active); }

    // Makes the language active. A number outside 1 to 3 changes nothing and
    // gives false.
    bool setActiveLanguage(int language);

    // Where translation files are looked for: <directory>/<baseName>_<code>.qm
    // (by default ":/translations/notaentrada_es.qm" and so on).
    void setTranslationSource(const QString& directory, const QString& baseName);
    QString translationFile(int language) const;
    // True while a translation file of the active language is installed.
    bool translationInstalled() const { return m_translator != nullptr; }

signals:
    void languageChanged(int language);

private:
    void retranslateWindows();

    int m_active = Portuguese;
    QString m_directory = QStringLiteral(":/translations");
    QString m_baseName = QStringLiteral("notaentrada");
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace ui
