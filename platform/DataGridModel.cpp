// The model a grid's view shows (DataGridModel.h), and how a value is written as a cell's text.
#include "DataGridModel.h"
#include "CellTextSource.h"
#include "NumberText.h"
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPixmap>

namespace {

// Only the built-in integer and floating types count as figures; a bool, a text or a date does
// not, so those never reach the number branch of formatValue.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// An invalid or null value gives an empty text. Dates and date-times without a format use the ISO
// order, and a bool shows as "1" or "0". A figure with a format goes through formatNumber. Without
// a format, an integer gives its plain digits and a double or float gives up to 15 significant
// digits. A text is passed on as it is unless a format is set and it reads as a number.
QString formatValue(const QVariant& v, const QString& fmt)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(fmt.isEmpty() ? QStringLiteral("yyyy-MM-dd") : fmt);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(fmt.isEmpty() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : fmt);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    if (isNumber(v)) {
        if (!fmt.isEmpty()) return formatNumber(v.toDouble(), fmt);
        // With 15 significant digits, 0.1 gives "0.1" and 1234.5 gives "1234.5", not the longer
        // digits of the binary value.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
    QString s = v.toString();
    if (!fmt.isEmpty()) {   // decimals that arrive as text (DECIMAL columns through some drivers)
        bool ok = false;
        double d = s.toDouble(&ok);
        if (ok) return formatNumber(d, fmt);
    }
    return s;
}

}  // namespace

DataGridModel::DataGridModel(QObject* parent) : QIdentityProxyModel(parent) {}

void DataGridModel::setSourceModel(QAbstractItemModel* src)
{
    // Every connection from the old source to this model goes: the proxy's own and the lambdas
    // below.
    if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
    // Set before the reset, so anything read once the reset is over asks the text source of the
    // new model.
    mTextSource = dynamic_cast<const CellTextSource*>(src);
    QIdentityProxyModel::setSourceModel(src);   // a reset: the columns are mapped again (resetInternalData)
    if (!src) return;
    // The proxy would pass these on under the source's column numbers; the grid's columns are its own.
    disconnect(src, &QAbstractItemModel::dataChanged, this, nullptr);
    disconnect(src, &QAbstractItemModel::headerDataChanged, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsAboutToBeInserted, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsInserted, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsAboutToBeRemoved, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsRemoved, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsAboutToBeMoved, this, nullptr);
    disconnect(src, &QAbstractItemModel::columnsMoved, this, nullptr);
    // Connected with this as context, so it ends with the proxy. A source that dies leaves no
    // pointer behind for data() or remap() to call through.
    connect(src, &QObject::destroyed, this, [this] {
        mTextSource = nullptr;
        setSourceModel(nullptr);
    });
    // Grid columns are matched to source columns by name, so any column change in the source is
    // handled as a whole reset. The reset reaches resetInternalData, which maps the columns again.
    auto whole = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(src, &QAbstractItemModel::columnsInserted, this, whole);
    connect(src, &QAbstractItemModel::columnsRemoved, this, whole);
    connect(src, &QAbstractItemModel::columnsMoved, this, whole);
    // Horizontal headings carry the field names, so the mapping may have moved: every cell and
    // heading is redrawn. Vertical heading changes are ignored.
    connect(src, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
        if (o == Qt::Horizontal) {
            remap();
            allChanged();
        }
    });
    // A changed value may change its row's style: the whole row is drawn again.
    connect(src, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        // Rows match the source one to one, so only the row range is kept and it is spread over
        // every grid column.
        if (columnCount() > 0) emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
    });
}

void DataGridModel::resetInternalData()
{
    // The base's state is cleared first; then the grid columns are matched against the new source.
    QIdentityProxyModel::resetInternalData();
    remap();
}

