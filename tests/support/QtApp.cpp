#include "QtApp.h"

#include <QApplication>
#include <QStyleFactory>

namespace testsupport {

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says this for every window it shows; it means nothing here.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QApplication* app()
{
    static int argc = 1;
    static char name[] = "korva-test";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    // Lives until the process ends; widgets of static fixtures may outlive main.
    previousHandler = qInstallMessageHandler(quietHandler);
    auto* created = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    return created;
}

} // namespace testsupport
