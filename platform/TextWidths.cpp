#include "TextWidths.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <algorithm>

namespace {
// Texts kept: the few thousand a list's sampled rows show, for the last lists shown.
constexpr int kKept = 40000;
// A longer text (a remark) is measured each time rather than kept.
constexpr qsizetype kLongest = 4096;
}  // namespace

std::shared_ptr<TextWidths> TextWidths::of(const QFont& font)
{
    static QHash<QString, std::weak_ptr<TextWidths>> shared;
    // Widths follow the screen's resolution as well as the font.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QString key = font.key() + QLatin1Char('|') + font.families().join(QLatin1Char(',')) + QLatin1Char('|') +
                        QString::number(screen ? screen->logicalDotsPerInchY() : 0);
    std::shared_ptr<TextWidths> w = shared.value(key).lock();
    if (!w) {
        // Fonts no grid uses any more go with the next new one.
        for (auto it = shared.begin(); it != shared.end();) it = it.value().expired() ? shared.erase(it) : std::next(it);
        w = std::make_shared<TextWidths>(font);
        shared.insert(key, w);
    }
    return w;
}

TextWidths::TextWidths(const QFont& font) : mFont(font), mMetrics(font), mWidths(kKept) {}

int TextWidths::width(const QString& text)
{
    if (text.isEmpty()) return 0;
    if (const int* w = mWidths.object(text)) return *w;
    const int w = mMetrics.horizontalAdvance(text);
    ++mLaidOut;
    if (text.size() <= kLongest) mWidths.insert(text, new int(w));
    return w;
}

int TextWidths::widest(const std::vector<QString>& texts)
{
    mLaidOut = 0;
    int best = 0;
    const QString* above = nullptr;
    for (const QString& t : texts) {
        // Neighbours are often equal (a status, a delivery man, a day): the text above was measured already.
        if (above && t == *above) continue;
        best = std::max(best, width(t));
        above = &t;
    }
    return best;
}
