#pragma once
// The ticket layout editor "打印参数设置": the operator moves, resizes, hides and restyles the sale ticket's
// fields and saves the layout file the tickets print with. Opened modally by ShowSalePrintSetup.
#include "platform/Report.h"
#include <QMainWindow>

class CommandBar;
class QAction;
class QFontDialog;
class QMenu;
class ReportDesigner;

class frmSalePrintSetup : public QMainWindow {
    Q_OBJECT
public:
    explicit frmSalePrintSetup(QWidget* parent = nullptr);

    CommandBar* acbMain = nullptr;
    ReportDesigner* ardMain = nullptr;
    QMenu* mnuDo = nullptr;
    QAction* popIfPrint = nullptr;
    QAction* popFont = nullptr;

    // The field the field menu acts on (the one last right-clicked).
    QString mCurControl;

public slots:
    void Form_Load();
    void acbMain_ToolClick(const QString& tool);
    void ardMain_ContextMenu(const QString& field, const QPoint& globalPos);
    void popIfPrint_Click();
    void popFont_Click();
    // Writes the design to the layout file. A failed write keeps the old file and says so ("失败").
    bool SaveTicketLayout();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Opens the editor modally; an operator without the system-management right is refused.
void ShowSalePrintSetup();
