/*
 * Holds query results column by column. A RecordTable owns one RecordColumn per field, and each
 * column keeps its values in one typed form: integers, doubles, day numbers, wall-clock
 * milliseconds, or text slices into one UTF-8 or UTF-16 buffer. It falls back to QVariants once
 * values of different kinds meet. Column memory comes from one process-wide pool over large
 * aligned areas. A RecordSet is a cursor and an optional filtered view over a shared table: clones
 * share rows but not position. Edits wait in mPending until Update writes them to the base table,
 * guarded by every read value, and then copies them into the columns.
 */
#include "RecordSet.h"
#include "RecordStorage.h"

#include "Connection.h"
#include "mDatabase.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

qint64 wallClockMs(const QDateTime& dt)
{
    // The time zone is ignored, so the value is the local date and time as read. For example, day
    // 2451545 at 12:00 gives 2451545 × MsPerDay + 43,200,000.
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime fromWallClockMs(qint64 v)
{
    return QDateTime(QDate::fromJulianDay(v / MsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % MsPerDay)));
}

}  // namespace

// A double as QString::number(d, 'g', 15) writes it. An amount (at most four decimals, below 10^11) has at most
// 15 significant digits, so that text is its decimal digits without the trailing zeros of the fraction, as
// Currency writes it without the general number formatting.
QString DoubleText(double d)
{
    // Zero and large values go straight to the general format. For the rest, the Currency text is
    // used only when converting back gives the very same double. 0.1 passes and prints "0.1",
    // while a value with more digits than Currency keeps fails and prints with 15 significant
    // digits.
    if (d != 0 && std::fabs(d) < 1e11) {
        const Currency amount = Currency::fromDouble(d);
        if (amount.toDouble() == d) return amount.toString();   // d is the double nearest that decimal
    }
    return QString::number(d, 'g', 15);
}

