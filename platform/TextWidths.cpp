#include "TextWidths.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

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

TextWidths::TextWidths(const QFont& font) : mFont(font), mMetrics(font) {}

int TextWidths::width(const QString& text)
{
    if (text.isEmpty()) return 0;
    auto it = mWidths.constFind(text);
    if (it != mWidths.constEnd()) return it.value();
    int w;
    auto older = mOlder.constFind(text);
    if (older != mOlder.constEnd()) {
        w = older.value();
    } else {
        w = mMetrics.horizontalAdvance(text);
        ++mLaidOut;
    }
    // A full store becomes the older one: the texts of the lists shown lately are still there, and are taken
    // back into the new store when they are shown again.
    if (mWidths.size() >= kKept) {
        mOlder.swap(mWidths);
        mWidths.clear();
    }
    mWidths.insert(text, w);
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
