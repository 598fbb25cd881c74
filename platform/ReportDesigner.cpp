/*
 * Edits a ReportLayout on a graphics scene measured in twips. rebuild stacks each section as a
 * grey title bar over a white area as wide as the printable width, records each area's scene
 * rectangle in mAreas, and adds one LabelItem per label, placed from its section area's corner. A
 * LabelItem keeps its own copy of the label: dragging moves it, dragging its lower right corner
 * resizes it, and both stay inside the area that sectionArea gives. Between rebuilds, positions
 * and sizes live only in the items, so report() reads them back into section-relative twips.
 * setReport and PageSetup run keepLabelsOnPage before rebuilding, and every edit sets mModified.
 */
#include "ReportDesigner.h"
#include "MsgBox.h"
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

// The scene is laid out in twips; the view scales it to the screen.
namespace {
// Scene height of the bar that stands above each section's area; the area itself begins this far
// below the end of the previous one.
constexpr double kBandBar = 255;      // the title bar above each section's area
// Side of the square inside a label's lower right corner where a press starts a resize; the marker
// painted on a selected label covers half of it each way.
constexpr double kHandle = 90;        // the corner that resizes
// Smallest width and height a resize leaves a label: 60 twips, which is 1/24 inch.
constexpr double kMinSize = 60;
// 1440 twips per inch over 72 points per inch gives 20. This turns points (font sizes and
// QPageLayout's paint rectangle) into scene units.
constexpr double kTwipsPerPoint = 20;

// The three standard section names get a Chinese title with the stored name in brackets; any other
// name is shown as it is.
QString sectionTitle(const QString& name)
{
    if (name == QLatin1String("PageHeader")) return QStringLiteral("页眉 (PageHeader)");
    if (name == QLatin1String("Detail")) return QStringLiteral("明细 (Detail)");
    if (name == QLatin1String("PageFooter")) return QStringLiteral("页脚 (PageFooter)");
    return name;
}
}  // namespace

// One label on the scene. Its rect always starts at (0,0) and holds the size in twips, while pos()
// holds the scene position of the top left corner. mLabel keeps the caption, font, visibility and
// section, but its rect is not updated by drags; only label() gives the current one.
class ReportDesigner::LabelItem : public QGraphicsRectItem {
public:
    LabelItem(ReportDesigner* designer, const ReportLabel& label) : mDesigner(designer), mLabel(label)
    {
        // ItemSendsGeometryChanges makes Qt call itemChange with ItemPositionChange, which is
        // where moves are held inside the section.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setRect(0, 0, label.rect.width(), label.rect.height());
        // Hover events let hoverMoveEvent switch the cursor between move and resize.
        setAcceptHoverEvents(true);
    }

