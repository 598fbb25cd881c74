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
#include <memory_resource>
#include <utility>
#include <vector>

class Connection;

namespace RecordStorage {
// The memory of the chunks below: a pool (the standard library's) that keeps what a result gives back for the next
// one, instead of the system taking it back and clearing fresh pages for the next. Without it the million-order
// list opened again reads at 2.7-3.6 times its bare loop (0.9-2.2 s against 0.3-0.6 s), with it at 1.1-1.5 times.
// The pool takes its memory in areas that the system may back with huge pages (RecordSet.cpp).
std::pmr::memory_resource* chunkMemory();
}  // namespace RecordStorage

// Values in chunks of 2^Shift: appending never moves what is stored, so a large result is filled without copies.
// Only the first chunk grows (a small result stays small). A run appended at once (a cell's text) stays in one
// chunk, so that it can be read in place; what a chunk has no room for starts the next one. Against a plain vector
// per column, whose growth copies and takes fresh pages from the system each time, the million-order list opened
// again reads in 0.4-0.9 s against 2.7-4.2 s (1.2-1.5 times its bare loop against 4-8 times); the peak memory is
// about the same (179 against 185 MB).
template <typename T, int Shift>
class Chunks {
public:
    static constexpr size_t Chunk = size_t(1) << Shift;

    // The values appended one at a time (every chunk but the last is then full).
    size_t size() const { return mChunks.empty() ? 0 : ((mChunks.size() - 1) << Shift) + mChunks.back().size(); }
    const T& operator[](size_t i) const { return mChunks[i >> Shift][i & (Chunk - 1)]; }
    T& operator[](size_t i) { return mChunks[i >> Shift][i & (Chunk - 1)]; }
    // The appends of an engine's read loop are inlined into it (forced: the loop is too large for the compiler to
    // do it by itself): the million-order list reads at 1.15 times its bare loop instead of 1.21 (about 70 ms
    // less), the customer list at 1.38-1.44 instead of 1.53-1.58.
    Q_ALWAYS_INLINE void push_back(const T& v)
    {
        if (mChunks.empty() || mChunks.back().size() == Chunk) addChunk();
        mChunks.back().push_back(v);
    }
    // Appends n values in one chunk and gives the index of the first; false when n is more than a chunk.
    Q_ALWAYS_INLINE bool append(const T* values, size_t n, size_t* at)
    {
        if (n > Chunk) return false;
        if (mChunks.empty() || mChunks.back().size() + n > Chunk) addChunk();
        std::pmr::vector<T>& last = mChunks.back();
        if (last.size() + n > last.capacity())   // the first chunk, grown as a vector grows, up to a chunk
            last.reserve(std::min(Chunk, std::max(last.size() + n, 2 * last.capacity())));
        *at = ((mChunks.size() - 1) << Shift) + last.size();
        last.insert(last.end(), values, values + n);
        return true;
    }
    void resize(size_t n, const T& v = T())
    {
        for (size_t i = size(); i < n; ++i) push_back(v);
    }
    void assign(size_t n, const T& v)
    {
        clear();
        resize(n, v);
    }
    void clear() { decltype(mChunks)().swap(mChunks); }
    // The last chunk gives back what it does not use, once the result is read.
    void squeeze()
    {
        if (!mChunks.empty()) mChunks.back().shrink_to_fit();
        mChunks.shrink_to_fit();
    }
    size_t memoryBytes() const
    {
        size_t b = mChunks.capacity() * sizeof(std::pmr::vector<T>);
        for (const std::pmr::vector<T>& c : mChunks) b += c.capacity() * sizeof(T);
        return b;
    }

private:
    // Once per chunk: kept out of the inlined appends above.
    Q_NEVER_INLINE void addChunk()
    {
        mChunks.emplace_back(RecordStorage::chunkMemory());
        if (mChunks.size() > 1) mChunks.back().reserve(Chunk);
    }

