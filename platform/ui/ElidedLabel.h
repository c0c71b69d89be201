#pragma once

#include <QLabel>
#include <QString>

namespace ui {

// A one-line label that keeps its whole text and shows as much of it as its
// width holds, ending with "…" when cut; the whole text is then its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text);
    // True when the label shows less than its whole text.
    bool isElided() const { return text() != m_full; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
};

// Sets a label's text: the whole text of an elided label, else its text.
void setLabelText(QLabel* label, const QString& text);

} // namespace ui
