#pragma once
// How a record set keeps its rows: a result's columns in compact storage, and the table of them that a set and its
// clones share. For the record-set code and the engines that fill results; a window asks a RecordSet.
#include "RecordSet.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class Connection;

// Memory of the record-set chunks: blocks of 16, 32 and 64 KiB are kept for reuse (up to a limit), so that
// opening the next large result does not fault fresh pages in again.
namespace RecordStorage {
void* allocate(size_t bytes);
void release(void* p, size_t bytes);
}  // namespace RecordStorage

// Growable array in fixed chunks: appending never moves what is stored, so filling a large result costs
// no copies, and the memory of a finished result is its size (only the first chunk grows as a vector does).
// Appending writes through a cursor into the current chunk.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");

public:
    static constexpr int Shift = 12;
    static constexpr size_t Chunk = size_t(1) << Shift;

    ChunkedVector() = default;
    ChunkedVector(const ChunkedVector& o)
    {
        for (size_t i = 0, n = o.size(); i < n; ++i) push_back(o[i]);
    }
    ChunkedVector(ChunkedVector&& o) noexcept { take(o); }
    ChunkedVector& operator=(const ChunkedVector& o)
    {
        if (this != &o) {
            clear();
            for (size_t i = 0, n = o.size(); i < n; ++i) push_back(o[i]);
        }
        return *this;
    }
    ChunkedVector& operator=(ChunkedVector&& o) noexcept
    {
        if (this != &o) {
            clear();
            take(o);
        }
        return *this;
    }
    ~ChunkedVector() { clear(); }

    size_t size() const { return mChunks.empty() ? 0 : ((mChunks.size() - 1) << Shift) + size_t(mCur - mChunks.back()); }
    const T& operator[](size_t i) const { return mChunks[i >> Shift][i & (Chunk - 1)]; }
    T& operator[](size_t i) { return mChunks[i >> Shift][i & (Chunk - 1)]; }
    Q_ALWAYS_INLINE void push_back(const T& v)
    {
        if (Q_UNLIKELY(mCur == mEnd)) grow();
        *mCur++ = v;
    }
    void resize(size_t n, const T& v = T())
    {
        for (size_t i = size(); i < n; ++i) push_back(v);
    }
    void assign(size_t n, const T& v) { clear(); resize(n, v); }
    void clear()
    {
        for (size_t i = 0; i < mChunks.size(); ++i) release(mChunks[i], capacityOf(i));
        decltype(mChunks)().swap(mChunks);
        mCur = mEnd = nullptr;
        mFirstCapacity = 0;
    }
    // A single chunk gives back what it does not use.
    void squeeze()
    {
        if (mChunks.size() == 1 && size() < mFirstCapacity) resizeFirst(size());
        mChunks.shrink_to_fit();
    }
    size_t memoryBytes() const
    {
        size_t b = mChunks.capacity() * sizeof(T*);
        for (size_t i = 0; i < mChunks.size(); ++i) b += capacityOf(i) * sizeof(T);
        return b;
    }

private:
    void take(ChunkedVector& o)
    {
        mChunks.swap(o.mChunks);
        mCur = std::exchange(o.mCur, nullptr);
        mEnd = std::exchange(o.mEnd, nullptr);
        mFirstCapacity = std::exchange(o.mFirstCapacity, 0);
    }
    size_t capacityOf(size_t chunk) const { return chunk == 0 ? mFirstCapacity : Chunk; }
    static T* allocate(size_t n) { return static_cast<T*>(RecordStorage::allocate(n * sizeof(T))); }
    static void release(T* p, size_t n)
    {
        if (p) RecordStorage::release(p, n * sizeof(T));
    }
    // Only while the first chunk is the last one.
    void resizeFirst(size_t n)
    {
        const size_t used = size_t(mCur - mChunks[0]);
        T* p = n ? allocate(n) : nullptr;
        if (used) std::memcpy(p, mChunks[0], used * sizeof(T));
        release(mChunks[0], mFirstCapacity);
        mChunks[0] = p;
        mFirstCapacity = n;
        mCur = p + used;
        mEnd = p + n;
    }
    Q_NEVER_INLINE void grow()
    {
        if (mChunks.empty()) {
            mChunks.push_back(nullptr);
            resizeFirst(16);
        } else if (mChunks.size() == 1 && mFirstCapacity < Chunk) {
            resizeFirst(std::min(Chunk, std::max<size_t>(16, mFirstCapacity * 2)));
        } else {
            T* p = allocate(Chunk);
            mChunks.push_back(p);
            mCur = p;
            mEnd = p + Chunk;
        }
    }

    T* mCur = nullptr;   // the cursor first: appending touches nothing else
    T* mEnd = nullptr;
    size_t mFirstCapacity = 0;
    std::vector<T*> mChunks;
};