namespace {

// "yyyy-MM-dd" of a Julian day, and " HH:mm:ss" after it when msecs of the day are given: the texts QDate and
// QDateTime give for these formats, without parsing a format for every cell shown.
QString isoDateText(qint64 julianDay, int msecs = -1)
{
    const QDate date = QDate::fromJulianDay(julianDay);
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The fixed layout below assumes a four-digit year, so years outside 1 to 9999 use Qt's
    // formatting.
    if (y < 1 || y > 9999) {
        if (msecs < 0) return date.toString(QStringLiteral("yyyy-MM-dd"));
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    char16_t text[19];
    auto two = [&](int at, int v) {
        text[at] = char16_t(u'0' + v / 10);
        text[at + 1] = char16_t(u'0' + v % 10);
    };
    // The year is written as two pairs of digits: 2024 gives "20" and "24".
    two(0, y / 100);
    two(2, y % 100);
    text[4] = u'-';
    two(5, m);
    text[7] = u'-';
    two(8, d);
    // QString copies the characters, so returning from the stack buffer is fine.
    if (msecs < 0) return QString(reinterpret_cast<const QChar*>(text), 10);
    // Milliseconds are dropped. For example, 45,296,789 gives 45,296 s, which prints as 12:34:56.
    const int seconds = msecs / 1000;
    text[10] = u' ';
    two(11, seconds / 3600);
    text[13] = u':';
    two(14, seconds / 60 % 60);
    text[16] = u':';
    two(17, seconds % 60);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

bool isIntegerType(int t)
{
    // Bool counts as an integer, so true and false are stored as 1 and 0 in Int columns.
    return IsIntegerMetaType(t) || t == QMetaType::Bool;
}

bool isNumberVariant(const QVariant& v)
{
    const int t = v.typeId();
    return isIntegerType(t) || t == QMetaType::Double || t == QMetaType::Float ||
           v.metaType() == QMetaType::fromType<Currency>();
}

QString variantText(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: return DoubleText(v.toDouble());
    // Dates use the same formats as textAt, so a pending value prints like a stored one.
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().toString();
    return v.toString();
}

// The pool's memory: areas of address space aligned to 2 MiB, which the system may back with huge pages where it
// offers them on request, handed out piece after piece, so that a huge page is as full as the pool's chunks are.
// A result read first in the program then takes a fault per 2 MiB instead of per 4 KiB: the customer list (200,000)
// opened first in a freshly started program shows in 180-195 ms instead of 255, and the million orders are read in
// about 0.9 s instead of 1.1-1.2 s. The million-order list's peak memory grows from 181 to 188 MB (the last chunk
// of each of the pool's sizes is resident whole).
// The pool keeps its chunks for good; of what it gives back (its own lists, a few KiB), only a piece larger than
// an area's quarter is returned to the system.
class HugePageAreas final : public std::pmr::memory_resource {
public:
    static constexpr size_t Page = size_t(2) << 20;
    static constexpr size_t Area = 16 * Page;

private:
    static constexpr size_t Own = Area / 4;   // larger pieces are areas of their own

    void* do_allocate(size_t bytes, size_t alignment) override
    {
        // Pieces above Own get an area of their own, rounded up to whole 2 MiB pages. A request of
        // 9 MiB plus one byte reserves 10 MiB.
        if (bytes > Own) return reserve((bytes + Page - 1) / Page * Page);
        // The lock guards only mArea and mUsed. Large pieces are taken without it.
        std::lock_guard<std::mutex> lock(mMutex);
        // Rounds the offset up to the requested alignment. With mUsed 100 and alignment 64 the
        // piece starts at 128.
        size_t at = (mUsed + alignment - 1) / alignment * alignment;
        // When the piece does not fit, a new area is started at offset 0 and the unused tail of
        // the previous one stays unused.
        if (!mArea || at + bytes > Area) {
            mArea = static_cast<char*>(reserve(Area));
            at = 0;
        }
        mUsed = at + bytes;
        return mArea + at;
    }
    void do_deallocate(void* p, size_t bytes, size_t) override
    {
        // Pairs with reserve's aligned operator new, which must be released with the same
        // alignment. Smaller pieces live on inside their area.
        if (bytes > Own) ::operator delete(p, std::align_val_t(Page));
    }
    // Equality by identity, so memory from one instance is never freed through another.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    static void* reserve(size_t bytes)
    {
        // The aligned operator new throws std::bad_alloc rather than returning null. madvise is
        // only a hint, and its result is ignored.
        void* p = ::operator new(bytes, std::align_val_t(Page));
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return p;
    }

    std::mutex mMutex;
    char* mArea = nullptr;
    size_t mUsed = 0;
};

}  // namespace

std::pmr::memory_resource* RecordStorage::chunkMemory()
{
    // Never destroyed: record tables may outlive static objects. Blocks up to 64 KiB (a chunk of texts) are pooled,
    // taken from the system 16 at most at a time: with the library's default of more at a time the call log's peak
    // memory grew from 190 to 242 MB.
    static auto* pool = new std::pmr::synchronized_pool_resource(std::pmr::pool_options{16, size_t(64) << 10},
                                                                 new HugePageAreas);
    return pool;
}

// ---------------------------------------------------------------------------------------------------
// RecordColumn

bool RecordColumn::fits(Kind k)
{
    // Decides the storage for a value of kind k. If the column already has kind k it stays as it
    // is. An empty column adopts k and fills its existing null rows with placeholders, so index r
    // stays row r. An Int column widens to Double. Any other mix converts the column to Variant,
    // and the function returns true only when Variant was asked. On false the caller stores a
    // QVariant instead.
    if (mKind == k) return true;
    if (mKind == Kind::Empty) {
        mKind = k;
        const size_t n = mSize;
        switch (k) {
        case Kind::Int: case Kind::Date: case Kind::DateTime: mInts.assign(n, 0); break;
        case Kind::Double: mDoubles.assign(n, 0.0); break;
        case Kind::Text: mTextSlices.assign(n, TextSlice()); break;
        case Kind::Variant: mVars.assign(n, QVariant()); break;
        case Kind::Empty: break;
        }
        return true;
    }
    if (mKind == Kind::Int && k == Kind::Double) {
        toDoubleKind();
        return true;
    }
    if (mKind != Kind::Variant) toVariantKind();
    return k == Kind::Variant;
}

void RecordColumn::toDoubleKind()
{
    // Converting qint64 to double is exact up to 2^53 in magnitude.
    mDoubles.resize(mInts.size());
    for (size_t i = 0; i < mInts.size(); ++i) mDoubles[i] = double(mInts[i]);
    mInts.clear();
    mKind = Kind::Double;
}

void RecordColumn::toVariantKind()
{
    std::vector<QVariant> vars;
    vars.reserve(mSize);
    // Each row is rebuilt from its typed value, and null rows become invalid QVariants. The null
    // flags stay as they were, so null rows remain null.
    for (int r = 0; r < size(); ++r) vars.push_back(isNull(r) ? QVariant() : storedAt(r));
    mInts.clear();
    mDoubles.clear();
    mTextSlices.clear();
    mAbove = kNoText;
    mChars.clear();
    mBytes.clear();
    mVars.swap(vars);
    mKind = Kind::Variant;
}

void RecordColumn::pushNullSlow()
{
    // The value vector gets a placeholder of the current kind, so every vector stays as long as
    // the row count. An Empty column keeps no values at all.
    switch (mKind) {
    case Kind::Int: case Kind::Date: case Kind::DateTime: mInts.push_back(0); break;
    case Kind::Double: mDoubles.push_back(0.0); break;
    case Kind::Text: mTextSlices.push_back(TextSlice()); mAbove = kNoText; break;
    case Kind::Variant: mVars.emplace_back(); break;
    case Kind::Empty: break;
    }
    addNullRow();
}

void RecordColumn::pushIntSlow(qint64 v)
{
    // A Double column takes integers as doubles. Without this test, fits(Int) would turn the
    // column into Variant.
    if (mKind == Kind::Double) mDoubles.push_back(double(v));
    else if (fits(Kind::Int)) mInts.push_back(v);
    else mVars.emplace_back(v);
    ++mSize;
    // The running total used by RecordSet::sum also counts values that end up as Variants.
    addToTotal(v);
}

void RecordColumn::pushDoubleSlow(double v)
{
    if (fits(Kind::Double)) mDoubles.push_back(v);
    else mVars.emplace_back(v);
    ++mSize;
    addToTotal(v);
}

void RecordColumn::pushDate(const QDate& v)
{
    // An invalid date is stored as null.
    if (!v.isValid()) { pushNull(); return; }
    if (mKind == Kind::Date || fits(Kind::Date)) mInts.push_back(v.toJulianDay());
    else mVars.emplace_back(v);
    ++mSize;
}

void RecordColumn::pushDateTime(const QDateTime& v)
{
    if (!v.isValid()) { pushNull(); return; }
    if (fits(Kind::DateTime)) mInts.push_back(wallClockMs(v));
    else mVars.emplace_back(v);
    ++mSize;
}

void RecordColumn::pushMomentSlow(const IsoMoment& m, Kind k)
{
    // The fast path stores the parsed numbers directly into a column of that kind, or into an
    // empty one. Any other column goes through the QDate path, so a date moment in a DateTime
    // column ends up as a QDate Variant.
    if (mKind == k || (mKind == Kind::Empty && fits(k))) {
        mInts.push_back(k == Kind::Date ? m.julianDay : m.julianDay * MsPerDay + m.msecs);
        ++mSize;
        return;
    }
    const QDate d = QDate::fromJulianDay(m.julianDay);
    if (k == Kind::Date) pushDate(d);
    else pushDateTime(d, QTime::fromMSecsSinceStartOfDay(m.msecs));
}

namespace {

// count digits at s as a number; -1 when one is not a digit.
inline int isoDigits(const char* s, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k) {
        // The unsigned subtraction wraps characters below '0' to large values, so one test rejects
        // both sides. '/' fails just like ':'.
        const unsigned c = unsigned(static_cast<unsigned char>(s[k])) - '0';
        if (c > 9) return -1;
        v = v * 10 + int(c);
    }
    return v;
}

// The day of "yyyy-MM-dd" at s (ten characters, the dashes checked by the caller).
bool parseIsoDay(const char* s, qint64* julianDay)
{
    const int y = isoDigits(s, 4), m = isoDigits(s + 5, 2), d = isoDigits(s + 8, 2);
    // isoDigits' -1 for a bad digit falls under these lower bounds.
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;   // the calendar has no year 0
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 2000-02-29 passes. 1900-02-29 fails because 1900 is divisible by 100 but not by 400.
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    // Gregorian date to Julian day number. For 2000-01-01: a = 1, yy = 6799, mm = 10, and 1 + 306
    // + 2,481,635 + 1699 − 67 + 16 − 32045 = 2,451,545.
    const int a = (14 - m) / 12;
    const qint64 yy = qint64(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    *julianDay = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return true;
}

}  // namespace

bool ParseIsoTime(const char* s, int len, int* msecs)
{
    if (len < 8 || s[2] != ':' || s[5] != ':') return false;
    const int h = isoDigits(s, 2), mi = isoDigits(s + 3, 2), se = isoDigits(s + 6, 2);
    // Hours from 0 to 23 and minutes and seconds from 0 to 59 are accepted; a leap second 60 is
    // refused.
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return false;
    int ms = 0;
    if (len > 8 && s[8] == '.') {
        // At most three fraction digits count, scaled 100, 10, 1: ".5" gives 500 ms, ".123456"
        // gives 123 ms.
        int scale = 100;
        for (int i = 9; i < len && scale > 0 && unsigned(static_cast<unsigned char>(s[i]) - '0') <= 9; ++i, scale /= 10)
            ms += (s[i] - '0') * scale;
    }
    *msecs = ((h * 60 + mi) * 60 + se) * 1000 + ms;
    return true;
}

bool ParseIsoMoment(const char* s, int len, IsoMoment* out)
{
    if (len < 10 || s[4] != '-' || s[7] != '-') return false;
    // A text ending in " BC" is refused rather than read as a year of the common era.
    if (len >= 13 && std::memcmp(s + len - 3, " BC", 3) == 0) return false;   // before the common era
    if (!parseIsoDay(s, &out->julianDay)) return false;
    out->msecs = 0;
    out->hasTime = false;
    if (len == 10) return true;
    if (s[10] != ' ' && s[10] != 'T') return false;   // a wider year
    // A time that does not parse leaves hasTime false, and the day alone is kept: "2024-05-01 xx"
    // gives the day with no time.
    out->hasTime = ParseIsoTime(s + 11, len - 11, &out->msecs);
    if (!out->hasTime) out->msecs = 0;
    return true;
}

void RecordColumn::pushDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid()) { pushNull(); return; }
    // Stores the milliseconds straight from date and time, with no QDateTime built on this path.
    if (fits(Kind::DateTime)) {
        mInts.push_back(date.toJulianDay() * MsPerDay + time.msecsSinceStartOfDay());
        ++mSize;
        return;
    }
    pushDateTime(QDateTime(date, time));
}

