/*
 * Checks that ui::Application creates a QApplication when the process has none and deletes it on
 * leaving its scope. The test needs a process in which nothing, such as testsupport::app(), has
 * created one before.
 */
#include "platform/ui/Application.h"

#include <QApplication>
#include <QStyle>
#include <gtest/gtest.h>

// A host written without Qt: the module brings its own QApplication.
TEST(ApplicationInAHostWithoutQt, CreatesAndLaterDeletesTheQApplication)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    {
        ui::Application application;
        EXPECT_TRUE(application.ownsQApplication());
        EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
        QWidget* window = application.adopt(new QWidget);
        EXPECT_EQ(window->parentWidget(), application.mainWindow());
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
