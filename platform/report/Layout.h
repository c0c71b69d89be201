#pragma once

#include "platform/core/DecimalSum.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Types.h"

#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

class Band;
class Container;
class ChildReport;
class Group;
class ReportBase;

// Events are plain callables; an exception thrown by one ends the run and
// reaches whoever asked for the pages.
using Event = std::function<void()>;

// Anything placed in a band, positioned in mm from the band's top-left corner
// (children of a region too). Visibility and position may be changed by a
// band's before-print event; the change holds until changed again.
class Item {
public:
    enum class Type { Label, DBText, Memo, DBMemo, Sum, SystemVariable, Line, Image, Region, SubReport };

    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    Type type() const { return m_type; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }   // 0 when none was given
    double height() const { return m_height; } // 0 when none was given (one line of text)
    // The width follows the text, anchored at the side of the stored box the
    // text is aligned to (left edge, right edge or centre).
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    bool autoHeight() const { return m_autoHeight; }
    void setLeft(double mm) { m_left = mm; }
    void setTop(double mm) { m_top = mm; }
    void setWidth(double mm);
    void setHeight(double mm);
    // Free for the layout's own bookkeeping (the engine never reads it).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Placed below sibling: its top follows the sibling's actual bottom, keeping
    // the stored gap. When the sibling is hidden it takes the sibling's place.
    Item* shiftTarget() const { return m_shiftTarget; }
    void setShiftTarget(Item* sibling);

    Container& parent() const { return *m_parent; }
    ReportBase& owner() const;

protected:
    Item(Type type, Container& parent, const Box& box);

private:
    Type m_type;
    Container* m_parent;
    QString m_name;
    double m_left;
    double m_top;
    double m_width;
    double m_height;
    bool m_autoSize;
    bool m_autoHeight;
    bool m_visible = true;
    int m_tag = 0;
    Item* m_shiftTarget = nullptr;
};

// Text shared by the text items: font, alignment, display format (number
// patterns such as "#,0.00;-#,0.00", date patterns such as "dd/mm/yyyy hh:nn")
// and blank-when-zero.
class TextItem : public Item {
public:
    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }
    Align alignment() const { return m_align; }
    void setAlignment(Align align) { m_align = align; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& pattern) { m_displayFormat = pattern; }
    bool blankWhenZero() const { return m_blankWhenZero; }
    void setBlankWhenZero(bool on) { m_blankWhenZero = on; }

    // Shrink to fit (off by default), for one-line texts in a fixed box: a
    // text wider than its box prints in a smaller size, down to
    // minimumFontSize() points, in the same box and alignment and on the
    // same baseline. What not even that holds prints whole at the smallest
    // size, its box widened on the side away from its alignment (into the
    // room the layout leaves beside it): a figure never loses a digit. The
    // page records the size used, so every output draws the same. No effect
    // on an item whose width follows its text.
    static constexpr double kShrinkFloor = 5.0;
    bool shrinkToFit() const { return m_shrinkToFit; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setShrinkToFit(bool on, double minimumPoints = kShrinkFloor)
    {
        m_shrinkToFit = on;
        m_minimumFontSize = minimumPoints;
    }

    // A figure (off by default; amounts, quantities, numbers, codes): never
    // cut and never smaller. Wider than its fixed box, it prints at its own
    // size over the free room beside the box on its row (widened on the side
    // away from its alignment, kept inside the band); where that room is
    // taken, on the first further line below where it is free, the items
    // under it moving down as under any item that grows.
    bool keepWhole() const { return m_keepWhole; }
    void setKeepWhole(bool on) { m_keepWhole = on; }

    // A text cut at the edge of its fixed box ends with "…" (on the side it
    // was cut), so a reader sees it goes on. Off by default.
    bool elideCut() const { return m_elideCut; }
    void setElideCut(bool on) { m_elideCut = on; }

protected:
    TextItem(Type type, Container& parent, const Box& box, const Font& font, Align align)
        : Item(type, parent, box), m_font(font), m_align(align) {}

private:
    Font m_font;
    Align m_align;
    QString m_displayFormat;
    bool m_blankWhenZero = false;
    bool m_shrinkToFit = false;
    double m_minimumFontSize = kShrinkFloor;
    bool m_keepWhole = false;
    bool m_elideCut = false;
};