bool RecordColumn::appendChars(const char16_t* s, int len)
{
    // The buffer's form is set by the first text appended. Afterwards, texts in the other encoding
    // are converted to it, so each slice can be read back in one form.
    if (mTextForm == TextForm::Utf8) {
        const QByteArray u = QStringView(s, len).toUtf8();
        return appendUnits(mBytes, u.constData(), int(u.size()));
    }
    mTextForm = TextForm::Utf16;
    return appendUnits(mChars, s, len);
}

bool RecordColumn::appendUtf8(const char* s, int len)
{
    if (mTextForm == TextForm::Utf16) {
        const QString u = QString::fromUtf8(s, len);
        return appendUnits(mChars, reinterpret_cast<const char16_t*>(u.utf16()), int(u.size()));
    }
    mTextForm = TextForm::Utf8;
    return appendUnits(mBytes, s, len);
}

void RecordColumn::pushText(const char16_t* s, int len)
{
    if (mKind == Kind::Text || (mKind == Kind::Empty && fits(Kind::Text))) {
        if (appendChars(s, len)) {
            ++mSize;
            return;
        }
        // A failed append turns the column into Variants. fits below then returns false, and the
        // text is stored as a QString.
        toVariantKind();   // a text longer than a pool block
    }
    fits(Kind::Text);   // switches to Variant storage for a mixed column
    mVars.emplace_back(QString(reinterpret_cast<const QChar*>(s), len));
    ++mSize;
}

