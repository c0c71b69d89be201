#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QApplication;

namespace ui {

// The module's application object: its own owner of windows and its own
// handler of unhandled errors, separate from whatever the host keeps.
//
// One instance at a time per process. When the process has no QApplication
// (a host written without Qt) the constructor creates one and the destructor
// deletes it again.
class Application {
public:
    using ErrorHandler = std::function<void(const std::exception&)>;

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The module's instance, or nullptr while there is none.
    static Application* instance();

    // True when this object created the process's QApplication.
    bool ownsQApplication() const { return m_ownedApp != nullptr; }

    // Hidden window that is the Qt parent of the module's top-level windows;
    // deleting it (with this object) deletes every window it owns.
    QWidget* mainWindow() const { return m_mainWindow.get(); }

    // Caption of message boxes. Defaults to the host executable's name, as the
    // platform's application title does.
    QString title() const;
    void setTitle(const QString& title) { m_title = title; }

    // Makes the application the owner of a module-wide window (or any other
    // object): a widget becomes a hidden top-level window parented to the main
    // window, other objects become children of it. Returns the object.
    template <class T>
    T* adopt(T* object)
    {
        adoptObject(object);
        return object;
    }

    // Clears the reference first, then deletes what it named; a null
    // reference releases nothing.
    template <class T>
    static void release(T*& reference)
    {
        T* object = reference;
        reference = nullptr;
        delete object;
    }
    // Same, but the object goes once the current event has been handled.
    template <class T>
    static void releaseLater(T*& reference)
    {
        T* object = reference;
        reference = nullptr;
        if (object)
            object->deleteLater();
    }

    // The handler of unhandled errors. While none is installed, errors are
    // shown in a plain error box with their message.
    void setErrorHandler(ErrorHandler handler) { m_handler = std::move(handler); }
    void clearErrorHandler() { m_handler = nullptr; }
    bool hasErrorHandler() const { return bool(m_handler); }

    // Runs a handler of a module window. Nothing escapes: core::SilentAbort is
    // dropped, every other error goes to the installed handler (or the plain
    // error box). An error raised by the handler itself is shown in the plain
    // box, a silent abort from it is dropped.
    template <class F>
    void guard(F&& callable) noexcept
    {
        try {
            std::invoke(std::forward<F>(callable));
        } catch (...) {
            handleException(std::current_exception());
        }
    }

    void handleException(std::exception_ptr error) noexcept;

private:
    void adoptObject(QObject* object);

    std::unique_ptr<QApplication> m_ownedApp;
    std::unique_ptr<QWidget> m_mainWindow;
    ErrorHandler m_handler;
    QString m_title;
};

// Routes an error as Application::guard does: to the module's instance when
// there is one, otherwise straight to the plain error box.
void handleException(std::exception_ptr error) noexcept;

// The plain error box of an error that reached no handler.
void showErrorBox(const std::exception& error) noexcept;

template <class F>
void guard(F&& callable) noexcept
{
    try {
        std::invoke(std::forward<F>(callable));
    } catch (...) {
        handleException(std::current_exception());
    }
}

// Wraps a handler so that it can be connected to any signal (extra signal
// arguments it does not take are dropped) and never lets an error reach Qt:
//     connect(button, &QToolButton::clicked, this, ui::guarded([this] { B_SairClick(); }));
template <class F>
auto guarded(F callable)
{
    return [f = std::move(callable)]<class... A>(A&&... args) mutable -> void
        requires(std::is_invocable_v<F&, A&&...> || std::is_invocable_v<F&>)
    {
        guard([&] {
            if constexpr (std::is_invocable_v<F&, A&&...>)
                std::invoke(f, std::forward<A>(args)...);
            else
                std::invoke(f);
        });
    };
}

} // namespace ui