    std::vector<std::pmr::vector<T>> mChunks;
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
// False when the text is not such a date (or names no day of the calendar).
bool ParseIsoMoment(const char* s, int len, IsoMoment* out);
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
        if (mKind == Kind::Text) {   // the common case of a null: a remark left empty
            mTextSlices.push_back(TextSlice());
            mAbove = kNoText;
            addNullRow();
            return;
        }
        pushNullSlow();
    }
    void pushInt(qint64 v)
    {
        if (mKind == Kind::Int) {
            mInts.push_back(v);
            ++mSize;
            addToTotal(v);
            return;
        }
        pushIntSlow(v);
    }
    void pushDouble(double v)
    {
        if (mKind == Kind::Double) {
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
        if (mKind == Kind::Text && mTextForm == TextForm::Utf8 && appendUnits(mBytes, s, len)) {
            ++mSize;
            return;
        }
        pushUtf8Slow(s, len);
    }
    // A parsed date (as a date when dateOnly and it has no time) or moment.
    Q_ALWAYS_INLINE void pushMoment(const IsoMoment& m, bool dateOnly)
    {
        const Kind k = dateOnly && !m.hasTime ? Kind::Date : Kind::DateTime;
        if (mKind == k) {
            mInts.push_back(k == Kind::Date ? m.julianDay : m.julianDay * MsPerDay + m.msecs);
            ++mSize;
            return;
        }
        pushMomentSlow(m, k);
    }
    void pushText(const char16_t* s, int len);
    void squeeze();                       // gives back unused capacity once the column is filled

    bool isNull(int row) const { return size_t(row) < mNull.size() && mNull[size_t(row)]; }
    QVariant at(int row) const;
    QString textAt(int row) const;        // display text: "" for null, dates as yyyy-MM-dd
    qint64 intAt(int row) const { return mInts[size_t(row)]; }      // Int, Date, DateTime kinds
    double doubleAt(int row) const { return mDoubles[size_t(row)]; } // Double kind
    // A row's value as an amount, whatever storage the engine gave it: 0 for null, Double through
    // Currency::fromDouble.
    Currency amountAt(int row) const;
    // The exact sum of every value of an Int or Double column as amounts, kept while the rows are
    // read, so that a footer over the whole result needs no second pass (the sales ledger's six sums over a million
    // orders: 37-39 ms a refresh as a second pass, a few ms while reading); false when it is not known (another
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
        if (v > kExactInt || v < -kExactInt || __builtin_mul_overflow(v, Currency::Scale, &raw) ||
            __builtin_add_overflow(mTotal, raw, &mTotal))
            mTotalKnown = false;
    }
    void addToTotal(double v)
    {
        if (__builtin_add_overflow(mTotal, Currency::fromDouble(v).raw(), &mTotal)) mTotalKnown = false;
    }
    // Where a text lies in its column's pool, in code units.
    struct TextSlice {
        quint32 pos = 0;
        quint32 length = 0;
    };
    template <typename T>
    using Values = Chunks<T, 12>;          // 4,096 values a chunk
    template <typename Unit>
    using TextPool = Chunks<Unit, 15>;     // 32,768 code units (UTF-16, or the bytes of UTF-8) a chunk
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
        if (row >= mNull.size()) {
            if (!null) return;
            mNull.resize(row + 1, false);
        }
        mNull[row] = null;
    }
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
            if (mAbove.length == quint32(len) &&
                (len == 0 || std::memcmp(&pool[mAbove.pos], s, size_t(len) * sizeof(Unit)) == 0)) {
                mShareMisses = 0;
                mTextSlices.push_back(mAbove);
                return true;
            }
            if (mAbove.length != kNoText.length) ++mShareMisses;
        }
        size_t pos = 0;
        if (len > 0 && (!pool.append(s, size_t(len), &pos) || pos + size_t(len) > kMaxTextPos)) return false;
        mAbove = TextSlice{quint32(pos), quint32(len)};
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
    static constexpr TextSlice kNoText{0, ~quint32(0)};
    static constexpr size_t kMaxTextPos = ~quint32(0);
    TextSlice mAbove = kNoText;
    qint64 mTotal = 0;                // raw Currency sum of the Int or Double values
    // Text: every value is a slice of a character pool. Equal consecutive texts share a slice, until sharing has
    // failed kShareGiveUp times running: the million-order list's peak memory is 188 MB with it, 202 MB without.
    // Texts read from an engine in UTF-8 are kept so and decoded when a cell is asked for (most of a large result
    // is never shown); others are kept in UTF-16. Decoding every text as it is read, the million-order list reads
    // in 0.37 s instead of 0.31 (warm), the customer list in 75 ms instead of 48.
    Values<TextSlice> mTextSlices;
    Values<qint64> mInts;             // Int; Date as Julian day; DateTime as wall-clock ms since Julian day 0
    TextPool<char> mBytes;
    Values<double> mDoubles;          // Double
    std::vector<bool> mNull;          // a flag per row up to the last null one; rows past its end are not null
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
