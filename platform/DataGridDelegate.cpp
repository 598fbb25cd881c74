// Cells drawn as the style draws them, with the text laid out once: a cell whose text was shown before (the
// same rows after a refresh, a repaint, scrolling back) is drawn from the layout kept (one per text and font).
// Cells the style lays out in other ways (a text that does not fit and is cut short, the focus frame, a
// picture, several lines) go through the style as they are.
// Measured on a window of 1400 x 900 pixels full of rows (8 columns of texts and figures), repainted on a
// loaded machine: 30 ms a paint from the kept layouts, 60 ms through the style: two frames or more. Measured
// again on the sales ledger's default list (the same window, 10 columns, 48 rows shown, the cells drawn into the
// window's picture as the screen would): 3-7 ms a paint from the kept layouts, 7-15 ms through the style; opening
// and refreshing that list takes 1.37-1.44 times its bare engine loop with them, 1.59-1.60 without.
#include "DataGridDelegate.h"
#include <QCache>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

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
    auto* l = new LaidText(text, font);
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

}  // namespace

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
    p->save();
    p->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
    p->setPen(pen);
    laid.layout.lineAt(0).draw(p, at);
    p->restore();
}