    // Turns the item back into a section-relative label: scene position minus the section area's
    // corner, rounded to whole twips. For example, an item at scene (300, 1200) in an area whose
    // top is 1000 gives a rect at x 300, y 200.
    ReportLabel label() const
    {
        ReportLabel l = mLabel;
        const QRectF area = mDesigner->sectionArea(l.section);
        l.rect = QRect(qRound(pos().x() - area.left()), qRound(pos().y() - area.top()), qRound(rect().width()),
                       qRound(rect().height()));
        return l;
    }
    // Direct access to the stored label for visibility and font edits; its rect is not brought up
    // to date from the item.
    ReportLabel& data() { return mLabel; }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QColor ink = mLabel.visible ? QColor(Qt::black) : QColor(150, 150, 150);
        QFont f = mLabel.font.toFont();
        // Font points become pixels at 20 per point because the scene unit is a twip. A 9 pt font
        // becomes 180 scene units, which the view then scales to the screen; qMax keeps at least
        // one pixel for tiny sizes.
        f.setPixelSize(qMax(1, qRound(mLabel.font.size * kTwipsPerPoint)));
        p->setPen(ink);
        DrawLabelText(*p, rect(), f, mLabel.caption);   // as the ticket prints it
        QPen frame(isSelected() ? QColor(0, 90, 200) : QColor(160, 160, 160));
        // A cosmetic pen stays one screen pixel wide whatever the view's twips-to-pixels scale.
        frame.setCosmetic(true);
        if (!mLabel.visible) frame.setStyle(Qt::DashLine);
        p->setPen(frame);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect());
        // The filled square marks the resize corner. It is half a handle wide and sits inside the
        // box's lower right corner.
        if (isSelected()) p->fillRect(QRectF(rect().bottomRight() - QPointF(kHandle / 2, kHandle / 2), rect().bottomRight()),
                                      QColor(0, 90, 200));
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // Runs before each move takes effect; the point returned here replaces the requested one.
        if (change == ItemPositionChange && scene()) {
            // A label stays inside its own section, within the page's printable width.
            const QRectF area = mDesigner->sectionArea(mLabel.section);
            QPointF p = value.toPointF();
            // Positions are rounded to whole twips and bounded so the box stays inside the area.
            // qMax keeps the upper bound no smaller than the left edge, so a box wider than the
            // area sits at the left edge. Example: in an area 0..11000 wide, a 2000-wide box asked
            // to go to x 9500.4 goes to 9000.
            p.setX(qBound(area.left(), qRound(p.x()) * 1.0, qMax(area.left(), area.right() - rect().width())));
            // The same applies to height: a box taller than the area sits at the area's top.
            p.setY(qBound(area.top(), qRound(p.y()) * 1.0, qMax(area.top(), area.bottom() - rect().height())));
            return p;
        }
        return QGraphicsRectItem::itemChange(change, value);
    }

    // Tells whether a point in item coordinates falls in the kHandle square inside the lower right
    // corner, allowing one twip of slack beyond the edge.
    bool nearCorner(const QPointF& p) const
    {
        const QPointF c = rect().bottomRight();
        return p.x() >= c.x() - kHandle && p.y() >= c.y() - kHandle && p.x() <= c.x() + 1 && p.y() <= c.y() + 1;
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        setCursor(nearCorner(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        mStartPos = pos();
        mStartRect = rect();
        // Only a left press in the corner starts a resize. The position and size recorded here let
        // mouseReleaseEvent tell whether anything changed.
        mResizing = e->button() == Qt::LeftButton && nearCorner(e->pos());
        // The base press still runs, so the item becomes selected and, when not resizing, can be
        // moved.
        QGraphicsRectItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!mResizing) {
            QGraphicsRectItem::mouseMoveEvent(e);
            return;
        }
        // prepareGeometryChange must come before setRect so that the scene repaints both the old
        // bounds and the new ones.
        prepareGeometryChange();
        // The resize adds the whole drag since the press to the starting size, so rounding does
        // not build up over many move events.
        const QPointF d = e->scenePos() - e->buttonDownScenePos(Qt::LeftButton);
        // The corner stays on the page and in the section.
        const QRectF area = mDesigner->sectionArea(mLabel.section);
        // The largest size reaches the area's right and bottom edges from the current position,
        // but is never below kMinSize. This keeps qBound's range valid even for a label close to
        // an edge. Example: a start width of 1276 dragged by +300 becomes 1576 unless the edge is
        // nearer.
        const double maxW = qMax(kMinSize, area.right() - pos().x()), maxH = qMax(kMinSize, area.bottom() - pos().y());
        setRect(0, 0, qBound(kMinSize, double(qRound(mStartRect.width() + d.x())), maxW),
                qBound(kMinSize, double(qRound(mStartRect.height() + d.y())), maxH));
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The base release ends any move first. The design is marked modified only when the
        // position or size differs from the press, so a plain click changes nothing.
        QGraphicsRectItem::mouseReleaseEvent(e);
        mResizing = false;
        if (pos() != mStartPos || rect() != mStartRect) mDesigner->labelChanged();
    }

private:
    ReportDesigner* mDesigner;
    ReportLabel mLabel;
    // Position and size at the last press, compared on release.
    QPointF mStartPos;
    QRectF mStartRect;
    bool mResizing = false;
};

