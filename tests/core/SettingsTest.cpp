#include "platform/core/DeploymentSettings.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;

TEST(DeploymentSettings, WrittenOwnerOnlyAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notaentrada.ini"));
    DeploymentSettings s{QStringLiteral("/srv/db"), QStringLiteral("KORVA_DEMO"), QStringLiteral("p4ss"), QStringLiteral("ROLE123")};
    s.save(path);
    const auto perms = QFile::permissions(path);
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    const auto back = DeploymentSettings::load(path);
    EXPECT_EQ(back.server, s.server);
    EXPECT_EQ(back.user, s.user);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.rolePassword, s.rolePassword);
}

TEST(DeploymentSettings, MissingFileErrorNamesThePathOnly)
{
    try {
        DeploymentSettings::load(QStringLiteral("/nonexistent/notaentrada.ini"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/notaentrada.ini")));
    }
}

TEST(DeploymentSettings, LocateprefersTheEnvironmentThenTheDatabaseFolder)
{
    QTemporaryDir dir;
    const QString inFolder = dir.filePath(QStringLiteral("notaentrada.ini"));
    DeploymentSettings{}.save(inFolder);
    qunsetenv("NOTAS_SETTINGS");
    EXPECT_EQ(DeploymentSettings::locate(dir.path()), inFolder);
    qputenv("NOTAS_SETTINGS", dir.filePath(QStringLiteral("other.ini")).toUtf8());
    EXPECT_EQ(DeploymentSettings::locate(dir.path()), QString()); // named but missing
    qunsetenv("NOTAS_SETTINGS");
}
