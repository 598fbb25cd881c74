#pragma once
// The model a grid's view shows: the grid's columns over the bound model, formatted and styled. Rows are the
// bound model's own; the proxy carries its row changes, resets and layout changes. A column shows the source
// column whose field name matches it, so a change of the source's columns or headings maps them again.
#include "DataGrid.h"
#include <QIdentityProxyModel>
#include <vector>

class CellTextSource;

class DataGridModel : public QIdentityProxyModel {
public:
    explicit DataGridModel(DataGrid* grid);

    void setSourceModel(QAbstractItemModel* src) override;

    // Source column of each grid column (-1: none), worked out again from the source's headings.
    void remap();
    int sourceColumn(int col) const { return col >= 0 && col < int(mMap.size()) ? mMap[size_t(col)] : -1; }
    void allChanged();

    // The columns after the present ones, inserted in the view in one step; all of them taken out.
    void appendColumns(const std::vector<DataGrid::Column>& columns);
    void removeAllColumns(int count);

    void clearCache() const { mCacheRow = -1; }

    QVariant sourceValue(int row, int col, int role = Qt::DisplayRole) const;
    // A key for the text a cell shows (CellTextSource::cellKey), when its column shows the source's text.
    bool textKey(int row, int col, quint64* key) const;
    // The text a cell shows as UTF-8 bytes, when its column shows the source's text and the source has them
    // (CellTextSource::cellUtf8).
    bool textUtf8(int row, int col, char* scratch, const char** data, int* size) const;
    // The text a cell shows.
    QString text(int row, int col) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& idx, int role) const override;
    QMap<int, QVariant> itemData(const QModelIndex& idx) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& idx) const override;

protected:
    void resetInternalData() override;

private:
    // Whether a column shows the source's text as it comes (no text function or number format of its own).
    bool showsSourceText(const DataGrid::Column& c) const;
    const DataGrid::RowStyle& style(int row) const;

    DataGrid* mGrid;
    const CellTextSource* mTextSource = nullptr;   // the source itself, when it gives its texts directly
    std::vector<int> mMap;
    mutable int mCacheRow = -1;   // the row whose style is kept (asked once for all its cells)
    mutable DataGrid::RowStyle mCacheStyle;
};
