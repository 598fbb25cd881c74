#pragma once
// The table a grid shows its rows in, and the footer row under it.
#include <QTableView>
#include <QWidget>

class DataGrid;
class DataGridModel;

// The table: row styles are asked afresh on every paint; the space below the last row is ruled like empty rows.
// The grid lines are filled as one-pixel rectangles, the very pixels the table view's own lines cover: its lines
// are stroked pixel by pixel (about a quarter of painting a full window). The view keeps its grid (and so its
// cells' geometry) with a pen that draws nothing; a grid style set again (as a test does) draws the view's own
// lines instead of ours.
class DataGridView : public QTableView {
public:
    explicit DataGridView(QWidget* parent);
    DataGridModel* gridModel = nullptr;
    bool emptyRows = true;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    template <typename Rule>
    void drawGrid(const QRegion& region, Rule rule) const;
};

// The footer row, drawn cell by cell under the columns as the heading places them.
class DataGridFooter : public QWidget {
public:
    DataGridFooter(DataGrid* grid, QTableView* view);

    int offset() const;
    QRect cellRect(int col) const;   // in the footer's coordinates; empty when not shown

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DataGrid* mGrid;
    QTableView* mView;
};