// A text item reading a field of a pipeline (its report's pipeline unless set).
class DataTextItem : public TextItem {
public:
    const QString& field() const { return m_field.name; }
    void setField(const QString& field) { m_field = FieldRef{field, -1, {}}; }
    Pipeline* pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline* pipeline) { m_pipeline = pipeline; }
    FieldRef& fieldRef() { return m_field; }

protected:
    DataTextItem(Type type, Container& parent, const QString& field, const Box& box, const Font& font, Align align)
        : TextItem(type, parent, box, font, align), m_field{field, -1, {}} {}

private:
    FieldRef m_field;
    Pipeline* m_pipeline = nullptr;
};

// Chainable setters for building layouts in code: every set... of an item
// returns the item itself.
template <class Self, class Base>
class Fluent : public Base {
public:
    Self& setName(const QString& name) { Base::setName(name); return self(); }
    Self& setVisible(bool on) { Base::setVisible(on); return self(); }
    Self& setTag(int tag) { Base::setTag(tag); return self(); }
    Self& setLeft(double mm) { Base::setLeft(mm); return self(); }
    Self& setTop(double mm) { Base::setTop(mm); return self(); }
    Self& setWidth(double mm) { Base::setWidth(mm); return self(); }
    Self& setHeight(double mm) { Base::setHeight(mm); return self(); }
    Self& setAutoSize(bool on) { Base::setAutoSize(on); return self(); }
    Self& shiftRelativeTo(Item& sibling) { Base::setShiftTarget(&sibling); return self(); }

    Self& setFont(const Font& font) requires std::derived_from<Base, TextItem>
    {
        Base::setFont(font);
        return self();
    }
    Self& setAlignment(Align align) requires std::derived_from<Base, TextItem>
    {
        Base::setAlignment(align);
        return self();
    }
    Self& setDisplayFormat(const QString& pattern) requires std::derived_from<Base, TextItem>
    {
        Base::setDisplayFormat(pattern);
        return self();
    }
    Self& setBlankWhenZero(bool on = true) requires std::derived_from<Base, TextItem>
    {
        Base::setBlankWhenZero(on);
        return self();
    }
    Self& setShrinkToFit(bool on = true, double minimumPoints = TextItem::kShrinkFloor)
        requires std::derived_from<Base, TextItem>
    {
        Base::setShrinkToFit(on, minimumPoints);
        return self();
    }
    Self& setKeepWhole(bool on = true) requires std::derived_from<Base, TextItem>
    {
        Base::setKeepWhole(on);
        return self();
    }
    Self& setElideCut(bool on = true) requires std::derived_from<Base, TextItem>
    {
        Base::setElideCut(on);
        return self();
    }
    Self& setField(const QString& field) requires std::derived_from<Base, DataTextItem>
    {
        Base::setField(field);
        return self();
    }
    Self& setPipeline(Pipeline* pipeline) requires std::derived_from<Base, DataTextItem>
    {
        Base::setPipeline(pipeline);
        return self();
    }

protected:
    using Base::Base;
    Self& self() { return static_cast<Self&>(*this); }
};

