#pragma once
// Keys typed where the focus is, the way the user types them.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

inline QWidget* focused()
{
    return QApplication::focusWidget();
}

inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "no control has the focus";
    QTest::keyClick(target, k, modifiers);
}

inline void type(const QString& text)
{
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "no control has the focus";
    QTest::keyClicks(target, text);
}
