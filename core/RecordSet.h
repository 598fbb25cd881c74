#pragma once
// In-memory result of a query (client-side cursor): field names looked up without regard to letter case,
// the rows in compact column storage, an exact count, a current position with BOF/EOF, bookmarks,
// a filter and clones that share the rows. Writing a field and calling Update() becomes an
// "UPDATE <table> SET <field>=? ... WHERE <every field read>=<its value as read>" on the connection the set
// came from: a row that another workstation has changed since it was read is not overwritten.
#include "Currency.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class RecordTable;   // the rows, shared by a set and its clones (RecordStorage.h)

class RecordSet;
using RecordSetPtr = std::shared_ptr<RecordSet>;

class RecordSet {
public:
    using Bookmark = int;   // a row of the shared table; stays valid across filters and clones

    explicit RecordSet(std::shared_ptr<RecordTable> table);

    // Count and position over the visible rows (all rows, or those the filter keeps).
    int RecordCount() const { return mFiltered ? int(mView.size()) : mUnfiltered; }
    bool isBOF() const { return mPos < 0 || RecordCount() == 0; }
    bool isEOF() const { return mPos >= RecordCount(); }
    bool isEmpty() const { return RecordCount() == 0; }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool setAbsolutePosition(int pos);   // 0-based; false when out of range

    // Fields.
    int fieldCount() const;
    QString fieldName(int col) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const;   // -1 when absent; without regard to letter case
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
    QString textAt(int viewRow, int col) const;   // display text: "" for null, dates as yyyy-MM-dd
    Currency amountAt(int viewRow, int col) const;   // 0 for null
    // The exact sum of a column's values over the visible rows, as amounts (nulls and texts that are no number
    // count 0).
    Currency sum(int col) const;

    // Bookmarks.
    Bookmark bookmark() const;                 // -1 at BOF/EOF
    bool setBookmark(Bookmark b);              // false when the row is not visible
    int viewRowOf(Bookmark b) const;           // -1 when not visible

    // Filter: keeps the rows whose field equals the value (compared as text, or as numbers when both are).
    void setFilter(const QString& field, const QVariant& value);
    // Filter by predicate over the shared table's row index.
    void setFilter(const std::function<bool(const RecordTable&, int row)>& keep);
    void clearFilter();

    // A second cursor over the same rows (its own position and filter, starting at the first row).
    RecordSetPtr Clone() const;

    // Writing: set fields of the current row, then Update() runs one UPDATE through the connection the
    // set came from (a write of its own outside a transaction, with howToCheck: ExecuteSQL) and keeps the new
    // values when they are stored.
    void setValue(const QString& field, const QVariant& value);
    bool Update(const QString& howToCheck = QString());
    void CancelUpdate();

    const RecordTable& table() const { return *mTable; }

private:
    void rebuildView(const std::function<bool(int)>& keep);
    int storageRow() const { return rowOf(mPos); }
    int rowOf(int viewRow) const { return mFiltered ? mView[size_t(viewRow)] : viewRow; }

    std::shared_ptr<RecordTable> mTable;
    std::vector<int> mView;   // visible rows of a filtered set, as indexes into the table
    int mUnfiltered = 0;      // without a filter: the table's first rows, as many as it had when the view was made
    int mPos = 0;
    bool mFiltered = false;
    QHash<int, QVariant> mPending;   // column -> new value, until Update()
};