void RecordColumn::pushText(const QString& v)
{
    pushText(reinterpret_cast<const char16_t*>(v.utf16()), int(v.size()));
}

void RecordColumn::pushUtf8Slow(const char* s, int len)
{
    if (mKind == Kind::Text || (mKind == Kind::Empty && fits(Kind::Text))) {
        if (appendUtf8(s, len)) {
            ++mSize;
            return;
        }
    }
    // A non-text column, or a failed append, goes through the UTF-16 path, which handles the
    // Variant fallback.
    pushText(QString::fromUtf8(s, len));
}

void RecordColumn::push(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) { pushNull(); return; }
    const int t = v.typeId();
    // Integers of every width and bools go to the Int path.
    if (isIntegerType(t)) { pushInt(v.toLongLong()); return; }
    switch (t) {
    case QMetaType::Double: case QMetaType::Float: pushDouble(v.toDouble()); return;
    case QMetaType::QString: pushText(v.toString()); return;
    case QMetaType::QDate: pushDate(v.toDate()); return;
    case QMetaType::QDateTime: pushDateTime(v.toDateTime()); return;
    default: break;
    }
    // A Currency is stored as its double; amountAt rebuilds the decimal with Currency::fromDouble.
    if (v.metaType() == QMetaType::fromType<Currency>()) { pushDouble(v.value<Currency>().toDouble()); return; }
    fits(Kind::Variant);
    mVars.push_back(v);
    ++mSize;
}

void RecordColumn::squeeze()
{
    // Called once reading has finished, to hand back the spare capacity of every buffer.
    mNull.shrink_to_fit();
    mInts.squeeze();
    mDoubles.squeeze();
    mTextSlices.squeeze();
    mChars.squeeze();
    mBytes.squeeze();
    mVars.shrink_to_fit();
}

QString RecordColumn::textOf(size_t r) const
{
    const TextSlice slice = mTextSlices[r];
    // An empty text gives a non-null empty QString, which keeps it distinct from a null row's null
    // QString.
    if (slice.length == 0) return QStringLiteral("");
    if (mTextForm == TextForm::Utf8) return QString::fromUtf8(&mBytes[slice.pos], qsizetype(slice.length));
    return QString(reinterpret_cast<const QChar*>(&mChars[slice.pos]), int(slice.length));
}

QVariant RecordColumn::storedAt(int row) const
{
    const size_t r = size_t(row);
    switch (mKind) {
    case Kind::Int: return QVariant(mInts[r]);
    case Kind::Double: return QVariant(mDoubles[r]);
    case Kind::Date: return QVariant(QDate::fromJulianDay(mInts[r]));
    case Kind::DateTime: return QVariant(fromWallClockMs(mInts[r]));
    case Kind::Text:
        return QVariant(textOf(r));
    case Kind::Variant: return mVars[r];
    case Kind::Empty: break;
    }
    return QVariant();
}

