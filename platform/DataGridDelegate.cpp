// Cells drawn as the style draws them, with the text laid out once: a cell whose text was shown before (the
// same rows after a refresh, a repaint, scrolling back) is drawn from the layout kept (one per text and font).
// Cells the style lays out in other ways (a text that does not fit and is cut short, the focus frame, a
// picture, several lines) go through the style as they are.
// Measured on a window of 1400 x 900 pixels full of rows (8 columns of texts and figures), repainted on a
// loaded machine: 30 ms a paint from the kept layouts, 60 ms through the style: two frames or more.
//
// A cell drawn a second time over a known plain colour (the row's own, the highlight, the list's base) is kept
// as a picture of its pixels, and later paints of the same cell put that picture down instead of blending the
// glyphs again. The picture is kept only once it has been found equal, pixel for pixel, to the cell just drawn
// on the screen's surface. Measured on the sales ledger's default list (10,000 rows, window 1400 x 900),
// opening it and refreshing as a ratio to the bare engine loop: 1.33-1.35 without the pictures (about 4 ms a
// paint more, nearly all of it the raster engine blending glyphs), 1.18-1.19 with them; the rest of drawing
// (palettes, the model) measured under 0.2 ms.
#include "DataGridDelegate.h"
#include <QAbstractItemView>
#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <cstring>

namespace {

// What the kept layouts draw: one line of text (or none), left to right, without picture, check box or focus
// frame, the whole cell selected (as a table shows it), and no white space at the end (which the alignment
// treats apart).
bool plain(const QStyleOptionViewItem& opt)
{
    constexpr auto others = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::HasDecoration;
    return !(opt.features & others) && opt.showDecorationSelected && opt.direction == Qt::LeftToRight &&
           !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
           !(opt.displayAlignment & Qt::AlignJustify) &&
           (opt.text.isEmpty() || (!opt.text.back().isSpace() && !opt.text.contains(QChar::LineSeparator) &&
                                   !opt.text.contains(QLatin1Char('\n'))));
}

// A text laid out in one line from its left end, as the style lays it out, with the line's measures.
struct LaidText {
    LaidText(const QString& text, const QFont& font) : layout(text, font) {}
    QTextLayout layout;
    quint64 id = 0;      // the layout's own number (an address could be a later layout's), naming its pictures
    qreal natural = 0;   // the line's natural width
    qint64 end = 0;      // the end of its last character, in 1/64 pixels
    int height = 0;
};

struct LayoutKey {
    QString text;
    QFont font;
    bool operator==(const LayoutKey& o) const { return text == o.text && font == o.font; }
};
size_t qHash(const LayoutKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font); }

// The text laid out. The layouts are kept for every grid together, the last used ones first (a screen shows
// a few hundred cells).
const LaidText& layout(const QString& text, const QFont& font)
{
    // Never destroyed: fonts and layouts outliving the application would be let go after their engines.
    static auto* kept = new QCache<LayoutKey, LaidText>(3000);
    static qreal dpi = 0;   // layouts follow the screen's resolution as well as the font
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->logicalDotsPerInchY() != dpi) {
        kept->clear();
        dpi = screen->logicalDotsPerInchY();
    }
    LayoutKey key{text, font};
    if (const LaidText* l = kept->object(key)) return *l;
    static quint64 made = 0;
    auto* l = new LaidText(text, font);
    l->id = ++made;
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
    kept->insert(std::move(key), l);
    return *l;
}

// Everything that decides a kept cell's pixels.
struct CellKey {
    quint64 layout = 0;   // the text in its font, at the screen's resolution (LaidText::id)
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
    return qHashMulti(seed, k.layout, quintptr(k.style), k.under, k.brush, k.highlight, k.pen, k.width, k.height,
                      k.boxX, k.boxY, k.shift, k.state, k.hints, k.ratio, k.format);
}

// Pictures of cells, for every grid together, bounded by their bytes (a full screen of cells at 1920 x 1080 is
// 8 MiB); and the cells drawn once (a picture is made on the second time: a list scrolled through once makes
// none).
struct CellPictures {
    static constexpr int kBytes = 12 * 1024 * 1024;
    static constexpr int kSeen = 20000;
    QCache<CellKey, QImage> pictures{kBytes};
    QHash<CellKey, bool> seen;   // false: found unlike the screen, not kept
    qint64 drawn = 0;            // cells put down from a picture
};

CellPictures& cellPictures()
{
    static auto* kept = new CellPictures;   // never destroyed, as the layouts
    return *kept;
}

// The key of a cell's picture, and the surface it is drawn on; none when the cell cannot be kept: a surface
// other than a picture in memory, a painter turned, scaled other than by the device's whole pixel ratio,
// placed between pixels, made transparent or blending otherwise, and a cell on no plain opaque colour (rows of
// alternating colours, a patterned brush, a view that leaves its background unpainted).
const QImage* keyOf(QPainter* p, const QStyleOptionViewItem& opt, QPalette::ColorGroup cg, quint64 layout,
                    const QRect& box, qint64 shift, const QColor& pen, CellKey& key)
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
    // Under the cell: the highlight a selected row is filled with, else the cell's own brush, else the view's
    // base.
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
    key.layout = layout;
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
bool same(const QImage& surface, const QRect& place, const QImage& picture, const QRegion& drawn)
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

}  // namespace

qint64 DataGridDelegate::cellsDrawnFromPictures() { return cellPictures().drawn; }

void DataGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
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
    if (laid.natural > textRect.width()) {   // cut short with an ellipsis: the style does it
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    const QColor pen =
        opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    opt.text.clear();
    const QRect box =
        QStyle::alignedRect(opt.direction, opt.displayAlignment, QSize(textRect.width(), laid.height), textRect);
    // The text's place in its line, in the layout's 1/64 pixels as the line aligns it: by the advance of its
    // characters (the end of the last), which can be short of its natural width.
    const qint64 spare = qint64(textRect.width()) * 64 - laid.end;
    qint64 shift = 0;
    if (opt.displayAlignment & Qt::AlignRight) shift = spare;
    else if (opt.displayAlignment & Qt::AlignHCenter) shift = spare / 2;
    const QPointF at(box.left() + shift / 64.0, box.top());
    const QTextLine line = laid.layout.lineAt(0);
    auto draw = [&](QPainter* to, const QStyleOptionViewItem& o, QPointF textAt) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, to, widget);
        to->setPen(pen);
        line.draw(to, textAt);
    };
    CellKey key;
    const QImage* surface = keyOf(p, opt, cg, laid.id, box, shift, pen, key);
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
