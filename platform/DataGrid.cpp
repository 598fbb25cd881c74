#include "DataGrid.h"
#include "CellTextSource.h"
#include "Fonts.h"
#include "TextWidths.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QCache>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <unordered_set>

namespace {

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

QString groupThousands(const QString& digits)
{
    int start = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString out = digits;
    for (int i = out.size() - 3; i > start; i -= 3)
        out.insert(i, QLatin1Char(','));
    return out;
}

// "0", "0.00", "#,##0.00", "0.##": decimals after the point ('0' always shown, '#' when not zero),
// a comma anywhere before it groups thousands.
QString formatNumber(double d, const QString& fmt)
{
    int point = fmt.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (point >= 0) {
        for (int i = point + 1; i < fmt.size(); ++i) {
            if (fmt[i] == QLatin1Char('0')) { ++minDec; ++maxDec; }
            else if (fmt[i] == QLatin1Char('#')) ++maxDec;
        }
    }
    QString s = QString::number(d, 'f', maxDec);
    if (maxDec > minDec) {
        int keep = s.size() - (maxDec - minDec);
        while (s.size() > keep && s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    bool group = fmt.left(point < 0 ? fmt.size() : point).contains(QLatin1Char(','));
    if (group) {
        int dot = s.indexOf(QLatin1Char('.'));
        s = groupThousands(s.left(dot < 0 ? s.size() : dot)) + (dot < 0 ? QString() : s.mid(dot));
    }
    return s;
}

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

// ---------------------------------------------------------------------------------------------------
// The model the view shows: the grid's columns over the bound model, formatted and styled.

class DataGridModel : public QAbstractTableModel {
public:
    explicit DataGridModel(DataGrid* grid) : QAbstractTableModel(grid), mGrid(grid) {}

    QAbstractItemModel* source() const { return mSource; }

    void setSource(QAbstractItemModel* src)
    {
        beginResetModel();
        if (mSource) disconnect(mSource, nullptr, this, nullptr);
        mSource = src;
        mTextSource = dynamic_cast<const CellTextSource*>(src);
        if (src) {
            connect(src, &QObject::destroyed, this, [this] { setSource(nullptr); });
            connect(src, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
            connect(src, &QAbstractItemModel::modelReset, this, [this] { remap(); endResetModel(); });
            connect(src, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this](const QModelIndex& p, int a, int b) { if (!p.isValid()) beginInsertRows({}, a, b); });
            connect(src, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex& p) { if (!p.isValid()) { clearCache(); endInsertRows(); } });
            connect(src, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex& p, int a, int b) { if (!p.isValid()) beginRemoveRows({}, a, b); });
            connect(src, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex& p) { if (!p.isValid()) { clearCache(); endRemoveRows(); } });
            auto whole = [this] { beginResetModel(); remap(); endResetModel(); };
            connect(src, &QAbstractItemModel::layoutChanged, this, whole);
            connect(src, &QAbstractItemModel::rowsMoved, this, whole);
            connect(src, &QAbstractItemModel::columnsInserted, this, whole);
            connect(src, &QAbstractItemModel::columnsRemoved, this, whole);
            connect(src, &QAbstractItemModel::columnsMoved, this, whole);
            connect(src, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
                if (o == Qt::Horizontal) { remap(); allChanged(); }
            });
            connect(src, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& tl, const QModelIndex& br) {
                        clearCache();
                        if (columnCount() > 0)
                            emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                    });
        }
        remap();
        endResetModel();
    }

    // Source column of each grid column (-1: none).
    void remap()
    {
        clearCache();
        mMap.assign(mGrid->mColumns.size(), -1);
        if (!mSource) return;
        const int n = mSource->columnCount();
        QHash<QString, int> byName;
        for (int c = n - 1; c >= 0; --c) {
            QVariant f = mSource->headerData(c, Qt::Horizontal, DataGrid::FieldNameRole);
            if (!f.isValid()) f = mSource->headerData(c, Qt::Horizontal, Qt::DisplayRole);
            byName.insert(f.toString().toLower(), c);
        }
        for (size_t i = 0; i < mMap.size(); ++i) {
            const QString& field = mGrid->mColumns[i].field;
            if (!field.isEmpty()) mMap[i] = byName.value(field.toLower(), -1);
        }
    }

    int sourceColumn(int col) const { return col >= 0 && col < int(mMap.size()) ? mMap[size_t(col)] : -1; }

    void allChanged()
    {
        clearCache();
        if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    // The columns after the present ones, inserted in the view in one step.
    void appendColumns(const std::vector<DataGrid::Column>& columns)
    {
        const int first = columnCount();
        beginInsertColumns({}, first, first + int(columns.size()) - 1);
        for (const DataGrid::Column& c : columns) {
            mGrid->mColumns.push_back(c);
            mGrid->mFooterTexts.emplace_back();
            mGrid->mPictures.emplace_back();
            mGrid->mValueWidths.emplace_back();
        }
        remap();
        endInsertColumns();
    }
    void removeAllColumns(int count)
    {
        if (count > 0) beginRemoveColumns({}, 0, count - 1);
        mGrid->mColumns.clear();
        mGrid->mFooterTexts.clear();
        mGrid->mPictures.clear();
        mGrid->mValueWidths.clear();
        remap();
        if (count > 0) endRemoveColumns();
    }

    void clearCache() const { mCacheRow = -1; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !mSource ? 0 : mSource->rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(mGrid->mColumns.size());
    }

    QVariant sourceValue(int row, int col, int role = Qt::DisplayRole) const
    {
        int sc = sourceColumn(col);
        if (!mSource || sc < 0 || row < 0 || row >= mSource->rowCount()) return {};
        return mSource->data(mSource->index(row, sc), role);
    }

    // Whether a column shows the source's text as it comes (no text function or number format of its own).
    bool showsSourceText(const DataGrid::Column& c) const
    {
        return !c.displayText && c.numberFormat.isEmpty() && mTextSource && mSource;
    }

    // A key for the text a cell shows (CellTextSource::cellKey), when its column shows the source's text.
    bool textKey(int row, int col, quint64* key) const
    {
        return showsSourceText(mGrid->mColumns[size_t(col)]) && mTextSource->cellKey(row, sourceColumn(col), key);
    }

    // The text a cell shows as UTF-8 bytes, when its column shows the source's text and the source has them
    // (CellTextSource::cellUtf8).
    bool textUtf8(int row, int col, char* scratch, const char** data, int* size) const
    {
        return showsSourceText(mGrid->mColumns[size_t(col)]) &&
               mTextSource->cellUtf8(row, sourceColumn(col), scratch, data, size);
    }

    // The text a cell shows.
    QString text(int row, int col) const
    {
        const DataGrid::Column& c = mGrid->mColumns[size_t(col)];
        if (showsSourceText(c)) return mTextSource->cellText(row, sourceColumn(col));
        if (c.displayText) return c.displayText(sourceValue(row, col, Qt::EditRole));
        return formatValue(sourceValue(row, col), c.numberFormat);
    }

    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (!idx.isValid()) return {};
        const int row = idx.row(), col = idx.column();
        switch (role) {
        case Qt::DisplayRole:
            return text(row, col);
        case Qt::EditRole:
            return sourceValue(row, col, Qt::EditRole);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(mGrid->mColumns[size_t(col)].alignment | Qt::AlignVCenter));
        case Qt::ForegroundRole:
            if (const auto& cellColor = mGrid->mColumns[size_t(col)].textColor) {
                const QColor c = cellColor(sourceValue(row, col, Qt::EditRole));
                if (c.isValid()) return c;
            }
            [[fallthrough]];
        case Qt::BackgroundRole: {
            const DataGrid::RowStyle& st = style(row);
            const QColor& c = role == Qt::ForegroundRole ? st.foreground : st.background;
            if (c.isValid()) return c;
            return sourceValue(row, col, role);
        }
        case Qt::FontRole: {
            if (style(row).strikeOut) {
                QFont f = mGrid->font();
                f.setStrikeOut(true);
                return f;
            }
            return sourceValue(row, col, role);
        }
        default:
            return {};
        }
    }

    const DataGrid::RowStyle& style(int row) const
    {
        if (row != mCacheRow) {
            mCacheStyle = mGrid->rowStyle(row);
            mCacheRow = row;
        }
        return mCacheStyle;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        switch (role) {
        case Qt::DisplayRole:
            return mGrid->mColumns[size_t(section)].caption;
        case Qt::DecorationRole: {
            const QPixmap& p = mGrid->mPictures[size_t(section)];
            return p.isNull() ? QVariant() : QVariant(p);
        }
        case Qt::TextAlignmentRole:
            // A heading wraps only where the grid has room for more than one line; else it is cut short.
            return QVariant::fromValue(mGrid->mHeadingLines > 1 ? Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap)
                                                                : Qt::Alignment(Qt::AlignCenter));
        case DataGrid::FieldNameRole:
            return mGrid->mColumns[size_t(section)].field;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& idx) const override
    {
        return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    DataGrid* mGrid;
    QPointer<QAbstractItemModel> mSource;
    const CellTextSource* mTextSource = nullptr;   // the source itself, when it gives its texts directly
    std::vector<int> mMap;
    mutable int mCacheRow = -1;
    mutable DataGrid::RowStyle mCacheStyle;
};