QVariant RecordColumn::at(int row) const
{
    // storedAt ignores the null flags, so this check is what makes null rows read as invalid
    // QVariants.
    if (row < 0 || row >= size() || isNull(row)) return QVariant();
    return storedAt(row);
}

QString RecordColumn::textAt(int row) const
{
    if (row < 0 || row >= size() || isNull(row)) return QString();
    const size_t r = size_t(row);
    switch (mKind) {
    case Kind::Int: return QString::number(mInts[r]);
    case Kind::Double: return DoubleText(mDoubles[r]);
    case Kind::Text: return textOf(r);
    case Kind::Date: return isoDateText(mInts[r]);
    case Kind::DateTime: {
        const qint64 v = mInts[r];
        // Negative moments, before Julian day 0, go through QDateTime formatting instead of the
        // fixed layout.
        if (v < 0) return variantText(storedAt(row));
        return isoDateText(v / MsPerDay, int(v % MsPerDay));
    }
    default: return variantText(storedAt(row));
    }
}

void RecordColumn::set(int row, const QVariant& v)
{
    if (row < 0 || row >= size()) return;
    // Any change drops the running total, so sum() adds the rows again.
    mTotalKnown = false;
    const size_t r = size_t(row);
    if (!v.isValid() || v.isNull()) {
        // Only the flag changes; the stored placeholder stays.
        setNullFlag(r, true);
        return;
    }
    // A column that has held only nulls takes its kind from the first real value set.
    if (mKind == Kind::Empty) {
        // Every value so far is null: the new value decides the storage.
        Kind k = Kind::Variant;
        const int t = v.typeId();
        if (isIntegerType(t)) k = Kind::Int;
        else if (isNumberVariant(v)) k = Kind::Double;
        else if (t == QMetaType::QString) k = Kind::Text;
        else if (t == QMetaType::QDate) k = Kind::Date;
        else if (t == QMetaType::QDateTime) k = Kind::DateTime;
        fits(k);
    }
    bool ok = false;
    switch (mKind) {
    case Kind::Int: {
        const Currency c = Currency::fromVariant(v, &ok);
        // Whole amounts stay integers, so 5.0 stores 5. An amount such as 2.5 widens the whole
        // column to Double.
        if (ok && c.isWhole()) { mInts[r] = c.raw() / Currency::Scale; setNullFlag(r, false); return; }
        if (ok) { toDoubleKind(); mDoubles[r] = c.toDouble(); setNullFlag(r, false); return; }
        break;
    }
    case Kind::Double: {
        const Currency c = Currency::fromVariant(v, &ok);
        if (ok) {
            const int t = v.typeId();
            // A double keeps its own value. Other numbers take Currency's decimal.
            mDoubles[r] = (t == QMetaType::Double || t == QMetaType::Float) ? v.toDouble() : c.toDouble();
            setNullFlag(r, false);
            return;
        }
        break;
    }
    case Kind::Text: {
        const QString s = variantText(v);
        size_t pos = 0;
        // The new text is appended to the buffer and the slice is pointed at it. A text that would
        // lie beyond kMaxTextPos falls through to Variant storage.
        if (mTextForm == TextForm::Utf8) {
            const QByteArray u = s.toUtf8();
            if (u.isEmpty() || (mBytes.append(u.constData(), size_t(u.size()), &pos) && pos + size_t(u.size()) <= kMaxTextPos)) {
                mTextSlices[r] = TextSlice{quint32(pos), quint32(u.size())};
                setNullFlag(r, false);
                return;
            }
            break;
        }
        if (!s.isEmpty()) mTextForm = TextForm::Utf16;
        if (s.isEmpty() || (mChars.append(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()), &pos) &&
                            pos + size_t(s.size()) <= kMaxTextPos)) {
            mTextSlices[r] = TextSlice{quint32(pos), quint32(s.size())};
            setNullFlag(r, false);
            return;
        }
        break;
    }
    case Kind::Date:
        // A Date column also accepts a QDateTime and keeps its date part.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (d.isValid()) { mInts[r] = d.toJulianDay(); setNullFlag(r, false); return; }
        }
        break;
    case Kind::DateTime:
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime d = v.toDateTime();
            if (d.isValid()) { mInts[r] = wallClockMs(d); setNullFlag(r, false); return; }
        }
        break;
    default:
        break;
    }
    if (mKind != Kind::Variant) toVariantKind();
    mVars[r] = v;
    setNullFlag(r, false);
}

size_t RecordColumn::memoryBytes() const
{
    // Capacities are counted, with mNull as one bit per row. The heap data that QVariants point to
    // is not counted.
    return sizeof(*this) + mNull.capacity() / 8 + mInts.memoryBytes() + mDoubles.memoryBytes() +
           mTextSlices.memoryBytes() + mChars.memoryBytes() + mBytes.memoryBytes() +
           mVars.capacity() * sizeof(QVariant);
}