// The first and the last sizeof(W) bytes of n (sizeof(W) <= n <= 2 * sizeof(W)): together they cover all n.
template <typename W>
inline void copyEnds(char* d, const char* s, size_t n)
{
    W head, tail;
    std::memcpy(&head, s, sizeof(W));
    std::memcpy(&tail, s + n - sizeof(W), sizeof(W));
    std::memcpy(d, &head, sizeof(W));
    std::memcpy(d + n - sizeof(W), &tail, sizeof(W));
}
template <typename W>
inline bool equalEnds(const char* x, const char* y, size_t n)
{
    W x0, x1, y0, y1;
    std::memcpy(&x0, x, sizeof(W));
    std::memcpy(&x1, x + n - sizeof(W), sizeof(W));
    std::memcpy(&y0, y, sizeof(W));
    std::memcpy(&y1, y + n - sizeof(W), sizeof(W));
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Copies n bytes (a cell's text, mostly a few dozen) without a library call, never reading or writing past either
// end. With equalShort below, about 3 % of reading a list of mostly texts (the customer list), against memcpy and
// memcmp.
inline void copyShort(void* to, const void* from, size_t n)
{
    char* d = static_cast<char*>(to);
    const char* s = static_cast<const char*>(from);
    struct B16 { char b[16]; };
    if (n > 32) std::memcpy(d, s, n);
    else if (n >= 16) copyEnds<B16>(d, s, n);
    else if (n >= 8) copyEnds<quint64>(d, s, n);
    else if (n >= 4) copyEnds<quint32>(d, s, n);
    else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// Whether n bytes at a and b are equal, without a library call for the short texts of most cells.
inline bool equalShort(const void* a, const void* b, size_t n)
{
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    if (n > 16) return std::memcmp(x, y, n) == 0;
    if (n >= 8) return equalEnds<quint64>(x, y, n);
    if (n >= 4) return equalEnds<quint32>(x, y, n);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// The characters of a text column: blocks of 32768 code units (UTF-16, or the bytes of UTF-8); a text never
// straddles two blocks. Only the first block grows (a small result stays small); appending is a copy through a
// cursor into the last block.
template <typename Unit>
class TextPool {
public:
    static constexpr int Shift = 15;
    static constexpr quint32 BlockChars = quint32(1) << Shift;

    TextPool() = default;
    TextPool(const TextPool& o) { copyFrom(o); }
    TextPool(TextPool&& o) noexcept { take(o); }
    TextPool& operator=(const TextPool& o)
    {
        if (this != &o) {
            clear();
            copyFrom(o);
        }
        return *this;
    }
    TextPool& operator=(TextPool&& o) noexcept
    {
        if (this != &o) {
            clear();
            take(o);
        }
        return *this;
    }
    ~TextPool() { clear(); }

    // Stores the text and gives its position; false when it is longer than a block or the pool is full.
    Q_ALWAYS_INLINE bool append(const Unit* s, int len, quint32* pos)
    {
        if (Q_UNLIKELY(mEnd - mCur < len)) {
            if (quint32(len) > BlockChars || !makeRoom(quint32(len))) return false;
        }
        *pos = mBase + quint32(mCur - mData);
        copyShort(mCur, s, size_t(len) * sizeof(Unit));
        mCur += len;
        return true;
    }
    const Unit* at(quint32 pos) const { return mBlocks[pos >> Shift].data + (pos & (BlockChars - 1)); }
    void clear()
    {
        for (const Block& b : mBlocks) release(b.data, b.cap);
        decltype(mBlocks)().swap(mBlocks);
        mCur = mEnd = mData = nullptr;
        mBase = 0;
    }
    void squeeze()
    {
        if (mBlocks.size() == 1 && sizeOf(0) < mBlocks[0].cap) resizeFirst(sizeOf(0));
        mBlocks.shrink_to_fit();
    }
    size_t memoryBytes() const
    {
        size_t b = mBlocks.capacity() * sizeof(Block);
        for (const Block& c : mBlocks) b += size_t(c.cap) * sizeof(Unit);
        return b;
    }

private:
    struct Block {
        Unit* data = nullptr;
        quint32 size = 0;   // units used, kept once the block is no longer the last
        quint32 cap = 0;
    };
    static Unit* allocate(quint32 n) { return n ? static_cast<Unit*>(RecordStorage::allocate(size_t(n) * sizeof(Unit))) : nullptr; }
    static void release(Unit* p, quint32 n)
    {
        if (p) RecordStorage::release(p, size_t(n) * sizeof(Unit));
    }
    // The units used in block i (the last one is filled through the cursor).
    quint32 sizeOf(size_t i) const { return i + 1 == mBlocks.size() ? quint32(mCur - mData) : mBlocks[i].size; }
    void take(TextPool& o)
    {
        mBlocks.swap(o.mBlocks);
        mCur = std::exchange(o.mCur, nullptr);
        mEnd = std::exchange(o.mEnd, nullptr);
        mData = std::exchange(o.mData, nullptr);
        mBase = std::exchange(o.mBase, 0);
    }
    // Only while the first block is the last one.
    void resizeFirst(quint32 n)
    {
        Block& b = mBlocks[0];
        const quint32 used = sizeOf(0);
        Unit* p = allocate(n);
        if (used) std::memcpy(p, b.data, size_t(used) * sizeof(Unit));
        release(b.data, b.cap);
        b.data = p;
        b.cap = n;
        mData = p;
        mCur = p + used;
        mEnd = p + n;
    }
    // Room for len more units: the first block grown, or a new full block (what the last one leaves is unused).
    Q_NEVER_INLINE bool makeRoom(quint32 len)
    {
        if (mBlocks.size() == 1 && mBlocks[0].cap < BlockChars && sizeOf(0) + len <= BlockChars) {
            quint32 n = std::max<quint32>(64, mBlocks[0].cap);
            while (n < sizeOf(0) + len) n *= 2;
            resizeFirst(std::min(n, BlockChars));
            return true;
        }
        if (mBlocks.size() >= (size_t(1) << (32 - Shift))) return false;
        if (!mBlocks.empty()) mBlocks.back().size = sizeOf(mBlocks.size() - 1);
        Block b;
        b.cap = BlockChars;
        if (mBlocks.empty()) {
            b.cap = 64;
            while (b.cap < len) b.cap *= 2;
        }
        b.data = allocate(b.cap);
        mBlocks.push_back(b);
        mData = mCur = b.data;
        mEnd = b.data + b.cap;
        mBase = quint32((mBlocks.size() - 1) << Shift);
        return true;
    }
    void copyFrom(const TextPool& o)
    {
        mBlocks.reserve(o.mBlocks.size());
        for (size_t i = 0; i < o.mBlocks.size(); ++i) {
            Block b;
            b.cap = o.mBlocks[i].cap;
            b.size = o.sizeOf(i);
            b.data = allocate(b.cap);
            if (b.size) std::memcpy(b.data, o.mBlocks[i].data, size_t(b.size) * sizeof(Unit));
            mBlocks.push_back(b);
        }
        if (mBlocks.empty()) return;
        mData = mBlocks.back().data;
        mCur = mData + mBlocks.back().size;
        mEnd = mData + mBlocks.back().cap;
        mBase = quint32((mBlocks.size() - 1) << Shift);
    }

    // The last block, filled through a cursor.
    Unit* mCur = nullptr;
    Unit* mEnd = nullptr;
    Unit* mData = nullptr;
    quint32 mBase = 0;        // the position of the last block's first unit
    std::vector<Block> mBlocks;
};

// A stored moment is its day's Julian number times this, plus its milliseconds of the day.
inline constexpr qint64 MsPerDay = 86400000;

// A date or a moment as the engines write it: "yyyy-MM-dd", then optionally " HH:mm:ss" (or "T"), optionally
// ".fff..." (milliseconds kept), and whatever follows (a time zone) left aside.
struct IsoMoment {
    qint64 julianDay = 0;
    int msecs = 0;       // of the day
    bool hasTime = false;
};
// The last day read in a column: the rows of a list often share their day, whose checks are then skipped.
struct IsoDayCache {
    char text[10];
    qint64 julianDay = 0;
    bool valid = false;
};
bool ParseIsoMomentText(const char* s, int len, IsoMoment* out, IsoDayCache* cache);
// False when the text is not such a date (or names no day of the calendar).
inline bool ParseIsoMoment(const char* s, int len, IsoMoment* out, IsoDayCache* cache = nullptr)
{
    // A list's common case, checked in line: a plain date, the same as the column's last one.
    if (len == 10 && cache && cache->valid && std::memcmp(s, cache->text, sizeof cache->text) == 0) {
        out->julianDay = cache->julianDay;
        out->msecs = 0;
        out->hasTime = false;
        return true;
    }
    return ParseIsoMomentText(s, len, out, cache);
}
// "HH:mm:ss[.fff...]" at the start of s as milliseconds of the day; false when it is not such a time.
bool ParseIsoTime(const char* s, int len, int* msecs);

// A double as QString::number(d, 'g', 15) writes it (the text a result shows for it).
QString DoubleText(double d);

// One column of a result. The first non-null value fixes the storage kind; integers widen to doubles,
// any other mix falls back to QVariant storage.
class RecordColumn {
public:
    enum class Kind { Empty, Int, Double, Text, Date, DateTime, Variant };
    explicit RecordColumn(const QString& name = QString()) : mName(name) {}

    const QString& name() const { return mName; }
    Kind kind() const { return mKind; }
    int size() const { return int(mSize); }

    void pushNull()
    {
        if (Q_LIKELY(mKind == Kind::Text)) {   // the common case of a null: a remark left empty
            mTextSlices.push_back(0);
            mAbove = kNoText;
            addNullRow();
            return;
        }
        pushNullSlow();
    }
    void pushInt(qint64 v)
    {
        if (Q_LIKELY(mKind == Kind::Int)) {
            mInts.push_back(v);
            ++mSize;
            addToTotal(v);
            return;
        }
        pushIntSlow(v);
    }
    void pushDouble(double v)
    {
        if (Q_LIKELY(mKind == Kind::Double)) {
            mDoubles.push_back(v);
            ++mSize;
            addToTotal(v);
            return;
        }
        pushDoubleSlow(v);
    }
    void pushText(const QString& v);     // equal consecutive texts share one string
    void pushDate(const QDate& v);
    void pushDateTime(const QDateTime& v);
    // The same from its date and time, without building a QDateTime in local time (which asks the system
    // for the time zone at every row).
    void pushDateTime(const QDate& date, const QTime& time);
    void push(const QVariant& v);         // any of the above by the variant's type
    // Text in UTF-8 (the engines' own buffers), kept as it is and decoded when the cell is asked for.
    Q_ALWAYS_INLINE void pushUtf8(const char* s, int len)
    {
        if (Q_LIKELY(mKind == Kind::Text && mTextForm == TextForm::Utf8) && appendUnits(mBytes, s, len)) {
            ++mSize;
            return;
        }
        pushUtf8Slow(s, len);
    }
    // A parsed date (as a date when dateOnly and it has no time) or moment.
    Q_ALWAYS_INLINE void pushMoment(const IsoMoment& m, bool dateOnly)
    {
        const Kind k = dateOnly && !m.hasTime ? Kind::Date : Kind::DateTime;
        if (Q_LIKELY(mKind == k)) {
            mInts.push_back(k == Kind::Date ? m.julianDay : m.julianDay * MsPerDay + m.msecs);
            ++mSize;
            return;
        }
        pushMomentSlow(m, k);
    }
    void pushText(const char16_t* s, int len);
    void squeeze();                       // gives back unused capacity once the column is filled

    bool isNull(int row) const
    {
        const size_t word = size_t(row) >> 6;
        return word < mNullBits.size() && (mNullBits[word] >> (row & 63)) & 1;
    }
    QVariant at(int row) const;
    QString textAt(int row) const;        // display text: "" for null, dates as yyyy-MM-dd
    // The same text as UTF-8 bytes, when the column has them at hand: a text kept in UTF-8 (its own bytes) or an
    // integer (written into scratch, at least kUtf8Scratch bytes). False otherwise (then textAt gives it).
    static constexpr int kUtf8Scratch = RecordSet::kUtf8Scratch;
    bool textUtf8(int row, char* scratch, const char** data, int* length) const;
    // The row's value as stored, as a key for its text: rows of the column with the same key have the same
    // textAt (a shared text, an equal number or day). False for a null, and for a column of variants.
    bool textKey(int row, quint64* key) const
    {
        if (row < 0 || row >= size() || isNull(row)) return false;
        const size_t r = size_t(row);
        switch (mKind) {
        case Kind::Int: case Kind::Date: case Kind::DateTime: *key = quint64(mInts[r]); return true;
        case Kind::Double: std::memcpy(key, &mDoubles[r], sizeof *key); return true;
        case Kind::Text: *key = mTextSlices[r]; return true;
        case Kind::Empty: case Kind::Variant: break;
        }
        return false;
    }
    qint64 intAt(int row) const { return mInts[size_t(row)]; }      // Int, Date, DateTime kinds
    double doubleAt(int row) const { return mDoubles[size_t(row)]; } // Double kind
    // A row's value as an amount, whatever storage the engine gave it: 0 for null, Double through
    // Currency::fromDouble.
    Currency amountAt(int row) const;
    // The exact sum of every value of an Int or Double column as amounts, kept while the rows are
    // read, so that a footer over the whole result needs no second pass; false when it is not known (another
    // kind, a value written since, a sum out of range).
    bool total(Currency* out) const
    {
        if (!mTotalKnown || (mKind != Kind::Int && mKind != Kind::Double && mKind != Kind::Empty)) return false;
        *out = Currency::fromRaw(mTotal);
        return true;
    }
    void set(int row, const QVariant& v);
    size_t memoryBytes() const;

private:
    void addToTotal(qint64 v)
    {
        qint64 raw;
        if (Q_UNLIKELY(v > kExactInt || v < -kExactInt || __builtin_mul_overflow(v, Currency::Scale, &raw) ||
                       __builtin_add_overflow(mTotal, raw, &mTotal)))
            mTotalKnown = false;
    }
    void addToTotal(double v)
    {
        if (Q_UNLIKELY(__builtin_add_overflow(mTotal, Currency::fromDouble(v).raw(), &mTotal))) mTotalKnown = false;
    }
    void pushNullSlow();
    void pushMomentSlow(const IsoMoment& m, Kind k);
    void pushUtf8Slow(const char* s, int len);
    // A new row that is null; setNullFlag for a row already there.
    void addNullRow()
    {
        setNullFlag(mSize, true);
        ++mSize;
    }
    void setNullFlag(size_t row, bool null)
    {
        const size_t word = row >> 6;
        if (word >= mNullBits.size()) {
            if (!null) return;
            mNullBits.resize(word + 1, 0);
        }
        if (null) mNullBits[word] |= quint64(1) << (row & 63);
        else mNullBits[word] &= ~(quint64(1) << (row & 63));
    }
    static quint32 slicePos(quint64 slice) { return quint32(slice); }
    static quint32 sliceLen(quint64 slice) { return quint32(slice >> 32); }
    static quint64 sliceOf(quint32 pos, quint32 len) { return quint64(pos) | (quint64(len) << 32); }
    void pushIntSlow(qint64 v);
    void pushDoubleSlow(double v);
    void toVariantKind();
    void toDoubleKind();
    bool fits(Kind k);
    bool appendChars(const char16_t* s, int len);
    bool appendUtf8(const char* s, int len);
    // Stores a text of the Text kind (the row's count is left to the caller); false when the pool refuses it.
    template <typename Unit>
    Q_ALWAYS_INLINE bool appendUnits(TextPool<Unit>& pool, const Unit* s, int len)
    {
        // A column whose texts have differed from the row above many times running (names, addresses) stops
        // being compared.
        if (mShareMisses < kShareGiveUp) {
            if (sliceLen(mAbove) == quint32(len) &&
                (len == 0 || equalShort(pool.at(slicePos(mAbove)), s, size_t(len) * sizeof(Unit)))) {
                mShareMisses = 0;
                mTextSlices.push_back(mAbove);
                return true;
            }
            if (mAbove != kNoText) ++mShareMisses;
        }
        quint32 pos = 0;
        if (len > 0 && !pool.append(s, len, &pos)) return false;
        mAbove = sliceOf(pos, quint32(len));
        mTextSlices.push_back(mAbove);
        return true;
    }
    QString textOf(size_t row) const;
    QVariant storedAt(int row) const;

    Kind mKind = Kind::Empty;
    enum class TextForm : quint8 { Undecided, Utf16, Utf8 };
    TextForm mTextForm = TextForm::Undecided;
    bool mTotalKnown = true;
    int mShareMisses = 0;             // texts in a row that differed from the one above
    size_t mSize = 0;                 // rows
    // The slice of the last row, or kNoText (a length no text has) when it holds none.
    static constexpr quint64 kNoText = ~quint64(0);
    quint64 mAbove = kNoText;
    qint64 mTotal = 0;                // raw Currency sum of the Int or Double values
    // Text: every value is a slice of a character pool (equal consecutive texts share a slice, until sharing
    // has failed kShareGiveUp times running). Texts read from an engine in UTF-8 are kept so and decoded when
    // a cell is asked for (most of a large result is never shown); others are kept in UTF-16.
    ChunkedVector<quint64> mTextSlices;   // position in the pool | length in its code units << 32
    ChunkedVector<qint64> mInts;      // Int; Date as Julian day; DateTime as wall-clock ms since Julian day 0
    TextPool<char> mBytes;
    ChunkedVector<double> mDoubles;   // Double
    std::vector<quint64> mNullBits;   // a bit per row up to the last null one; rows past its end are not null
    TextPool<char16_t> mChars;
    QString mName;
    std::vector<QVariant> mVars;      // Variant
    static constexpr int kShareGiveUp = 64;
    // Integers whose amount stays the same once the column widens to doubles.
    static constexpr qint64 kExactInt = qint64(1) << 40;
};

// The rows shared by a record set and its clones.
class RecordTable {
public:
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const;   // -1 when absent; case-insensitive
    int columnCount() const { return int(columns.size()); }
    int rowCount() const { return columns.empty() ? 0 : columns.front().size(); }
    void addColumn(const QString& name);
    size_t memoryBytes() const;
    void squeeze();

    // The table named after the first FROM of a query that reads one table without joins; "" otherwise.
    static QString baseTableOf(const QString& queryText);

    std::vector<RecordColumn> columns;
    QString baseTable;              // the table that Update() writes; empty when not updatable
    Connection* connection = nullptr;

private:
    mutable QHash<QString, int> mIndex;   // lower-case name -> column
    mutable int mIndexed = 0;             // columns entered in mIndex
};
