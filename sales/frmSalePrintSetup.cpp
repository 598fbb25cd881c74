#include "frmSalePrintSetup.h"
#include "SaleTicket.h"
#include "core/CommandState.h"
#include "platform/CommandBar.h"
#include "platform/MsgBox.h"
#include "platform/ReportDesigner.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

namespace {
// The client area, 9870 x 5535 twips, at 96 dots to the inch.
constexpr int kClientWidth = 9870 / 15;
constexpr int kClientHeight = 5535 / 15;
}  // namespace

frmSalePrintSetup::frmSalePrintSetup(QWidget* parent) : QMainWindow(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmSalePrintSetup"));
    setWindowTitle(QStringLiteral("打印参数设置"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    acbMain = new CommandBar(this, this);
    acbMain->setObjectName(QStringLiteral("acbMain"));
    QToolBar* band = acbMain->AddToolBand(QStringLiteral("barMenu"), QStringLiteral("菜单"));
    band->setMovable(false);
    band->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acbMain->AddTool(QStringLiteral("barMenu"), QStringLiteral("tlSave"), QStringLiteral("保存"));
    acbMain->AddTool(QStringLiteral("barMenu"), QStringLiteral("tlPageSetup"), QStringLiteral("页面设置"));
    acbMain->AddTool(QStringLiteral("barMenu"), QStringLiteral("tlExit"), QStringLiteral("退出"));
    connect(acbMain, &CommandBar::ToolClick, this, &frmSalePrintSetup::acbMain_ToolClick);

    ardMain = new ReportDesigner(this);
    setCentralWidget(ardMain);
    connect(ardMain, &ReportDesigner::ContextMenu, this, &frmSalePrintSetup::ardMain_ContextMenu);

    mnuDo = new QMenu(QStringLiteral("操作"), this);
    mnuDo->setObjectName(QStringLiteral("mnuDo"));
    popIfPrint = mnuDo->addAction(QStringLiteral("是否打印"));
    popIfPrint->setObjectName(QStringLiteral("popIfPrint"));
    popIfPrint->setCheckable(true);
    popFont = mnuDo->addAction(QStringLiteral("设置字体....."));
    popFont->setObjectName(QStringLiteral("popFont"));
    connect(popIfPrint, &QAction::triggered, this, &frmSalePrintSetup::popIfPrint_Click);
    connect(popFont, &QAction::triggered, this, &frmSalePrintSetup::popFont_Click);

    // Esc closes the editor as the tool "退出" does, through the closing question.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    // The client area has its fixed size below the tool band.
    ensurePolished();
    setFixedSize(kClientWidth, kClientHeight + band->sizeHint().height());
}

void frmSalePrintSetup::Form_Load()
{
    mCurControl.clear();
    ardMain->setReport(LoadSaleTicketLayout());
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void frmSalePrintSetup::acbMain_ToolClick(const QString& tool)
{
    if (tool == QLatin1String("tlSave")) SaveTicketLayout();
    else if (tool == QLatin1String("tlPageSetup")) ardMain->PageSetup();
    else if (tool == QLatin1String("tlExit")) close();
}

void frmSalePrintSetup::ardMain_ContextMenu(const QString& field, const QPoint& globalPos)
{
    if (field.isEmpty()) return;
    mCurControl = field;
    popIfPrint->setChecked(ardMain->labelVisible(field));
    mnuDo->popup(globalPos);
}

void frmSalePrintSetup::popIfPrint_Click()
{
    if (mCurControl.isEmpty()) return;
    ardMain->setLabelVisible(mCurControl, !ardMain->labelVisible(mCurControl));
}

void frmSalePrintSetup::popFont_Click()
{
    if (mCurControl.isEmpty()) return;
    ReportFont font = ardMain->labelFont(mCurControl);
    // The dialog offers the installed families only: it opens on the family the field prints in, at the
    // field's size, bold as the ticket prints every field.
    QFont preset = font.toFont();
    preset.setFamily(QFontInfo(preset).family());
    preset.setPointSizeF(font.size);
    preset.setBold(true);
    preset.setItalic(font.italic);
    preset.setUnderline(font.underline);
    QFontDialog cdlFont(preset, this);
    cdlFont.setObjectName(QStringLiteral("cdlFont"));
    const QFont opened = cdlFont.currentFont();
    if (Modal::Exec(&cdlFont) != QDialog::Accepted) return;
    // Only size, name, italic and underline are taken over; the ticket sets 宋体 bold itself. The dialog
    // knows whole sizes and installed families only: what the operator left as it opened keeps the field's.
    const QFont chosen = cdlFont.currentFont();
    if (chosen.family() != opened.family()) font.name = chosen.family();
    if (chosen.pointSizeF() > 0 && chosen.pointSizeF() != opened.pointSizeF()) font.size = chosen.pointSizeF();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    ardMain->setLabelFont(mCurControl, font);
}

bool frmSalePrintSetup::SaveTicketLayout()
{
    QString error;
    if (!ardMain->report().save(SaleTicketPath(), &error)) {
        MsgBox::Show(QStringLiteral("保存单据打印格式失败：") + error, MsgBox::Critical, QStringLiteral("失败"));
        return false;
    }
    ardMain->setModified(false);
    return true;
}

void frmSalePrintSetup::closeEvent(QCloseEvent* event)
{
    if (ardMain->isModified() &&
        MsgBox::Show(QStringLiteral("你已经修改了单据的打印格式，要保存吗？"), MsgBox::YesNo, MsgBox::Question,
                     QStringLiteral("保存")) == MsgBox::IdYes &&
        !SaveTicketLayout()) {
        // The layout could not be written: stay open so that the changes are not lost.
        event->ignore();
        return;
    }
    event->accept();
}

void ShowSalePrintSetup()
{
    if (!HasRight(RightSystem)) {
        ShowNoRight();
        return;
    }
    frmSalePrintSetup window(QApplication::activeWindow());
    window.Form_Load();
    Modal::Exec(&window);
}
