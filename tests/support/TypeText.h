#pragma once
// Types text into a widget as the keyboard does, key by key; unlike QTest::keyClicks also characters that
// have no key of their own (Chinese text from an input method, the full-width blank).
#include <QTest>
#include <QWidget>

inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(w, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
