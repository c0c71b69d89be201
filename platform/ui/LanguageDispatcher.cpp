/*
 * Switches the texts of the module's windows between languages. setActiveLanguage() swaps the
 * installed QTranslator, announces the switch and then goes through the top-level windows, while
 * an event filter on the application object hands windows that show later to translateWindow().
 * Two dynamic properties on the widgets carry the shared state: one marks a window as the
 * module's, the other records the language it was last translated into. Other top-level windows
 * only receive a LanguageChange event.
 */
#include "platform/ui/LanguageDispatcher.h"

#include "platform/ui/Application.h"
#include "platform/ui/WidgetTranslator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTranslator>
#include <QWidget>

namespace ui {

namespace {

// The language a window's texts were last translated into.
const char* const kWindowLanguage = "korvaLanguage";
const char* const kModuleWindow = "korvaModuleWindow";

} // namespace

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent)
{
    // A filter on the application object sees the events of other objects too, which is how any
    // window's Show is noticed. The application must exist before this object is created.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

LanguageDispatcher::~LanguageDispatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // installTranslator() takes no ownership, so the translator is withdrawn before its unique_ptr
    // deletes it.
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

// Choosing the active language again still reloads the file and retranslates; only languageChanged
// is left out. A file that is missing or fails to load is no error: m_translator stays empty and
// the result is true.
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
    // Set before the signals and the retranslation, because translateWindow() reads it.
    m_active = language;
    emit translationSwitched();
    retranslateWindows();
    if (changed)
        emit languageChanged(m_active);
    return true;
}

bool LanguageDispatcher::isModuleWindow(const QWidget* window)
{
    const Application* app = Application::instance();
    const QWidget* owner = app ? app->mainWindow() : nullptr;
    // The walk starts at the window itself, so a mark on any ancestor covers everything below it.
    // Without an application object only marks count.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if ((owner && w == owner) || w->property(kModuleWindow).toBool())
            return true;
    return false;
}

void LanguageDispatcher::markModuleWindow(QWidget* window)
{
    window->setProperty(kModuleWindow, true);
}

void LanguageDispatcher::translateWindow(QWidget* window)
{
    if (!window || !isModuleWindow(window))
        return;
    // Windows are written in Portuguese: one never translated already shows it.
    // Others are walked again, as their texts may have been refilled since.
    if (!window->property(kWindowLanguage).isValid() && m_active == Portuguese)
        return;
    WidgetTranslator::translate(window, m_windowContext.constData());
    // Once set, this also makes a switch back to Portuguese walk the window again: after English,
    // its texts are no longer the ones it was written with.
    window->setProperty(kWindowLanguage, m_active);
    // What the window composes itself (column titles, sizes that follow the
    // captions) follows now.
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
}

bool LanguageDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The widget test must come before the cast, as any QObject can arrive here. The result is
    // always false, so the window still gets its Show event.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            translateWindow(widget);
    }
    return false;
}

void LanguageDispatcher::retranslateWindows()
{
    // Without a QApplication there are no widgets to go through.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every top-level window, shown or not, so hidden module-wide windows are
    // ready when they show; the event is sent at once, so every open window
    // shows the new language when this returns.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowType() == Qt::Desktop)
            continue;
        if (isModuleWindow(window)) {
            translateWindow(window);
            continue;
        }
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace ui
