/*
 * Finds controls by object name, fills the print dialog, counts the pages of PDF files and builds
 * a report whose content and number of runs are predictable. UI tests call printToFile from inside
 * a modal handler, then check the result with pdfPages, which needs the pdfinfo program.
 */
#pragma once

#include "ReportTestUtil.h"
#include "support/PdfCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

namespace reporttest {

template <class T>
T* child(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no " << name << " in " << root->metaObject()->className();
    return w;
}

// Fills the print dialog for printing to a file.
inline void printToFile(QWidget* dialog, const QString& fileName, const QString& type = QStringLiteral("PDF"))
{
    child<QCheckBox>(dialog, "printToFile")->setChecked(true);
    auto* types = child<QComboBox>(dialog, "fileType");
    const int at = types->findText(type, Qt::MatchStartsWith);
    ASSERT_GE(at, 0) << type.toStdString();
    types->setCurrentIndex(at);
    // Set after the type, because changing the type rewrites a name that is still the default.
    child<QLineEdit>(dialog, "fileName")->setText(fileName);
}

// Returns -1 if the file has problems, pdfinfo does not start or finish within 30 seconds, or its
// output has no page count.
inline int pdfPages(const QString& file)
{
    // Every PDF a test counts must also be sound.
    const QString problems = testsupport::pdfProblems(file);
    EXPECT_EQ(problems, QString());
    if (!problems.isEmpty())
        return -1;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(30000))
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A report of `rows` numbered rows, ten to a page, counting its runs.
struct NumberedReport {
    std::unique_ptr<db::MemoryDataSet> data;
    report::Pipeline pipe;
    report::Report report;
    int runs = 0;

    explicit NumberedReport(int rows)
    {
        Rows list;
        for (int i = 1; i <= rows; ++i)
            list.push_back({i});
        data = table({{"N", db::FieldType::Integer}}, list);
        pipe.setDataSet(data.get());
        // Of the 120 mm, margins take 20 and the header 10, leaving 90 for ten rows of 9. The
        // header label is the first text of a page, so row texts start at index 1.
        smallPage(report, 120);
        report.setPrintJobName("Relatório");
        report.setPipeline(&pipe);
        report.pageHeader().setHeight(10).addLabel("Head", {0, 0, 20, 5});
        report.detail().setHeight(9).addDBText("N", {0, 0, 20, 5});
        // Captures this, so the object must stay where it was built.
        report.beforePrint = [this] { ++runs; };
    }
};

} // namespace reporttest
