/*
 * Builds and addresses the bands of a main window's command bar. Bands are kept by name in a hash,
 * with their build order in mOrder. Each tool copy is a QAction owned by its band's widget and
 * kept in that band's action list. A pop-up band records the "band/tool" that opens it, and
 * IsUsable follows that chain upward. All clicks reach ToolClick through the handler that newTool
 * connects.
 */
#include "CommandBar.h"
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

namespace {
// Dynamic property on each copy that holds the pressed state SetPressed last gave it; the click
// handler restores the checked look from it.
const char* const kPressed = "dorvexPressed";
}

// Without an explicit parent the bar is parented to the host, so it goes with the main window.
CommandBar::CommandBar(QMainWindow* host, QObject* parent) : QObject(parent ? parent : host), mHost(host)
{
    setObjectName(QStringLiteral("acbMain"));
}

CommandBar::~CommandBar() = default;

// The pointer is into the hash itself, so inserting another band may move it; callers look a band
// up again after addBand.
CommandBar::BandInfo* CommandBar::band(const QString& name)
{
    auto it = mBands.find(name);
    return it == mBands.end() ? nullptr : &it.value();
}

const CommandBar::BandInfo* CommandBar::band(const QString& name) const
{
    auto it = mBands.constFind(name);
    return it == mBands.cend() ? nullptr : &it.value();
}

void CommandBar::addBand(const QString& name, BandType type, QWidget* w)
{
    w->setObjectName(name);
    BandInfo b;
    b.type = type;
    b.widget = w;
    // A repeated name overwrites the entry in the hash but is listed again in mOrder.
    mBands.insert(name, b);
    mOrder << name;
}

QToolBar* CommandBar::AddToolBand(const QString& name, const QString& caption)
{
    auto* tb = new QToolBar(caption, mHost);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mHost->addToolBar(Qt::TopToolBarArea, tb);
    addBand(name, BandType::Tool, tb);
    return tb;
}

// The host has one menu bar, so the caption is only kept as its window title.
QMenuBar* CommandBar::AddMenuBand(const QString& name, const QString& caption)
{
    QMenuBar* mb = mHost->menuBar();
    mb->setWindowTitle(caption);
    addBand(name, BandType::MenuBar, mb);
    return mb;
}

QMenu* CommandBar::AddPopupBand(const QString& name, const QString& caption)
{
    auto* m = new QMenu(caption, mHost);
    // The band's caption stays with the band; a menu title that opens it shows its own caption.
    m->setWindowTitle(caption);
    addBand(name, BandType::Popup, m);
    return m;
}

QDockWidget* CommandBar::AddNavigatorBand(const QString& name, const QString& caption)
{
    auto* dock = new QDockWidget(caption, mHost);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* box = new QToolBox(dock);
    box->setObjectName(name + QStringLiteral("Groups"));
    box->setMinimumWidth(110);
    dock->setWidget(box);
    mHost->addDockWidget(Qt::LeftDockWidgetArea, dock);
    addBand(name, BandType::Navigator, dock);
    // Looked up afresh because addBand's insert may have moved any earlier entry.
    band(name)->toolBox = box;
    return dock;
}

// Returns nullptr unless navigatorBand names a navigator. The group's toolbar is created without a
// parent; adding it to the tool box gives it one.
QToolBar* CommandBar::AddNavigatorGroup(const QString& navigatorBand, const QString& group, const QString& caption)
{
    BandInfo* nav = band(navigatorBand);
    if (!nav || nav->type != BandType::Navigator) return nullptr;
    auto* tb = new QToolBar(caption);
    tb->setOrientation(Qt::Vertical);
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    nav->toolBox->addItem(tb, caption);
    // Recorded as a band of its own, so a group's tools can also be addressed directly by the
    // group's name.
    addBand(group, BandType::NavigatorGroup, tb);
    band(group)->parentBand = navigatorBand;
    return tb;
}

QStatusBar* CommandBar::AddStatusBand(const QString& name, const QString& caption)
{
    QStatusBar* sb = mHost->statusBar();
    sb->setWindowTitle(caption);
    addBand(name, BandType::Status, sb);
    return sb;
}

// Panes are kept in mPanes by their own name, apart from the bands. As permanent widgets they are
// not covered by temporary status messages.
QLabel* CommandBar::AddStatusPane(const QString& statusBand, const QString& pane, int stretch)
{
    BandInfo* b = band(statusBand);
    if (!b || b->type != BandType::Status) return nullptr;
    auto* label = new QLabel(b->widget);
    label->setObjectName(pane);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(120);
    static_cast<QStatusBar*>(b->widget.data())->addPermanentWidget(label, stretch);
    mPanes.insert(pane, label);
    return label;
}

