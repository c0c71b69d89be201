/*
 * Gives the module one application object that owns its windows and receives the errors its
 * handlers let out. The constructor reuses the process's QApplication or creates one, then makes a
 * hidden window that parents the adopted windows. Errors caught by guard() reach the member
 * handleException(), which passes them to the installed handler or an error box; the free function
 * takes the same route, or goes to the box when no instance exists.
 */
#include "platform/ui/Application.h"

#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyleFactory>

namespace ui {

namespace {

Application* s_instance = nullptr;

// QApplication keeps references to these for its whole life.
int s_argc = 1;
char s_programName[] = "notaentrada";
char* s_argv[] = {s_programName, nullptr};

// Asks core::Error for its message() first, as what() goes through the local 8-bit encoding, where
// accents can be lost.
QString messageOf(const std::exception& error)
{
    if (auto* e = dynamic_cast<const core::Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

Application::Application()
{
    if (s_instance)
        throw core::Error(QStringLiteral("The module's application object already exists."));
    if (!QApplication::instance()) {
        m_ownedApp = std::make_unique<QApplication>(s_argc, s_argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw core::Error(QStringLiteral("The process runs a Qt application without widgets; the module's windows cannot be shown."));
    }
    m_mainWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_mainWindow->setObjectName(QStringLiteral("ModuleMainWindow"));
    m_mainWindow->setAttribute(Qt::WA_DontShowOnScreen);
    // Set last, so a constructor that throws leaves no pointer to a dead object.
    s_instance = this;
}

Application::~Application()
{
    // Cleared first, so an error routed through the free handleException() while the windows are
    // being deleted goes to the plain box and not to a half-destroyed object.
    s_instance = nullptr;
    // Windows go before the QApplication they live in.
    m_mainWindow.reset();
    m_ownedApp.reset();
}

Application* Application::instance()
{
    return s_instance;
}

QString Application::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    const QString path = QCoreApplication::applicationFilePath();
    // completeBaseName() cuts only the last suffix: "host.app.exe" gives "host.app".
    if (!path.isEmpty())
        return QFileInfo(path).completeBaseName();
    return QCoreApplication::applicationName();
}

void Application::adoptObject(QObject* object)
{
    if (!object)
        return;
    if (object->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(object);
        // setParent() hides the widget, so its state is read beforehand to show it again if
        // needed.
        const bool wasHidden = widget->isHidden();
        widget->setParent(m_mainWindow.get(), widget->windowFlags() | Qt::Window);
        if (!wasHidden)
            widget->show();
    } else {
        object->setParent(m_mainWindow.get());
    }
}

void Application::handleException(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const core::SilentAbort&) {
            return;
        } catch (const std::exception& e) {
            if (!m_handler) {
                showErrorBox(e);
                return;
            }
            // A copy: the handler may install another one while it runs.
            ErrorHandler handler = m_handler;
            try {
                handler(e);
            } catch (const core::SilentAbort&) {
            } catch (const std::exception& second) {
                // Not sent back to the handler, which could fail again without end.
                showErrorBox(second);
            } catch (...) {
                showErrorBox(core::Error(QCoreApplication::translate("ui", "Erro desconhecido.")));
            }
        } catch (...) {
            // A thrown value that is no std::exception, such as an int, is wrapped in a
            // core::Error and sent through once more, so an installed handler sees it too.
            const core::Error unknown(QCoreApplication::translate("ui", "Erro desconhecido."));
            handleException(std::make_exception_ptr(unknown));
        }
    } catch (...) {
        // Nothing may leave: the caller is Qt.
    }
}

void handleException(std::exception_ptr error) noexcept
{
    if (Application* app = Application::instance()) {
        app->handleException(error);
        return;
    }
    try {
        try {
            std::rethrow_exception(error);
        } catch (const core::SilentAbort&) {
        } catch (const std::exception& e) {
            showErrorBox(e);
        } catch (...) {
            showErrorBox(core::Error(QCoreApplication::translate("ui", "Erro desconhecido.")));
        }
    } catch (...) {
    }
}

void showErrorBox(const std::exception& error) noexcept
{
    try {
        showMessage(messageOf(error), QMessageBox::Critical);
    } catch (...) {
    }
}

} // namespace ui
