#pragma once

#include "platform/core/Any.h"
#include "platform/core/DateTime.h"

#include <QLineEdit>
#include <optional>
#include <vector>

namespace ui {

// Masked date entry in the module's short date format ("dd/mm/yyyy" gives
// the mask "  /  /    " while empty). Dates only, no time.
//
// QLineEdit::text() of a masked edit drops the blanks; maskedText() is what
// the field shows, the empty mask included.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // Rebuilds the mask from core::moduleSettings(); the date shown is kept.
    void applyFormat();

    QString maskedText() const { return displayText(); }
    QString emptyMask() const;
    bool isEmptyMask() const { return displayText() == emptyMask(); }

    // The date shown; nothing for the empty mask. Raises core::ConvertError
    // "'<shown text>' is not a valid date" for a partly typed or impossible date.
    std::optional<core::DateTime> date() const;
    // Same, without raising: nothing also for a text that is not a date.
    std::optional<core::DateTime> tryDate() const;
    // Empty mask or a valid date.
    bool isValid() const;
    // Null for the empty mask, else the date; raises like date().
    core::Any value() const;

    void setDate(std::optional<core::DateTime> date);
    void clearDate() { setDate(std::nullopt); }

private:
    enum class Part { Day, Month, Year };
    struct Segment {
        Part part;
        int width;
    };
    std::optional<core::DateTime> parse(bool* valid) const;

    std::vector<Segment> m_segments;
    QChar m_separator;
};

} // namespace ui