// ---------------------------------------------------------------------------------------------------
// RecordTable

QStringList RecordTable::fieldNames() const
{
    QStringList names;
    names.reserve(columnCount());
    for (const RecordColumn& c : columns) names << c.name();
    return names;
}

int RecordTable::fieldIndex(const QString& name) const
{
    // The index is case-insensitive and built lazily. It is rebuilt whenever the column count
    // differs from the last build, which covers columns added since.
    if (mIndexed != columnCount()) {
        mIndex.clear();
        for (int i = 0; i < columnCount(); ++i) {
            const QString key = columns[size_t(i)].name().toLower();
            if (!mIndex.contains(key)) mIndex.insert(key, i);   // the first of equal names wins
        }
        mIndexed = columnCount();
    }
    return mIndex.value(name.toLower(), -1);
}

void RecordTable::addColumn(const QString& name)
{
    columns.emplace_back(name);
}

size_t RecordTable::memoryBytes() const
{
    size_t total = sizeof(*this);
    for (const RecordColumn& c : columns) total += c.memoryBytes() + size_t(c.name().capacity()) * 2;
    return total;
}

void RecordTable::squeeze()
{
    for (RecordColumn& c : columns) c.squeeze();
}

// Returns the one table named after the first top-level FROM. The result is empty for a join, a
// comma list, a subquery in that place, an unclosed bracket or quote name, or a text without FROM.
// For example, "SELECT a FROM [Customer] c WHERE x='FROM y'" gives "Customer".
QString RecordTable::baseTableOf(const QString& queryText)
{
    // Splits the text into words, skipping quoted texts, and looks at the clause after the first FROM.
    const QString& s = queryText;
    const int n = int(s.size());
    QStringList words;
    int i = 0;
    auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
    };
    int depth = 0;
    bool afterFrom = false;
    QString table;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            for (++i; i < n; ++i) {
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote inside a quoted text is part of the text and does not end
                    // it.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) ++i;
                    else break;
                }
            }
            ++i;
            continue;
        }
        // Words inside parentheses are skipped below, so a FROM in a subquery of the select list
        // does not count. A parenthesis where the table is expected means a derived table.
        if (c == QLatin1Char('(')) { ++depth; if (afterFrom && table.isEmpty()) return QString(); ++i; continue; }
        if (c == QLatin1Char(')')) { --depth; ++i; continue; }
        if (c == QLatin1Char(',') && afterFrom && depth == 0) return QString();
        if (c == QLatin1Char('[') || c == QLatin1Char('"') || isWordChar(c)) {
            QString word;
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int end = s.indexOf(close, i + 1);
                if (end < 0) return QString();
                word = s.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const int start = i;
                while (i < n && isWordChar(s[i])) ++i;
                word = s.mid(start, i - start);
            }
            if (depth != 0) continue;
            const QString upper = word.toUpper();
            if (!afterFrom) {
                if (upper == QLatin1String("FROM")) afterFrom = true;
                continue;
            }
            // The first word after FROM is the table. Later words such as an alias are skipped
            // until a clause keyword ends the search.
            if (table.isEmpty()) { table = word; continue; }
            if (upper == QLatin1String("JOIN")) return QString();
            if (upper == QLatin1String("WHERE") || upper == QLatin1String("GROUP") || upper == QLatin1String("ORDER") ||
                upper == QLatin1String("HAVING") || upper == QLatin1String("UNION") || upper == QLatin1String("LIMIT"))
                return table;
            continue;
        }
        ++i;
    }
    return table;
}

// ---------------------------------------------------------------------------------------------------
// RecordSet

RecordSet::RecordSet(std::shared_ptr<RecordTable> table) : mTable(table ? std::move(table) : std::make_shared<RecordTable>())
{
    // A null table becomes an empty table, so mTable is never null.
    rebuildView(nullptr);
}

void RecordSet::rebuildView(const std::function<bool(int)>& keep)
{
    const int n = mTable->rowCount();
    // Swapping with a fresh vector gives back its capacity, not just its size.
    decltype(mView)().swap(mView);
    // An unfiltered view keeps mView empty, and mUnfiltered rows map one to one onto storage rows.
    // A filtered view lists its kept storage rows in ascending order.
    mUnfiltered = keep ? 0 : n;
    if (keep) {
        for (int r = 0; r < n; ++r)
            if (keep(r)) mView.push_back(r);
    }
    // A new view starts at its first row and drops pending edits.
    mPos = 0;
    mPending.clear();
}

void RecordSet::MoveFirst() { mPos = 0; mPending.clear(); }
void RecordSet::MoveLast() { mPos = RecordCount() - 1; if (mPos < 0) mPos = 0; mPending.clear(); }
// Every move drops pending edits. MoveNext stops at RecordCount (EOF), and MovePrevious can reach
// -1 (BOF).
void RecordSet::MoveNext() { if (mPos < RecordCount()) ++mPos; mPending.clear(); }
void RecordSet::MovePrevious() { if (mPos >= 0) --mPos; mPending.clear(); }

