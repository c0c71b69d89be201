/*
 * Walks a widget tree and hands each text it finds to a visitor, together with its owner, a slot
 * name, a getter and a setter. translate() uses the walk to replace texts, texts() to collect
 * them. The link between passes is a dynamic property on the owner, one per slot, holding the
 * source and the text last shown; sourceOf() reads the same property. Since the memory lives on
 * the object itself, it disappears with it and needs no table here.
 */
#include "platform/ui/WidgetTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <functional>

namespace ui {

namespace {

const char* const kSkipProperty = "korvaNotTranslated";

// One property per slot, so the caption and the tool tip of one button keep separate sources.
QByteArray memoryProperty(const QByteArray& slot)
{
    return QByteArrayLiteral("_korvaText_") + slot;
}

bool hasLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// The tool tip an action shows when none was set: its text without the
// mnemonic marks and the "..." of a text that opens a window.
QString defaultToolTip(QString text)
{
    // Must give the same result as the default QAction derives, or derived tips would pass for
    // texts of their own. "&Open..." gives "Open", and "Cut && Paste" gives "Cut & Paste" because
    // the pattern removes just the second of two marks.
    text.remove(QStringLiteral("..."));
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.trimmed();
}

using Getter = std::function<QString()>;
using Setter = std::function<void(const QString&)>;
using Visitor = std::function<void(QObject* owner, const QByteArray& slot, const Getter&, const Setter&)>;

void visitAction(QAction* action, const Visitor& visit)
{
    // The text goes first: a derived tool tip then already follows the new text and the comparison
    // below still recognises it.
    visit(action, "text", [action] { return action->text(); }, [action](const QString& t) { action->setText(t); });
    // An action's tool tip defaults to its text; only one set on purpose is a text of its own.
    if (action->toolTip() != defaultToolTip(action->text()))
        visit(action, "toolTip", [action] { return action->toolTip(); },
              [action](const QString& t) { action->setToolTip(t); });
}

void visitWidget(QWidget* w, const Visitor& visit, QSet<QObject*>& seen)
{
    // Returning here also leaves out the widget's actions and children, since the recursion is
    // below. An action that also belongs to an unmarked widget is still visited there.
    if (!WidgetTranslator::isTranslatable(w))
        return;
    // A title is taken from windows alone, which includes dialogs reached as children of the
    // starting window.
    if (w->isWindow())
        visit(w, "windowTitle", [w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    visit(w, "toolTip", [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    visit(w, "whatsThis", [w] { return w->whatsThis(); }, [w](const QString& t) { w->setWhatsThis(t); });

    if (auto* label = qobject_cast<QLabel*>(w)) {
        visit(w, "text", [label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        visit(w, "text", [button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        visit(w, "title", [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); });
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        visit(w, "placeholderText", [line] { return line->placeholderText(); },
              [line](const QString& t) { line->setPlaceholderText(t); });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        visit(w, "placeholderText", [memo] { return memo->placeholderText(); },
              [memo](const QString& t) { memo->setPlaceholderText(t); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The index is part of the slot name, so "item0" and "item1" are remembered separately.
        for (int i = 0; i < combo->count(); ++i)
            visit(w, "item" + QByteArray::number(i), [combo, i] { return combo->itemText(i); },
                  [combo, i](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            visit(w, "tab" + QByteArray::number(i), [tabs, i] { return tabs->tabText(i); },
                  [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* menu = qobject_cast<QMenu*>(w)) {
        visit(w, "title", [menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); });
    }

    for (QAction* action : w->actions()) {
        // One action can sit in a menu and on a widget at once; it is visited where it is met
        // first and not again.
        if (seen.contains(action))
            continue;
        seen.insert(action);
        visitAction(action, visit);
    }
    for (QObject* child : w->children())
        if (child->isWidgetType())
            visitWidget(static_cast<QWidget*>(child), visit, seen);
}

void visitTree(QWidget* window, const Visitor& visit)
{
    // A null window has no texts: translate() does nothing and texts() returns an empty list.
    if (!window)
        return;
    QSet<QObject*> seen;
    visitWidget(window, visit, seen);
}

} // namespace

void WidgetTranslator::translate(QWidget* window, const char* context)
{
    visitTree(window, [context](QObject* owner, const QByteArray& slot, const Getter& get, const Setter& set) {
        const QString current = get();
        const QByteArray memory = memoryProperty(slot);
        // Holds {source, shown} after an earlier pass. With {"Open", "Abrir"} stored, a current
        // "Abrir" leads back to "Open", while a current "Close" was set in between and becomes the
        // source itself.
        const QStringList last = owner->property(memory.constData()).toStringList();
        // A text set by the program since the last pass is the new source.
        const QString source = last.size() == 2 && last.at(1) == current ? last.at(0) : current;
        // Numbers and blanks are left as they stand, and an invalid QVariant removes the property,
        // so no old source outlives its text.
        if (!hasLetter(source)) {
            owner->setProperty(memory.constData(), QVariant());
            return;
        }
        // Returns the source itself when no translation is found, which also brings back the
        // original after another language was shown.
        const QString shown = QCoreApplication::translate(context, source.toUtf8().constData());
        if (shown != current)
            set(shown);
        owner->setProperty(memory.constData(), QStringList{source, shown});
    });
}

QList<WidgetTranslator::Text> WidgetTranslator::texts(QWidget* window)
{
    QList<Text> out;
    visitTree(window, [&out](QObject* owner, const QByteArray& slot, const Getter& get, const Setter&) {
        const QString value = get();
        if (hasLetter(value))
            out.append(Text{owner, slot, value});
    });
    return out;
}

QString WidgetTranslator::sourceOf(const Text& text)
{
    // The QPointer is null once the widget or action has been deleted; the recorded value is then
    // all that is left.
    if (!text.owner)
        return text.value;
    const QStringList last = text.owner->property(memoryProperty(text.slot).constData()).toStringList();
    return last.size() == 2 && last.at(1) == text.value ? last.at(0) : text.value;
}

void WidgetTranslator::setTranslatable(QWidget* widget, bool on)
{
    // Switching translation back on removes the property instead of storing false.
    widget->setProperty(kSkipProperty, on ? QVariant() : QVariant(true));
}

bool WidgetTranslator::isTranslatable(const QWidget* widget)
{
    // A missing property reads as false, so widgets are translatable by default. The mark of a
    // parent is not looked up here; visitWidget() applies it by not descending.
    return !widget->property(kSkipProperty).toBool();
}

} // namespace ui