// ---------------------------------------------------------------------------------------------------
// Cells drawn as the style draws them, with the text laid out once: a cell whose text was shown before
// (the same rows after a refresh, a repaint, scrolling back) is drawn from the layout kept (one per text and
// font). Cells the style lays out in other ways (a text that does not fit and is cut short, the focus frame,
// a picture, several lines) go through the style as they are.
//
// A cell drawn a second time over a known plain colour (the row's own, the highlight, the list's base) is
// kept as a picture of its pixels, and later paints of the same cell put that picture down instead of
// blending the glyphs again. The picture is kept only once it has been found equal, pixel for pixel, to
// the cell just drawn on the screen's surface.

namespace {

// Everything that decides a kept cell's pixels.
struct CellKey {
    const QTextLayout* layout = nullptr;   // the text in its font, at the screen's resolution
    const QStyle* style = nullptr;
    QRgb under = 0;       // the plain colour under the cell
    QRgb brush = 0;       // the cell's own background (0: none)
    QRgb highlight = 0;
    QRgb pen = 0;
    int width = 0, height = 0;
    int boxX = 0, boxY = 0;   // the text's box within the cell
    qint64 shift = 0;         // 1/64 pixels
    uint state = 0;
    int hints = 0;
    int ratio = 1;            // device pixels per pixel
    int format = 0;
    bool operator==(const CellKey& o) const
    {
        return layout == o.layout && style == o.style && under == o.under && brush == o.brush &&
               highlight == o.highlight && pen == o.pen && width == o.width && height == o.height &&
               boxX == o.boxX && boxY == o.boxY && shift == o.shift && state == o.state && hints == o.hints &&
               ratio == o.ratio && format == o.format;
    }
};

size_t qHash(const CellKey& k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.layout), quintptr(k.style), k.under, k.brush, k.highlight, k.pen, k.width,
                      k.height, k.boxX, k.boxY, k.shift, k.state, k.hints, k.ratio, k.format);
}

// Pictures of cells, for every grid together, bounded by their bytes; and the cells drawn once (a picture
// is made on the second time: a list scrolled through once makes none).
struct CellPictures {
    static constexpr int kBytes = 12 * 1024 * 1024;
    static constexpr int kSeen = 20000;
    QCache<CellKey, QImage> pictures{kBytes};
    QHash<CellKey, bool> seen;   // false: found unlike the screen, not kept
    qint64 drawn = 0;            // cells put down from a picture

    void clear()
    {
        pictures.clear();
        seen.clear();
    }
};

CellPictures& cellPictures()
{
    static auto* kept = new CellPictures;   // never destroyed, as the layouts
    return *kept;
}

}  // namespace

class DataGridDelegate : public QStyledItemDelegate {
public:
    DataGridDelegate(const DataGridModel* model, QObject* parent) : QStyledItemDelegate(parent), mModel(model) {}