// Fixed text. Its width follows the text unless setAutoSize(false).
class Label : public Fluent<Label, TextItem> {
public:
    Label(Container& parent, const QString& text, const Box& box, const Font& font, Align align);
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

// A field's value on one line: display format, blank when zero; dates without
// a display format in the module's short date form. Its box is fixed (text
// wider than the box is cut at a whole character) unless no width was given
// or setAutoSize(true).
class DBText : public Fluent<DBText, DataTextItem> {
public:
    DBText(Container& parent, const QString& field, const Box& box, const Font& font, Align align);
    // For a field whose values are fixed texts of the statement (such as
    // "< Todas >"): they print translated, like labels (Report::setTextContext).
    bool translatesValue() const { return m_translatesValue; }
    DBText& setTranslatesValue(bool on) { m_translatesValue = on; return *this; }
    // For a field the statement composes around data, such as "%1 à %2" for
    // two dates: a value of that form prints with the pattern translated and
    // the data kept. Other values print as they are.
    const QString& valuePattern() const { return m_valuePattern; }
    DBText& setValuePattern(const QString& pattern);
    // The data a value of the pattern's form holds, in order; nothing when
    // the value has another form (or no pattern is set).
    std::optional<QStringList> valuePatternData(const QString& value) const;

private:
    bool m_translatesValue = false;
    QString m_valuePattern;
    QRegularExpression m_valueForm; // the pattern as a whole-value match, built once
};

// A block of text that wraps at word boundaries inside its width, honours
// carriage returns and keeps empty lines. When it stretches (the default) it
// grows to hold every line, growing its band and pushing down what lies
// below it; otherwise lines beyond its height are not printed.
class Memo : public Fluent<Memo, TextItem> {
public:
    Memo(Container& parent, const QString& text, const Box& box, const Font& font, Align align);
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    bool stretch() const { return m_stretch; }
    Memo& setStretch(bool on) { m_stretch = on; return *this; }

private:
    QString m_text;
    bool m_stretch = true;
};

// A memo over a field.
class DBMemo : public Fluent<DBMemo, DataTextItem> {
public:
    DBMemo(Container& parent, const QString& field, const Box& box, const Font& font, Align align);
    bool stretch() const { return m_stretch; }
    DBMemo& setStretch(bool on) { m_stretch = on; return *this; }

private:
    bool m_stretch = true;
};

// The sum of a field over the rows of its report's pipeline, skipping empty
// values; restarts with each new group of its reset group, or covers the
// whole run when it has none.
class Sum : public Fluent<Sum, DataTextItem> {
public:
    Sum(Container& parent, const QString& field, const Box& box, const Font& font, Align align);
    Group* resetGroup() const { return m_resetGroup; }
    Sum& resetOn(Group& group) { m_resetGroup = &group; return *this; }
    void setResetGroup(Group* group) { m_resetGroup = group; }

    // The running value (engine side). Decimal values add exactly, so a
    // sum prints the figure the database's own sum of them gives.
    double total() const { return m_total.value(); }
    void reset() { m_total.reset(); }
    void add(double value) { m_total.add(value); }

private:
    Group* m_resetGroup = nullptr;
    core::DecimalSum m_total;
};

// Values of the run: the moment it started, the page number. Its width follows
// the text unless setAutoSize(false).
class SystemVariable : public Fluent<SystemVariable, TextItem> {
public:
    enum class Kind {
        PrintDateTime, // moment the run started; display format, else short date and time
        PrintDate,     // its date; display format, else short date
        PrintTime,     // its time; display format, else long time
        PageNumber,    // "3"
        PageNumberDesc,// the engine's word "Page", a blank, the number: "Page 3"
        PrintJobName,  // the report's print job name
    };
    SystemVariable(Container& parent, Kind kind, const Box& box, const Font& font, Align align);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A line along one edge of its box; weight in points.
class Line : public Fluent<Line, Item> {
public:
    enum class Position { Top, Bottom, Left, Right };
    Line(Container& parent, const Box& box, double weight, Position position);
    double weight() const { return m_weight; }
    void setWeight(double points) { m_weight = points; }
    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }

private:
    double m_weight;
    Position m_position;
};

// A picture in a box: stretched to the box (keeping its aspect or not) or at
// its natural size, centred in the box or from its top-left corner.
class Image : public Fluent<Image, Item> {
public:
    Image(Container& parent, const Box& box);
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture)
    {
        m_picture = picture;
        m_jpegFile.clear();
    }
    // The picture of an image file's bytes (any format Qt reads); a JPEG
    // file is also kept as it is for PDF. False when it cannot be read.
    bool loadPicture(const QByteArray& file);
    const QByteArray& jpegFile() const { return m_jpegFile; }
    void clearPicture()
    {
        m_picture = QImage();
        m_jpegFile.clear();
    }
    bool stretch() const { return m_stretch; }
    bool maintainAspectRatio() const { return m_maintainAspect; }
    bool center() const { return m_center; }
    Image& setStretch(bool on) { m_stretch = on; return *this; }
    Image& setMaintainAspectRatio(bool on) { m_maintainAspect = on; return *this; }
    Image& setCenter(bool on) { m_center = on; return *this; }

private:
    QImage m_picture;
    QByteArray m_jpegFile;
    bool m_stretch = true;
    bool m_maintainAspect = false;
    bool m_center = true;
};

class Memo;
class SubReport;
class Region;

