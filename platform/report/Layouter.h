#pragma once

// The generator's layouter: lays out one band's items (and the regions and
// sub-reports among them) into a display list at the band's own origin.
// Internal to the engine: BodyRun, Paginator and the run use it.

#include "platform/core/DateTime.h"
#include "platform/report/Layout.h"
#include "platform/report/Page.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace report {

class Report;
class TextMetrics;

// Tolerance of the layout's comparisons, in mm.
constexpr double kLayoutEps = 1e-6;

// Reusable scratch pages for band contents, one per nesting level.
class ScratchPool {
public:
    explicit ScratchPool(std::shared_ptr<ResourceTable> resources) : m_resources(std::move(resources)) {}

    class Lease {
    public:
        explicit Lease(ScratchPool& pool) : m_pool(pool), m_page(pool.acquire()) {}
        ~Lease() { m_pool.m_free.push_back(m_page); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Page& operator*() const { return *m_page; }
        Page* operator->() const { return m_page; }

    private:
        ScratchPool& m_pool;
        Page* m_page;
    };

private:
    Page* acquire();

    std::shared_ptr<ResourceTable> m_resources;
    std::vector<std::unique_ptr<Page>> m_all;
    std::vector<Page*> m_free;
};

// Where a body puts the bands it prints: the pages of a run, or the columns
// of a sub-report.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void place(Band& band, const Page& content, double height, bool newPage) = 0;
};

// Lays out bands and items (shared by every body of a run).
class Layouter {
public:
    Layouter(Report& report, std::shared_ptr<ResourceTable> resources, core::DateTime started);

    ScratchPool& scratch() { return m_scratch; }
    // The page being filled, from 1: the page number system variables print.
    int pageNumber = 0;

    // Lays out band into out (at the band's origin) and gives its height.
    double layoutBand(Band& band, Page& out);

private:
    struct Slot {
        double storedTop = 0;
        double storedBottom = 0;
        double top = 0;
        double height = 0;
        int from = 0;
        int to = 0;
        bool done = false;
        bool shown = false;
    };

    double storedHeight(const Item& item);
    // Lays out the items of container, whose stored tops are moved by shiftY,
    // into out at origin (ox, oy); bottom grows to the lowest shown bottom.
    void layoutContainer(Container& container, double shiftY, Page& out, double ox, double oy, double& bottom);
    Pipeline* pipelineOf(DataTextItem& item);
    double emitItem(Item& item, Page& out, double ox, double oy, double top);
    QString translated(const QString& text) const;
    QString translatedValue(const DBText& item, const QString& value) const;
    QString fieldText(DataTextItem& item);
    QString systemText(const SystemVariable& var);
    double emitText(TextItem& item, const QString& text, Page& out, double ox, double oy, double top);
    double emitShrunk(const TextItem& item, QStringView text, Page& out, double x, double y, double h);
    double emitWhole(const TextItem& item, QStringView text, Page& out, double x, double y, double h);
    QString elided(const TextItem& item, QStringView text, double width);
    double emitMemo(TextItem& item, const QString& text, bool stretch, Page& out, double ox, double oy, double top);
    double emitLine(const Line& line, Page& out, double ox, double oy, double top);
    double emitImage(const Image& image, Page& out, double ox, double oy, double top);
    double emitRegion(Region& region, Page& out, double ox, double oy, double top);
    double emitSubReport(SubReport& sub, Page& out, double ox, double oy, double top);

    struct Work {
        std::vector<Slot> placed;
        std::vector<int> order;
        std::vector<int> lift;      // further lines down a figure prints on
        std::vector<char> overflow; // a figure wider than its box
    };
    // The lines figures too wide for their boxes print on, from a first
    // pass of container laid out in out from index mark; true when one
    // of them moves down.
    bool placeFigures(Container& container, Work& work, const Page& out, int mark);
    std::vector<std::unique_ptr<Work>> m_work;
    int m_depth = 0;
    int m_liftNow = 0;          // line of the text item being emitted
    bool m_overflowNow = false; // it did not fit its box
    double m_grown = 0;         // growth of the band by figures moved down
    Band* m_band = nullptr;     // the band being laid out

    Report& m_report;
    std::shared_ptr<ResourceTable> m_resources;
    ScratchPool m_scratch;
    mutable QHash<QString, QString> m_translations; // fixed text -> its translation, for this run
    core::DateTime m_started;
    TextMetrics& m_metrics;
};

} // namespace report
