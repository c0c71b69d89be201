#include "platform/ui/LanguageDispatcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTranslator>
#include <QWidget>

namespace ui {

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent)
{
}

LanguageDispatcher::~LanguageDispatcher()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString LanguageDispatcher::languageName(int language)
{
    switch (language) {
    case Portuguese: return QStringLiteral("Portuguese");
    case Spanish: return QStringLiteral("Spanish");
    case English: return QStringLiteral("English");
    default: return QString();
    }
}

QString LanguageDispatcher::languageCode(int language)
{
    switch (language) {
    case Portuguese: return QStringLiteral("pt");
    case Spanish: return QStringLiteral("es");
    case English: return QStringLiteral("en");
    default: return QString();
    }
}

void LanguageDispatcher::setTranslationSource(const QString& directory, const QString& baseName)
{
    m_directory = directory;
    m_baseName = baseName;
}

QString LanguageDispatcher::translationFile(int language) const
{
    const QString code = languageCode(language);
    if (code.isEmpty())
        return QString();
    return m_directory + QLatin1Char('/') + m_baseName + QLatin1Char('_') + code + QStringLiteral(".qm");
}

bool LanguageDispatcher::setActiveLanguage(int language)
{
    if (languageName(language).isEmpty())
        return false;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    const QString file = translationFile(language);
    if (QFileInfo::exists(file)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file) && QCoreApplication::installTranslator(translator.get()))
            m_translator = std::move(translator);
    }
    const bool changed = language != m_active;
    m_active = language;
    retranslateWindows();
    if (changed)
        emit languageChanged(m_active);
    return true;
}

void LanguageDispatcher::retranslateWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Sent at once, so every open window shows the new language when this returns.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowType() == Qt::Desktop)
            continue;
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace ui
