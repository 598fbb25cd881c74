#pragma once
// The main window's command bar (acbMain): tool bands, a menu bar whose titles open pop-up bands, pop-up
// bands that can also drop down from a tool, a side navigator with groups of tools, and a status bar with
// named panes. Every copy of a tool in a band is its own QAction (objectName = the tool's name) with its
// own caption, shown state and enabled state, addressed as (band name, tool name); a click on any copy
// raises ToolClick with the tool's name. Band widgets carry the band's name as objectName.
//
// Captions may hold access keys ("文件(&F)"); a tool's description becomes its tool tip and status tip.
// A menu title is the copy of its pop-up band's title in the menu bar: hiding it hides the pop-up, and
// disabling it keeps the pop-up from opening.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolBox;
class QDockWidget;
class QWidget;

class CommandBar : public QObject {
    Q_OBJECT
public:
    enum class BandType { Tool, MenuBar, Popup, Navigator, NavigatorGroup, Status };

    // Bands are placed into host (tool bands at the top, the menu bar, the navigator docked left, the
    // status bar at the bottom).
    explicit CommandBar(QMainWindow* host, QObject* parent = nullptr);
    ~CommandBar() override;

    // Building. Each returns the band's widget; names must be unique across bands.
    QToolBar* AddToolBand(const QString& band, const QString& caption);
    QMenuBar* AddMenuBand(const QString& band, const QString& caption);
    QMenu* AddPopupBand(const QString& band, const QString& caption);
    QDockWidget* AddNavigatorBand(const QString& band, const QString& caption);
    QToolBar* AddNavigatorGroup(const QString& navigatorBand, const QString& group, const QString& caption);
    QStatusBar* AddStatusBand(const QString& band, const QString& caption);
    QLabel* AddStatusPane(const QString& statusBand, const QString& pane, int stretch = 0);

    // A tool in a tool band, pop-up band or navigator group. dropDownBand: a pop-up band that drops down
    // from this copy (tool bands only).
    QAction* AddTool(const QString& band, const QString& tool, const QString& caption,
                     const QString& description = QString(), const QString& dropDownBand = QString());
    // A title in the menu bar that opens a pop-up band; it carries no command itself.
    QAction* AddMenuTitle(const QString& menuBand, const QString& title, const QString& caption,
                          const QString& popupBand);
    QAction* AddSeparator(const QString& band);

    // Addressing. A navigator band finds the tools of its groups too. nullptr when absent.
    QAction* Tool(const QString& band, const QString& tool) const;
    QList<QAction*> Copies(const QString& tool) const;
    QWidget* Band(const QString& band) const;
    BandType bandType(const QString& band) const;
    QStringList bandNames() const;

    // State of one copy. Unknown bands or tools are ignored (reads give false / "").
    void SetVisible(const QString& band, const QString& tool, bool visible);
    void SetEnabled(const QString& band, const QString& tool, bool enabled);
    void SetCaption(const QString& band, const QString& tool, const QString& caption);
    bool IsVisible(const QString& band, const QString& tool) const;
    bool IsEnabled(const QString& band, const QString& tool) const;
    QString Caption(const QString& band, const QString& tool) const;
    // The pressed look of a copy. Only this call changes it: a click on a copy does not press or release it.
    void SetPressed(const QString& band, const QString& tool, bool pressed);
    bool IsPressed(const QString& band, const QString& tool) const;
    // A copy can be clicked when it is shown and enabled, and so is the title or tool that leads to it.
    bool IsUsable(const QString& band, const QString& tool) const;
    // Shows every copy in the band, separators included.
    void ShowAll(const QString& band);
    // Raises the click of a copy as a user would; false (and nothing raised) when it is not usable.
    bool Click(const QString& band, const QString& tool);

    // Bands.
    void SetBandVisible(const QString& band, bool visible);
    bool IsBandVisible(const QString& band) const;
    void RecalcLayout();

    // Status panes.
    void SetPaneText(const QString& pane, const QString& text);
    QString PaneText(const QString& pane) const;
    QLabel* Pane(const QString& pane) const;

signals:
    void ToolClick(const QString& toolName);

private:
    struct BandInfo {
        BandType type;
        QPointer<QWidget> widget;
        QList<QAction*> actions;          // copies in order (tools, titles, separators)
        QString parentBand;               // navigator group: its navigator
        QToolBox* toolBox = nullptr;      // navigator
        QString openedBy;                 // pop-up band: "band/tool" of the title or tool it drops from
    };
    BandInfo* band(const QString& name);
    const BandInfo* band(const QString& name) const;
    void addBand(const QString& name, BandType type, QWidget* w);
    QAction* newTool(BandInfo& b, const QString& tool, const QString& caption, const QString& description);

    QMainWindow* mHost;
    QHash<QString, BandInfo> mBands;
    QStringList mOrder;
    QHash<QString, QPointer<QLabel>> mPanes;
};
