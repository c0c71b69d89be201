#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class QObject;
class QWidget;

namespace ui {

// Translates the texts a window shows (its title, captions, labels, buttons,
// group titles, hints, menus and their items, list items, prompts) through the
// application's installed translations, under one translation context.
//
// Windows are written with their source texts. The first pass remembers each
// text as its source, so a window can be switched from language to language
// and back. A text the program has set since the last pass becomes the new
// source; a text without a translation is left as it is (names, codes and
// other data). Widgets marked with setTranslatable(widget, false) are skipped
// together with their children.
class WidgetTranslator {
public:
    // One text of a window as it stands.
    struct Text {
        QPointer<QObject> owner; // the widget or action showing it
        QByteArray slot;         // "text", "title", "windowTitle", "toolTip", "placeholderText", "item3" ...
        QString value;
    };

    // Translates the window and every widget and action inside it.
    static void translate(QWidget* window, const char* context);

    // Every text of the window and its descendants that translate() handles,
    // in tree order. Empty texts and texts without a letter are left out.
    static QList<Text> texts(QWidget* window);

    // The source text a slot last showed, or the text itself when it was
    // never translated.
    static QString sourceOf(const Text& text);

    static void setTranslatable(QWidget* widget, bool on);
    static bool isTranslatable(const QWidget* widget);
};

} // namespace ui
