#pragma once
// In-memory result of a query (client-side cursor): field names looked up without regard to letter case,
// the rows in compact column storage, an exact count, a current position with BOF/EOF, bookmarks,
// a filter and clones that share the rows. Writing a field and calling Update() becomes
// "UPDATE <table> SET <field>=? ... WHERE ID=?" on the connection the set came from.
#include "Currency.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Connection;

// One column of a result. The first non-null value fixes the storage kind; integers widen to doubles,
// any other mix falls back to QVariant storage.
class RecordColumn {
public:
    enum class Kind { Empty, Int, Double, Text, Date, DateTime, Variant };
    explicit RecordColumn(const QString& name = QString()) : mName(name) {}

    const QString& name() const { return mName; }
    Kind kind() const { return mKind; }
    int size() const { return int(mNull.size()); }

    void pushNull();
    void pushInt(qint64 v);
    void pushDouble(double v);
    void pushText(const QString& v);     // equal consecutive texts share one string
    void pushDate(const QDate& v);
    void pushDateTime(const QDateTime& v);
    void push(const QVariant& v);         // any of the above by the variant's type
    void pushUtf8(const char* s, int len); // text in UTF-8 (the engines' own buffers)
    void pushText(const char16_t* s, int len);
    void reserve(int n);
    void squeeze();                       // gives back unused capacity once the column is filled

    bool isNull(int row) const { return mNull[size_t(row)]; }
    QVariant at(int row) const;
    QString textAt(int row) const;        // display text: "" for null, dates as yyyy-MM-dd
    qint64 intAt(int row) const { return mInts[size_t(row)]; }      // Int, Date, DateTime kinds
    double doubleAt(int row) const { return mDoubles[size_t(row)]; } // Double kind
    void set(int row, const QVariant& v);
    size_t memoryBytes() const;

private:
    void toVariantKind();
    void toDoubleKind();
    bool fits(Kind k);
    void appendChars(const char16_t* s, int len);
    QVariant storedAt(int row) const;

    QString mName;
    Kind mKind = Kind::Empty;
    std::vector<bool> mNull;
    std::vector<qint64> mInts;      // Int; Date as Julian day; DateTime as wall-clock ms since Julian day 0
    std::vector<double> mDoubles;   // Double
    // Text: every value is a slice of one character pool (equal consecutive texts share a slice).
    std::vector<quint32> mTextPos;
    std::vector<quint32> mTextLen;
    std::vector<char16_t> mChars;
    std::vector<QVariant> mVars;    // Variant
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

class RecordSet;
using RecordSetPtr = std::shared_ptr<RecordSet>;

class RecordSet {
public:
    using Bookmark = int;   // a row of the shared table; stays valid across filters and clones

    explicit RecordSet(std::shared_ptr<RecordTable> table);

    // Count and position over the visible rows (all rows, or those the filter keeps).
    int RecordCount() const { return int(mView.size()); }
    bool isBOF() const { return mPos < 0 || RecordCount() == 0; }
    bool isEOF() const { return mPos >= RecordCount(); }
    bool isEmpty() const { return RecordCount() == 0; }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const { return (isBOF() || isEOF()) ? -1 : mPos; }   // 0-based
    bool setAbsolutePosition(int pos);                                           // false when out of range

    // Fields.
    int fieldCount() const { return mTable->columnCount(); }
    QString fieldName(int col) const;
    QStringList fieldNames() const { return mTable->fieldNames(); }
    int fieldIndex(const QString& name) const { return mTable->fieldIndex(name); }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Values of the current row (an invalid QVariant at BOF/EOF or for an unknown field).
    QVariant value(const QString& field) const;
    QVariant value(int col) const;
    QVariant operator[](const QString& field) const { return value(field); }
    QString text(const QString& field) const;            // "" for null
    qint64 toInt(const QString& field) const;             // 0 for null or non-numbers
    Currency amount(const QString& field) const;          // 0 for null
    bool isNull(const QString& field) const;

    // Values of a visible row, without moving.
    QVariant valueAt(int viewRow, int col) const;
    QString textAt(int viewRow, int col) const;   // display text, as RecordColumn::textAt
    int storageRowOf(int viewRow) const;          // the table row (= bookmark) of a visible row; -1 outside

    // Bookmarks.
    Bookmark bookmark() const;                 // -1 at BOF/EOF
    bool setBookmark(Bookmark b);              // false when the row is not visible
    int viewRowOf(Bookmark b) const;           // -1 when not visible

    // Filter: keeps the rows whose field equals the value (compared as text, or as numbers when both are).
    void setFilter(const QString& field, const QVariant& value);
    // Filter by predicate over the shared table's row index.
    void setFilter(const std::function<bool(const RecordTable&, int row)>& keep);
    void clearFilter();
    bool isFiltered() const { return mFiltered; }

    // A second cursor over the same rows (its own position and filter, starting at the first row).
    RecordSetPtr Clone() const;

    // Writing: set fields of the current row, then Update() runs one UPDATE through the connection the
    // set came from (ExecuteSQL's error box on failure) and keeps the new values when it succeeds.
    void setValue(const QString& field, const QVariant& value);
    bool Update();
    void CancelUpdate();

    const RecordTable& table() const { return *mTable; }
    std::shared_ptr<RecordTable> sharedTable() const { return mTable; }

private:
    void rebuildView(const std::function<bool(int)>& keep);
    int storageRow() const { return mView[size_t(mPos)]; }

    std::shared_ptr<RecordTable> mTable;
    std::vector<int> mView;   // visible rows, as indexes into the table
    int mPos = 0;
    bool mFiltered = false;
    QHash<int, QVariant> mPending;   // column -> new value, until Update()
};
