/*
 * Builds the shared master-data list dialog and its three designs: a Design gives the table, the
 * columns, the icon set and a factory for the editor. The constructor lays out the tab, the tree
 * list and the three buttons, then RefreshList fills the list from the table. The buttons, the
 * viewport filter and the selection signals lead to openEditor, which runs the editor modally; the
 * list is rebuilt after it closes. The reference mSelected ties each dialog to its subclass's
 * static position, so the item last edited is selected again after a refresh and on later openings
 * of the same list.
 */
#include "MasterListDialog.h"

#include "MasterEditor.h"
#include "core/Focus.h"
#include "core/CommandState.h"
#include "core/mDatabase.h"
#include "frmProduct.h"
#include "frmSender.h"
#include "frmUser.h"
#include "platform/MsgBox.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The two small pictures of an image list: in use, and disabled.
QIcon listIcon(const QString& imageList, int number)
{
    // Draws on a transparent 16×16 picture. Number 1 draws the in-use shape in the list's colour:
    // blue for "imlUser", green for any other name. Every other number draws a grey disc crossed
    // in red.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool user = imageList == QLatin1String("imlUser");
    const QColor on = user ? QColor(40, 110, 200) : QColor(40, 150, 60);
    if (number == 1) {
        p.setPen(on.darker(140));
        p.setBrush(on);
        // The "imlUser" shape is a circle above a wide rounded rectangle; other lists get one tall
        // rounded rectangle.
        if (user) {
            p.drawEllipse(QRectF(5, 1, 6, 6));
            p.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
        } else {
            p.drawRoundedRect(QRectF(4, 1, 8, 14), 2, 2);
        }
    } else {
        p.setPen(QColor(120, 120, 120));
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(190, 30, 30), 2));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    }
    return QIcon(pm);
}

QString cellText(const RecordSet& rs, const MasterListDialog::ListColumn& c)
{
    // A null field gives an empty cell. An amount column reads the field as an amount and shows
    // that value's toString text; any other column shows the field's text.
    const QString field = QString::fromLatin1(c.field);
    if (rs.isNull(field)) return QString();
    return c.amount ? rs.amount(field).toString() : rs.text(field);
}
}  // namespace

MasterListDialog::MasterListDialog(const Design& design, int& selected, QWidget* parent)
    : QDialog(parent), mSelected(selected), mDesign(design)
{
    setObjectName(QString::fromLatin1(design.windowName));
    setWindowTitle(QString::fromUtf8(design.caption));
    // Title and close box only; together with the SetFixedSize layout below, the window cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    auto* page = new QWidget(tabMain);
    tabMain->addTab(page, QString::fromUtf8(design.tabCaption));
    lsvMain = new QTreeWidget(page);
    lsvMain->setObjectName(QStringLiteral("lsvMain"));
    // A flat, read-only list with single-row selection. The header cannot be clicked or moved, so
    // rows stay in the ID order that RefreshList reads.
    lsvMain->setRootIsDecorated(false);
    lsvMain->setUniformRowHeights(true);
    lsvMain->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvMain->setSortingEnabled(false);
    lsvMain->setAllColumnsShowFocus(true);
    QStringList headings;
    for (const ListColumn& c : design.columns) headings << QString::fromUtf8(c.heading);
    lsvMain->setHeaderLabels(headings);
    lsvMain->header()->setSectionsClickable(false);
    lsvMain->header()->setSectionsMovable(false);
    // The first column is 110 pixels wide, every further column 120.
    lsvMain->header()->resizeSection(0, 110);
    for (int i = 1; i < int(design.columns.size()); ++i) lsvMain->header()->resizeSection(i, 120);
    lsvMain->setMinimumSize(480, 300);
    // The viewport filter handles double-clicks and presses outside the items (see eventFilter).
    lsvMain->viewport()->installEventFilter(this);
    auto* pageLay = new QVBoxLayout(page);
    pageLay->addWidget(lsvMain);

    btnNew = new QPushButton(QStringLiteral("新建"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnEdit = new QPushButton(QStringLiteral("修改"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnNew, btnEdit, btnExit}) {
        b->setAutoDefault(false);   // no default button: Enter presses nothing
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNew);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnExit);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnNew, &QPushButton::clicked, this, &MasterListDialog::btnNew_Click);
    connect(btnEdit, &QPushButton::clicked, this, &MasterListDialog::btnEdit_Click);
    connect(btnExit, &QPushButton::clicked, this, &MasterListDialog::btnExit_Click);
    // itemClicked enables "修改"; keyboard moves reach the same slot through currentItemChanged
    // below.
    connect(lsvMain, &QTreeWidget::itemClicked, this, &MasterListDialog::lsvMain_ItemClick);
    connect(lsvMain, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // mRefreshing is true while RefreshList clears and reselects, so those changes do not
        // enable "修改". A null item, as when the list is cleared, is ignored too.
        if (item && !mRefreshing) lsvMain_ItemClick();   // a selection by the keyboard
    });

    // Loading.
    RefreshList();
    // After the first load "修改" stays disabled, even when an item is reselected from mSelected,
    // until the operator clicks or moves to an item.
    btnEdit->setEnabled(false);
    PrepareKeyboard(this);   // the list first
}