    // As the base class sets the option, for the roles the grid's model answers (it has no check boxes or
    // pictures), except that the palette of a coloured text is made once for its colour and shared by its
    // cells: setting the colour on each cell's own copy of the palette copied the whole palette, cell by
    // cell (nearly half of setting the option up in a list of coloured rows).
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        if (index.model() != mModel) {
            QStyledItemDelegate::initStyleOption(option, index);
            return;
        }
        option->index = index;
        QVariant value = index.data(Qt::FontRole);
        if (value.isValid() && !value.isNull()) {
            option->font = qvariant_cast<QFont>(value).resolve(option->font);
            option->fontMetrics = QFontMetrics(option->font);
        }
        value = index.data(Qt::TextAlignmentRole);
        if (value.isValid() && !value.isNull()) option->displayAlignment = value.value<Qt::Alignment>();
        value = index.data(Qt::ForegroundRole);
        if (value.canConvert<QBrush>()) option->palette = textPalette(option->palette, qvariant_cast<QBrush>(value));
        value = index.data(Qt::DisplayRole);
        if (value.isValid() && !value.isNull()) {
            option->features |= QStyleOptionViewItem::HasDisplay;
            option->text = displayText(value, option->locale);
        }
        option->backgroundBrush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
        option->styleObject = nullptr;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        if (!widget || !plain(opt)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyle* style = widget->style();
        if (opt.text.isEmpty()) {   // the cell's background alone
            p->save();
            p->setClipRect(opt.rect);
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
            p->restore();
            return;
        }
        const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(textMargin, 0, -textMargin, 0);
        const LaidText& laid = layout(opt.text, opt.font);
        const QTextLayout& textLayout = laid.layout;
        const QTextLine line = textLayout.lineAt(0);
        if (laid.natural > textRect.width()) {   // cut short with an ellipsis: the style does it
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
        const QColor pen = opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text);
        const qint64 end = laid.end;
        opt.text.clear();
        const QRect box = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                              QSize(textRect.width(), laid.height), textRect);
        // The text's place in its line, in the layout's 1/64 pixels as the line aligns it: by the advance of
        // its characters (the end of the last), which can be short of its natural width.
        const qint64 spare = qint64(textRect.width()) * 64 - end;
        qint64 shift = 0;
        if (opt.displayAlignment & Qt::AlignRight) shift = spare;
        else if (opt.displayAlignment & Qt::AlignHCenter) shift = spare / 2;
        const QPointF at(box.left() + shift / 64.0, box.top());

        auto draw = [&](QPainter* to, const QStyleOptionViewItem& o, QPointF textAt) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, to, widget);
            to->setPen(pen);
            line.draw(to, textAt);
        };
        CellKey key;
        const QImage* surface = keyOf(p, opt, cg, &textLayout, box, shift, pen, key);
        CellPictures& kept = cellPictures();
        if (surface) {
            if (const QImage* picture = kept.pictures.object(key)) {
                const bool clipped = p->hasClipping();   // the cell's own clip replaces it, as below
                if (clipped) {
                    p->save();
                    p->setClipRect(opt.rect);
                }
                p->drawImage(opt.rect.topLeft(), *picture);
                if (clipped) p->restore();
                ++kept.drawn;
                return;
            }
        }
        p->save();
        p->setClipRect(opt.rect);
        draw(p, opt, at);
        p->restore();
        if (!surface) return;
        auto seen = kept.seen.find(key);
        if (seen == kept.seen.end()) {
            if (kept.seen.size() >= CellPictures::kSeen) kept.seen.clear();
            kept.seen.insert(key, true);
            return;
        }
        if (!seen.value()) return;
        kept.seen.erase(seen);
        // The second time: the cell drawn again into a picture, kept when it equals what was just drawn.
        QImage picture(opt.rect.size() * key.ratio, surface->format());
        picture.setDevicePixelRatio(key.ratio);
        picture.fill(QColor::fromRgba(key.under));
        {
            QPainter pp(&picture);
            pp.setRenderHints(p->renderHints());
            QStyleOptionViewItem o = opt;
            o.rect.moveTo(0, 0);
            draw(&pp, o, at - QPointF(opt.rect.topLeft()));
        }
        const QTransform& t = p->deviceTransform();
        const QRect onSurface(int(t.dx()) + opt.rect.left() * key.ratio, int(t.dy()) + opt.rect.top() * key.ratio,
                              picture.width(), picture.height());
        if (same(*surface, onSurface, picture, p->paintEngine()->systemClip())) {
            const qsizetype bytes = picture.sizeInBytes();
            kept.pictures.insert(key, new QImage(std::move(picture)), bytes);
        } else if (kept.seen.size() < CellPictures::kSeen) {
            kept.seen.insert(key, false);
        }
    }