QAction* CommandBar::newTool(BandInfo& b, const QString& tool, const QString& caption, const QString& description)
{
    auto* a = new QAction(caption, b.widget);
    a->setObjectName(tool);
    if (!description.isEmpty()) {
        a->setToolTip(description);
        a->setStatusTip(description);
    }
    // Qt flips a checkable action's checked state before triggered arrives. Resetting it from
    // kPressed makes a click change nothing visible before ToolClick is raised.
    connect(a, &QAction::triggered, this, [this, a, tool] {
        // A pressed copy is checkable, and Qt toggles it on a click: the pressed state is SetPressed's alone.
        if (a->isCheckable()) a->setChecked(a->property(kPressed).toBool());
        emit ToolClick(tool);
    });
    b.widget->addAction(a);
    b.actions << a;
    return a;
}

QAction* CommandBar::AddTool(const QString& bandName, const QString& tool, const QString& caption,
                             const QString& description, const QString& dropDownBand)
{
    BandInfo* b = band(bandName);
    // The navigator itself takes no tools; they go into its groups.
    if (!b || b->type == BandType::MenuBar || b->type == BandType::Status || b->type == BandType::Navigator)
        return nullptr;
    QAction* a = newTool(*b, tool, caption, description);
    BandInfo* drop = dropDownBand.isEmpty() ? nullptr : band(dropDownBand);
    // A drop-down is only attached when the named band really is a pop-up and this band is a tool
    // band; otherwise the tool is still added without it.
    if (drop && drop->type == BandType::Popup && b->type == BandType::Tool) {
        auto* tb = static_cast<QToolBar*>(b->widget.data());
        // widgetForAction gives the tool button the toolbar made for this copy.
        if (auto* btn = qobject_cast<QToolButton*>(tb->widgetForAction(a))) {
            btn->setMenu(static_cast<QMenu*>(drop->widget.data()));
            btn->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // For example, band "tbMain" with tool "Print" gives "tbMain/Print", which IsUsable later
        // splits at the slash.
        drop->openedBy = bandName + QLatin1Char('/') + tool;
    }
    return a;
}

QAction* CommandBar::AddMenuTitle(const QString& menuBand, const QString& title, const QString& caption,
                                  const QString& popupBand)
{
    BandInfo* b = band(menuBand);
    BandInfo* pop = band(popupBand);
    if (!b || b->type != BandType::MenuBar || !pop || pop->type != BandType::Popup) return nullptr;
    // The title is the pop-up menu's own menuAction, so hiding or disabling the title acts on the
    // menu itself.
    QAction* a = static_cast<QMenu*>(pop->widget.data())->menuAction();
    a->setText(caption);
    a->setObjectName(title);
    b->widget->addAction(a);
    b->actions << a;
    pop->openedBy = menuBand + QLatin1Char('/') + title;
    return a;
}

// Works on any band with a live widget, including the menu bar and the status bar.
QAction* CommandBar::AddSeparator(const QString& bandName)
{
    BandInfo* b = band(bandName);
    if (!b || !b->widget) return nullptr;
    auto* a = new QAction(b->widget);
    a->setSeparator(true);
    b->widget->addAction(a);
    b->actions << a;
    return a;
}

// A band's own copies are searched first, then each group of a navigator in build order; the first
// copy with a matching name wins.
QAction* CommandBar::Tool(const QString& bandName, const QString& tool) const
{
    const BandInfo* b = band(bandName);
    if (!b) return nullptr;
    for (QAction* a : b->actions)
        if (!a->isSeparator() && a->objectName() == tool) return a;
    if (b->type == BandType::Navigator) {
        for (const QString& name : mOrder) {
            const BandInfo* g = band(name);
            if (g->type == BandType::NavigatorGroup && g->parentBand == bandName)
                if (QAction* a = Tool(name, tool)) return a;
        }
    }
    return nullptr;
}

// Every non-separator copy of the tool, band by band in build order.
QList<QAction*> CommandBar::Copies(const QString& tool) const
{
    QList<QAction*> out;
    for (const QString& name : mOrder)
        for (QAction* a : band(name)->actions)
            if (!a->isSeparator() && a->objectName() == tool) out << a;
    return out;
}

QWidget* CommandBar::Band(const QString& name) const
{
    const BandInfo* b = band(name);
    return b ? b->widget.data() : nullptr;
}

// An unknown band also reports Tool, so this cannot tell absence apart from a tool band.
CommandBar::BandType CommandBar::bandType(const QString& name) const
{
    const BandInfo* b = band(name);
    return b ? b->type : BandType::Tool;
}

QStringList CommandBar::bandNames() const { return mOrder; }

void CommandBar::SetVisible(const QString& b, const QString& tool, bool visible)
{
    if (QAction* a = Tool(b, tool)) a->setVisible(visible);
}

void CommandBar::SetEnabled(const QString& b, const QString& tool, bool enabled)
{
    if (QAction* a = Tool(b, tool)) a->setEnabled(enabled);
}

void CommandBar::SetCaption(const QString& b, const QString& tool, const QString& caption)
{
    if (QAction* a = Tool(b, tool)) a->setText(caption);
}

bool CommandBar::IsVisible(const QString& b, const QString& tool) const
{
    QAction* a = Tool(b, tool);
    return a && a->isVisible();
}

bool CommandBar::IsEnabled(const QString& b, const QString& tool) const
{
    QAction* a = Tool(b, tool);
    return a && a->isEnabled();
}

QString CommandBar::Caption(const QString& b, const QString& tool) const
{
    QAction* a = Tool(b, tool);
    return a ? a->text() : QString();
}

// A copy becomes checkable only when first pressed. Releasing a copy that was never pressed leaves
// it uncheckable, and IsPressed then reports false.
void CommandBar::SetPressed(const QString& b, const QString& tool, bool pressed)
{
    QAction* a = Tool(b, tool);
    if (!a) return;
    a->setProperty(kPressed, pressed);
    if (pressed) a->setCheckable(true);
    if (a->isCheckable()) a->setChecked(pressed);
}

bool CommandBar::IsPressed(const QString& b, const QString& tool) const
{
    QAction* a = Tool(b, tool);
    return a && a->isCheckable() && a->isChecked();
}

// Climbs through the openers. A tool in pop-up "popFile" opened by "mnuBar/File" is usable only if
// it is shown and enabled, and the title File in mnuBar is too, and the menu bar is visible.
bool CommandBar::IsUsable(const QString& bandName, const QString& tool) const
{
    QAction* a = Tool(bandName, tool);
    if (!a || !a->isVisible() || !a->isEnabled()) return false;
    const BandInfo* b = band(bandName);
    // The band that holds the copy (a navigator's group when the copy sits in one).
    if (b->type == BandType::Navigator) {
        for (const QString& name : mOrder) {
            const BandInfo* g = band(name);
            if (g->type == BandType::NavigatorGroup && g->parentBand == bandName && g->actions.contains(a)) {
                b = g;
                break;
            }
        }
    }
    switch (b->type) {
    case BandType::Popup: {
        const int slash = b->openedBy.indexOf(QLatin1Char('/'));
        // slash > 0 needs a band name before the slash; a pop-up that nothing opens gives false.
        return slash > 0 && IsUsable(b->openedBy.left(slash), b->openedBy.mid(slash + 1));
    }
    case BandType::NavigatorGroup:
        return IsBandVisible(b->parentBand);
    default:
        return IsBandVisible(bandName);
    }
}

// For a navigator, every group under it is shown too, through recursion on each group.
void CommandBar::ShowAll(const QString& bandName)
{
    BandInfo* b = band(bandName);
    if (!b) return;
    for (QAction* a : b->actions) a->setVisible(true);
    if (b->type == BandType::Navigator)
        for (const QString& name : mOrder)
            if (band(name)->type == BandType::NavigatorGroup && band(name)->parentBand == bandName) ShowAll(name);
}

// trigger() runs the same handler a user click does, so ToolClick is raised with the tool's name.
bool CommandBar::Click(const QString& b, const QString& tool)
{
    if (!IsUsable(b, tool)) return false;
    Tool(b, tool)->trigger();
    return true;
}

// Pop-up bands only appear when opened, so their visibility is not set here.
void CommandBar::SetBandVisible(const QString& name, bool visible)
{
    BandInfo* b = band(name);
    if (!b || !b->widget || b->type == BandType::Popup) return;
    b->widget->setVisible(visible);
}

// isHidden reads the band's own flag, which is set even before the host window is shown. A pop-up
// counts as visible; whether it can open is decided through its opener.
bool CommandBar::IsBandVisible(const QString& name) const
{
    const BandInfo* b = band(name);
    if (!b || !b->widget) return false;
    if (b->type == BandType::Popup) return true;
    return !b->widget->isHidden();
}

void CommandBar::RecalcLayout()
{
    if (mHost->layout()) mHost->layout()->activate();
    mHost->updateGeometry();
}

void CommandBar::SetPaneText(const QString& pane, const QString& text)
{
    if (QLabel* l = Pane(pane)) l->setText(text);
}

QString CommandBar::PaneText(const QString& pane) const
{
    QLabel* l = Pane(pane);
    return l ? l->text() : QString();
}

// An unknown pane, or a label that has been deleted (the QPointer then reads null), gives nullptr.
QLabel* CommandBar::Pane(const QString& pane) const { return mPanes.value(pane).data(); }