// Holds items: bands and regions.
class Container {
public:
    virtual ~Container();

    Label& addLabel(const QString& text, const Box& box, const Font& font = arial(10), Align align = Align::Left);
    DBText& addDBText(const QString& field, const Box& box, const Font& font = arial(10), Align align = Align::Left);
    Memo& addMemo(const QString& text, const Box& box, const Font& font = arial(10), Align align = Align::Left);
    DBMemo& addDBMemo(const QString& field, const Box& box, const Font& font = arial(10), Align align = Align::Left);
    Sum& addSum(const QString& field, const Box& box, const Font& font = arial(10), Align align = Align::Right);
    SystemVariable& addSystemVariable(SystemVariable::Kind kind, const Box& box, const Font& font = arial(10),
                                      Align align = Align::Left);
    // A line of weight points along the top of its box (a horizontal rule at
    // box.top, box.width long) unless told otherwise.
    Line& addLine(const Box& box, double weight = 0.75, Line::Position position = Line::Position::Top);
    Image& addImage(const Box& box);
    Region& addRegion(const Box& box);
    SubReport& addSubReport(const Box& box);

    int itemCount() const { return int(m_items.size()); }
    Item& item(int index) const { return *m_items[size_t(index)]; }
    Item* findItem(const QString& name) const; // searches regions too

    ReportBase& owner() const { return *m_owner; }

protected:
    explicit Container(ReportBase& owner) : m_owner(&owner) {}

private:
    template <class T, class... Args>
    T& add(Args&&... args);

    ReportBase* m_owner;
    std::vector<std::unique_ptr<Item>> m_items;
};

// Groups items; prints with a border or without; when it stretches it grows
// to hold its children (never below its stored height). Hiding it hides its
// children. Children are placed in band coordinates.
class Region : public Fluent<Region, Item>, public Container {
public:
    Region(Container& parent, const Box& box);
    using Container::owner;
    bool border() const { return m_border; }
    double borderWeight() const { return m_borderWeight; }
    bool stretch() const { return m_stretch; }
    Region& setBorder(bool on, double weight = 0.75) { m_border = on; m_borderWeight = weight; return *this; }
    Region& setStretch(bool on) { m_stretch = on; return *this; }

private:
    bool m_border = false;
    double m_borderWeight = 0.75;
    bool m_stretch = false;
};

class Band : public Container {
public:
    enum class Kind { Title, PageHeader, GroupHeader, GroupFooter, Detail, Summary, PageFooter, NoData };

    Band(ReportBase& owner, Kind kind);

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    Band& setName(const QString& name) { m_name = name; return *this; }
    double height() const { return m_height; }
    Band& setHeight(double mm) { m_height = mm; return *this; }
    // A dynamic band is as tall as what it prints (stretching items included);
    // a static one keeps its height.
    bool dynamicHeight() const { return m_dynamic; }
    Band& setDynamicHeight(bool on) { m_dynamic = on; return *this; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    // Raised before the band is laid out (the pipeline on the band's row) and
    // after it has been placed on its page.
    Event beforePrint;
    Event afterPrint;

    // A band with no items, no height and no events takes no part in a run.
    bool isUsed() const { return itemCount() > 0 || m_height > 0 || beforePrint || afterPrint; }

    // A bookmark of the document outline where the band prints (not where a
    // group header is printed again on a further page). path gives its title
    // after the titles of the entries it goes under, from the top, asked for
    // with the pipeline on the band's row: {date, invoice} puts the invoice
    // under its date, adding the date when it is not the one before. Bands of
    // the report's own body only.
    Band& setBookmark(std::function<QStringList()> path)
    {
        m_bookmark = std::move(path);
        return *this;
    }
    const std::function<QStringList()>& bookmark() const { return m_bookmark; }

private:
    Kind m_kind;
    QString m_name;
    std::function<QStringList()> m_bookmark;
    double m_height = 0;
    bool m_dynamic = false;
    bool m_visible = true;
};

// Starts again whenever the value of its break field changes from one row to
// the next. Its header can be printed again at the top of each further page
// the group continues on; its footer prints for every group, one row or more.
class Group {
public:
    Group(ReportBase& owner, const QString& breakField);

