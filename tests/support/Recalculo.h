#pragma once

// Spreadsheets recalculated by another program: LibreOffice without a screen
// (Debian libreoffice-calc-nogui) opens each workbook, recalculates every
// formula and saves it again, so the values a reader finds in the copies are
// LibreOffice's own results, not the ones the writer saved. One conversion
// for any number of workbooks (LibreOffice takes seconds to start).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace testsupport {

// Recalculates the workbooks into the folder saida (same file names) with a
// profile of its own in perfil, set to recalculate every file it loads.
// Returns the copies' paths; a failure is a test failure.
inline QStringList recalculaPlanilhas(const QStringList& arquivos, const QString& saida, const QString& perfil)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is not installed";
    if (soffice.isEmpty())
        return {};
    QDir().mkpath(perfil + QStringLiteral("/user"));
    QFile config(perfil + QStringLiteral("/user/registrymodifications.xcu"));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    // Recalculation on load of OOXML files: always.
    config.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)");
    config.close();
    QDir().mkpath(saida);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(perfil).toString(),
                                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                 QStringLiteral("xlsx:Calc MS Excel 2007 XML"), QStringLiteral("--outdir"), saida}
                         + arquivos);
    const bool terminou = p.waitForFinished(180000);
    if (!terminou)
        p.kill();
    EXPECT_TRUE(terminou) << "LibreOffice did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    QStringList copias;
    for (const QString& a : arquivos) {
        const QString copia = QDir(saida).filePath(QFileInfo(a).fileName());
        EXPECT_TRUE(QFileInfo::exists(copia)) << copia.toStdString() << "\n" << p.readAll().toStdString();
        copias << copia;
    }
    return copias;
}

} // namespace testsupport
