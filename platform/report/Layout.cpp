/*
 * Builds the object tree of a report and searches it by name. A report has fixed bands plus
 * ordered groups that each add a header and a footer; bands and regions are containers that own
 * their items, and a subreport item owns a whole child report. Items are created through the add
 * functions, which hand back a reference for further setup while ownership stays with the
 * container. Lookup starts at the report, goes through its bands in layout order and descends into
 * regions and subreports.
 */
#include "platform/report/Layout.h"

namespace report {

// ---- Item -------------------------------------------------------------------

Item::Item(Type type, Container& parent, const Box& box)
    : m_type(type),
      m_parent(&parent),
      m_left(box.left),
      m_top(box.top),
      m_width(box.width == kAuto ? 0.0 : box.width),
      m_height(box.height == kAuto ? 0.0 : box.height),
      m_autoSize(box.width == kAuto),
      m_autoHeight(box.height == kAuto)
{
}

Item::~Item() = default;

void Item::setWidth(double mm)
{
    m_width = mm;
}

void Item::setHeight(double mm)
{
    m_height = mm;
    // A fixed height ends the automatic height that a kAuto box switched on.
    m_autoHeight = false;
}

void Item::setShiftTarget(Item* sibling)
{
    // An item can't be its own target; passing itself clears the target, as passing null does.
    m_shiftTarget = sibling == this ? nullptr : sibling;
}

ReportBase& Item::owner() const
{
    return m_parent->owner();
}

Label::Label(Container& parent, const QString& text, const Box& box, const Font& font, Align align)
    : Fluent(Type::Label, parent, box, font, align), m_text(text)
{
    // Runs after the base constructor, so it applies even when box.width is a fixed number.
    Item::setAutoSize(true);
}

DBText::DBText(Container& parent, const QString& field, const Box& box, const Font& font, Align align)
    : Fluent(Type::DBText, parent, field, box, font, align)
{
}

// Turns the pattern into an anchored expression with one capture per placeholder. "%1-%2" splits
// into "", "-" and "", which join to \A(.*?)\-(.*?)\z. The digits are dropped by the split, so
// captures follow position in the pattern, not placeholder number.
DBText& DBText::setValuePattern(const QString& pattern)
{
    m_valuePattern = pattern;
    QStringList partes;
    for (const QString& parte : pattern.split(QRegularExpression(QStringLiteral("%[1-9]"))))
        partes << QRegularExpression::escape(parte);
    // The captures are lazy, so \z is needed to stretch the last one to the end of the value. The
    // option lets a capture span line breaks.
    m_valueForm = QRegularExpression(QStringLiteral("\\A") + partes.join(QStringLiteral("(.*?)")) + QStringLiteral("\\z"),
                                     QRegularExpression::DotMatchesEverythingOption);
    return *this;
}

// Recovers the placeholder texts from a formatted value. With "%1-%2", "10-20-30" yields "10" and
// "20-30", because the first capture stops at the earliest dash. No pattern or no match gives
// nullopt, while a matching pattern without placeholders gives an empty list.
std::optional<QStringList> DBText::valuePatternData(const QString& value) const
{
    if (m_valuePattern.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = m_valueForm.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    QStringList dados;
    // Capture 0 is the whole match, so the placeholders start at 1.
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        dados << m.captured(i);
    return dados;
}

Memo::Memo(Container& parent, const QString& text, const Box& box, const Font& font, Align align)
    : Fluent(Type::Memo, parent, box, font, align), m_text(text)
{
}

DBMemo::DBMemo(Container& parent, const QString& field, const Box& box, const Font& font, Align align)
    : Fluent(Type::DBMemo, parent, field, box, font, align)
{
}

Sum::Sum(Container& parent, const QString& field, const Box& box, const Font& font, Align align)
    : Fluent(Type::Sum, parent, field, box, font, align)
{
}

SystemVariable::SystemVariable(Container& parent, Kind kind, const Box& box, const Font& font, Align align)
    : Fluent(Type::SystemVariable, parent, box, font, align), m_kind(kind)
{
    Item::setAutoSize(true);
}

Line::Line(Container& parent, const Box& box, double weight, Position position)
    : Fluent(Type::Line, parent, box), m_weight(weight), m_position(position)
{
}

Image::Image(Container& parent, const Box& box) : Fluent(Type::Image, parent, box) {}

bool Image::loadPicture(const QByteArray& file)
{
    QImage picture;
    // Undecodable data returns before the item is changed.
    if (!picture.loadFromData(file))
        return false;
    setPicture(picture);
    // The encoded bytes are kept only for data that starts with the JPEG signature.
    if (file.startsWith("\xFF\xD8\xFF"))
        m_jpegFile = file;
    return true;
}

// Being both item and container, a region takes its parent's owner, so items nested at any depth
// resolve to the same report.
Region::Region(Container& parent, const Box& box) : Fluent(Type::Region, parent, box), Container(parent.owner()) {}

SubReport::SubReport(Container& parent, const Box& box)
    : Fluent(Type::SubReport, parent, box), m_child(std::make_unique<ChildReport>(*this))
{
}

SubReport::~SubReport() = default;

// ---- Container --------------------------------------------------------------

Container::~Container() = default;

template <class T, class... Args>
T& Container::add(Args&&... args)
{
    auto item = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *item;
    // The vector holds pointers, so the returned reference stays valid when later additions make
    // it grow.
    m_items.push_back(std::move(item));
    return ref;
}

Label& Container::addLabel(const QString& text, const Box& box, const Font& font, Align align)
{
    return add<Label>(text, box, font, align);
}

DBText& Container::addDBText(const QString& field, const Box& box, const Font& font, Align align)
{
    return add<DBText>(field, box, font, align);
}

Memo& Container::addMemo(const QString& text, const Box& box, const Font& font, Align align)
{
    return add<Memo>(text, box, font, align);
}

DBMemo& Container::addDBMemo(const QString& field, const Box& box, const Font& font, Align align)
{
    return add<DBMemo>(field, box, font, align);
}

Sum& Container::addSum(const QString& field, const Box& box, const Font& font, Align align)
{
    return add<Sum>(field, box, font, align);
}

SystemVariable& Container::addSystemVariable(SystemVariable::Kind kind, const Box& box, const Font& font, Align align)
{
    return add<SystemVariable>(kind, box, font, align);
}

Line& Container::addLine(const Box& box, double weight, Line::Position position)
{
    return add<Line>(box, weight, position);
}

Image& Container::addImage(const Box& box)
{
    return add<Image>(box);
}

Region& Container::addRegion(const Box& box)
{
    return add<Region>(box);
}

SubReport& Container::addSubReport(const Box& box)
{
    return add<SubReport>(box);
}

// Depth-first search in insertion order, ignoring case. With duplicate names the first one met
// wins, and a region or subreport is tested before its contents.
Item* Container::findItem(const QString& name) const
{
    for (const auto& item : m_items) {
        if (item->name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
        if (item->type() == Item::Type::Region) {
            // The type tag decides the cast, so it must agree with the item's real class.
            if (Item* found = static_cast<Region&>(*item).findItem(name))
                return found;
        } else if (item->type() == Item::Type::SubReport) {
            if (Item* found = static_cast<SubReport&>(*item).report().findItem(name))
                return found;
        }
    }
    return nullptr;
}

// ---- Bands, groups, bodies --------------------------------------------------

Band::Band(ReportBase& owner, Kind kind) : Container(owner), m_kind(kind) {}

Group::Group(ReportBase& owner, const QString& breakField)
    : m_field{breakField, -1, {}}, m_header(owner, Band::Kind::GroupHeader), m_footer(owner, Band::Kind::GroupFooter)
{
}

ReportBase::ReportBase()
    : m_title(*this, Band::Kind::Title),
      m_detail(*this, Band::Kind::Detail),
      m_summary(*this, Band::Kind::Summary),
      m_noData(*this, Band::Kind::NoData)
{
}

ReportBase::~ReportBase() = default;

Group& ReportBase::addGroup(const QString& breakField)
{
    m_groups.push_back(std::make_unique<Group>(*this, breakField));
    return *m_groups.back();
}

// Lists the bands in nesting order, with footers mirroring headers. Groups A and B give title, A
// header, B header, detail, B footer, A footer, summary, no-data. The pointers are non-owning, and
// a group added later is missing from a list already taken.
std::vector<Band*> ReportBase::bands()
{
    std::vector<Band*> out{&m_title};
    for (auto& g : m_groups)
        out.push_back(&g->header());
    out.push_back(&m_detail);
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        out.push_back(&(*it)->footer());
    out.push_back(&m_summary);
    out.push_back(&m_noData);
    return out;
}

Item* ReportBase::findItem(const QString& name) const
{
    // bands() is non-const because it hands out mutable pointers; the cast is used here only to
    // read.
    for (Band* band : const_cast<ReportBase*>(this)->bands()) {
        if (Item* found = band->findItem(name))
            return found;
    }
    return nullptr;
}

ChildReport::ChildReport(SubReport& owner) : m_subReport(&owner) {}

ChildReport& ChildReport::setColumns(int count, double width)
{
    // Counts below 1 become 1, so 0 or -2 means a single column; the width is stored unchecked.
    m_columns = std::max(1, count);
    m_columnWidth = width;
    return *this;
}

} // namespace report
