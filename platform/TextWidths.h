#pragma once
// Widths of texts in one font, in whole pixels exactly as QFontMetrics::horizontalAdvance gives them, kept
// once measured: a list shown again (a refresh, the list opened again, a heading sort) measures only the
// texts it has not shown before, also after many other lists (the last two stores of texts are kept). Every
// grid with the same font (on a screen of the same resolution) shares the widths.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TextWidths {
public:
    // The shared widths of a font.
    static std::shared_ptr<TextWidths> of(const QFont& font);
    explicit TextWidths(const QFont& font);
    const QFont& font() const { return mFont; }

    int width(const QString& text);
    // The largest width of the texts; 0 for none (or only empty ones).
    int widest(const std::vector<QString>& texts);
    // Texts the last widest() had to lay out (not measured before).
    int laidOut() const { return mLaidOut; }

private:
    static constexpr int kKept = 20000;   // texts in a store before it becomes the older one

    QFont mFont;
    QFontMetrics mMetrics;
    QHash<QString, int> mWidths;
    QHash<QString, int> mOlder;   // the store before, until the present one is full in turn
    int mLaidOut = 0;
};