bool RecordSet::setAbsolutePosition(int pos)
{
    if (pos < 0 || pos >= RecordCount()) return false;
    mPos = pos;
    mPending.clear();
    return true;
}

int RecordSet::fieldCount() const { return mTable->columnCount(); }
QStringList RecordSet::fieldNames() const { return mTable->fieldNames(); }
int RecordSet::fieldIndex(const QString& name) const { return mTable->fieldIndex(name); }

QString RecordSet::fieldName(int col) const
{
    if (col < 0 || col >= fieldCount()) return QString();
    return mTable->columns[size_t(col)].name();
}

QVariant RecordSet::value(int col) const
{
    if (isBOF() || isEOF() || col < 0 || col >= fieldCount()) return QVariant();
    auto it = mPending.constFind(col);
    // A pending edit is read in place of the stored value until Update or a move.
    if (it != mPending.constEnd()) return it.value();
    return mTable->columns[size_t(col)].at(storageRow());
}

QVariant RecordSet::value(const QString& field) const { return value(fieldIndex(field)); }

QString RecordSet::text(const QString& field) const
{
    const int col = fieldIndex(field);
    if (isBOF() || isEOF() || col < 0) return QString();
    if (mPending.contains(col)) return variantText(mPending.value(col));
    return mTable->columns[size_t(col)].textAt(storageRow());
}

qint64 RecordSet::toInt(const QString& field) const
{
    bool ok = false;
    const Currency c = Currency::fromVariant(value(field), &ok);
    // Half-even rounding: 2.5 gives 2 and 3.5 gives 4. A value that is not a number gives 0.
    return ok ? c.roundHalfEven() : 0;
}

Currency RecordColumn::amountAt(int row) const
{
    // A null cell counts as zero.
    if (isNull(row)) return Currency();
    switch (kind()) {
    case Kind::Int: return Currency::fromInt(intAt(row));
    case Kind::Double: return Currency::fromDouble(doubleAt(row));
    default: return Currency::fromVariant(at(row));
    }
}

Currency RecordSet::amount(const QString& field) const
{
    // Goes through value(), so a pending edit counts.
    return Currency::fromVariant(value(field));
}

