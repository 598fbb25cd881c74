#include "TextWidths.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>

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

int TextWidths::widthUtf8(QByteArrayView text, quint64 hash)
{
    int w = mUtf8.find(hash, text);
    if (w >= 0) return w;
    w = mUtf8Older.find(hash, text);
    if (w < 0) {
        w = mMetrics.horizontalAdvance(QString::fromUtf8(text));
        ++mLaidOut;
    }
    // A long text (a remark) is measured each time rather than kept.
    if (text.size() > 4096) return w;
    if (mUtf8.count() >= kKept) {
        std::swap(mUtf8, mUtf8Older);
        mUtf8.clear();
    }
    mUtf8.insert(hash, text, w);
    return w;
}

int TextWidths::widestUtf8(const std::vector<QByteArrayView>& texts)
{
    mLaidOut = 0;
    const size_t n = texts.size();
    mHashes.resize(n);
    for (size_t i = 0; i < n; ++i) mHashes[i] = Utf8Store::hashOf(texts[i]);
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < std::min(n, kAhead); ++i) mUtf8.prefetch(mHashes[i]);
    int best = 0;
    QByteArrayView above;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) mUtf8.prefetch(mHashes[i + kAhead]);
        const QByteArrayView t = texts[i];
        if (t.isEmpty()) continue;
        // Neighbours are often equal (a status, a delivery man, a day): the text above was measured already.
        if (!above.isNull() && t.size() == above.size() && std::memcmp(t.data(), above.data(), size_t(t.size())) == 0)
            continue;
        best = std::max(best, widthUtf8(t, mHashes[i]));
        above = t;
    }
    return best;
}

const char* TextWidths::Utf8Store::textOf(const Slot& s) const
{
    if (s.size <= kInline) return s.text;
    quint32 offset;
    std::memcpy(&offset, s.text, sizeof offset);
    return mBytes.data() + offset;
}

int TextWidths::Utf8Store::find(quint64 hash, QByteArrayView text) const
{
    if (mSlots.empty()) return -1;
    for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        const Slot& s = mSlots[i];
        if (s.size < 0) return -1;
        if (s.hash == hash && s.size == text.size() && std::memcmp(textOf(s), text.data(), size_t(text.size())) == 0)
            return s.width;
    }
}

void TextWidths::Utf8Store::insert(quint64 hash, QByteArrayView text, int width)
{
    if (mSlots.empty()) mSlots.resize(kSlots);
    size_t i = hash & (kSlots - 1);
    while (mSlots[i].size >= 0) i = (i + 1) & (kSlots - 1);
    Slot& s = mSlots[i];
    s.hash = hash;
    s.size = int(text.size());
    s.width = width;
    if (s.size <= kInline) {
        std::memcpy(s.text, text.data(), size_t(s.size));
    } else {
        const quint32 offset = quint32(mBytes.size());
        std::memcpy(s.text, &offset, sizeof offset);
        mBytes.insert(mBytes.end(), text.begin(), text.end());
    }
    ++mCount;
}

void TextWidths::Utf8Store::clear()
{
    std::fill(mSlots.begin(), mSlots.end(), Slot{});
    mBytes.clear();
    mCount = 0;
}
