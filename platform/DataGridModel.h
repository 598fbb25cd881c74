#pragma once
// The model a grid's view shows: its own columns over the bound model, formatted and styled, as a
// column-rearranging proxy keeps the columns it shows. Rows are the bound model's own; the proxy carries its row
// changes, resets and layout changes. A column shows the source column whose field name matches it, so a change
// of the source's columns or headings maps them again.
#include <QColor>
#include <QIdentityProxyModel>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class CellTextSource;

// A column of a grid.
struct GridColumn {
    QString field;
    QString caption;
    int width = 1440;                                   // twips
    Qt::Alignment alignment = Qt::AlignLeft;
    bool visible = true;
    QString numberFormat;   // "0", "0.00", "#,##0.00" for numbers; a QDate/QDateTime pattern for dates
    // When set, the text shown and printed for a cell, given the cell's value (numberFormat then unused).
    std::function<QString(const QVariant& value)> displayText;
    // When set, the colour of a cell's text given the cell's value; an invalid colour: the row's own.
    std::function<QColor(const QVariant& value)> textColor;
};

// How a row is drawn and printed.
struct GridRowStyle {
    QColor foreground;   // invalid: the grid's own
    QColor background;
    bool strikeOut = false;   // the row's text struck through, on screen and on paper
};
// Asked for each row as it is drawn or printed, with the row's number.
using GridRowStyleFunc = std::function<void(int row, GridRowStyle& style)>;

class DataGridModel : public QIdentityProxyModel {
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* src) override;

    // The columns shown. Appended in one step; all taken out; one replaced (mapped and drawn again); a column's
    // width and visibility kept (the view places the column).
    const GridColumn& column(int col) const;
    void appendColumns(const std::vector<GridColumn>& columns);
    void removeAllColumns();
    void setColumn(int col, const GridColumn& c);
    void setColumnWidth(int col, int widthTwips);
    void setColumnVisible(int col, bool visible);
    // Source column of each column (-1: none).
    int sourceColumn(int col) const { return col >= 0 && col < int(mMap.size()) ? mMap[size_t(col)] : -1; }

    // Headings wrap over several lines, or are cut short on one.
    void setHeadingsWrap(bool wrap);

    // Row styles, asked for each cell drawn.
    void setRowStyle(GridRowStyleFunc f);
    GridRowStyle rowStyle(int row) const;

    QVariant sourceValue(int row, int col, int role = Qt::DisplayRole) const;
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
    // A heading's picture (Qt::DecorationRole, a QPixmap; an invalid value or a null pixmap removes it).
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& idx) const override;

protected:
    void resetInternalData() override;

private:
    void remap();
    void allChanged();
    // Whether a column shows the source's text as it comes (no text function or number format of its own).
    bool showsSourceText(const GridColumn& c) const;

    std::vector<GridColumn> mColumns;
    std::vector<QPixmap> mPictures;   // per column heading
    std::vector<int> mMap;            // per column: the source column
    bool mHeadingsWrap = false;
    const CellTextSource* mTextSource = nullptr;   // the source itself, when it gives its texts directly
    GridRowStyleFunc mRowStyle;
};