void MasterListDialog::RefreshList()
{
    // Marks the rebuild for the currentItemChanged handler.
    mRefreshing = true;
    lsvMain->clear();
    // In ID order: an engine may return an edited row elsewhere, and the reselection goes by position.
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("Select * from %1 order by ID").arg(QLatin1String(mDesign.table))));
    if (rs) {
        // Both icons are drawn once per refresh and shared by every item.
        const QIcon icons[2] = {listIcon(QLatin1String(mDesign.imageList), 1), listIcon(QLatin1String(mDesign.imageList), 2)};
        QList<QTreeWidgetItem*> items;
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
            auto* item = new QTreeWidgetItem;
            for (int c = 0; c < int(mDesign.columns.size()); ++c) item->setText(c, cellText(*rs, mDesign.columns[size_t(c)]));
            // The key is "U" plus the ID, and btnEdit_Click strips the first character to get the
            // ID back. The ID is read even when the design shows no ID column.
            item->setData(0, KeyRole, QStringLiteral("U") + QString::number(rs->toInt(QStringLiteral("ID"))));
            // Only a status of "1", after trimming, gives icon 1; any other value gives icon 2.
            const int icon = rs->text(QStringLiteral("status")).trimmed() == QLatin1String("1") ? 1 : 2;
            item->setData(0, IconRole, icon);
            item->setIcon(0, icons[icon - 1]);
            items << item;
        }
        lsvMain->addTopLevelItems(items);
    }
    // Cleared first, so that when mSelected is 0 or past the end no item is current or selected.
    // For example, 5 with only 4 rows selects nothing.
    lsvMain->setCurrentItem(nullptr);
    if (mSelected > 0 && mSelected <= lsvMain->topLevelItemCount()) {
        // mSelected is 1-based: 3 selects the top-level item at index 2.
        QTreeWidgetItem* item = lsvMain->topLevelItem(mSelected - 1);
        lsvMain->setCurrentItem(item);
        item->setSelected(true);
        lsvMain->scrollToItem(item);
    }
    mRefreshing = false;
}

void MasterListDialog::lsvMain_ItemClick() { btnEdit->setEnabled(true); }

void MasterListDialog::lsvMain_DblClick() { btnEdit_Click(); }

void MasterListDialog::openEditor(int actionType, long id)
{
    // The design's factory creates the editor with this list as parent. The unique_ptr destroys it
    // when openEditor returns, after its modal run.
    std::unique_ptr<MasterEditor> editor(mDesign.makeEditor(this));
    editor->mActionType = actionType;
    // mCurID is set only for an edit; a new row keeps the editor's 0.
    if (actionType == 2) editor->mCurID = id;
    editor->ShowModal();
}