    const QString& breakField() const { return m_field.name; }
    FieldRef& breakFieldRef() { return m_field; }
    Pipeline* pipeline() const { return m_pipeline; }
    Group& setPipeline(Pipeline* pipeline) { m_pipeline = pipeline; return *this; }

    Band& header() { return m_header; }
    Band& footer() { return m_footer; }
    Group& header(double height, bool dynamic = false) { m_header.setHeight(height).setDynamicHeight(dynamic); return *this; }
    Group& footer(double height, bool dynamic = false) { m_footer.setHeight(height).setDynamicHeight(dynamic); return *this; }

    bool reprintHeaderOnNewPage() const { return m_reprintHeader; }
    Group& setReprintHeaderOnNewPage(bool on) { m_reprintHeader = on; return *this; }
    // True while the header prints again at the top of a further page (its
    // before-print event can mark it as a continuation).
    bool reprintingHeader() const { return m_reprinting; }
    void setReprintingHeader(bool on) { m_reprinting = on; }
    // Each group starts on a new page.
    bool newPage() const { return m_newPage; }
    Group& setNewPage(bool on) { m_newPage = on; return *this; }
    // A date-time break field breaks on its day: the times of one day stay
    // in one group.
    bool breakOnDay() const { return m_breakOnDay; }
    Group& setBreakOnDay(bool on) { m_breakOnDay = on; return *this; }

private:
    FieldRef m_field;
    Pipeline* m_pipeline = nullptr;
    Band m_header;
    Band m_footer;
    bool m_reprintHeader = true;
    bool m_reprinting = false;
    bool m_newPage = false;
    bool m_breakOnDay = false;
};

// What a report and a sub-report's child report share: a pipeline, title,
// groups, detail and summary, and the report's own events.
class ReportBase {
public:
    ReportBase();
    virtual ~ReportBase();
    ReportBase(const ReportBase&) = delete;
    ReportBase& operator=(const ReportBase&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    Pipeline* pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline* pipeline) { m_pipeline = pipeline; }

    Band& title() { return m_title; }
    Band& detail() { return m_detail; }
    Band& summary() { return m_summary; }
    const Band& title() const { return m_title; }
    const Band& detail() const { return m_detail; }
    const Band& summary() const { return m_summary; }
    // Printed once, in the place of the body, by a run whose pipeline has no
    // rows (say what was asked and that nothing matched); unused by default.
    Band& noData() { return m_noData; }
    const Band& noData() const { return m_noData; }

    // Groups nest in the order they are added (the first is the outermost).
    Group& addGroup(const QString& breakField);
    int groupCount() const { return int(m_groups.size()); }
    Group& group(int index) { return *m_groups[size_t(index)]; }

    // Raised when a run of this report starts (every run, a reprint from the
    // viewer included), and when it has printed its last band.
    Event beforePrint;
    Event afterPrint;

    Item* findItem(const QString& name) const;
    template <class T>
    T* find(const QString& name) const { return dynamic_cast<T*>(findItem(name)); }

    // Every band of the body, in print order (page bands of a report first).
    virtual std::vector<Band*> bands();

private:
    QString m_name;
    Pipeline* m_pipeline = nullptr;
    Band m_title;
    Band m_detail;
    Band m_summary;
    Band m_noData;
    std::vector<std::unique_ptr<Group>> m_groups;
};

// The report printed by a sub-report, in columns when asked: the details fill
// a row of columns from left to right, then the next row.
class ChildReport : public ReportBase {
public:
    explicit ChildReport(SubReport& owner);

    int columns() const { return m_columns; }
    double columnWidth() const { return m_columnWidth; } // kAuto: the sub-report's width
    ChildReport& setColumns(int count, double width = kAuto);

    SubReport& subReport() const { return *m_subReport; }

private:
    SubReport* m_subReport;
    int m_columns = 1;
    double m_columnWidth = kAuto;
};

// Prints its child report where it stands, as tall as what the child prints.
// A sub-report whose pipeline has no rows prints nothing and takes no height:
// items placed below it move up into its place.
class SubReport : public Fluent<SubReport, Item> {
public:
    SubReport(Container& parent, const Box& box);
    ~SubReport() override;

    ChildReport& report() { return *m_child; }
    const ChildReport& report() const { return *m_child; }

private:
    std::unique_ptr<ChildReport> m_child;
};

} // namespace report