private:
    // The palette with its text in the brush given, the same palette object for the same palette and brush.
    QPalette textPalette(const QPalette& palette, const QBrush& brush) const
    {
        for (const TextPalette& t : mTextPalettes)
            if (t.made && t.key == palette.cacheKey() && t.brush == brush) return t.palette;
        TextPalette t{true, palette.cacheKey(), brush, palette};
        t.palette.setBrush(QPalette::Text, brush);
        mTextPalettes[mNextTextPalette] = t;
        mNextTextPalette = (mNextTextPalette + 1) % mTextPalettes.size();
        return t.palette;
    }

    struct TextPalette {
        bool made = false;
        qint64 key = 0;   // the palette it was made from
        QBrush brush;
        QPalette palette;
    };
    const DataGridModel* mModel;
    mutable std::array<TextPalette, 4> mTextPalettes;   // a few colours of rows in turn
    mutable size_t mNextTextPalette = 0;

    // What the kept layouts draw: one line of text (or none), left to right, without picture, check box or
    // focus frame, the whole cell selected (as a table shows it), and no white space at the end (which the
    // alignment treats apart).
    static bool plain(const QStyleOptionViewItem& opt)
    {
        constexpr auto others = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                                QStyleOptionViewItem::HasDecoration;
        return !(opt.features & others) && opt.showDecorationSelected && opt.direction == Qt::LeftToRight &&
               !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
               !(opt.displayAlignment & Qt::AlignJustify) &&
               (opt.text.isEmpty() || (!opt.text.back().isSpace() && !opt.text.contains(QChar::LineSeparator) &&
                                       !opt.text.contains(QLatin1Char('\n'))));
    }

    // The key of a cell's picture, and the surface it is drawn on; none when the cell cannot be kept: a surface
    // other than a picture in memory, a painter turned, scaled other than by the device's whole pixel ratio,
    // placed between pixels, made transparent or blending otherwise, and a cell on no plain opaque colour
    // (rows of alternating colours, a patterned brush, a view that leaves its background unpainted).
    static const QImage* keyOf(QPainter* p, const QStyleOptionViewItem& opt, QPalette::ColorGroup cg,
                               const QTextLayout* textLayout, const QRect& box, qint64 shift, const QColor& pen,
                               CellKey& key)
    {
        QPaintEngine* engine = p->paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
            engine->paintDevice()->devType() != QInternal::Image)
            return nullptr;
        const auto* surface = static_cast<const QImage*>(engine->paintDevice());
        if (surface->depth() < 8 || surface->depth() % 8) return nullptr;
        const qreal ratio = p->device()->devicePixelRatio();
        const QTransform& t = p->deviceTransform();
        if (ratio < 1 || ratio != qreal(int(ratio)) || t.type() > QTransform::TxScale || t.m11() != ratio ||
            t.m22() != ratio || t.dx() != qreal(int(t.dx())) || t.dy() != qreal(int(t.dy())) || p->opacity() != 1 ||
            p->compositionMode() != QPainter::CompositionMode_SourceOver)
            return nullptr;
        const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        if (!view || view->alternatingRowColors()) return nullptr;
        QStyle* style = opt.widget->style();
        // Under the cell: the highlight a selected row is filled with, else the cell's own brush, else the
        // view's base.
        QBrush under;
        if ((opt.state & QStyle::State_Selected) &&
            style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, opt.widget))
            under = opt.palette.brush(cg, QPalette::Highlight);
        else if (opt.backgroundBrush.style() != Qt::NoBrush)
            under = opt.backgroundBrush;
        else if (view->viewport()->autoFillBackground())
            under = view->viewport()->palette().brush(view->viewport()->backgroundRole());
        auto opaque = [](const QBrush& b) { return b.style() == Qt::SolidPattern && b.color().alpha() == 255; };
        if (!opaque(under) || (opt.backgroundBrush.style() != Qt::NoBrush && !opaque(opt.backgroundBrush)))
            return nullptr;
        key.layout = textLayout;
        key.style = style;
        key.under = under.color().rgba();
        key.brush = opt.backgroundBrush.style() == Qt::NoBrush ? 0 : opt.backgroundBrush.color().rgba();
        key.highlight = opt.palette.color(cg, QPalette::Highlight).rgba();
        key.pen = pen.rgba();
        key.width = opt.rect.width();
        key.height = opt.rect.height();
        key.boxX = box.left() - opt.rect.left();
        key.boxY = box.top() - opt.rect.top();
        key.shift = shift;
        key.state = uint(opt.state);
        key.hints = int(p->renderHints());
        key.ratio = int(ratio);
        key.format = int(surface->format());
        return surface;
    }

    // Whether the picture equals the surface's pixels at the place given, all of which were drawn just now.
    static bool same(const QImage& surface, const QRect& place, const QImage& picture, const QRegion& drawn)
    {
        if (!surface.rect().contains(place) || (!drawn.isEmpty() && QRegion(place).subtracted(drawn) != QRegion()))
            return false;
        const int bytes = place.width() * surface.depth() / 8;
        const int left = place.left() * surface.depth() / 8;
        for (int y = 0; y < place.height(); ++y) {
            if (std::memcmp(surface.constScanLine(place.top() + y) + left, picture.constScanLine(y), size_t(bytes)))
                return false;
        }
        return true;
    }

    // A text laid out in one line from its left end, as the style lays it out, with the line's measures.
    struct LaidText {
        LaidText(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        qreal natural = 0;   // the line's natural width
        qint64 end = 0;      // the end of its last character, in 1/64 pixels
        int height = 0;
    };

    // The text laid out. The layouts are kept for every grid together, per font.
    static const LaidText& layout(const QString& text, const QFont& font)
    {
        using Layouts = QHash<QString, std::shared_ptr<LaidText>>;
        // Never destroyed: fonts and layouts outliving the application would be let go after their engines.
        static auto* kept = new QHash<QFont, Layouts>;
        static auto* lastFont = new QFont;
        static Layouts* last = nullptr;
        static int count = 0;
        static qreal dpi = 0;   // layouts follow the screen's resolution as well as the font
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && screen->logicalDotsPerInchY() != dpi) {
            kept->clear();
            cellPictures().clear();   // they name the layouts
            last = nullptr;
            count = 0;
            dpi = screen->logicalDotsPerInchY();
        }
        if (!last || font != *lastFont) {
            last = &(*kept)[font];
            *lastFont = font;
        }
        auto it = last->constFind(text);
        if (it != last->constEnd()) return **it;
        if (count >= kKept) {
            for (Layouts& l : *kept) l.clear();
            cellPictures().clear();
            count = 0;
        }
        auto l = std::make_shared<LaidText>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        l->layout.setTextOption(option);
        l->layout.beginLayout();
        l->layout.createLine().setPosition(QPointF(0, 0));
        l->layout.endLayout();   // the line takes the whole text
        const QTextLine line = l->layout.lineAt(0);
        l->natural = line.naturalTextWidth();
        l->end = qRound64(line.cursorToX(int(text.size())) * 64);
        l->height = int(line.height());
        last->insert(text, l);
        ++count;
        return *l;
    }

    static constexpr int kKept = 3000;   // layouts kept (a screen shows a few hundred cells)
};

// ---------------------------------------------------------------------------------------------------
// The application's style, except that the panel of a row that is neither selected nor alternate is not
// drawn: the table view asks for it under every cell it paints, and the styles that leave it empty (the
// common one's way) work out their colours on every call all the same.
class RowPanelStyle : public QProxyStyle {
public:
    static RowPanelStyle* shared()
    {
        static RowPanelStyle* style = [] {
            auto* s = new RowPanelStyle;
            s->setParent(QCoreApplication::instance());   // goes with the application
            const QString base = s->baseStyle()->name();
            s->mSkipsEmptyRows = base.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
                                 base.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
            return s;
        }();
        return style;
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* option, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_PanelItemViewRow && mSkipsEmptyRows) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && !(item->state & State_Selected) && !(item->features & QStyleOptionViewItem::Alternate)) return;
        }
        QProxyStyle::drawPrimitive(pe, option, p, w);
    }