ReportDesigner::ReportDesigner(QWidget* parent) : QGraphicsView(parent), mScene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("ardMain"));
    setScene(mScene);
    // Top-left alignment keeps the scene origin in the view's top left corner when the scene is
    // smaller than the view.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(QColor(128, 128, 128));
    setRenderHint(QPainter::TextAntialiasing);
    // A drag on empty space draws a rubber band that selects the labels it covers.
    setDragMode(QGraphicsView::RubberBandDrag);
    // Scale from twips to screen pixels is logical dots per inch over 1440. At 96 dpi this is
    // about 0.0667, so 1440 twips draw as 96 pixels.
    const double k = logicalDpiX() / ReportLayout::kTwipsPerInch;
    setTransform(QTransform::fromScale(k, k));
}

// Gives a rectangle made by rebuild; an unknown section gives an empty rectangle at the origin.
QRectF ReportDesigner::sectionArea(const QString& section) const { return mAreas.value(section); }

void ReportDesigner::setReport(const ReportLayout& layout)
{
    mLayout = layout;
    mLayout.keepLabelsOnPage();   // a label stored beyond the page comes back where it can be reached
    rebuild();
    // Any moves that keepLabelsOnPage made do not count as edits.
    mModified = false;
}

void ReportDesigner::rebuild()
{
    // clear deletes every item, LabelItems included, so mItems and mAreas are emptied with it and
    // keep no pointers to deleted items.
    mScene->clear();
    mItems.clear();
    mAreas.clear();
    // The paint rectangle's width in points times 20 is the printable width in twips. For A4
    // portrait with 10 mm margins, 190 mm is about 538.6 pt, or about 10772 twips.
    const double width =
        mLayout.page.paintRectPoints().width() * kTwipsPerPoint;   // points to twips
    double top = 0;
    QFont titleFont = font();
    // Bar titles are 60 % of the bar's height (153 twips) and start 15 % down, which roughly
    // centres them.
    titleFont.setPixelSize(qRound(kBandBar * 0.6));
    for (const ReportSection& s : mLayout.sections) {
        auto* bar = mScene->addRect(0, top, width, kBandBar, QPen(Qt::NoPen), QColor(212, 208, 200));
        auto* title = mScene->addSimpleText(sectionTitle(s.name), titleFont);
        title->setParentItem(bar);
        // The bar's pos is the origin and its rectangle carries the offset, so the title's
        // position relative to the bar still needs top.
        title->setPos(45, top + kBandBar * 0.15);
        top += kBandBar;
        QPen edge(QColor(200, 200, 200));
        edge.setCosmetic(true);
        mScene->addRect(0, top, width, s.height, edge, Qt::white);
        // Areas are keyed by section name; a later section of the same name replaces the earlier
        // entry.
        mAreas.insert(s.name, QRectF(0, top, width, s.height));
        top += s.height;
    }
    for (const ReportLabel& l : mLayout.labels) {
        auto* item = new LabelItem(this, l);
        // A label whose section has no area gets the empty rectangle, so it is placed from the
        // scene's top left corner.
        const QRectF area = mAreas.value(l.section);
        mScene->addItem(item);
        item->setPos(area.left() + l.rect.x(), area.top() + l.rect.y());
        // A Z value of 1 keeps labels above the bars and areas, which stay at 0, so the labels
        // receive the clicks.
        item->setZValue(1);
        // Keyed by label name: when two labels share a name, the later item is the one found.
        mItems.insert(l.name, item);
    }
    // 300 twips are added to the right and below, leaving a border of background past the last
    // section.
    mScene->setSceneRect(QRectF(0, 0, width, top).adjusted(0, 0, 300, 300));
}

ReportLayout ReportDesigner::report() const
{
    ReportLayout out = mLayout;
    for (ReportLabel& l : out.labels)
        if (LabelItem* item = mItems.value(l.name)) l = item->label();
    return out;
}

bool ReportDesigner::labelVisible(const QString& name) const
{
    LabelItem* item = mItems.value(name);
    // False for an unknown name.
    return item && item->data().visible;
}

