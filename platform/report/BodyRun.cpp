// The walk over a body's rows.
//
// - Group footers and the summary print with the pipeline on the last row of
//   the rows they close (a unidirectional data set cannot move back: its last
//   row is then kept as a copy, which the items read).

#include "platform/report/BodyRun.h"

#include "platform/report/Layouter.h"

namespace report {

namespace {

// Decides whether a group goes on. Two empty values match, while an empty and a filled one differ,
// so consecutive empty rows stay in one group. Numbers are compared as doubles before the kinds
// are, so an integer 5 followed by 5.0 makes no break.
bool sameValue(const core::Any& a, const core::Any& b)
{
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() == b.isNullOrEmpty();
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    if (a.isText() && b.isText())
        return a.toText() == b.toText();
    if (a.kind() == core::Any::Kind::DateTime && b.kind() == core::Any::Kind::DateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == core::Any::Kind::Bytes)
        return a.toBytes() == b.toBytes();
    return a.toText() == b.toText();
}

// A value to add into a sum; false for an empty one.
bool summand(const core::Any& v, double& out)
{
    if (v.isNullOrEmpty())
        return false;
    if (v.isText()) {
        // Text is first read by QString's C-locale rules, so "12.5" gives 12.5 under any regional
        // setting. Blank text adds nothing, like an empty value.
        const QString text = v.toText().trimmed();
        if (text.isEmpty())
            return false;
        bool ok = false;
        out = text.toDouble(&ok);
        if (!ok)
            out = v.toDouble(); // regional form, or a clear conversion error
        return true;
    }
    out = v.toDouble();
    return true;
}

// Goes down into regions at any depth but not into sub-reports, so the sums found belong to this
// body's own bands.
void collectSums(Container& container, std::vector<Sum*>& out)
{
    for (int i = 0; i < container.itemCount(); ++i) {
        Item& item = container.item(i);
        if (item.type() == Item::Type::Sum)
            out.push_back(static_cast<Sum*>(&item));
        else if (item.type() == Item::Type::Region)
            collectSums(static_cast<Region&>(item), out);
    }
}

} // namespace

// The first call prints everything up to and including the first row; each later call moves on one
// row or closes the body. With 3 rows the fourth call prints the last footers and the summary and
// returns false. Further calls do nothing.
bool BodyRun::step()
{
    switch (m_phase) {
    case Phase::Start:
        start();
        break;
    case Phase::Rows:
        advance();
        break;
    case Phase::Done:
        break;
    }
    return m_phase != Phase::Done;
}

void BodyRun::printBand(Band& band, bool newPage)
{
    if (!band.isUsed())
        return;
    // The handler runs before the visibility test, so it can still hide or show the band, and
    // before the layout, so its changes are laid out. A hidden band gets no afterPrint.
    if (band.beforePrint)
        band.beforePrint();
    if (!band.visible())
        return;
    ScratchPool::Lease content(m_layouter.scratch());
    const double height = m_layouter.layoutBand(band, *content);
    m_sink.place(band, *content, height, newPage);
    if (band.afterPrint)
        band.afterPrint();
}

void BodyRun::start()
{
    if (m_body.beforePrint)
        m_body.beforePrint();
    m_sums.clear();
    for (Band* band : m_body.bands())
        collectSums(*band, m_sums);
    for (Sum* sum : m_sums)
        sum->reset();
    const int groups = m_body.groupCount();
    m_open.assign(size_t(groups), false);
    m_breakValues.assign(size_t(groups), core::Any());
    // Only group footers and the summary print after the pipeline has left their row; without them
    // no copy of a row is needed.
    m_keepLastRow = groups > 0 || m_body.summary().isUsed();

    Pipeline* pipeline = m_body.pipeline();
    if (!pipeline) {
        // Without data the body prints once, as for a single row.
        printBand(m_body.title());
        startGroups(0);
        enterRow();
        endGroups(0);
        printBand(m_body.summary());
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    pipeline->openOrRewind();
    if (pipeline->eof()) {
        // With no rows this band stands in for the whole body: no title, group header or summary
        // is printed.
        printBand(m_body.noData());
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    printBand(m_body.title());
    startGroups(0);
    enterRow();
    m_phase = Phase::Rows;
}

core::Any BodyRun::groupValue(int index)
{
    Group& group = m_body.group(index);
    Pipeline* p = group.pipeline() ? group.pipeline() : m_body.pipeline();
    if (!p)
        return core::Any();
    core::Any value = p->value(group.breakFieldRef());
    if (!group.breakOnDay())
        return value;
    core::DateTime moment;
    // Cutting off the time keeps 08:00 and 17:30 of one day in the same group. Text that is not an
    // ISO date falls through and is compared as it stands.
    if (value.kind() == core::Any::Kind::DateTime)
        return core::Any(value.toDateTime().dateOnly());
    if (value.isText() && core::DateTime::fromIso(value.toText().trimmed(), moment))
        return core::Any(moment.dateOnly());
    return value;
}

void BodyRun::startGroups(int from)
{
    for (int i = from; i < m_body.groupCount(); ++i) {
        Group& group = m_body.group(i);
        // Reset before the header prints, so neither the header nor the new group's rows see the
        // previous group's total. The footer that needed the old total has already been printed by
        // endGroups.
        for (Sum* sum : m_sums) {
            if (sum->resetGroup() == &group)
                sum->reset();
        }
        m_breakValues[size_t(i)] = groupValue(i);
        printBand(group.header(), group.newPage());
        m_open[size_t(i)] = true;
    }
}

void BodyRun::endGroups(int to)
{
    // Innermost group first, the reverse of startGroups, so footers nest inside those of the outer
    // groups.
    for (int i = m_body.groupCount() - 1; i >= to; --i) {
        printBand(m_body.group(i).footer());
        m_open[size_t(i)] = false;
    }
}

template <class Fn>
void BodyRun::onLastRow(int row, Fn&& fn)
{
    Pipeline& p = *m_body.pipeline();
    db::DataSet* ds = p.dataSet();
    if (p.canMoveBack()) {
        // Being past the end counts as having moved, even if the data set still reports the last
        // row's number. The position is noted before moving back, so the walk can go on from the
        // new row afterwards.
        const bool moved = ds->recNo() != row || ds->eof();
        const int now = ds->recNo();
        if (moved)
            ds->moveTo(row);
        fn();
        if (moved && !ds->eof() && now >= 0 && now != row)
            ds->moveTo(now);
    } else {
        // The held copy must be switched off on an exception too, or later reads would still get
        // the old row.
        p.useHeldRow(true);
        try {
            fn();
        } catch (...) {
            p.useHeldRow(false);
            throw;
        }
        p.useHeldRow(false);
    }
}

void BodyRun::advance()
{
    Pipeline& p = *m_body.pipeline();
    db::DataSet* ds = p.dataSet();
    const int row = ds->recNo();
    // Must come before next(): a data set that cannot move back no longer offers this row
    // afterwards.
    if (!p.canMoveBack() && m_keepLastRow)
        p.holdRow();
    p.next();
    if (p.eof()) {
        onLastRow(row, [&] {
            endGroups(0);
            printBand(m_body.summary());
        });
        m_phase = Phase::Done;
        if (m_body.afterPrint)
            m_body.afterPrint();
        return;
    }
    int changed = -1;
    // The outermost changed group decides, and every group inside it restarts even if its own
    // value is the same. With groups country and city, going from A/X to B/X gives changed = 0:
    // the city and country footers print, then the country and city headers.
    for (int i = 0; i < m_body.groupCount(); ++i) {
        if (!sameValue(m_breakValues[size_t(i)], groupValue(i))) {
            changed = i;
            break;
        }
    }
    if (changed >= 0) {
        onLastRow(row, [&] { endGroups(changed); });
        startGroups(changed);
    }
    enterRow();
}

bool BodyRun::skipRow()
{
    Band& detail = m_body.detail();
    for (int i = 0; i < detail.itemCount(); ++i) {
        Item& item = detail.item(i);
        if (item.type() != Item::Type::SubReport || !item.visible())
            continue;
        // Only a child report driven by this body's pipeline counts, and a single empty one that
        // asks for skipping is enough to suppress the detail band.
        Pipeline* child = static_cast<SubReport&>(item).report().pipeline();
        if (child && child->skipWhenNoRecords() && child->masterPipeline() == m_body.pipeline() && child->isEmpty())
            return true;
    }
    return false;
}

void BodyRun::enterRow()
{
    // Sums grow only after the old groups are closed and before the detail prints, so a footer
    // leaves out the new row and a running total in the detail includes its own. A row whose
    // detail is skipped is still added.
    for (Sum* sum : m_sums) {
        Pipeline* p = sum->pipeline() ? sum->pipeline() : m_body.pipeline();
        if (!p)
            continue;
        double value = 0;
        if (summand(p->value(sum->fieldRef()), value))
            sum->add(value);
    }
    if (!skipRow())
        printBand(m_body.detail());
}

} // namespace report
