/*
 * Builds a folder from a base path, the running test's name and a random suffix. Setup errors
 * become test failures, not exceptions.
 */
#include "TempDir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString testName()
{
    // The info is null while no test is running, as in SetUpTestSuite(), so a plain name stands
    // in.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = info ? QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                        QString::fromUtf8(info->name()))
                        : QStringLiteral("korva");
    // Parameterised names carry '/', which is no part of a folder name.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

} // namespace

TempDir::TempDir()
{
    QString base = qEnvironmentVariable("KORVA_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/korva-tests");
    if (!QDir().mkpath(base))
        ADD_FAILURE() << "cannot create the test folder " << base.toStdString();
    // QTemporaryDir replaces XXXXXX with random characters, so runs of the same test in parallel
    // get separate folders.
    m_dir = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + testName() + QStringLiteral("-XXXXXX"));
    if (!m_dir->isValid())
        ADD_FAILURE() << "cannot create a temporary folder under " << base.toStdString() << ": "
                      << m_dir->errorString().toStdString();
    m_dir->setAutoRemove(qEnvironmentVariableIsEmpty("KORVA_KEEP_TMP"));
}

// Defined here because the unique_ptr needs the complete QTemporaryDir to delete it.
TempDir::~TempDir() = default;

QString TempDir::path() const
{
    return m_dir->path();
}

QString TempDir::filePath(const QString& name) const
{
    return m_dir->filePath(name);
}

} // namespace testsupport
