#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;
class QWidget;

namespace ui {

// The module's active user-interface language: 1 "Portuguese" (the language
// the windows are written in), 2 "Spanish", 3 "English". Switching installs the
// language's translation file when there is one, translates the texts of every
// open module window (see WidgetTranslator) and sends every top-level window a
// LanguageChange event for what windows compose themselves. A module window
// shown later is translated as it shows.
//
// Module windows are the ones owned, through their parents, by the module's
// application object (ui::Application::mainWindow()) and the ones marked as
// the module's; the host's own windows keep their texts.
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

    // The translation context of the windows' own texts ("notaentrada").
    void setWindowContext(const QByteArray& context) { m_windowContext = context; }
    QByteArray windowContext() const { return m_windowContext; }

    // Translates one window now, if it belongs to the module.
    void translateWindow(QWidget* window);
    // A module window: one owned by the module's application object, or one
    // marked (with what it owns) as the module's, whoever its parent is.
    static bool isModuleWindow(const QWidget* window);
    static void markModuleWindow(QWidget* window);

signals:
    void languageChanged(int language);
    // Every switch, once its translation is installed and before any window
    // is translated: a translator that must be asked first installs itself again.
    void translationSwitched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslateWindows();

    int m_active = Portuguese;
    QString m_directory = QStringLiteral(":/translations");
    QString m_baseName = QStringLiteral("notaentrada");
    QByteArray m_windowContext = QByteArrayLiteral("notaentrada");
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace ui