private:
    bool mSkipsEmptyRows = false;
};

// The table: row styles are asked afresh on every paint; the space below the last row is ruled like
// empty rows. The grid lines are filled as one-pixel rectangles, the very pixels the table view's own
// lines cover: its lines are stroked pixel by pixel (about a quarter of painting a full window). The
// view keeps its grid (and so its cells' geometry) with a pen that draws nothing; a grid style set again
// (as a test does) draws the view's own lines instead of ours.
class DataGridView : public QTableView {
public:
    explicit DataGridView(QWidget* parent) : QTableView(parent)
    {
        setGridStyle(Qt::NoPen);
        setStyle(RowPanelStyle::shared());
    }
    DataGridModel* gridModel = nullptr;
    bool emptyRows = true;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (gridModel) gridModel->clearCache();
        QTableView::paintEvent(e);
        const bool ownLines = showGrid() && gridStyle() == Qt::NoPen;
        if (!ownLines && !emptyRows) return;

        QHeaderView* vh = verticalHeader();
        QHeaderView* hh = horizontalHeader();
        QPainter p(viewport());
        // The colour the table rules its rows with (asked without an option, the style answers white).
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor gc = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        auto rule = [&](int x1, int y1, int x2, int y2) { p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), gc); };
        if (ownLines) drawGrid(e->region(), rule);
        if (!emptyRows) return;
        const int rh = vh->defaultSectionSize();
        if (rh <= 0) return;
        const int rows = model() ? model()->rowCount() : 0;
        int y = rows > 0 ? vh->sectionViewportPosition(rows - 1) + vh->sectionSize(rows - 1) : 0;
        const int h = viewport()->height();
        if (y >= h) return;
        int right = 0;
        for (int v = 0; v < hh->count(); ++v) {
            int li = hh->logicalIndex(v);
            if (hh->isSectionHidden(li)) continue;
            int x = hh->sectionViewportPosition(li) + hh->sectionSize(li) - 1;
            right = qMax(right, x);
            rule(x, y, x, h);
        }
        for (int yy = y + rh - 1; yy < h; yy += rh) rule(0, yy, right, yy);
    }

private:
    // The lines under each row and right of each column within the painted region, as the table view draws
    // them for a grid without spans, left to right.
    template <typename Rule>
    void drawGrid(const QRegion& region, Rule rule) const
    {
        const QHeaderView* vh = verticalHeader();
        const QHeaderView* hh = horizontalHeader();
        if (hh->count() == 0 || vh->count() == 0) return;
        const int lastX = hh->length() - hh->offset() - 1;
        const int lastY = vh->length() - vh->offset() - 1;
        for (QRect area : region) {
            area.setBottom(qMin(area.bottom(), lastY));
            area.setRight(qMin(area.right(), lastX));
            if (!area.isValid()) continue;
            int left = hh->visualIndexAt(area.left());
            int right = hh->visualIndexAt(area.right());
            if (left == -1) left = 0;
            if (right == -1) right = hh->count() - 1;
            int bottom = vh->visualIndexAt(area.bottom());
            if (bottom == -1) bottom = vh->count() - 1;
            const int top = vh->visualIndexAt(area.top());
            if (top == -1 || top > bottom) continue;
            while (bottom > top && vh->isSectionHidden(vh->logicalIndex(bottom))) --bottom;
            for (int v = top; v <= bottom; ++v) {
                const int row = vh->logicalIndex(v);
                if (vh->isSectionHidden(row)) continue;
                const int y = rowViewportPosition(row) + rowHeight(row) - 1;
                rule(area.left(), y, area.right(), y);
            }
            for (int v = left; v <= right; ++v) {
                const int col = hh->logicalIndex(v);
                if (hh->isSectionHidden(col)) continue;
                const int x = columnViewportPosition(col) + columnWidth(col) - 1;
                rule(x, area.top(), x, area.bottom());
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------------
// The footer row, drawn cell by cell under the columns as the heading places them.

class DataGridFooter : public QWidget {
public:
    DataGridFooter(DataGrid* grid, QTableView* view) : QWidget(grid), mGrid(grid), mView(view) {}

    int offset() const { return mView->viewport()->mapTo(mGrid, QPoint(0, 0)).x() - mapTo(mGrid, QPoint(0, 0)).x(); }

    QRect cellRect(int col) const
    {
        QHeaderView* hh = mView->horizontalHeader();
        if (!isVisible() || col < 0 || col >= hh->count() || hh->isSectionHidden(col)) return {};
        return QRect(offset() + hh->sectionViewportPosition(col), 0, hh->sectionSize(col), height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int left = offset();
        p.setClipRect(QRect(left, 0, mView->viewport()->width(), height()));
        QFont f = mGrid->font();
        f.setBold(true);
        p.setFont(f);
        QStyleOption option;
        option.initFrom(mView);
        const QRgb gc = QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, mView));
        for (int col = 0; col < mGrid->columnCount(); ++col) {
            QRect r = cellRect(col);
            if (r.isEmpty()) continue;
            p.fillRect(r, palette().color(QPalette::ToolTipBase));
            p.setPen(QColor::fromRgba(gc));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::ToolTipText));
            p.drawText(r.adjusted(3, 0, -3, 0), int(mGrid->column(col).alignment | Qt::AlignVCenter),
                       mGrid->footerText(col));
        }
    }

private:
    DataGrid* mGrid;
    QTableView* mView;
};

// ---------------------------------------------------------------------------------------------------