void DataGridModel::remap()
{
    mMap.assign(mColumns.size(), -1);
    const QAbstractItemModel* src = sourceModel();
    if (!src) return;
    QHash<QString, int> byName;
    // The source columns are walked from last to first, and insert overwrites an earlier entry.
    // When two columns share a name (letter case ignored), the lower-numbered one wins: "Name" at
    // 2 and "NAME" at 5 both give 2.
    for (int c = src->columnCount() - 1; c >= 0; --c) {
        QVariant f = src->headerData(c, Qt::Horizontal, CellTextSource::FieldNameRole);
        if (!f.isValid()) f = src->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        byName.insert(f.toString().toLower(), c);
    }
    for (size_t i = 0; i < mMap.size(); ++i) {
        const QString& field = mColumns[i].field;
        // A column with an empty field, or a field the source lacks, keeps -1 and shows nothing.
        if (!field.isEmpty()) mMap[i] = byName.value(field.toLower(), -1);
    }
}

void DataGridModel::allChanged()
{
    // Both guards are needed, because with zero rows or columns the corner indexes would be
    // invalid.
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

const GridColumn& DataGridModel::column(int col) const
{
    // An out-of-range column gets a default-constructed column rather than undefined access.
    static const GridColumn none;
    return col >= 0 && col < columnCount() ? mColumns[size_t(col)] : none;
}

void DataGridModel::appendColumns(const std::vector<GridColumn>& columns)
{
    if (columns.empty()) return;
    const int first = columnCount();
    // Qt requires the begin call before mColumns grows. mPictures is resized to the same length,
    // and the remap runs before endInsertColumns, so views that are told of the new columns
    // already see their mapping.
    beginInsertColumns({}, first, first + int(columns.size()) - 1);
    mColumns.insert(mColumns.end(), columns.begin(), columns.end());
    mPictures.resize(mColumns.size());
    remap();
    endInsertColumns();
}

void DataGridModel::removeAllColumns()
{
    const int count = columnCount();
    // Begin and end are paired only for a non-empty list, since an empty range is invalid there.
    // The remap still runs so that mMap empties.
    if (count > 0) beginRemoveColumns({}, 0, count - 1);
    mColumns.clear();
    mPictures.clear();
    remap();
    if (count > 0) endRemoveColumns();
}

void DataGridModel::setColumn(int col, const GridColumn& c)
{
    if (col < 0 || col >= columnCount()) return;
    // The field may have changed, so the mapping is redone, and every cell is redrawn, not only
    // this column.
    mColumns[size_t(col)] = c;
    remap();
    allChanged();
}

void DataGridModel::setColumnWidth(int col, int widthTwips)
{
    // Only the stored value changes: no signal is sent and the view's section is not resized here.
    if (col >= 0 && col < columnCount()) mColumns[size_t(col)].width = widthTwips;
}

void DataGridModel::setColumnVisible(int col, bool visible)
{
    if (col >= 0 && col < columnCount()) mColumns[size_t(col)].visible = visible;
}

void DataGridModel::setHeadingsWrap(bool wrap)
{
    // An unchanged setting returns early, so the headings are not redrawn for nothing.
    if (wrap == mHeadingsWrap) return;
    mHeadingsWrap = wrap;
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DataGridModel::setRowStyle(GridRowStyleFunc f)
{
    mRowStyle = std::move(f);
}

GridRowStyle DataGridModel::rowStyle(int row) const
{
    GridRowStyle st;
    // The callback fills a default style in place. With no callback, or a row outside the source,
    // the default style is returned.
    if (mRowStyle && row >= 0 && row < rowCount()) mRowStyle(row, st);
    return st;
}

QModelIndex DataGridModel::index(int row, int column, const QModelIndex& parent) const
{
    // A flat table bounded by the grid's own column count, not the source's.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    return createIndex(row, column);
}

QModelIndex DataGridModel::parent(const QModelIndex&) const { return {}; }

// The given index is ignored; the result is always an index of this model.
QModelIndex DataGridModel::sibling(int row, int column, const QModelIndex&) const { return index(row, column); }

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mColumns.size());
}

bool DataGridModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex DataGridModel::mapToSource(const QModelIndex& proxyIndex) const
{
    // A grid column that shows no source column (-1) maps to an invalid index.
    const int sc = proxyIndex.isValid() ? sourceColumn(proxyIndex.column()) : -1;
    return sc < 0 || !sourceModel() ? QModelIndex() : sourceModel()->index(proxyIndex.row(), sc);
}