bool RecordSet::isNull(const QString& field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

QVariant RecordSet::valueAt(int viewRow, int col) const
{
    if (viewRow < 0 || viewRow >= RecordCount() || col < 0 || col >= fieldCount()) return QVariant();
    // View rows are mapped to storage rows. Pending edits are not seen here.
    return mTable->columns[size_t(col)].at(rowOf(viewRow));
}

QString RecordSet::textAt(int viewRow, int col) const
{
    if (viewRow < 0 || viewRow >= RecordCount() || col < 0 || col >= fieldCount()) return QString();
    return mTable->columns[size_t(col)].textAt(rowOf(viewRow));
}

Currency RecordSet::amountAt(int viewRow, int col) const
{
    if (viewRow < 0 || viewRow >= RecordCount() || col < 0 || col >= fieldCount()) return Currency();
    return mTable->columns[size_t(col)].amountAt(rowOf(viewRow));
}

Currency RecordSet::sum(int col) const
{
    Currency total;
    if (col < 0 || col >= fieldCount()) return total;
    const RecordColumn& c = mTable->columns[size_t(col)];
    const int n = RecordCount();
    // For example, a filter keeping 3 of 10 rows makes n differ from the column size, so the rows
    // are added one by one. The running total is also skipped once set() has changed a value.
    if (n == c.size() && c.total(&total)) return total;   // every row: summed while they were read
    for (int r = 0; r < n; ++r) total += c.amountAt(rowOf(r));
    return total;
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    // A bookmark is a storage row, so it stays valid across filters, unlike a position.
    return (isBOF() || isEOF()) ? -1 : storageRow();
}

bool RecordSet::setBookmark(Bookmark b)
{
    const int pos = viewRowOf(b);
    if (pos < 0) return false;
    mPos = pos;
    mPending.clear();
    return true;
}

int RecordSet::viewRowOf(Bookmark b) const
{
    if (b < 0 || b >= mTable->rowCount()) return -1;
    // Rows appended after the view was built lie beyond mUnfiltered and are not in it.
    if (!mFiltered) return b < mUnfiltered ? b : -1;   // the view holds every row in order
    // mView is ascending, so a binary search finds the row. With mView {2, 5, 9}, bookmark 5 gives
    // position 1 and bookmark 6 gives -1.
    auto it = std::lower_bound(mView.begin(), mView.end(), b);
    return (it != mView.end() && *it == b) ? int(it - mView.begin()) : -1;
}

void RecordSet::setFilter(const QString& field, const QVariant& value)
{
    const int col = fieldIndex(field);
    mFiltered = true;
    // An unknown field gives an empty view.
    if (col < 0) { rebuildView([](int) { return false; }); return; }
    const RecordColumn& c = mTable->columns[size_t(col)];
    const bool numeric = isNumberVariant(value) &&
                         (c.kind() == RecordColumn::Kind::Int || c.kind() == RecordColumn::Kind::Double);
    if (!value.isValid() || value.isNull()) {
        rebuildView([&c](int r) { return c.isNull(r); });
    } else if (numeric) {
        // Numbers compare as Currency. A filter of 1.5 matches 1.5 in a Double column but no row
        // of an Int column.
        const Currency want = Currency::fromVariant(value);
        const bool isInt = c.kind() == RecordColumn::Kind::Int;
        rebuildView([&](int r) {
            if (c.isNull(r)) return false;
            return isInt ? Currency::fromInt(c.intAt(r)) == want : Currency::fromDouble(c.doubleAt(r)) == want;
        });
    } else {
        // Any other value compares as text. A QDate value matches a Date column through their
        // shared "yyyy-MM-dd" form.
        const QString want = variantText(value);
        rebuildView([&](int r) { return !c.isNull(r) && c.textAt(r) == want; });
    }
}

void RecordSet::setFilter(const std::function<bool(const RecordTable&, int row)>& keep)
{
    mFiltered = true;
    const RecordTable& t = *mTable;
    // The predicate gets the shared table and each storage row. rebuildView runs it at once, so
    // the captured references are still valid.
    rebuildView([&](int r) { return keep(t, r); });
}

void RecordSet::clearFilter()
{
    mFiltered = false;
    rebuildView(nullptr);
}

RecordSetPtr RecordSet::Clone() const
{
    // The new cursor shares the rows but starts unfiltered at position 0, without this set's
    // filter or pending edits.
    return std::make_shared<RecordSet>(mTable);
}

void RecordSet::setValue(const QString& field, const QVariant& value)
{
    const int col = fieldIndex(field);
    // Ignored without a current row or for an unknown field.
    if (col < 0 || isBOF() || isEOF()) return;
    mPending.insert(col, value);
}

void RecordSet::CancelUpdate()
{
    mPending.clear();
}

bool RecordSet::Update(const QString& howToCheck)
{
    // Nothing pending means no statement is run.
    if (mPending.isEmpty()) return true;
    if (isBOF() || isEOF()) {
        ShowDbError(true, QStringLiteral("没有当前记录。"));
        return false;
    }
    if (mTable->baseTable.isEmpty()) {
        ShowDbError(true, QStringLiteral("该查询的结果不能更新。"));
        return false;
    }
    const int row = storageRow();
    Sql sql(QStringLiteral("UPDATE ") + mTable->baseTable + QStringLiteral(" SET "));
    QList<int> cols = mPending.keys();
    // Sorting keeps the SET list in column order. For pending Price in (ID, Name, Price) the
    // statement is "UPDATE T SET Price=? WHERE ID=? AND Name=? AND Price=?".
    std::sort(cols.begin(), cols.end());
    for (int k = 0; k < cols.size(); ++k) {
        if (k > 0) sql += ", ";
        sql += fieldName(cols[k]) + QStringLiteral("=");
        sql.bind(mPending.value(cols[k]));
    }
    // Optimistic locking: the row is the one that still holds every value as it was read, so a row that
    // another workstation has changed (or deleted) since is not overwritten.
    for (int c = 0; c < fieldCount(); ++c) {
        // The guard uses the values as read from the columns, not the pending ones.
        sql += c == 0 ? " WHERE " : " AND ";
        const RecordColumn& col = mTable->columns[size_t(c)];
        if (col.isNull(row)) {
            sql += col.name() + QStringLiteral(" IS NULL");
            continue;
        }
        sql += col.name() + QStringLiteral("=");
        QVariant read = col.at(row);
        // Amounts come back as binary fractions; compared as the exact decimal the column holds.
        if (col.kind() == RecordColumn::Kind::Double) {
            bool ok = false;
            const Currency exact = Currency::fromVariant(read, &ok);
            if (ok) read = exact.toVariant();
        }
        sql.bind(read);
    }
    Connection* connection = mTable->connection;
    const bool stored = WriteOnce(
        [&] {
            qint64 changed = 0;
            if (!ExecuteSQLOn(connection, sql, howToCheck, &changed)) return false;
            // No row changed means no row still held every read value.
            if (changed > 0) return true;
            ShowDbError(true, QStringLiteral("要更新的行已不存在或已被其他用户修改。"), connection);
            return false;
        },
        howToCheck, connection);
    if (!stored) return false;
    // The columns take the new values, so later reads, and the guard of a later Update, match what
    // was written.
    for (int c : cols) mTable->columns[size_t(c)].set(row, mPending.value(c));
    mPending.clear();
    return true;
}