GridPrintSettings::GridPrintSettings()
    : PageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                 QPageLayout::Millimeter)
{
    PageHeaderFont = QFont(QStringLiteral("Noto Sans CJK SC"), 16);
    PageHeaderFont.setBold(true);
    PageFooterFont = QFont(QStringLiteral("Noto Sans CJK SC"), 9);
}

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), PrintInfo(this)
{
    setObjectName(QStringLiteral("dbgMain"));

    mCaption = new QLabel(this);
    mCaption->setObjectName(QStringLiteral("lblCaption"));
    mCaption->setAlignment(Qt::AlignCenter);
    mCaption->setFrameStyle(QFrame::Panel | QFrame::Raised);
    mCaption->setAutoFillBackground(true);
    mCaption->setBackgroundRole(QPalette::Button);
    mCaption->setForegroundRole(QPalette::ButtonText);
    mCaption->hide();

    mView = new DataGridView(this);
    mView->setObjectName(QStringLiteral("tblRows"));
    mModel = new DataGridModel(this);
    mView->gridModel = mModel;
    mView->setModel(mModel);
    mView->setItemDelegate(new DataGridDelegate(mModel, mView));
    mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mView->setSelectionMode(QAbstractItemView::SingleSelection);
    mView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);   // ours sits under the footer
    mView->setWordWrap(false);
    mView->setSortingEnabled(false);
    mView->setTabKeyNavigation(false);
    QHeaderView* vh = mView->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);   // uniform rows: nothing measured per row
    vh->setMinimumSectionSize(1);
    QHeaderView* hh = mView->horizontalHeader();
    hh->setSectionsClickable(true);
    hh->setSectionsMovable(true);
    hh->setHighlightSections(false);
    hh->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    hh->setStretchLastSection(false);
    hh->setMinimumSectionSize(4);

    mFooter = new DataGridFooter(this, mView);
    mFooter->setObjectName(QStringLiteral("footer"));
    mFooter->hide();
    mHScroll = new QScrollBar(Qt::Horizontal, this);
    mHScroll->setObjectName(QStringLiteral("hscroll"));
    mHScroll->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(mCaption);
    lay->addWidget(mView, 1);
    lay->addWidget(mFooter);
    lay->addWidget(mHScroll);

    // List-grid style: 宋体 9 pt, rows of 260 twips, light green whole-row highlight.
    setGridFont(CjkFont(QStringLiteral("SimSun"), 9));
    setHighlightColors(QColor(198, 225, 176), palette().color(QPalette::ButtonText));

    connect(hh, &QHeaderView::sectionClicked, this, [this](int col) { emit HeadClick(col); });
    auto repaintFooter = [this] { mFooter->update(); };
    connect(hh, &QHeaderView::sectionResized, this, repaintFooter);
    connect(hh, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(hh, &QHeaderView::geometriesChanged, this, [this] { syncScrollBar(); mFooter->update(); });
    QScrollBar* inner = mView->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        if (mHScroll->value() != v) mHScroll->setValue(v);
        mFooter->update();
    });
    connect(mHScroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { onCurrentChanged(); });
    auto measure = [this](int first, int last) {
        measureValues(first, last);
        widenToValues();
    };
    connect(mModel, &QAbstractItemModel::rowsInserted, this,
            [measure](const QModelIndex&, int first, int last) { measure(first, last); });
    connect(mModel, &QAbstractItemModel::dataChanged, this,
            [measure](const QModelIndex& tl, const QModelIndex& br) { measure(tl.row(), br.row()); });
    connect(mModel, &QAbstractItemModel::modelReset, this, [this] {
        mValueWidths.assign(mColumns.size(), 0);
        measureValues(0, rowCount() - 1);
        widenToValues();
        mPos = -1;
        setPosition(rowCount() > 0 ? 0 : -1);
    });
    mView->viewport()->installEventFilter(this);
    mView->installEventFilter(this);
}

DataGrid::~DataGrid()
{
    // The view and footer read the column table while they go; they go first.
    delete mFooter;
    delete mView;
    delete mModel;
}

void DataGrid::setCaption(const QString& text)
{
    mCaption->setText(text);
    mCaption->setVisible(!text.isEmpty());
}

QString DataGrid::caption() const { return mCaption->text(); }

void DataGrid::setModel(QAbstractItemModel* model)
{
    mModel->setSource(model);   // the reset makes the first row current
    for (int c = 0; c < columnCount(); ++c) applyColumnGeometry(c);
}

QAbstractItemModel* DataGrid::model() const { return mModel->source(); }
QAbstractItemModel* DataGrid::displayModel() const { return mModel; }
int DataGrid::rowCount() const { return mModel->rowCount(); }

void DataGrid::clearColumns() { mModel->removeAllColumns(columnCount()); mFooter->update(); }

int DataGrid::addColumn(const Column& c)
{
    addColumns({c});
    return columnCount() - 1;
}

void DataGrid::addColumns(const std::vector<Column>& columns)
{
    if (columns.empty()) return;
    const int first = columnCount();
    mModel->appendColumns(columns);
    measureValues(0, rowCount() - 1, first);
    for (int col = first; col < columnCount(); ++col) applyColumnGeometry(col);
}

int DataGrid::addColumn(const QString& field, const QString& caption, int widthTwips, Qt::Alignment alignment)
{
    Column c;
    c.field = field;
    c.caption = caption;
    c.width = widthTwips;
    c.alignment = alignment;
    return addColumn(c);
}

int DataGrid::columnCount() const { return int(mColumns.size()); }

const DataGrid::Column& DataGrid::column(int col) const
{
    static const Column none;
    return col >= 0 && col < columnCount() ? mColumns[size_t(col)] : none;
}

void DataGrid::setColumn(int col, const Column& c)
{
    if (col < 0 || col >= columnCount()) return;
    mColumns[size_t(col)] = c;
    mModel->remap();
    mModel->allChanged();
    applyColumnGeometry(col);
}

void DataGrid::setColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= columnCount()) return;
    mColumns[size_t(col)].visible = visible;
    applyColumnGeometry(col);
}

void DataGrid::setColumnWidth(int col, int widthTwips)
{
    if (col < 0 || col >= columnCount()) return;
    mColumns[size_t(col)].width = widthTwips;
    applyColumnGeometry(col);
}

int DataGrid::columnWidthPixels(int col) const { return mView->columnWidth(col); }

qint64 DataGrid::cellsDrawnFromPictures() { return cellPictures().drawn; }

int DataGrid::twipsToPixels(int twips) const { return qRound(double(twips) * logicalDpiX() / 1440.0); }

