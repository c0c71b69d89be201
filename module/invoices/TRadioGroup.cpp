/*
 * Builds one radio button per caption and registers each in a button group under its position, so
 * reading, setting and the click signal all work with the same item index.
 */
#include "module/invoices/TRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent)
    , m_group(new QButtonGroup(this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setVerticalSpacing(0);
    // Rounds up so that no item is left over: 5 items in 2 columns give (5 + 1) / 2 = 3 rows,
    // putting item 3 at row 0, column 1.
    const int perColumn = columns > 0 ? (int(items.size()) + columns - 1) / columns : int(items.size());
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        button->setFocusPolicy(Qt::ClickFocus);
        m_group->addButton(button, i);
        // Column-major, as the platform's radio group fills its columns.
        layout->addWidget(button, perColumn > 0 ? i % perColumn : 0, perColumn > 0 ? i / perColumn : i);
        m_items << button;
    }
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    // Checking from code does not raise idClicked, so clicked is not emitted here.
    if (index >= 0 && index < m_items.size()) {
        m_items.at(index)->setChecked(true);
        return;
    }
    // An exclusive group keeps one item checked; let go of it for a moment.
    m_group->setExclusive(false);
    for (QRadioButton* button : m_items)
        button->setChecked(false);
    m_group->setExclusive(true);
}
