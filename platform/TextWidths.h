#pragma once
// Widths of texts in one font, in whole pixels exactly as QFontMetrics::horizontalAdvance gives them, kept
// once measured: a list shown again (a refresh, the list opened again, a heading sort) measures only the
// texts it has not shown before, also after many other lists (the last two stores of texts are kept). Every
// grid with the same font (on a screen of the same resolution) shares the widths.
#include <QByteArrayView>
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
    // The same for texts given as UTF-8 bytes (a grid's cells as their source keeps them), without making a
    // string of each: a text given both ways is measured once each way.
    int widestUtf8(const std::vector<QByteArrayView>& texts);
    // Texts the last widest() or widestUtf8() had to lay out (not measured before).
    int laidOut() const { return mLaidOut; }

private:
    int widthUtf8(QByteArrayView text, quint64 hash);
    static constexpr int kKept = 20000;   // texts in a store before it becomes the older one

    QFont mFont;
    QFontMetrics mMetrics;
    QHash<QString, int> mWidths;
    QHash<QString, int> mOlder;   // the store before, until the present one is full in turn
    // The widths of UTF-8 texts, found by their hash in a table open to half again as many texts as a store
    // keeps. A slot holds a short text itself (most cells), so that finding it reads one place in memory; the
    // slots of a list's texts are fetched a few texts ahead (widestUtf8), so that those reads overlap.
    class Utf8Store {
    public:
        static quint64 hashOf(QByteArrayView text) { return qHashBits(text.data(), size_t(text.size())); }
        void prefetch(quint64 hash) const
        {
            if (!mSlots.empty()) __builtin_prefetch(&mSlots[hash & (kSlots - 1)]);
        }
        int find(quint64 hash, QByteArrayView text) const;   // -1 when not kept
        void insert(quint64 hash, QByteArrayView text, int width);
        int count() const { return mCount; }
        void clear();

    private:
        static constexpr size_t kSlots = 32768;   // a power of two, half again kKept or more
        static_assert((kSlots & (kSlots - 1)) == 0 && kSlots >= size_t(kKept) * 3 / 2, "a table never full");
        static constexpr int kInline = 16;
        struct alignas(32) Slot {
            quint64 hash = 0;
            int size = -1;   // -1: free
            int width = 0;
            char text[kInline] = {};   // the text when it fits, else its offset in mBytes
        };
        const char* textOf(const Slot& s) const;
        std::vector<Slot> mSlots;
        std::vector<char> mBytes;   // the longer texts
        int mCount = 0;
    };
    Utf8Store mUtf8;
    Utf8Store mUtf8Older;
    std::vector<quint64> mHashes;   // of the texts widestUtf8 measures
    int mLaidOut = 0;
};
