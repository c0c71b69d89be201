#pragma once

// The generator's walk over one body (a report or a sub-report's child):
// rows, group breaks, sums and the bands' events. Internal to the engine.

#include "platform/core/Any.h"
#include "platform/report/Layout.h"

#include <vector>

namespace report {

class Layouter;
class Sink;

// Walks one body (a report or a sub-report's child) over its pipeline, one
// row per step.
class BodyRun {
public:
    BodyRun(Layouter& layouter, ReportBase& body, Sink& sink) : m_layouter(layouter), m_body(body), m_sink(sink) {}

    // False once the body has printed its last band.
    bool step();
    void printBand(Band& band, bool newPage = false);
    bool groupOpen(int index) const { return m_open[size_t(index)]; }
    ReportBase& body() const { return m_body; }

private:
    void start();
    void advance();
    void startGroups(int from);
    void endGroups(int to);
    void enterRow();
    bool skipRow();
    core::Any groupValue(int index);
    template <class Fn>
    void onLastRow(int row, Fn&& fn);

    enum class Phase { Start, Rows, Done };
    Layouter& m_layouter;
    ReportBase& m_body;
    Sink& m_sink;
    Phase m_phase = Phase::Start;
    std::vector<Sum*> m_sums;
    std::vector<bool> m_open;
    std::vector<core::Any> m_breakValues;
    bool m_keepLastRow = false;
};

} // namespace report