// The first grid column that shows the source's column; none when no column shows it.
QModelIndex DataGridModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) return {};
    // A linear scan over the grid columns. When two grid columns show the same field, only the
    // first is returned: with mMap {3, 1, 3}, source column 3 gives grid column 0.
    for (size_t col = 0; col < mMap.size(); ++col)
        if (mMap[col] == sourceIndex.column()) return index(sourceIndex.row(), int(col));
    return {};
}

QVariant DataGridModel::sourceValue(int row, int col, int role) const
{
    const QAbstractItemModel* src = sourceModel();
    const int sc = sourceColumn(col);
    // Outside the source's rows, or for an unmapped column, the result is an invalid value.
    if (!src || sc < 0 || row < 0 || row >= src->rowCount()) return {};
    return src->data(src->index(row, sc), role);
}

bool DataGridModel::showsSourceText(const GridColumn& c) const
{
    // The source's own cell text is used only when the column has neither a displayText function
    // nor a number format.
    return !c.displayText && c.numberFormat.isEmpty() && mTextSource && sourceModel();
}

QString DataGridModel::text(int row, int col) const
{
    // No bounds check here; data() passes only valid indexes.
    const GridColumn& c = mColumns[size_t(col)];
    if (showsSourceText(c)) return mTextSource->cellText(row, sourceColumn(col));
    // The display function gets the raw edit value, while formatValue gets what sourceValue
    // returns under its default role.
    if (c.displayText) return c.displayText(sourceValue(row, col, Qt::EditRole));
    return formatValue(sourceValue(row, col), c.numberFormat);
}

QVariant DataGridModel::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid()) return {};
    const int row = idx.row(), col = idx.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, col);
    case Qt::EditRole:
        return sourceValue(row, col, Qt::EditRole);
    case Qt::TextAlignmentRole:
        // Vertical centring is always added to the column's horizontal alignment.
        return QVariant::fromValue(Qt::Alignment(mColumns[size_t(col)].alignment | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        // The cell colour wins over the row style; an invalid colour falls through to the row
        // style and then to the source's colour.
        if (const auto& cellColor = mColumns[size_t(col)].textColor) {
            const QColor c = cellColor(sourceValue(row, col, Qt::EditRole));
            if (c.isValid()) return c;
        }
        [[fallthrough]];
    case Qt::BackgroundRole: {
        const GridRowStyle st = rowStyle(row);
        const QColor& c = role == Qt::ForegroundRole ? st.foreground : st.background;
        if (c.isValid()) return c;
        return sourceValue(row, col, role);
    }
    case Qt::FontRole: {
        // Strike-out replaces any font the source gives.
        if (rowStyle(row).strikeOut) {   // the view's font, struck through
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return sourceValue(row, col, role);
    }
    default:
        return {};
    }
}

QMap<int, QVariant> DataGridModel::itemData(const QModelIndex& idx) const
{
    return QAbstractItemModel::itemData(idx);   // the cell as shown, not the source's
}

QVariant DataGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const GridColumn& c = mColumns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case Qt::DecorationRole: {
        const QPixmap& p = mPictures[size_t(section)];
        // A null pixmap becomes an invalid value, so the heading draws no picture.
        return p.isNull() ? QVariant() : QVariant(p);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(mHeadingsWrap ? Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap)
                                                 : Qt::Alignment(Qt::AlignCenter));
    case CellTextSource::FieldNameRole:
        return c.field;
    default:
        return {};
    }
}

bool DataGridModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role)
{
    // Only pictures on horizontal sections are stored; any other role or orientation is refused,
    // and only the one section is announced as changed.
    if (o != Qt::Horizontal || role != Qt::DecorationRole || section < 0 || section >= columnCount()) return false;
    mPictures[size_t(section)] = value.value<QPixmap>();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& idx) const
{
    // Cells can be selected, but they are never editable.
    return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