// A width in twips was chosen for a font of other widths: it is the least a column gets. The column is widened
// so that its heading fits in the heading lines with room for the sort arrow; in a column of figures (not
// left-aligned), so that a figure such as a day's takings fits, in the bold type of the footer; and so that its
// footer text and the texts of the rows measured fit.
int DataGrid::columnPixels(int col) const
{
    const Column& c = mColumns[size_t(col)];
    QHeaderView* hh = mView->horizontalHeader();
    // Widths as QFontMetrics gives them, kept: a refresh widens every column again.
    if (!mHeadingWidths || mHeadingWidths->font() != hh->font()) mHeadingWidths = TextWidths::of(hh->font());
    if (!mBoldWidths || mBoldFor != font()) {
        QFont bold = font();
        bold.setBold(true);
        mBoldWidths = TextWidths::of(bold);
        mBoldFor = font();
    }
    const int margin = hh->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, hh);
    const QString& caption = c.caption;
    const int perLine = (int(caption.size()) + mHeadingLines - 1) / mHeadingLines;
    int text = 0;
    for (int i = 0; perLine > 0 && i < caption.size(); i += perLine)
        text = qMax(text, mHeadingWidths->width(caption.mid(i, perLine)));
    int w = qMax(twipsToPixels(c.width), text + 16 + 4 * margin + 4);   // 16: the arrow picture
    if (!(c.alignment & Qt::AlignLeft)) w = qMax(w, mBoldWidths->width(QStringLiteral("123456.75")) + 8);
    const QString& footer = mFooterTexts[size_t(col)];
    if (!footer.isEmpty()) w = qMax(w, mBoldWidths->width(footer) + 8);
    if (size_t(col) < mValueWidths.size()) w = qMax(w, mValueWidths[size_t(col)]);
    return w;
}

void DataGrid::applyColumnGeometry(int col)
{
    const Column& c = mColumns[size_t(col)];
    mView->setColumnWidth(col, columnPixels(col));
    mView->setColumnHidden(col, !c.visible);
    mFooter->update();
}

void DataGrid::widenToValues()
{
    for (int col = 0; col < columnCount(); ++col) {
        const int want = columnPixels(col);
        if (mView->columnWidth(col) < want) mView->setColumnWidth(col, want);
    }
    mFooter->update();
}

void DataGrid::measureValues(int first, int last, int fromColumn)
{
    mValueWidths.resize(mColumns.size());
    first = qMax(0, first);
    last = qMin(last, rowCount() - 1);
    if (first > last || mColumns.empty()) return;
    // A long list is measured on a sample: its first and last rows (the newest and largest numbers stand
    // at one end or the other) and rows spread evenly between, never on every one of a million rows. The rows
    // between are taken in short runs: neighbouring rows lie together in memory, rows far apart each cost a
    // fetch from it.
    constexpr int kEach = 200, kRun = 10;
    std::vector<int> rows;
    if (last - first + 1 <= 3 * kEach) {
        for (int r = first; r <= last; ++r) rows.push_back(r);
    } else {
        for (int r = first; r < first + kEach; ++r) rows.push_back(r);
        constexpr int runs = kEach / kRun;
        const double step = double(last - first + 1 - 2 * kEach - kRun) / (runs + 1);
        for (int i = 1; i <= runs; ++i) {
            const int start = first + kEach + int(i * step);
            for (int r = start; r < start + kRun; ++r) rows.push_back(r);
        }
        for (int r = last - kEach + 1; r <= last; ++r) rows.push_back(r);
    }
    // Room the view leaves around a cell's text, and the grid line.
    const int pad = 2 * (mView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mView) + 1) + 3;
    if (!mTextWidths || mTextWidths->font() != font()) mTextWidths = TextWidths::of(font());
    std::vector<QString> texts;
    texts.reserve(rows.size());
    // Cells the source gives as UTF-8 are measured so, without a string made of each; a number is written into
    // its row's own scratch.
    std::vector<QByteArrayView> bytes;
    bytes.reserve(rows.size());
    constexpr int kScratch = CellTextSource::kCellUtf8Scratch;
    std::vector<char> scratch(rows.size() * kScratch);
    std::unordered_set<quint64> keys;
    keys.reserve(rows.size());
    constexpr int kGiveUp = 64;
    for (int col = qMax(0, fromColumn); col < columnCount(); ++col) {
        if (!mColumns[size_t(col)].visible) continue;
        texts.clear();
        bytes.clear();
        // A value met before (an amount, a day, a shared text) is not made into a text again. A column whose
        // values keep differing (numbers, names) stops being checked.
        keys.clear();
        int unseen = 0;   // new values in a row
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            quint64 key;
            if (unseen < kGiveUp && mModel->textKey(r, col, &key)) {
                if (!keys.insert(key).second) {
                    unseen = 0;
                    continue;
                }
                ++unseen;
            }
            const char* data = nullptr;
            int size = 0;
            if (mModel->textUtf8(r, col, scratch.data() + i * kScratch, &data, &size))
                bytes.emplace_back(data, size);
            else
                texts.push_back(mModel->text(r, col));
        }
        const int widest = qMax(mTextWidths->widestUtf8(bytes), mTextWidths->widest(texts));
        if (widest > 0) {
            int& w = mValueWidths[size_t(col)];
            w = qMax(w, widest + pad);
        }
    }
}

QVariant DataGrid::value(int bookmark, int col) const { return mModel->sourceValue(bookmark, col, Qt::EditRole); }

QString DataGrid::text(int bookmark, int col) const
{
    if (bookmark < 0 || bookmark >= rowCount() || col < 0 || col >= columnCount()) return QString();
    return mModel->text(bookmark, col);
}

void DataGrid::setHeadingLines(int lines)
{
    mHeadingLines = qMax(1, lines);
    QFontMetrics fm(mView->horizontalHeader()->font());
    mView->horizontalHeader()->setMinimumHeight(mHeadingLines * fm.height() + 8);
    for (int c = 0; c < columnCount(); ++c) applyColumnGeometry(c);
}

void DataGrid::setHeadingPicture(int col, const QPixmap& picture)
{
    if (col < 0 || col >= columnCount()) return;
    mPictures[size_t(col)] = picture;
    emit mModel->headerDataChanged(Qt::Horizontal, col, col);
}