void MasterListDialog::btnNew_Click()
{
    // Opening needs RightSystem; without it the no-right message is shown and no editor opens.
    if (!HasRight(RightSystem)) {
        ShowNoRight();
        return;
    }
    openEditor(1, 0);
    // The list is rebuilt whatever the editor did. mSelected is unchanged, so the item last edited
    // is selected again, not the new row.
    RefreshList();
}

void MasterListDialog::btnEdit_Click()
{
    // A double-click on empty space also comes here. With no selected item nothing happens, not
    // even the right check.
    const QList<QTreeWidgetItem*> sel = lsvMain->selectedItems();
    if (sel.isEmpty()) return;
    if (!HasRight(RightSystem)) {
        ShowNoRight();
        return;
    }
    QTreeWidgetItem* item = sel.first();
    // The ID comes from the key, not from a visible column: "U42" gives 42.
    const long id = item->data(0, KeyRole).toString().mid(1).toLong();
    // The 1-based position is taken before the editor opens (index 0 gives 1). It becomes
    // mSelected afterwards, so the rebuilt ID-ordered list selects the row at the same place.
    const int position = lsvMain->indexOfTopLevelItem(item) + 1;
    openEditor(2, id);
    mSelected = position;
    RefreshList();
    // Focus returns to the list so the arrow keys work at once.
    lsvMain->setFocus();
}

void MasterListDialog::btnExit_Click() { accept(); }

void MasterListDialog::keyPressEvent(QKeyEvent* e)
{
    // No default or cancel button: Enter and Esc do nothing here.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting here keeps QDialog's handling from running: it would reject and close the
        // dialog on Esc.
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool MasterListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lsvMain->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Anywhere in the list, the empty part too: the selected item opens.
            lsvMain_DblClick();
            // Returning true consumes the double-click, so the tree gets none of its own.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // A click beside the items keeps the selection.
            auto* me = static_cast<QMouseEvent*>(event);
            // Consuming a press on empty space keeps the tree from clearing the selection. A press
            // on an item passes through and selects it.
            if (!lsvMain->itemAt(me->position().toPoint())) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// The three lists

int frmProductAdmin::selected = 0;
// Each list keeps its own position, starting at 0 (nothing selected) and shared by every opening
// of that list.
int frmUserAdmin::selected = 0;
int frmSenderAdmin::selected = 0;

// The product list reads table Product with the "imlMain" icons; its price column is an amount.
frmProductAdmin::frmProductAdmin(QWidget* parent)
    : MasterListDialog({"frmProductAdmin", "产品及服务管理", "产品及服务", "imlMain", "Product",
                        {{"编号", "ID", false}, {"名称", "name", false}, {"单位", "unit", false}, {"单价", "price", true}},
                        [](QWidget* p) -> MasterEditor* { return new frmProduct(p); }},
                       selected, parent)
{
}

// The operator list reads SysUser with the "imlUser" icons and has no amount column.
frmUserAdmin::frmUserAdmin(QWidget* parent)
    : MasterListDialog({"frmUserAdmin", "操作员管理", "操作员列表", "imlUser", "SysUser",
                        {{"编号", "ID", false}, {"用户姓名", "name", false}, {"用户描述", "detail", false}},
                        [](QWidget* p) -> MasterEditor* { return new frmUser(p); }},
                       selected, parent)
{
}

// The delivery-staff list reads Sender and shows no ID column. Its first, 110-pixel column is the
// name, while the item key still holds the ID.
frmSenderAdmin::frmSenderAdmin(QWidget* parent)
    : MasterListDialog({"frmSenderAdmin", "送水工管理", "送水工", "imlUser", "Sender",
                        {{"用户名", "name", false}, {"运费", "price", true}, {"联系电话", "phone", false}},
                        [](QWidget* p) -> MasterEditor* { return new frmSender(p); }},
                       selected, parent)
{
}
