#pragma once
// The report designer: shows the sections of a ReportLayout one below the other with their labels as boxes
// holding their captions. The operator moves a label by dragging it and resizes it by dragging its lower
// right corner. A right-click never opens a menu of its own: it raises ContextMenu with the label under the
// mouse (empty name elsewhere), and the window decides. Hidden labels stay in the design, drawn grey.
#include "Report.h"
#include <QGraphicsView>
#include <QHash>

class QGraphicsScene;

class ReportDesigner : public QGraphicsView {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget* parent = nullptr);

    // Puts a copy of the layout into the designer; the modified state is cleared.
    void setReport(const ReportLayout& layout);
    // The design as it stands (positions, sizes, visibility, fonts, page set-up).
    ReportLayout report() const;

    bool isModified() const { return mModified; }
    void setModified(bool modified) { mModified = modified; }

    // Label access for the window's commands; each change marks the design modified.
    bool labelVisible(const QString& name) const;
    void setLabelVisible(const QString& name, bool visible);
    ReportFont labelFont(const QString& name) const;
    void setLabelFont(const QString& name, const ReportFont& font);

    // The page set-up of the layout (paper, orientation, margins); needs no printer. False when cancelled.
    bool PageSetup();

    // Where a label's box stands on the viewport (for tests and tools); empty for an unknown name.
    QRect labelViewportRect(const QString& name) const;
    // The label under a viewport point; empty when none.
    QString labelAt(const QPoint& viewportPos) const;

signals:
    void ContextMenu(const QString& labelName, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class LabelItem;
    friend class LabelItem;
    void rebuild();
    void labelChanged() { mModified = true; }
    QRectF sectionArea(const QString& section) const;   // scene rectangle of a section's area

    QGraphicsScene* mScene;
    ReportLayout mLayout;
    QHash<QString, LabelItem*> mItems;
    QHash<QString, QRectF> mAreas;
    bool mModified = false;
};
