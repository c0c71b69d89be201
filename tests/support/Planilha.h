#pragma once

// A spreadsheet the tests wrote, read back by a program of its own
// (le_planilha.py, openpyxl): sheet names, and per sheet its rows of values,
// as JSON. The test target defines PYTHON3 and LE_PLANILHA.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

inline QJsonObject lePlanilha(const QString& arquivo)
{
    QProcess p;
    p.start(QStringLiteral(PYTHON3), {QStringLiteral(LE_PLANILHA), arquivo});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace testsupport