void ReportDesigner::setLabelVisible(const QString& name, bool visible)
{
    if (LabelItem* item = mItems.value(name)) {
        item->data().visible = visible;
        item->update();
        mModified = true;
    }
}

ReportFont ReportDesigner::labelFont(const QString& name) const
{
    LabelItem* item = mItems.value(name);
    // An unknown name gives a default font.
    return item ? item->data().font : ReportFont();
}

void ReportDesigner::setLabelFont(const QString& name, const ReportFont& font)
{
    if (LabelItem* item = mItems.value(name)) {
        // The whole font is taken first, and then its size is replaced by the bounded one below:
        // NaN or infinite becomes 9, and 600 becomes 512.
        item->data().font = font;
        // Only sizes a layout file may hold, so that what is saved reads back.
        item->data().font.size = qBound(ReportLayout::kMinFontSize, std::isfinite(font.size) ? font.size : 9.0,
                                        ReportLayout::kMaxFontSize);
        item->update();
        mModified = true;
    }
}

namespace {
// Paper, orientation and margins of a layout. Qt's page set-up dialog needs an installed printer; this one
// needs none.
class PageSetupDialog : public QDialog {
public:
    PageSetupDialog(const QPageLayout& page, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("dlgPageSetup"));
        setWindowTitle(QStringLiteral("页面设置"));
        paper = new QComboBox(this);
        paper->setObjectName(QStringLiteral("cmbPaper"));
        // Each standard paper carries its page size id as item data; the last item, Custom, lets
        // the width and height be typed.
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter, QPageSize::Legal})
            paper->addItem(QPageSize::name(id), int(id));
        paper->addItem(QStringLiteral("自定义"), int(QPageSize::Custom));
        // Each spin box shows one decimal in millimetres from 0 up to max. The paper sides then
        // get a 10 mm minimum, matching kMinPaper, and margins stop at 200, like kMaxMargin.
        auto spin = [this](const char* name, double max) {
            auto* s = new QDoubleSpinBox(this);
            s->setObjectName(QLatin1String(name));
            s->setDecimals(1);
            s->setRange(0, max);
            s->setSuffix(QStringLiteral(" mm"));
            return s;
        };
        width = spin("txtWidth", 2000);
        height = spin("txtHeight", 2000);
        width->setMinimum(10);
        height->setMinimum(10);
        left = spin("txtLeft", 200);
        top = spin("txtTop", 200);
        right = spin("txtRight", 200);
        bottom = spin("txtBottom", 200);
        orientation = new QComboBox(this);
        orientation->setObjectName(QStringLiteral("cmbOrientation"));
        orientation->addItem(QStringLiteral("纵向"), int(QPageLayout::Portrait));
        orientation->addItem(QStringLiteral("横向"), int(QPageLayout::Landscape));

        // The dialog starts from the layout's page: its size given upright in millimetres, with
        // its paper selected when listed and Custom otherwise.
        const QSizeF size = page.pageSize().size(QPageSize::Millimeter);
        const int at = paper->findData(int(page.pageSize().id()));
        paper->setCurrentIndex(at >= 0 ? at : paper->count() - 1);
        width->setValue(size.width());
        height->setValue(size.height());
        orientation->setCurrentIndex(page.orientation() == QPageLayout::Landscape ? 1 : 0);
        const QMarginsF m = page.margins(QPageLayout::Millimeter);
        left->setValue(m.left());
        top->setValue(m.top());
        right->setValue(m.right());
        bottom->setValue(m.bottom());
        // Choosing a listed paper fills in the sizes and locks them; Custom unlocks them and keeps
        // what they hold.
        auto paperChanged = [this] {
            const auto id = QPageSize::PageSizeId(paper->currentData().toInt());
            const bool custom = id == QPageSize::Custom;
            width->setEnabled(custom);
            height->setEnabled(custom);
            if (!custom) {
                const QSizeF s = QPageSize::size(id, QPageSize::Millimeter);
                width->setValue(s.width());
                height->setValue(s.height());
            }
        };
        // Runs once so the boxes start locked or unlocked to match the starting paper.
        paperChanged();
        connect(paper, &QComboBox::currentIndexChanged, this, paperChanged);

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("纸张："), paper);
        form->addRow(QStringLiteral("宽度："), width);
        form->addRow(QStringLiteral("高度："), height);
        form->addRow(QStringLiteral("方向："), orientation);
        form->addRow(QStringLiteral("左边距："), left);
        form->addRow(QStringLiteral("上边距："), top);
        form->addRow(QStringLiteral("右边距："), right);
        form->addRow(QStringLiteral("下边距："), bottom);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* lay = new QVBoxLayout(this);
        lay->addLayout(form);
        lay->addWidget(buttons);
    }

    void accept() override
    {
        // Margins that leave no room to print are not taken.
        const QSizeF size = pageLayout().pageSize().size(QPageSize::Millimeter);
        // Orientation index 1 is landscape, as the combo box was filled. marginsFit gets the paper
        // upright plus that flag, as its declaration asks.
        if (!ReportLayout::marginsFit(size.width(), size.height(), orientation->currentIndex() == 1,
                                      QMarginsF(left->value(), top->value(), right->value(), bottom->value()))) {
            MsgBox::Show(QStringLiteral("页边距太大，纸张上没有可以打印的地方。"), MsgBox::Exclamation,
                         QStringLiteral("页面设置"));
            // Returning without QDialog::accept keeps the dialog open so the margins can be
            // corrected.
            return;
        }
        QDialog::accept();
    }

    // Builds the page from the controls: a listed paper by its id, or Custom from the typed
    // millimetres. With FuzzyMatch, Qt may take a standard paper whose size is close to the typed
    // one. Margins are in millimetres.
    QPageLayout pageLayout() const
    {
        const auto id = QPageSize::PageSizeId(paper->currentData().toInt());
        const QPageSize size = id == QPageSize::Custom
                                   ? QPageSize(QSizeF(width->value(), height->value()), QPageSize::Millimeter,
                                               QString(), QPageSize::FuzzyMatch)
                                   : QPageSize(id);
        return QPageLayout(size, QPageLayout::Orientation(orientation->currentData().toInt()),
                           QMarginsF(left->value(), top->value(), right->value(), bottom->value()),
                           QPageLayout::Millimeter);
    }

    QComboBox* paper;
    QComboBox* orientation;
    QDoubleSpinBox *width, *height, *left, *top, *right, *bottom;
};
}  // namespace

