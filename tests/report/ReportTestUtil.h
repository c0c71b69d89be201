/*
 * Supplies report tests with in-memory data, a small page format, finished runs and known format
 * settings. A test builds a data set with table, hands its pointer to a Pipeline, attaches that to
 * a Report and wraps the report in Generated to read the printed texts page by page. The data set
 * and pipeline must stay alive while a run still reads from them. ReportTest replaces the shared
 * format settings for the length of a test, so a fixture that overrides SetUp has to call the base
 * version.
 */
#pragma once

#include "platform/core/FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/report/Run.h"
#include "support/QtApp.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace reporttest {

using Columns = std::vector<std::pair<QString, db::FieldType>>;
using Rows = std::vector<std::vector<core::Any>>;

inline std::unique_ptr<db::MemoryDataSet> table(const Columns& columns, const Rows& rows, const QString& name = "T")
{
    auto ds = std::make_unique<db::MemoryDataSet>();
    ds->setName(name);
    ds->setColumns(columns);
    for (const auto& row : rows)
        ds->appendRow(row);
    return ds;
}

// Every page of a new run of report.
struct Generated {
    std::unique_ptr<report::ReportRun> run;
    int count = 0;

    // Asking for the page count makes the whole run, so an error in any page comes out of this
    // constructor.
    explicit Generated(report::Report& r) : run(r.createRun()) { count = run->pageCount(); }
    const report::Page& page(int index) const { return *run->page(index); }
    QStringList texts(int index) const { return page(index).textStrings(); }
    report::TextRun text(int index, const QString& s) const
    {
        auto found = page(index).findText(s);
        EXPECT_TRUE(found.has_value()) << "no text '" << s.toStdString() << "' on page " << index + 1 << ": "
                                       << texts(index).join(" | ").toStdString();
        // After the recorded failure a run with -1 for its geometry is returned, so the test can
        // go on without reading an empty optional.
        return found.value_or(report::TextRun{-1, -1, -1, -1, report::Align::Left, {}, {}});
    }
    // Every text of the run with its page (from 1), in order.
    QStringList allTexts() const
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            for (const QString& t : texts(i))
                out << t;
        return out;
    }
};

// A small page: 100 x 100 mm, margins of 10, so bands lie between x 10 and 90.
inline void smallPage(report::Report& r, double height = 100)
{
    r.setPaper(report::Paper::Custom);
    r.setPaperSize(100, height);
    r.setMargins({.top = 10, .bottom = 10, .left = 10, .right = 10});
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::app();
        m_saved = core::moduleSettings();
        // Default settings keep number and date formats independent of what ran earlier; TearDown
        // puts the saved copy back.
        core::moduleSettings() = core::FormatSettings{};
    }
    void TearDown() override { core::moduleSettings() = m_saved; }

private:
    core::FormatSettings m_saved;
};

} // namespace reporttest
