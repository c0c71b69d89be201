#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A captioned group of radio items laid out in columns, with an item index
// that may also be "none" (-1). Its items take the focus only when clicked,
// so Tab passes over the group.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemIndex() const;
    // -1 leaves no item selected.
    void setItemIndex(int index);
    int count() const { return int(m_items.size()); }
    QRadioButton* item(int index) const { return m_items.value(index); }

signals:
    // An item was clicked by the user (or through QAbstractButton::click).
    void clicked(int index);

private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_items;
};