bool ReportDesigner::PageSetup()
{
    PageSetupDialog dlg(mLayout.page, this);
    // Anything but Accepted leaves the design untouched.
    if (Modal::Exec(&dlg) != QDialog::Accepted) return false;
    // The design is read back from the items first; otherwise the rebuild below would drop drags
    // and resizes made since the last rebuild.
    mLayout = report();
    mLayout.page = dlg.pageLayout();
    // Labels that no longer fit the new printable area are pulled back onto it before the scene is
    // rebuilt.
    mLayout.keepLabelsOnPage();
    rebuild();
    mModified = true;
    return true;
}

QRect ReportDesigner::labelViewportRect(const QString& name) const
{
    LabelItem* item = mItems.value(name);
    if (!item) return QRect();
    // Maps the box's four corners to scene and then viewport coordinates, and takes their bounding
    // rectangle in pixels.
    return mapFromScene(item->mapToScene(item->rect())).boundingRect();
}

QString ReportDesigner::labelAt(const QPoint& viewportPos) const
{
    // items() lists what lies under the point, topmost first. The first one that is a LabelItem
    // wins, so bars, areas and titles are passed over, and where labels overlap the upper one is
    // found.
    for (QGraphicsItem* i : items(viewportPos)) {
        for (auto it = mItems.cbegin(); it != mItems.cend(); ++it)
            if (it.value() == i) return it.key();
    }
    return QString();
}

void ReportDesigner::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event stops it from going on to the parent. The signal carries the label's
    // name, or an empty one, together with the global point for a menu.
    event->accept();
    emit ContextMenu(labelAt(event->pos()), event->globalPos());
}