void DataGrid::clearHeadingPictures()
{
    for (auto& p : mPictures) p = QPixmap();
    if (columnCount() > 0) emit mModel->headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DataGrid::ShowSortIcon(int col, bool ascending)
{
    for (int i = 0; i < columnCount(); ++i) mPictures[size_t(i)] = QPixmap();
    setHeadingPicture(col, arrowPicture(ascending));
    if (columnCount() > 0) emit mModel->headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QPixmap DataGrid::headingPicture(int col) const
{
    return col >= 0 && col < columnCount() ? mPictures[size_t(col)] : QPixmap();
}

QPixmap DataGrid::arrowPicture(bool up)
{
    QPixmap pm(16, 16);   // 240 twips
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    QPainterPath path;
    if (up) {
        path.moveTo(8, 4); path.lineTo(13, 11); path.lineTo(3, 11);
    } else {
        path.moveTo(3, 5); path.lineTo(13, 5); path.lineTo(8, 12);
    }
    path.closeSubpath();
    p.drawPath(path);
    return pm;
}

void DataGrid::setRowStyleCallback(RowStyleFunc f)
{
    mRowStyle = std::move(f);
    mModel->clearCache();
    mView->viewport()->update();
}

DataGrid::RowStyle DataGrid::rowStyle(int bookmark) const
{
    RowStyle st;
    if (mRowStyle && bookmark >= 0 && bookmark < rowCount()) mRowStyle(bookmark, st);
    return st;
}

void DataGrid::setFooterVisible(bool on)
{
    mFooter->setFixedHeight(rowHeightPixels() + 2);
    mFooter->setVisible(on);
}

bool DataGrid::footerVisible() const { return !mFooter->isHidden(); }

void DataGrid::setFooterText(int col, const QString& text)
{
    if (col < 0 || col >= columnCount()) return;
    mFooterTexts[size_t(col)] = text;
    widenToValues();
}

QString DataGrid::footerText(int col) const
{
    return col >= 0 && col < columnCount() ? mFooterTexts[size_t(col)] : QString();
}

void DataGrid::clearFooterTexts()
{
    for (auto& t : mFooterTexts) t.clear();
    mFooter->update();
}

QRect DataGrid::footerCellRect(int col) const { return mFooter->cellRect(col); }

int DataGrid::Bookmark() const
{
    return mPos >= 0 && mPos < rowCount() ? mPos : -1;
}

bool DataGrid::setBookmark(int bookmark)
{
    if (bookmark < 0 || bookmark >= rowCount()) return false;
    setPosition(bookmark);
    return true;
}

bool DataGrid::isBOF() const { return rowCount() == 0 || mPos < 0; }
bool DataGrid::isEOF() const { return rowCount() == 0 || mPos >= rowCount(); }

void DataGrid::MoveFirst() { setPosition(rowCount() > 0 ? 0 : -1); }
void DataGrid::MoveLast() { setPosition(rowCount() > 0 ? rowCount() - 1 : -1); }

void DataGrid::MoveNext()
{
    if (rowCount() > 0 && mPos < rowCount()) setPosition(mPos + 1);
}

void DataGrid::MovePrevious()
{
    if (rowCount() > 0 && mPos >= 0) setPosition(mPos - 1);
}

void DataGrid::setPosition(int pos)
{
    const int n = rowCount();
    pos = qBound(-1, pos, n);
    const bool changed = pos != mPos;
    mPos = pos;
    mSettingPos = true;
    QItemSelectionModel* sel = mView->selectionModel();
    if (pos >= 0 && pos < n) {
        int col = 0;
        while (col < columnCount() && mView->isColumnHidden(col)) ++col;
        QModelIndex idx = mModel->index(pos, qMin(col, qMax(0, columnCount() - 1)));
        if (idx.isValid()) {
            sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (mView->isVisible()) mView->scrollTo(idx);   // else when the grid is shown
        }
    } else {
        sel->clearCurrentIndex();
        sel->clearSelection();
    }
    mSettingPos = false;
    if (changed) emit RowColChange();
}

void DataGrid::onCurrentChanged()
{
    if (mSettingPos) return;
    QModelIndex cur = mView->currentIndex();
    int pos = cur.isValid() ? cur.row() : (rowCount() == 0 ? -1 : mPos);
    if (pos != mPos) {
        mPos = pos;
        emit RowColChange();
    }
}

void DataGrid::setHighlightColors(const QColor& background, const QColor& text)
{
    QPalette pal = mView->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, background);
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    mView->setPalette(pal);
}

void DataGrid::setRowHeightTwips(int twips)
{
    mRowHeightTwips = twips;
    mView->verticalHeader()->setDefaultSectionSize(rowHeightPixels());
    mFooter->setFixedHeight(rowHeightPixels() + 2);
}

int DataGrid::rowHeightPixels() const { return qMax(1, twipsToPixels(mRowHeightTwips)); }

void DataGrid::setGridFont(const QFont& f)
{
    setFont(f);
    setRowHeightTwips(mRowHeightTwips);
    setHeadingLines(mHeadingLines);
}

QTableView* DataGrid::view() const { return mView; }
QHeaderView* DataGrid::heading() const { return mView->horizontalHeader(); }
QWidget* DataGrid::footer() const { return mFooter; }

void DataGrid::syncScrollBar()
{
    QScrollBar* inner = mView->horizontalScrollBar();
    mHScroll->setRange(inner->minimum(), inner->maximum());
    mHScroll->setPageStep(inner->pageStep());
    mHScroll->setSingleStep(inner->singleStep());
    mHScroll->setValue(inner->value());
    mHScroll->setVisible(inner->maximum() > inner->minimum());
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mView->viewport() && event->type() == QEvent::MouseButtonDblClick) emit DblClick();
    if (watched == mView && event->type() == QEvent::Show && mView->currentIndex().isValid())
        mView->scrollTo(mView->currentIndex());
    return QWidget::eventFilter(watched, event);
}

void DataGrid::setEmptyRowsShown(bool on)
{
    mView->emptyRows = on;
    mView->viewport()->update();
}
